/*
 * Tests the entry rules of a competition: card lists and card reuse, total times of competitors
 * and teams, and entry and card rental fees with their booking on clubs. Records pass through
 * shared buffers such as RunBuf, ClassBuf and ClubBuf, so a test loads a record, changes the
 * buffer and writes it back before the next load replaces it. A one-stage event is set up before
 * each test; tests that need more stages, or take the number from a data row, replace it through
 * makeEvent before adding records. The expected totals and fees are worked out by hand in the data
 * rows.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFeeFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/Folders.h"
#include "foundation/Prompts.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vesk;
namespace K = ClassField;
namespace E = EventField;

namespace {

// Opened without text mode, so the \r\n and \n line ends in the test data reach the file exactly
// as given on every platform.
void WriteDataFile(const QString &name, const QByteArray &text)
{
    QDir().mkpath(GetDataFolder());
    QFile f(GetDataFolder() + "/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Leaves the new club in ClubBuf. The id is read only after the append, from the record just
// added.
qint32 AddClubRecord(const QString &shortName)
{
    ClearRecord(rkClub);
    SetText(ClubBuf, ClubField::ShortName, 10, shortName);
    AppendRecord(rkClub);
    return GetRecordId(rkClub);
}

// Loads the club again before reading, so a check sees the stored sum and not what ClubBuf last
// held. The club stays in ClubBuf, which lets a caller read further fields right after.
double ClubDouble(qint32 club, int field)
{
    LoadRecordInPlace(rkClub, club);
    return tablesupport::GetDouble(ClubBuf, field);
}

// A negative classId keeps the run's present class. The run is left in RunBuf.
void SetRun(qint32 runId, double runTime, int classId = -1)
{
    LoadRecordInPlace(rkRun, runId);
    tablesupport::SetTime(RunBuf, RunField::RunTime, runTime);
    if (classId >= 0)
        SetU16(RunBuf, RunField::ClassId, quint16(classId));
    WriteRecordInPlace(rkRun);
}

// Loads the whole record first, so that writing it back changes this one byte and keeps the
// others. ClassBuf then holds this class.
void SetClassByte(qint32 classId, int off, quint8 v)
{
    LoadRecordInPlace(rkClass, classId);
    ClassBuf[off] = v;
    WriteRecordInPlace(rkClass);
}

void SetClassFloat(qint32 classId, int off, float v)
{
    LoadRecordInPlace(rkClass, classId);
    SetFloat(ClassBuf, off, v);
    WriteRecordInPlace(rkClass);
}

} // namespace

class TestEntryChecks : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    // Declared after folders, so it is destroyed first, while the folder tree it was built on
    // still exists.
    std::unique_ptr<test::TFixtureEvent> ev;

    void makeEvent(int stages)
    {
        // Destroys the old event before the new one is built. The assignment alone would construct
        // the new one first, and two events would briefly share the same root folder.
        ev.reset();
        ev = std::make_unique<test::TFixtureEvent>(folders.root(), stages);
    }

private slots:
    // Qt Test calls init and cleanup around each data row too, so no row sees the records of the
    // one before.
    void init() { makeEvent(1); }
    // The two lists are removed after each test, because rentalCards, for one, starts by expecting
    // that there is no list. Removing a file that was not written only returns false.
    void cleanup()
    {
        ev.reset();
        QFile::remove(BlackListFileName());
        QFile::remove(RentalCardsFileName());
    }

    void blackListWarnsEveryLineAndRestoresBuffers()
    {
        // The card number stands with leading blanks, then bare for another card, then a second
        // time with another remark. Both 123456 lines must warn, and the remark of the last one is
        // returned.
        WriteDataFile("BlackList.txt", "  123456  stolen at the 3rd stage\r\n999\r\n123456    lost again\r\n");
        const qint32 cls = ev->AddClass("H21", 0);
        const qint32 comp = ev->AddCompetitor("Novák Jan");
        const qint32 run = ev->AddRun(comp, cls);
        LoadRecordInPlace(rkRun, run);
        LoadCompetitor(comp, false);
        // Deep copies of the full buffers, since the answerer below overwrites RunBuf and
        // CompetitorBuf.
        const QByteArray runBefore(reinterpret_cast<const char *>(RunBuf), RunBufSize);
        const QByteArray compBefore(reinterpret_cast<const char *>(CompetitorBuf), CompetitorBufSize);
        // The message box moves the buffers meanwhile.
        SetMessageDlgAnswerer([&](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons, int) {
            ev->Messages << msg;
            ClearRunRecord();
            ClearCompetitorRecord();
            return mrOk;
        });
        QCOMPARE(CheckBlackList(123456, true), QStringLiteral("lost again"));
        // The messages quote each line with its own blanks: the two leading blanks of the first
        // line give three after "Card no.". The returned remark is trimmed.
        QCOMPARE(ev->Messages,
                 QStringList({"Card no.   123456  stolen at the 3rd stage is written on the BlackList!",
                              "Card no. 123456    lost again is written on the BlackList!"}));
        // The answerer cleared both buffers twice, once for each message, so they match only if
        // the check puts the contents back.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(RunBuf), RunBufSize), runBefore);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(CompetitorBuf), CompetitorBufSize), compBefore);
        // A card that is not listed gives an empty text and no message, so the count stays at 2.
        QCOMPARE(CheckBlackList(555, true), QString());
        QCOMPARE(ev->Messages.size(), 2);
        // A missing list counts as an empty one: the same card that warned before now passes.
        QFile::remove(BlackListFileName());
        QCOMPARE(CheckBlackList(123456, true), QString());
    }

    void rentalCards()
    {
        QVERIFY(!IsRentalCard(77));
        // Covers a bare number, a number with leading blanks and a remark, and a line with no
        // number, which must not disturb the others.
        WriteDataFile("rental_cards.txt", "12\n     77   club card\nabc\n");
        QVERIFY(IsRentalCard(77));
        QVERIFY(IsRentalCard(12));
        QVERIFY(!IsRentalCard(13));
        // 7 is the start of 77, so this fails if numbers are compared as text prefixes.
        QVERIFY(!IsRentalCard(7));
    }

    void cardReuseAsksOnceAndGivesNextUse()
    {
        const qint32 cls = ev->AddClass("H21", 0);
        // Two competitors hold card 500 with uses 0 and 1, so the next free use is 2. Both runs
        // match, yet one call asks only one question.
        for (int use = 0; use <= 1; ++use) {
            const qint32 run = ev->AddRun(ev->AddCompetitor("R"), cls);
            LoadRecordInPlace(rkRun, run);
            SetI32(RunBuf, RunField::CardNo, 500);
            SetU8(RunBuf, RunField::CardUse, quint8(use));
            WriteRecordInPlace(rkRun);
        }
        int use = -1;
        ev->Answers = {mrNo};
        // Refusing makes the check return false, but the next use is still handed back.
        QVERIFY(!CheckCardReuse(1, 500, use));
        QCOMPARE(use, 2);
        QCOMPARE(ev->Messages, QStringList{"Competitor ID 1 uses e-card 500 . Accept it?"});
        ev->Answers = {mrYes};
        QVERIFY(CheckCardReuse(1, 500, use));
        QCOMPARE(use, 2);
        // An unused card is accepted without a question and starts at use 0, so the message count
        // stays at one for each of the two earlier calls.
        QVERIFY(CheckCardReuse(1, 501, use));
        QCOMPARE(use, 0);
        QCOMPARE(ev->Messages.size(), 2);
    }

    // Times are minutes.seconds: 50.30 + 40.40 + 10.00 is 101 min 10 s, hence 101.10. Without a
    // full set of times the total is a code: 32010 as soon as one stage is disqualified or not
    // finished, even if others are missing; 32015 when some stages have a time and some do not;
    // 32020 when there is no result at all.
    void competitorTotals_data()
    {
        QTest::addColumn<QList<double>>("times"); // per stage; -1 no run
        QTest::addColumn<double>("total");
        QTest::newRow("all times") << QList<double>{50.30, 40.40, 10.00} << 101.10;
        QTest::newRow("no run in 3") << QList<double>{50.00, 40.00, -1.0} << 32015.0;
        QTest::newRow("dsq in 2") << QList<double>{50.00, 31950.0, 40.00} << 32010.0;
        QTest::newRow("none then wrong") << QList<double>{32000.0, 31950.0, -1.0} << 32010.0;
        QTest::newRow("none then time") << QList<double>{32000.0, 45.00, -1.0} << 32015.0;
        QTest::newRow("first dnf") << QList<double>{31960.0, 45.00, 45.00} << 32010.0;
        QTest::newRow("nothing") << QList<double>{-1.0, -1.0, -1.0} << 32020.0;
    }
    void competitorTotals()
    {
        QFETCH(QList<double>, times);
        QFETCH(double, total);
        makeEvent(3);
        const qint32 cls = ev->AddClass("H21", 0);
        for (int s = 1; s <= 3; ++s)
            SetClassByte(cls, K::ValidStage(s), 1);
        const qint32 comp = ev->AddCompetitor("A");
        for (int s = 1; s <= 3; ++s) {
            // No run record is made at all, which differs from a run that exists with 32000 as its
            // time. The rows cover both.
            if (times[s - 1] < 0)
                continue;
            const qint32 run = ev->AddRun(comp, cls, 0, 0, 0, s);
            SetRun(run, times[s - 1]);
            LoadRecordInPlace(rkRun, run);
            SetI16(RunBuf, RunField::Mistakes, qint16(s));
            SetFloat(RunBuf, RunField::Points, float(s));
            WriteRecordInPlace(rkRun);
        }
        // CompetitorTotalTime takes the class from the buffer passed in, so ClassBuf must hold
        // this class before the call.
        LoadRecord(rkClass, cls);
        double points = -1;
        qint32 mistakes = -1;
        QCOMPARE(CompetitorTotalTime(3, comp, ClassBuf, points, mistakes), total);
        int expectMistakes = 0;
        // Stage s has s mistakes, and they add up over all existing runs even when the total is a
        // code: "dsq in 2" expects 1 + 2 + 3 = 6, "no run in 3" expects 1 + 2 = 3.
        for (int s = 1; s <= 3; ++s)
            if (times[s - 1] >= 0)
                expectMistakes += s;
        QCOMPARE(mistakes, expectMistakes);
    }

    // The stage 2 run belongs to another class, so for this class the stage is missing and the
    // total is 32015. Once stage 2 is no longer valid for the class, nothing is missing and stage
    // 1 alone gives 30.00.
    void stageOutsideTotalsAndOtherClassNotCounted()
    {
        makeEvent(2);
        const qint32 cls = ev->AddClass("H21", 0);
        const qint32 other = ev->AddClass("D21", 0);
        SetClassByte(cls, K::ValidStage(1), 1);
        SetClassByte(cls, K::ValidStage(2), 1);
        const qint32 comp = ev->AddCompetitor("A");
        SetRun(ev->AddRun(comp, cls, 0, 0, 0, 1), 30.00);
        SetRun(ev->AddRun(comp, other, 0, 0, 0, 2), 20.00);
        LoadRecord(rkClass, cls);
        double points;
        qint32 mistakes;
        QCOMPARE(CompetitorTotalTime(2, comp, ClassBuf, points, mistakes), 32015.0);
        SetClassByte(cls, K::ValidStage(2), 0);
        LoadRecord(rkClass, cls);
        QCOMPARE(CompetitorTotalTime(2, comp, ClassBuf, points, mistakes), 30.00);
    }

    // Legs add up like stages: 30.00 + 31.30 + 29.40 is 91 min 10 s. The codes for a missing leg,
    // no leg at all and a disqualified leg are the same as for competitors.
    void teamTotals_data()
    {
        QTest::addColumn<QList<double>>("legs");
        QTest::addColumn<double>("total");
        QTest::newRow("all") << QList<double>{30.00, 31.30, 29.40} << 91.10;
        QTest::newRow("leg 3 none") << QList<double>{30.00, 31.00, 32000.0} << 32015.0;
        QTest::newRow("no time yet") << QList<double>{32000.0, 32000.0, 32000.0} << 32020.0;
        QTest::newRow("dsq leg") << QList<double>{30.00, 31950.0, 30.00} << 32010.0;
    }
    void teamTotals()
    {
        QFETCH(QList<double>, legs);
        QFETCH(double, total);
        const qint32 course = test::TCourseBuilder("R", 3).Codes({1, 31, 100}).Append();
        const qint32 cls = ev->AddClass("Relay", course);
        ClearRecord(rkTeam);
        SetU16(TeamBuf, TeamField::ClassId, quint16(cls));
        AppendRecord(rkTeam);
        const qint32 team = GetRecordId(rkTeam);
        for (int leg = 1; leg <= 3; ++leg)
            SetRun(ev->AddRun(ev->AddCompetitor("M"), cls, team, leg), legs[leg - 1]);
        QCOMPARE(TeamTotalTime(1, team, 0), total);
        // A team that does not exist gives 32000, unlike an existing team without times, which
        // gives 32020.
        QCOMPARE(TeamTotalTime(1, team + 1, 0), 32000.0);
    }

    // An offset of 4000 is taken off 4045.30, while the code 31960 must survive although it is
    // larger than the offset.
    void sortOffset()
    {
        QCOMPARE(StripSortOffset(4045.30), 45.30);
        QCOMPARE(StripSortOffset(31960), 31960.0);
        QCOMPARE(StripSortOffset(45.30), 45.30);
    }

    void addCompetitorMakesRunsAndBooksFee()
    {
        makeEvent(2);
        // Event settings go straight into EventBuf with no write back; the fee code reads them
        // there.
        SetU8(EventBuf, E::MultiStageFeeMode, 1);
        SetU8(EventBuf, E::TimeFeeType, 2);
        const qint32 cls = ev->AddClass("H21", 0);
        SetClassFloat(cls, K::Fee(4, 1), 250);
        const qint32 club = AddClubRecord("ABC");
        const qint32 comp = AddCompetitor(0, 0, club, QString(50, 'x'), 4, cls);
        QVERIFY(LoadCompetitor(comp, false));
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40).size(), 40);
        QCOMPARE(int(GetU16(CompetitorBuf, CompetitorField::FeeType)), 4);
        // Loads the competitor's run of the given stage into RunBuf, which the next line reads. A
        // run for each of the two stages proves that AddCompetitor made them.
        QVERIFY(ReadDataBackCasEtaZav(1, comp));
        QCOMPARE(int(GetU16(RunBuf, RunField::ClassId)), cls);
        QVERIFY(ReadDataBackCasEtaZav(2, comp));
        // Mode 1: the first stage's fee for each of the two stages run.
        QCOMPARE(ZjistiVklad(comp), 500.0);
        QCOMPARE(ClubDouble(club, ClubField::EntryFee), 500.0);
        QCOMPARE(ClubDouble(club, ClubField::Payment), 500.0);

        // Deleting the competitor takes the runs of both stages along, and the fee of a missing
        // competitor is 0.
        DeleteCompetitor(comp);
        QVERIFY(!LoadCompetitor(comp, false));
        QVERIFY(!ReadDataBackCasEtaZav(1, comp));
        QVERIFY(!ReadDataBackCasEtaZav(2, comp));
        QCOMPARE(ZjistiVklad(comp), 0.0);
    }

    // The class fee is 200 for type 2. Time fee type 0 takes a percentage: 200 * 150 / 100 = 300
    // for late. Type 1 adds an amount: 200 - 10 = 190 for early. Type 2 reads the class table: 250
    // + 1 * 10 = 260. An unknown fee type such as 7 is charged as normal, 100 per cent of 200.
    void entryFees_data()
    {
        QTest::addColumn<int>("timeFeeType");
        QTest::addColumn<int>("feeType");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("stages");
        QTest::addColumn<double>("fee");
        QTest::newRow("late per cent") << 0 << 3 << 0 << 1 << 300.0;
        QTest::newRow("early plus") << 1 << 1 << 0 << 1 << 190.0;
        QTest::newRow("table") << 2 << 3 << 0 << 1 << 260.0;
        QTest::newRow("type 7 as normal") << 0 << 7 << 0 << 1 << 200.0;
        QTest::newRow("mode 0") << 0 << 2 << 0 << 3 << 200.0;
        // Mode 2 adds the fee of each stage, 200 + 200 + 210 = 610. Mode 3 takes the one entry for
        // the number of stages run, here the third, 210.
        QTest::newRow("mode 2 each stage") << 2 << 2 << 2 << 3 << 610.0;
        QTest::newRow("mode 3 by count") << 2 << 2 << 3 << 3 << 210.0;
    }
    void entryFees()
    {
        QFETCH(int, timeFeeType);
        QFETCH(int, feeType);
        QFETCH(int, mode);
        QFETCH(int, stages);
        QFETCH(double, fee);
        makeEvent(stages);
        SetU8(EventBuf, E::TimeFeeType, quint8(timeFeeType));
        SetU8(EventBuf, E::MultiStageFeeMode, quint8(mode));
        SetFloat(EventBuf, E::EntryFeeEarly, -10);
        SetFloat(EventBuf, E::EntryFeeNormal, 100);
        SetFloat(EventBuf, E::EntryFeeLate, 150);
        const qint32 cls = ev->AddClass("H21", 0);
        for (int n = 1; n <= 10; ++n) {
            SetClassFloat(cls, K::Fee(2, n), 200);
            SetClassFloat(cls, K::Fee(3, n), 250 + n * 10);
        }
        // Only the third entry differs, so that mode 2 gives 610 and not the 600 of three equal
        // fees, and mode 3 can be told from mode 0.
        SetClassFloat(cls, K::Fee(2, 3), 210);
        const qint32 comp = AddCompetitor(0, 0, 0, "A", feeType, cls);
        QCOMPARE(ZjistiVklad(comp), fee);
    }

    void modeThreeWithoutStageRunGivesNothing()
    {
        makeEvent(2);
        SetU8(EventBuf, E::TimeFeeType, 2);
        SetU8(EventBuf, E::MultiStageFeeMode, 3);
        const qint32 cls = ev->AddClass("H21", 0);
        SetClassFloat(cls, K::Fee(2, 1), 100);
        const qint32 comp = AddCompetitor(0, 0, 0, "A", 2, cls);
        // The run records stay, but none is marked as run. The count of stages is then 0, for
        // which there is no table entry, and the fee must be 0.
        for (int s = 1; s <= 2; ++s) {
            ReadDataBackCasEtaZav(s, comp);
            SetU8(RunBuf, RunField::Runs, 0);
            WriteRecordInPlace(rkRun);
        }
        QCOMPARE(ZjistiVklad(comp), 0.0);
    }

    void cardRentalFees_data()
    {
        QTest::addColumn<int>("stages");
        QTest::addColumn<bool>("perStage");
        QTest::addColumn<double>("fee");
        QTest::newRow("one stage") << 1 << false << 20.0;
        QTest::newRow("three stages once") << 3 << false << 20.0;
        QTest::newRow("three stages each") << 3 << true << 60.0;
    }
    void cardRentalFees()
    {
        QFETCH(int, stages);
        QFETCH(bool, perStage);
        QFETCH(double, fee);
        makeEvent(stages);
        SetFloat(EventBuf, E::CardRentFee, 20);
        SetU8(EventBuf, E::CardRentPerStage, perStage ? 1 : 0);
        const qint32 cls = ev->AddClass("H21", 0);
        const qint32 club = AddClubRecord("ABC");
        const qint32 comp = AddCompetitor(0, 0, club, "A", 2, cls);
        // No card is lent yet, so nothing is due although the event has a rental fee.
        QCOMPARE(CardRentalFee(comp, 0, 0), 0.0);
        for (int s = 1; s <= stages; ++s) {
            ReadDataBackCasEtaZav(s, comp);
            SetU8(RunBuf, RunField::CardLent, 1);
            WriteRecordInPlace(rkRun);
        }
        QCOMPARE(CardRentalFee(comp, 0, 0), fee);
        // The last argument is the fee booked before. With 0 the whole fee is added and the club's
        // card count rises to 1; with the same fee again the difference is 0 and both stay.
        BookCardRentalFee(comp, 0, 0, 0);
        QCOMPARE(ClubDouble(club, ClubField::CardFee), fee);
        // Relies on ClubDouble having just loaded the club into ClubBuf.
        QCOMPARE(int(GetU16(ClubBuf, ClubField::CardCount)), 1);
        BookCardRentalFee(comp, 0, 0, fee);
        QCOMPARE(ClubDouble(club, ClubField::CardFee), fee);
        QCOMPARE(int(GetU16(ClubBuf, ClubField::CardCount)), 1);
    }

    void bookingSkipsNoClub()
    {
        const qint32 club = AddClubRecord("ABC");
        // Books the difference between new and old fee, 300 - 100 = 200, on both the entry fee and
        // the payment.
        ZapsatVklad(club, 300, 100);
        QCOMPARE(ClubDouble(club, ClubField::EntryFee), 200.0);
        QCOMPARE(ClubDouble(club, ClubField::Payment), 200.0);
        ClearRecord(rkClub);
        // The buffer carries the id NoClubId but is never appended, so booking on it or on club 0
        // must neither add a record nor touch the sums of the real club.
        SetRecordId(rkClub, NoClubId);
        ZapsatVklad(NoClubId, 300, 0);
        ZapsatVklad(0, 300, 0);
        QCOMPARE(ClubDouble(club, ClubField::EntryFee), 200.0);
        QCOMPARE(LastRecordNo(rkClub), 1);
    }

    void teamWithMembers()
    {
        SetU8(EventBuf, E::TimeFeeType, 2);
        const qint32 course = test::TCourseBuilder("R", 3).Codes({1, 31, 100}).Append();
        const qint32 cls = ev->AddClass("Relay", course);
        SetClassFloat(cls, K::Fee(2, 1), 600);
        const qint32 club = AddClubRecord("ABC");
        QStringList keys;
        // The number of members is not passed in: the class on this course yields three legs, and
        // the callback gets one key line for each.
        const qint32 team =
            CreateTeamWithMembers(club, cls, "Team A", false, 6, 8, [&](const QString &k) { keys << k; });
        QVERIFY(team > 0);
        QCOMPARE(keys.size(), 3);
        for (int leg = 1; leg <= 3; ++leg) {
            QVERIFY(LoadTeamLegRun(1, team, leg));
            // The key contains the competitor's id, which is taken from the RunBuf that
            // LoadTeamLegRun has just filled.
            const QString k = QString::number(RunKey(1, team, leg, GetU16(RunBuf, RunField::CompetitorId)));
            // The widths 6 and 8 are those passed to CreateTeamWithMembers. A key 1234 becomes two
            // blanks, 1234, two blanks to fill 8, then again two blanks and 1234: 14 characters.
            QCOMPARE(keys[leg - 1], QString(k.rightJustified(6).leftJustified(8) + k.rightJustified(6)));
        }
        // The fee is charged once for the team; charged per member it would be 1800.
        QCOMPARE(TeamEntryFee(team), 600.0);
        QCOMPARE(ClubDouble(club, ClubField::EntryFee), 600.0);
    }
};

VESK_TEST(TestEntryChecks)
#include "tst_EntryChecks.moc"
