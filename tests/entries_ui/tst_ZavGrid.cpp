/*
 * Drives the entry grids for individual runners and relay legs with simulated keys, clicks and
 * pastes, and compares cells, row keys, stored records and message boxes. Rows shown and rows
 * stored are counted separately, because a row made by AddNewRow has no key and no records until
 * something is entered into it. The fixture collects messages in Messages and takes prepared
 * replies from Answers, so a reply must be queued before the action that asks. Columns are found
 * by code with ColOfCode, since their positions depend on the layout chosen by BuildColumns.
 */
#include "FixtureEvent.h"
#include "GridDriving.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/RunFields.h"
#include "entries/ui/ZavGrid.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScopeGuard>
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
        // With no current club or last class, a new row has nothing to copy; the empty class
        // checked further down depends on this.
        CurrentClubId = LastClassId = 0;
        const qint32 h21 = ev.AddClass(QStringLiteral("H21"), 0);
        const qint32 a = ev.AddCompetitor(QStringLiteral("Anna"));
        ev.AddRun(a, h21);
        TJednGrid grid;
        grid.resize(900, 300);
        grid.show();
        // The simulated keys need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.ColCount(), 21);
        QCOMPARE(Cell(&grid, 1, 0), QStringLiteral("ID"));
        QCOMPARE(Cell(&grid, 2, 0), QStringLiteral("Club"));
        QCOMPARE(Cell(&grid, 0, 1), QStringLiteral("1"));
        QCOMPARE(Cell(&grid, 1, 1), QString::number(a));
        QVERIFY(!grid.ColEditable[1]);
        for (int c = 2; c < grid.ColCount(); ++c)
            QVERIFY(grid.ColEditable[size_t(c)]);
        // The cursor starts on Club, the first column that can be edited, as ID is read-only.
        QCOMPARE(grid.Col(), grid.ColOfCode(zcClub));

        // Typing goes through the rules: a letter in R.R. is 0.
        const int rr = grid.ColOfCode(zcRankReq);
        // The stored 0 is displayed as an empty cell, which is why the comparison expects no text.
        Type(&grid, rr, 1, QStringLiteral("x"));
        QCOMPARE(Cell(&grid, rr, 1), QString());
        Type(&grid, grid.ColOfCode(zcName), 1, QStringLiteral("Berta"));
        QCOMPARE(Cell(&grid, grid.ColOfCode(zcName), 1), QStringLiteral("Berta"));

        // Add shows a new row that stores nothing yet; Add again stays on it.
        grid.AddNewRow();
        grid.AddNewRow();
        // Headers, Anna and the new row make three rows, but RowKeys counts stored runs only and
        // stays at one.
        QCOMPARE(grid.RowCount(), 3);
        QCOMPARE(grid.Row(), 2);
        QCOMPARE(grid.RowKeys.size(), 1);
        QCOMPARE(RecordCount(rkCompetitor), 1);
        QCOMPARE(ev.Messages, QStringList());
        // Typed into without a known class: the new row's class is empty and
        // the next Add is refused.
        Type(&grid, grid.ColOfCode(zcName), 2, QStringLiteral("Cecil"));
        QCOMPARE(grid.RowKeys.size(), 2);
        QCOMPARE(RecordCount(rkCompetitor), 2);
        QCOMPARE(Cell(&grid, grid.ColOfCode(zcName), 2), QStringLiteral("Cecil"));
        QCOMPARE(Cell(&grid, grid.ColOfCode(zcClass), 2), QString());
        // RowKeys has no entry for the header, so grid row 2 is index 1. A run without a known
        // class gets a key that begins with twenty z characters.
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

    // The row Add makes stores nothing until something is entered into it,
    // so a program that dies before leaves no empty competitor. It shows the
    // club and class that the competitor then copies.
    void newRowStoresNothingUntilEntered_data()
    {
        // The entry text selects the branch taken in the test, and made says whether that action
        // has to create a competitor and a run.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("made");
        QTest::newRow("blanks typed") << "blanks" << false;
        QTest::newRow("list closed without a choice") << "list closed" << false;
        QTest::newRow("list choice") << "list choice" << true;
        QTest::newRow("check box") << "check box" << true;
        QTest::newRow("name typed") << "name" << true;
        QTest::newRow("row deleted") << "delete" << false;
        QTest::newRow("rows reloaded") << "reload" << false;
    }
    // Runs once per data row with a fresh event, so the counts start each time from one competitor
    // and one run, both Anna's.
    void newRowStoresNothingUntilEntered()
    {
        QFETCH(QString, entry);
        QFETCH(bool, made);
        test::TFixtureEvent ev(folders.root(), 1);
        const qint32 h21 = ev.AddClass(QStringLiteral("H21"), 0);
        const qint32 club = ev.AddClub(QStringLiteral("CLB"), QStringLiteral("Club"));
        ev.AddRun(ev.AddCompetitor(QStringLiteral("Anna")), h21);
        // Differs from the type picked in the "list choice" case, so the test can tell the event's
        // default from a choice made by the user.
        SetU8(EventBuf, EventField::DefaultFeeType, 3);
        // The captures take the settings before they are changed below, and the guard puts them
        // back on every exit, including the early return of a failed check. The grid is declared
        // later and is therefore destroyed before the restore.
        const auto restore = qScopeGuard([copyClass = VeskConfig.CopyClass, copyClub = VeskConfig.CopyClub] {
            VeskConfig.CopyClass = copyClass;
            VeskConfig.CopyClub = copyClub;
            CurrentClubId = LastClassId = 0;
        });
        // Both switches have to be on, and both globals set, for the new row to show H21 and CLB.
        VeskConfig.CopyClass = VeskConfig.CopyClub = true;
        LastClassId = h21;
        CurrentClubId = club;
        TJednGrid grid;
        grid.resize(900, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        grid.AddNewRow();
        QCOMPARE(grid.Row(), 2);
        QCOMPARE(grid.Col(), grid.ColOfCode(zcClass));
        QCOMPARE(Cell(&grid, grid.ColOfCode(zcClass), 2), QStringLiteral("H21"));
        QCOMPARE(Cell(&grid, grid.ColOfCode(zcClub), 2), QStringLiteral("CLB"));
        // The new row already shows a class and a club, yet neither table has grown.
        QCOMPARE(RecordCount(rkCompetitor), 1);
        QCOMPARE(RecordCount(rkRun), 1);

        const int entryCol = grid.ColOfCode(zcEntry);
        QVERIFY(entryCol > 0);
        QStringList listed;
        // Records the preselected position with its item text. Positions count from 1, hence the
        // minus one, and value() gives an empty string rather than failing when the position is
        // out of range.
        grid.ChooseFromList = [&](const QStringList &items, int current) {
            listed << QString::number(current) + QLatin1Char(' ') + items.value(current - 1);
            return entry == QLatin1String("list choice") ? 1 : 0;
        };
        if (entry == QLatin1String("blanks"))
            Type(&grid, grid.ColOfCode(zcName), 2, QStringLiteral("   "));
        else if (entry.startsWith(QLatin1String("list")))
            test::Click(&grid, entryCol, 2);
        else if (entry == QLatin1String("check box"))
            test::Click(&grid, grid.ColOfCode(zcLent), 2);
        else if (entry == QLatin1String("name"))
            Type(&grid, grid.ColOfCode(zcName), 2, QStringLiteral("Bob"));
        else if (entry == QLatin1String("delete")) {
            // Without this reply the confirmation would have no prepared answer.
            ev.Answers = {mrYes};
            grid.DeleteCurrentRow();
        } else
            grid.LoadRows();
        // The list is the one of a new competitor: the event's fee type first.
        if (entry.startsWith(QLatin1String("list"))) {
            QCOMPARE(listed.size(), 1);
            // The text starts with the position 3 and a space, so a length above 2 proves that the
            // list really has an item there.
            QVERIFY2(listed[0].startsWith(QLatin1String("3 ")) && listed[0].size() > 2, qPrintable(listed[0]));
        }

        QCOMPARE(RecordCount(rkCompetitor), made ? 2 : 1);
        QCOMPARE(RecordCount(rkRun), made ? 2 : 1);
        QCOMPARE(grid.RowKeys.size(), made ? 2 : 1);
        // The new row stays on screen when it was stored, or when blanks or a closed list left it
        // pending, giving three rows with the header. Deleting or reloading drops it, leaving two.
        QCOMPARE(grid.RowCount(), made || entry == QLatin1String("blanks") || entry == QLatin1String("list closed") ? 3 : 2);
        if (made) {
            // Brings the current row's run and competitor into RunBuf and CompetitorBuf; the
            // comparisons below, the fee type included, read those buffers.
            QVERIFY(grid.LoadCurrentRow());
            QCOMPARE(int(GetU16(RunBuf, RunField::ClassId)), h21);
            QCOMPARE(int(GetU16(CompetitorBuf, CompetitorField::ClubId)), club);
            QCOMPARE(Cell(&grid, grid.ColOfCode(zcClass), 2), QStringLiteral("H21"));
        }
        if (entry == QLatin1String("list choice"))
            QCOMPARE(int(GetU16(CompetitorBuf, CompetitorField::FeeType)), 1);
    }

    // What the user types or pastes into a cell: a key or a paste the column
    // does not take is refused where it comes (a paste by the rules of typed
    // keys); what gets past that but is no value of the field gets the
    // message at the commit, and the cell keeps its value.
    void cellsRefuseWhatIsNoValue_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");   // the cell afterwards, "old" for the value before
        QTest::addColumn<QString>("message"); // the start of the box, none when empty
        // The cast is needed because Qt Test requires the type of each value to match the int
        // declared for the column.
        QTest::newRow("Group, a minus") << int(zcGroup) << false << "-" << "old" << "Invalid group: -";
        QTest::newRow("Wi.C., a minus") << int(zcWildCard) << false << "-" << "old" << "Invalid wild card: -";
        QTest::newRow("C.Use, a minus") << int(zcCardUse) << false << "-" << "old"
                                        << "Invalid e-card usage number: -";
        QTest::newRow("St.seq., negative") << int(zcStartSeq) << false << "-5" << "old"
                                           << "Invalid start sequence: -5";
        QTest::newRow("St.No, negative") << int(zcStartNo) << false << "-1" << "old" << "Invalid start number: -1";
        QTest::newRow("R.points, a minus") << int(zcRankPoints) << false << "-" << "old" << "Invalid ranking points: -";
        QTest::newRow("St.No, letters typed") << int(zcStartNo) << false << "abc" << "old" << "";
        QTest::newRow("St.No, letters pasted") << int(zcStartNo) << true << "abc" << "old" << "";
        QTest::newRow("St.No, past its length pasted") << int(zcStartNo) << true << "99999999999" << "old" << "";
        // The line break that ends a copied cell is dropped and 12 is stored. The same two digits
        // are refused in Group, and a tab between two cells makes the Name column refuse the whole
        // paste.
        QTest::newRow("St.No, a copied cell pasted") << int(zcStartNo) << true << "12\r\n" << "12" << "";
        QTest::newRow("Group, two digits pasted") << int(zcGroup) << true << "12" << "old" << "";
        QTest::newRow("Name, two cells pasted") << int(zcName) << true << "Eva\tNovak" << "old" << "";
        QTest::newRow("Name, a copied cell pasted") << int(zcName) << true << "Eva Novak\n" << "Eva Novak" << "";
    }
    void cellsRefuseWhatIsNoValue()
    {
        QFETCH(int, code);
        QFETCH(bool, pasted);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        test::TFixtureEvent ev(folders.root(), 1);
        const qint32 h21 = ev.AddClass(QStringLiteral("H21"), 0);
        const qint32 a = ev.AddCompetitor(QStringLiteral("Anna"));
        ev.AddRun(a, h21);
        TJednGrid grid;
        grid.resize(1200, 300);
        grid.show();
        // Pasting goes through the focused editor and the clipboard, so this test waits for an
        // active window and not just a visible one.
        QApplication::setActiveWindow(&grid);
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        // The start sequence is tested in the drawing layout and the other fields in the entries
        // layout. The layout must be built before the column is looked up, as it decides the
        // positions.
        grid.BuildColumns(code == zcStartSeq ? zlDrawing : zlEntries);
        const int col = grid.ColOfCode(code);
        QVERIFY(col > 0);
        const QString old = code == zcName ? QStringLiteral("Anna") : QStringLiteral("7");
        // Filling the cell with 7 first lets a refused input, which leaves 7, be told from one
        // that empties the cell. Name already holds Anna.
        if (code != zcName)
            Type(&grid, col, 1, old);
        QCOMPARE(Cell(&grid, col, 1), old);
        if (pasted) {
            grid.GotoCell(col, 1);
            QLineEdit *editor = grid.InplaceEditor();
            QVERIFY(editor && editor->isVisible());
            // The paste has to replace the old text: with 7 still in place and unselected, pasting
            // 12 could give 712.
            editor->selectAll();
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
            // Return commits the editor, which is the moment when a value that passed the key
            // rules is checked.
            QTest::keyClick(editor, Qt::Key_Return);
        } else {
            Type(&grid, col, 1, text);
        }
        QCOMPARE(Cell(&grid, col, 1), shown == QLatin1String("old") ? old : shown);
        // Either exactly one box or none, so a repeated message fails as well.
        QCOMPARE(ev.Messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(ev.Messages[0].startsWith(message), qPrintable(ev.Messages[0]));
        // The editor shows what the cell holds.
        if (QLineEdit *editor = grid.InplaceEditor(); editor && editor->isVisible())
            QCOMPARE(editor->text(), Cell(&grid, col, 1));
    }

    void relayLegsAndLayouts()
    {
        test::TFixtureEvent ev(folders.root(), 1);
        const qint32 relay = ev.AddClass(QStringLiteral("R"), 0);
        const qint32 team = ev.AddTeam(relay);
        // Only this run has a team and a leg number. The second one belongs to the same class but
        // to no team, so the leg grid lists a single row.
        ev.AddRun(ev.AddCompetitor(QStringLiteral("Leg One")), relay, team, 1);
        ev.AddRun(ev.AddCompetitor(QStringLiteral("Single")), relay);
        TUsekyGrid legs;
        QCOMPARE(legs.RowKeys.size(), 1);
        QCOMPARE(Cell(&legs, legs.ColOfCode(zcName), 1), QStringLiteral("Leg One"));
        QCOMPARE(Cell(&legs, legs.ColOfCode(zcLeg), 1), QStringLiteral("1"));
        QCOMPARE(Cell(&legs, legs.ColOfCode(zcTeamId), 1), QString::number(team));
        legs.AddNewRow(); // no rows are added here
        QCOMPARE(legs.RowKeys.size(), 1);
        // The team's cells are read-only here: typed into, they keep their values.
        legs.resize(900, 200);
        legs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&legs));
        // The read-only flag and the effect of typing are both checked, since a column could be
        // marked read-only and still accept keys.
        for (const int code : {int(zcTeamId), int(zcTeamNo), int(zcLeg)}) {
            const int col = legs.ColOfCode(code);
            QVERIFY(col > 0 && !legs.ColEditable[size_t(col)]);
            const QString before = Cell(&legs, col, 1);
            Type(&legs, col, 1, QStringLiteral("7"));
            QCOMPARE(Cell(&legs, col, 1), before);
        }
        QCOMPARE(Cell(&legs, legs.ColOfCode(zcLeg), 1), QStringLiteral("1"));

        TJednGrid single;
        // Rebuilding with the drawing layout puts the class in column 2 as read-only and moves the
        // cursor to the start time column.
        single.BuildColumns(zlDrawing);
        QCOMPARE(single.Columns.CodeOfCol(2), int(zcClass));
        QCOMPARE(single.Col(), single.ColOfCode(zcStart));
        QVERIFY(!single.ColEditable[size_t(single.ColOfCode(zcClass))]);
    }
};

VESK_TEST(TestZavGrid)
#include "tst_ZavGrid.moc"
