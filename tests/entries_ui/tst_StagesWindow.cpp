/*
 * Checks the window that lists a competitor's stages, from a callback that runs while the window
 * is open. The callback reads the cells, types a card number and closes the window, and the run
 * tables are examined once the call has returned.
 */
#include "FixtureEvent.h"
#include "GridDriving.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunFields.h"
#include "entries/ui/ZavEtap.h"

#include <QLabel>
#include <QTimer>

using namespace vesk;
using namespace vesk::test;

class TestStagesWindow : public QObject {
    Q_OBJECT
    TestFolders folders;

private slots:
    void showsOneRowPerStage()
    {
        TFixtureEvent ev(folders.root(), 3);
        const qint32 h21 = ev.AddClass("H21", 0);
        const qint32 comp = ev.AddCompetitor("Novak");
        ev.AddRun(comp, h21, 0, 0, 0, 1);
        ev.AddRun(comp, h21, 0, 0, 0, 3);
        bool seen = false;
        // Queued before ShowCompetitorStages because that call returns only after the window is
        // closed; the event loop inside it fires the timer.
        QTimer::singleShot(20, [&] {
            TFZavEtap *w = CompetitorStagesWindow();
            QVERIFY(w);
            seen = true;
            QCOMPARE(w->windowTitle(), QStringLiteral("Comepetitor`s stages"));
            QCOMPARE(w->lbName->text(), QStringLiteral("Novak"));
            QCOMPARE(Headers(w->Grid, 0), (QStringList{"STAGE", "RUN", "CLASS", "CARD", "LENT", "ST.NO", "START",
                                                        "Wi.C.", "Set", "Set2", "Group", "No O."}));
            // One header row plus three stages: stage 2 has no run, yet keeps its row with an
            // empty class.
            QCOMPARE(w->Grid->RowCount(), 4);
            QCOMPARE(Cell(w->Grid, 2, 1), QStringLiteral("H21"));
            QCOMPARE(Cell(w->Grid, 2, 2), QString());
            Activate(w, w->Grid);
            Type(w->Grid, 3, 2, "4321");
            QCOMPARE(Cell(w->Grid, 3, 2), QStringLiteral("4321"));
            w->btClose->click();
        });
        ShowCompetitorStages(comp);
        QVERIFY(seen);
        // Typing a card number into the empty stage 2 row has created its run.
        QVERIFY(LoadRunByParts(2, 0, 0, comp));
        QCOMPARE(GetI32(RunBuf, RunField::CardNo), 4321);
        // No window for a competitor that does not exist.
        ShowCompetitorStages(99);
        QVERIFY(!CompetitorStagesWindow());
    }
};

VESK_TEST(TestStagesWindow)
#include "tst_StagesWindow.moc"
