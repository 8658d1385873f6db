#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "GridTyping.h"
#include "datastore/CompetitionTables.h"
#include "datastore/RecordFields.h"
#include "entries/ui/ZavGrid.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace vesk;

using vesk::test::Cell;
using vesk::test::Type;

class TestZavGrid : public QObject {
    Q_OBJECT
    test::TestFolders folders;

private slots:
    void individualGrid()
    {
        test::TFixtureEvent ev(folders.root(), 1);
        CurrentClubId = LastClassId = 0;
        const qint32 h21 = ev.AddClass(QStringLiteral("H21"), 0);
        const qint32 a = ev.AddCompetitor(QStringLiteral("Anna"));
        ev.AddRun(a, h21);
        TJednGrid grid;
        grid.resize(900, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.ColCount(), 21);
        QCOMPARE(Cell(&grid, 1, 0), QStringLiteral("ID"));
        QCOMPARE(Cell(&grid, 2, 0), QStringLiteral("Club"));
        QCOMPARE(Cell(&grid, 0, 1), QStringLiteral("1"));
        QCOMPARE(Cell(&grid, 1, 1), QString::number(a));
        QVERIFY(!grid.ColEditable[1]);
        for (int c = 2; c < grid.ColCount(); ++c)
            QVERIFY(grid.ColEditable[size_t(c)]);
        QCOMPARE(grid.Col(), grid.ColOfCode(zcClub));

        // Typing goes through the rules: a letter in R.R. is 0.
        const int rr = grid.ColOfCode(zcRankReq);
        Type(&grid, rr, 1, QStringLiteral("x"));
        QCOMPARE(Cell(&grid, rr, 1), QString());
        Type(&grid, grid.ColOfCode(zcName), 1, QStringLiteral("Berta"));
        QCOMPARE(Cell(&grid, grid.ColOfCode(zcName), 1), QStringLiteral("Berta"));

        // Add without a known class: the new row's class is empty and the
        // next Add is refused.
        grid.AddNewRow();
        QCOMPARE(grid.RowKeys.size(), 2);
        QCOMPARE(grid.Row(), 2);
        QCOMPARE(Cell(&grid, grid.ColOfCode(zcClass), 2), QString());
        QVERIFY(grid.RowKeys[1].startsWith(QString(20, QLatin1Char('z'))));
        grid.AddNewRow();
        QCOMPARE(ev.Messages, QStringList{QStringLiteral("Current row is not valid")});
        QCOMPARE(grid.RowKeys.size(), 2);

        // Delete takes the competitor with its runs.
        ev.Answers = {mrYes};
        grid.DeleteCurrentRow();
        QCOMPARE(grid.RowKeys.size(), 1);
        QCOMPARE(grid.RowRunKeys(), QList<qint64>{RunKey(1, 0, 0, a)});
    }

    void relayLegsAndLayouts()
    {
        test::TFixtureEvent ev(folders.root(), 1);
        const qint32 relay = ev.AddClass(QStringLiteral("R"), 0);
        const qint32 team = ev.AddTeam(relay);
        ev.AddRun(ev.AddCompetitor(QStringLiteral("Leg One")), relay, team, 1);
        ev.AddRun(ev.AddCompetitor(QStringLiteral("Single")), relay);
        TUsekyGrid legs;
        QCOMPARE(legs.RowKeys.size(), 1);
        QCOMPARE(Cell(&legs, legs.ColOfCode(zcName), 1), QStringLiteral("Leg One"));
        QCOMPARE(Cell(&legs, legs.ColOfCode(zcLeg), 1), QStringLiteral("1"));
        QCOMPARE(Cell(&legs, legs.ColOfCode(zcTeamId), 1), QString::number(team));
        legs.AddNewRow(); // no rows are added here
        QCOMPARE(legs.RowKeys.size(), 1);

        TJednGrid single;
        single.BuildColumns(zlDrawing);
        QCOMPARE(single.Columns.CodeOfCol(2), int(zcClass));
        QCOMPARE(single.Col(), single.ColOfCode(zcStart));
        QVERIFY(!single.ColEditable[size_t(single.ColOfCode(zcClass))]);
    }
};

VESK_TEST(TestZavGrid)
#include "tst_ZavGrid.moc"
