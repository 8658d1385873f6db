/*
 * Exercises the cell-by-cell editing of a competitor's stage runs: a value goes in as text through
 * StoreStageRunCell and is checked either as text through StageRunCellText or as raw fields of the
 * stored record. Each test sets up its own event in the folder that the whole class shares. RunBuf
 * and ClubBuf are shared buffers, so the tests load the wanted record before they read fields from
 * them.
 */
#include "FixtureEvent.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFeeFields.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "entries/CompetitorStages.h"
#include "foundation/Prompts.h"

#include <QTest>

using namespace vesk;
using namespace vesk::test;
namespace R = RunField;
using tablesupport::GetDouble;
using tablesupport::SetDouble;

class TestCompetitorStages : public QObject {
    Q_OBJECT
    TestFolders folders;

private slots:
    void missingStageRunIsMadeByAnEdit()
    {
        TFixtureEvent ev(folders.root(), 3);
        const qint32 h21 = ev.AddClass("H21", 0);
        const qint32 comp = ev.AddCompetitor("Novak");
        // The last argument is the stage: runs are made for stages 1 and 3, which leaves a gap at
        // stage 2.
        ev.AddRun(comp, h21, 0, 0, 0, 1);
        ev.AddRun(comp, h21, 0, 0, 0, 3);
        QCOMPARE(StageRunCellText(comp, 1, scClass), QStringLiteral("H21"));
        QCOMPARE(StageRunCellText(comp, 2, scClass), QString());
        QCOMPARE(StageRunCellText(comp, 2, scCard), QString());
        // The stage column has its text even where no run exists, while class and card are empty
        // there.
        QCOMPARE(StageRunCellText(comp, 2, scStage), QStringLiteral("2"));
        QVERIFY(!LoadRunByParts(2, 0, 0, comp));

        // Storing a single cell is enough to create the run.
        StoreStageRunCell(comp, 2, scCard, "1234");
        QVERIFY(LoadRunByParts(2, 0, 0, comp));
        QCOMPARE(GetI32(RunBuf, R::CardNo), 1234);
        QCOMPARE(StageRunCellText(comp, 2, scCard), QStringLiteral("1234"));
        // The new run gets no class: 0 is stored, and H21 is not copied over from stages 1 and 3.
        QCOMPARE(GetU16(RunBuf, R::ClassId), 0);
        // A card that is no card number is refused; the run keeps its card.
        for (const char *bad : {"abc", "-1", "99999999999"}) {
            // A fresh recorder in each round makes the count of one box apply to this value alone.
            // The last value, 99999999999, is beyond a signed 32-bit number.
            MessageRecorder boxes;
            StoreStageRunCell(comp, 2, scCard, QString::fromLatin1(bad));
            QCOMPARE(boxes.shown.size(), size_t(1));
            QCOMPARE(StageRunCellText(comp, 2, scCard), QStringLiteral("1234"));
        }

        // Numbers, start requests and groups round; the start clears to no time.
        StoreStageRunCell(comp, 1, scStart, "10.15");
        QCOMPARE(StageRunCellText(comp, 1, scStart).trimmed(), QStringLiteral("10.15"));
        StoreStageRunCell(comp, 1, scStart, "");
        // Loads the stage 1 run again, because the raw start time is read from RunBuf.
        LoadRunByParts(1, 0, 0, comp);
        QVERIFY(IsNoTime(ReadPackedTime(RunBuf, R::StartTime)));
        StoreStageRunCell(comp, 1, scGroup, "2.6");
        StoreStageRunCell(comp, 1, scSet, "1");
        StoreStageRunCell(comp, 1, scNotCompeting, "1");
        // 2.6 comes back as 3, so the value is rounded to the nearest number; cutting it off would
        // give 2.
        QCOMPARE(StageRunCellText(comp, 1, scGroup), QStringLiteral("3"));
        QCOMPARE(StageRunCellText(comp, 1, scSet), QStringLiteral("1"));
        QCOMPARE(StageRunCellText(comp, 1, scNotCompeting), QStringLiteral("1"));
        // A class not in the event, with no list to pick from, changes nothing.
        StoreStageRunCell(comp, 1, scClass, "XX");
        QCOMPARE(StageRunCellText(comp, 1, scClass), QStringLiteral("H21"));
    }

    void cardOfAnotherRunAsksFirst()
    {
        TFixtureEvent ev(folders.root(), 1);
        const qint32 h21 = ev.AddClass("H21", 0);
        const qint32 a = ev.AddCompetitor("A");
        const qint32 b = ev.AddCompetitor("B");
        ev.AddRun(a, h21);
        ev.AddRun(b, h21);
        StoreStageRunCell(a, 1, scCard, "555");
        // Declining has to leave the card of the second run empty.
        ev.Answers = {mrNo};
        StoreStageRunCell(b, 1, scCard, "555");
        QCOMPARE(ev.Messages, QStringList{"Competitor ID 1 uses e-card 555 . Accept it?"});
        QCOMPARE(StageRunCellText(b, 1, scCard), QString());
        // Accepted, the second run takes the card with its next use.
        ev.Answers = {mrYes};
        StoreStageRunCell(b, 1, scCard, "555");
        LoadRunByParts(1, 0, 0, b);
        QCOMPARE(GetI32(RunBuf, R::CardNo), 555);
        QCOMPARE(GetU8(RunBuf, R::CardUse), 1);
    }

    void runTickBooksTheFee()
    {
        TFixtureEvent ev(folders.root(), 1);
        const qint32 h21 = ev.AddClass("H21", 0);
        // The first index of Fee matches the FeeType 2 given to the competitor below, which is how
        // the amount of 150 is found.
        ev.EditClass(h21, [](quint8 *cls) { SetFloat(cls, ClassField::Fee(2, 1), 150); });
        const qint32 club = ev.AddClub("CZE", "Czech");
        const qint32 comp = ev.AddCompetitor("Novak");
        ev.Edit(rkCompetitor, comp, [&](quint8 *rec) {
            SetU16(rec, CompetitorField::ClubId, quint16(club));
            SetU16(rec, CompetitorField::FeeType, 2);
        });
        ev.AddRun(comp, h21);
        // The tick is written straight into the record, past StoreStageRunCell, so the club's sums
        // are set by hand to the matching 150.
        ev.Edit(rkRun, 1, [](quint8 *run) { SetU8(run, R::Runs, 1); });
        ev.Edit(rkClub, club, [](quint8 *rec) {
            SetDouble(rec, ClubField::EntryFee, 150);
            SetDouble(rec, ClubField::Payment, 150);
        });
        // Clearing the tick takes 150 off both sums, 150 to 0; setting it again books the entry
        // fee back.
        StoreStageRunCell(comp, 1, scRun, "0");
        LoadRecordInPlace(rkClub, club);
        QCOMPARE(GetDouble(ClubBuf, ClubField::EntryFee), 0.0);
        QCOMPARE(GetDouble(ClubBuf, ClubField::Payment), 0.0);
        StoreStageRunCell(comp, 1, scRun, "1");
        LoadRecordInPlace(rkClub, club);
        QCOMPARE(GetDouble(ClubBuf, ClubField::EntryFee), 150.0);
    }
};

VESK_TEST(TestCompetitorStages)
#include "tst_CompetitorStages.moc"
