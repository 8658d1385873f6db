/*
 * Follows a card readout through ProcessCardReadout: its punches are stored, the run is found or
 * assigned, and splits, status, points and times are worked out. Tests build an event with one
 * class, whose course has the controls 31 to 35, hand in a made-up readout and read the rows back
 * through shared buffers such as RunBuf, PunchBuf and SplitBuf, each holding the record loaded
 * last. The helper's controls are punched one minute apart, the first at 1.00. Where a run has no
 * time, the minutes of its run time hold a status instead. The clock and the search for a
 * competitor are ports replaced in init and put back in cleanup.
 */
#include "EventTables.h"
#include "../results/ReadoutFixture.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "ScopedPort.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EntryChecks.h"
#include "datastore/FinishTable.h"
#include "datastore/PackedTime.h"
#include "datastore/TableBranch.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/FinishQueueFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "epunch/CardLog.h"
#include "epunch/ReadoutProcessing.h"
#include "epunch/SiCard.h"
#include "foundation/Folders.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "epunch/EpunchPorts.h"
#include "foundation/FoundationPorts.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <optional>

using namespace vesk;
namespace R = RunField;
namespace K = ClassField;
using tablesupport::GetTime;

namespace {

// Leaves the run in RunBuf, and several tests go on to read other fields from there without
// loading it again.
double RunTime(qint32 run)
{
    LoadRecordInPlace(rkRun, run);
    return GetTime(RunBuf, R::RunTime);
}

// The minutes of the packed time double as the status, so the value is compared with rs constants
// or with NoTimeMinutes.
int RunState(qint32 run)
{
    LoadRecordInPlace(rkRun, run);
    return ReadPackedTime(RunBuf, R::RunTime).Minutes;
}

QList<int> PunchNumbers(qint32 card, int use)
{
    QList<int> numbers;
    // Each number is tried, without stopping at a gap: the controls count from 1, while check,
    // start and finish sit at 97 to 99.
    for (int k = 1; k <= MaxCardPunches; ++k)
        if (LoadPunch(1, card, use, k))
            numbers << k;
    return numbers;
}

void SetClass(qint32 cls, int offset, int value)
{
    LoadRecordInPlace(rkClass, cls);
    // The time limit takes two bytes and the other fields set here take one. Writing the limit as
    // a single byte would leave its other half unchanged.
    if (offset == K::TimeLimit(1))
        SetU16(ClassBuf, offset, quint16(value));
    else
        ClassBuf[offset] = quint8(value);
    WriteRecordInPlace(rkClass);
}

} // namespace

class TestReadoutProcessing : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(EpunchPorts.FindCompetitorForCard)>> m_findCompetitorForCard;
    std::optional<test::TScopedPort<decltype(FoundationPorts.ClockNow)>> m_clockNow;
    test::TestFolders folders;
    std::unique_ptr<test::TReadoutEvent> fx;
    qint32 course = 0;
    qint32 cls = 0;

    // Both settings of a case: typed files, or the event's tables in a
    // folder of the case's own (the database stays after the row).
    static void settings()
    {
        QTest::addColumn<bool>("tables");
        QTest::newRow("typed files") << false;
        QTest::newRow("tables") << true;
    }
    // An empty optional means typed files. It belongs to the calling test, so the tables close
    // when the test returns, before cleanup ends the event. Call it before adding runs, so that
    // they go into the chosen storage.
    void useTables(std::optional<test::TEventTables> &inTables, bool tables, const char *folder)
    {
        if (!tables)
            return;
        const QString path = folders.root() + QLatin1Char('/') + QLatin1String(folder);
        QVERIFY(QDir().mkpath(path));
        inTables.emplace(path);
    }

    // The desk's choice: the card's own finish time.
    qint32 process(qint32 card, const TCardReadout &r, int use = 0)
    {
        return ProcessCardReadout(card, use, nullptr, r.Finish.Time, 1, r);
    }

private slots:
    void init()
    {
        fx = std::make_unique<test::TReadoutEvent>(folders.root());
        course = fx->Course(test::DefaultControls());
        cls = fx->ev->AddClass("H21", course);
        // With no search port an unknown card stays unknown; unknownCardAssigned puts its own in.
        m_findCompetitorForCard.emplace(EpunchPorts.FindCompetitorForCard, nullptr);
        // A fixed clock lets the tests compare whole log lines, time stamp included.
        m_clockNow.emplace(FoundationPorts.ClockNow, [] { return QDateTime(QDate(2026, 5, 1), QTime(12, 0, 5)); });
        QFile::remove(GetCardAssignLogFileName(1, true));
    }
    void cleanup()
    {
        fx.reset();
        m_findCompetitorForCard.reset();
        m_clockNow.reset();
        // unknownCardAssigned writes this list; left behind, it could mark cards of later tests as
        // lent.
        QFile::remove(RentalCardsFileName());
    }

    // The first readout of a card appends its rows; a second one finds and
    // updates them, in typed files and in the tables alike.
    void writesPunchesSplitsAndRun_data() { settings(); }
    void writesPunchesSplitsAndRun()
    {
        QFETCH(bool, tables);
        std::optional<test::TEventTables> inTables;
        useTables(inTables, tables, "tables");
        const qint32 run = fx->Runner(cls, 100, 2.00);
        QCOMPARE(process(100, test::Readout(100, test::DefaultControls(), 32.15, 2.00, 1.00)), run);
        QCOMPARE(PunchNumbers(100, 0), (QList<int>{1, 2, 3, 4, 5, 97, 98, 99}));
        QVERIFY(LoadPunch(1, 100, 0, 3));
        QCOMPARE(int(GetU16(PunchBuf, PunchField::ControlCode)), 33);
        QCOMPARE(GetTime(PunchBuf, PunchField::Time), 3.0);
        QVERIFY(LoadPunch(1, 100, 0, 99));
        QCOMPARE(GetTime(PunchBuf, PunchField::Time), 32.15);
        QCOMPARE(RunTime(run), 30.15);
        // RunTime has just loaded the run. The count takes the five controls and leaves out check,
        // start and finish.
        QCOMPARE(int(RunBuf[R::PunchCount]), 5);
        QCOMPARE(GetTime(RunBuf, R::CheckTime), 1.0);
        for (int p = 1; p <= 6; ++p)
            QVERIFY(LoadSplit(1, run, p));
        QVERIFY(!LoadSplit(1, run, 7));
        // Loaded again because the failed try for row 7 came in between. The finish is 32.15 -
        // 2.00 = 30.15 from the start and, with the last control at 5.00, 27.15 from that control.
        QVERIFY(LoadSplit(1, run, 6));
        QCOMPARE(GetTime(SplitBuf, SplitField::AbsTime), 30.15);
        QCOMPARE(GetTime(SplitBuf, SplitField::SplitTime), 27.15);
        LoadRecord(rkClass, cls);
        QCOMPARE(int(ClassBuf[K::ReadoutCount(1)]), 1);

        // Read again with fewer punches: the surplus rows go, check, start and finish stay.
        QCOMPARE(process(100, test::Readout(100, {31, 32, 33}, 20.0, 2.0)), run);
        QCOMPARE(PunchNumbers(100, 0), (QList<int>{1, 2, 3, 97, 98, 99}));
        QCOMPARE(RunState(run), int(rsMissingPunch));
        // The finish keeps row 6, the place after the course's five controls, even though three
        // were punched: 20.0 - 2.0 = 18.0.
        QVERIFY(LoadSplit(1, run, 6));
        QCOMPARE(GetTime(SplitBuf, SplitField::AbsTime), 18.0);
    }

    // In the event's tables a card's rows commit together: a failure after
    // the punches leaves none of them.
    void cardRowsAllOrNothingInTables()
    {
        test::TEventTables tables(folders.workFolder());
        const qint32 run = fx->Runner(cls, 100, 2.00);
        QCOMPARE(process(100, test::Readout(100, test::DefaultControls(), 32.15, 2.00, 1.00)), run);
        QCOMPARE(PunchNumbers(100, 0), (QList<int>{1, 2, 3, 4, 5, 97, 98, 99}));
        QCOMPARE(RunTime(run), 30.15);

        const qint32 failing = fx->Runner(cls, 200, 2.00);
        // Punches are written before splits, so a closed split table fails the readout halfway,
        // when there is something to take back.
        KindTable(rkSplit)->Close();
        QVERIFY_THROWS_EXCEPTION(db::EDbError, process(200, test::Readout(200, test::DefaultControls(), 33.00, 2.00)));
        KindTable(rkSplit)->Open();
        QVERIFY(PunchNumbers(200, 0).isEmpty());
        // The run is as it was before the card came, without time or status, and the rows of card
        // 100 are untouched.
        QCOMPARE(RunState(failing), int(NoTimeMinutes));
        QCOMPARE(PunchNumbers(100, 0), (QList<int>{1, 2, 3, 4, 5, 97, 98, 99}));
    }

    // A database out of reach (the server gone): no box stops the desk, the
    // error goes on to it, which keeps the card in its log (the scenario of
    // a server outage at the finish covers that road whole).
    void unreachableDatabaseGoesToTheDesk()
    {
        test::MessageRecorder log;
        const QString lost = QStringLiteral("The event's database server cannot be reached: connection refused");
        // StoreCardReadout runs the given work and returns true when it succeeds. Both kinds of
        // database error, no connection and a lock, have to pass through it unchanged and without
        // a message.
        QVERIFY_THROWS_EXCEPTION(db::EDbError, StoreCardReadout(4711, [&] {
                                     throw db::EDbError(db::TDbErrorKind::Io, lost);
                                 }));
        QVERIFY_THROWS_EXCEPTION(db::EDbError, StoreCardReadout(4711, [] {
                                     throw db::EDbError(db::TDbErrorKind::Locked, QStringLiteral("locked"));
                                 }));
        bool ran = false;
        QVERIFY(StoreCardReadout(4712, [&] { ran = true; }));
        QVERIFY(ran);
        QVERIFY(log.texts().isEmpty());
    }

    void legAfterMissingPunchHasNoSplit()
    {
        const qint32 run = fx->Runner(cls, 101);
        // Control 33 is missing, so the punches are 31 at 1.00, 32 at 2.00, 34 at 3.00 and 35 at
        // 4.00.
        process(101, test::Readout(101, {31, 32, 34, 35}, 30.0));
        QVERIFY(LoadSplit(1, run, 3));
        QVERIFY(IsNoTime(ReadPackedTime(SplitBuf, SplitField::AbsTime)));
        QVERIFY(IsNoTime(ReadPackedTime(SplitBuf, SplitField::SplitTime)));
        QVERIFY(LoadSplit(1, run, 4));
        QCOMPARE(GetTime(SplitBuf, SplitField::AbsTime), 3.0);
        // Position 4 has its own time but no leg, since there is nothing at position 3 to count
        // from. Position 5 has a leg again: 4.00 - 3.00 = 1.00.
        QVERIFY(IsNoTime(ReadPackedTime(SplitBuf, SplitField::SplitTime)));
        QVERIFY(LoadSplit(1, run, 5));
        QCOMPARE(GetTime(SplitBuf, SplitField::SplitTime), 1.0);
    }

    void statuses_data()
    {
        QTest::addColumn<QList<int>>("punches");
        QTest::addColumn<double>("finish");
        QTest::addColumn<int>("evaluation");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("mistakes");
        // The time limit is 90 in each row, yet a missing finish must come out as not finished and
        // not as over time.
        QTest::newRow("no finish") << test::DefaultControls() << 32000.0 << 0 << int(rsDidNotFinish) << 0;
        // Five punches for five controls with one wrong is a mispunch; with four punches the same
        // single mistake is a missing punch.
        QTest::newRow("wrong control") << QList<int>{31, 32, 77, 34, 35} << 30.0 << 0 << int(rsMispunch) << 1;
        QTest::newRow("fewer punches") << QList<int>{31, 32, 34, 35} << 30.0 << 0 << int(rsMissingPunch) << 1;
        QTest::newRow("over time limit") << test::DefaultControls() << 93.10 << 0 << int(rsOvertime) << 0;
        // With evaluation 2 mistakes are counted and do not cost the result, so the state column
        // holds the plain running time of 30 minutes.
        QTest::newRow("mistakes counted") << QList<int>{31, 34, 35} << 30.0 << 2 << 30 << 2;
    }
    void statuses()
    {
        QFETCH(QList<int>, punches);
        QFETCH(double, finish);
        QFETCH(int, evaluation);
        QFETCH(int, state);
        QFETCH(int, mistakes);
        SetClass(cls, K::ResultKind(1), evaluation);
        SetClass(cls, K::TimeLimit(1), 90);
        const qint32 run = fx->Runner(cls, 200);
        process(200, test::Readout(200, punches, finish));
        LoadRecordInPlace(rkRun, run);
        const TPackedTime t = ReadPackedTime(RunBuf, R::RunTime);
        QCOMPARE(int(t.Minutes), state);
        // A status fills the minutes alone, so its seconds must be 0. A real time lies below
        // FirstResultState and may have seconds.
        if (state >= FirstResultState)
            QCOMPARE(int(t.Seconds), 0);
        QCOMPARE(int(GetI16(RunBuf, R::Mistakes)), mistakes);
    }

    void scoreOvertimeLosesPoints()
    {
        for (int code : test::DefaultControls())
            fx->SetControl(code, ControlField::Points, 10);
        SetClass(cls, K::ResultKind(1), 3);
        SetClass(cls, K::TimeLimit(1), 90);
        SetClass(cls, K::Loss(1), 2);
        const qint32 run = fx->Runner(cls, 203);
        // The second 32 and the foreign 77 add nothing, so five controls give 50 points. 93.10 is
        // 3 min 10 s over the limit, which counts as 4 begun minutes at 2 points each: 50 - 8 =
        // 42. The run keeps its time and gets no overtime status.
        process(203, test::Readout(203, {31, 32, 32, 33, 34, 35, 77}, 93.10));
        LoadRecordInPlace(rkRun, run);
        QCOMPARE(double(GetFloat(RunBuf, R::Points)), 50.0 - 8.0);
        QCOMPARE(RunTime(run), 93.10);
    }

    // The start comes from the run's entry in the start queue (status 1 of
    // finish 1), entries of other queues, stages and runs aside.
    void startQueueAndEarlyEnd_data() { settings(); }
    void startQueueAndEarlyEnd()
    {
        QFETCH(bool, tables);
        std::optional<test::TEventTables> inTables;
        useTables(inTables, tables, "queue-tables");
        SetClass(cls, K::EarlyEnd(1), 4);
        const qint32 run = fx->Runner(cls, 204, 0.30);
        // Clearing first matters because the buffer is shared: a field left from the previous row
        // would be appended with this one.
        const auto queue = [](int stage, int finishNo, int status, int position, qint32 runId, double time) {
            ClearRecord(rkFinishQueue);
            SetU16(FinishQueueBuf, FinishQueueField::Stage, quint16(stage));
            FinishQueueBuf[FinishQueueField::FinishNo] = quint8(finishNo);
            FinishQueueBuf[FinishQueueField::Status] = quint8(status);
            SetU16(FinishQueueBuf, FinishQueueField::Position, quint16(position));
            SetI32(FinishQueueBuf, FinishQueueField::RunId, runId);
            tablesupport::SetTime(FinishQueueBuf, FinishQueueField::Time, time);
            AppendRecord(rkFinishQueue);
        };
        queue(1, 2, 1, 1, run, 0.40); // another finish
        queue(1, 1, 0, 1, run, 0.41); // the finish queue
        queue(2, 1, 1, 1, run, 0.42); // another stage
        queue(1, 1, 1, 3, run + 1, 0.43); // another run
        // The one row where stage, finish, status and run all fit. It stands last and has its own
        // time, so taking any of the others would show in the start time.
        queue(1, 1, 1, 5, run, 0.50);
        process(204, test::Readout(204, {31, 32, 33, 34}, 30.0, 0.30));
        LoadRecordInPlace(rkRun, run);
        QCOMPARE(GetTime(RunBuf, R::StartTime), 0.50);
        // The race ends at position 4: the split of 4 from the card's start.
        QCOMPARE(RunTime(run), 3.30);
    }

    void startRules_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("state");
        QTest::newRow("yes") << int(mrYes) << int(rsDisqualified);
        QTest::newRow("no") << int(mrNo) << 0;
    }
    void startRules()
    {
        QFETCH(int, answer);
        QFETCH(int, state);
        EventBuf[EventField::CheckCardCheckTime] = 1;
        EventBuf[EventField::CheckTimeMinutes] = 2;
        const qint32 run = fx->Runner(cls, 205, 10.00);
        fx->ev->Answers = {answer};
        // The start is 10.00 and the check 7.00, three minutes before it with two allowed, so the
        // desk is asked. The card has no start of its own (32000), and the run's is used.
        process(205, test::Readout(205, test::DefaultControls(), 40.0, 32000.0, 7.00));
        QCOMPARE(fx->ev->Messages,
                 QStringList{"Competitor 1 started early or did not punch in start area, disqualify? Check:  7.00 "
                             "Start:  10.00"});
        QCOMPARE(fx->Sounds.size(), 1);
        QVERIFY(fx->Sounds.first().endsWith("/no_check.wav"));
        // State 0 stands for the answer no: the run keeps its time, 40.0 - 10.00 = 30.0.
        if (state == 0)
            QCOMPARE(RunTime(run), 30.0);
        else
            QCOMPARE(RunState(run), state);
        // Within the grace no question.
        fx->ev->Messages.clear();
        const qint32 fine = fx->Runner(cls, 206, 10.00);
        // A check at 8.00 is exactly two minutes before the start, and the limit itself is still
        // allowed.
        process(206, test::Readout(206, test::DefaultControls(), 40.0, 32000.0, 8.00));
        QVERIFY(fx->ev->Messages.isEmpty());
        QCOMPARE(RunTime(fine), 30.0);
    }

    void emptyFinishMark_data()
    {
        QTest::addColumn<int>("zeroHour");
        QTest::newRow("10:00") << 10;
        QTest::newRow("18:00") << 18;
    }
    void emptyFinishMark()
    {
        QFETCH(int, zeroHour);
        SetStageZeroTime(1, zeroHour, 0, 0);
        EventBuf[EventField::ReadFinishFromCard] = 1;
        const TClockTime zero{quint8(zeroHour), 0, 0, 0};
        // The same clock time gives another race time under each zero hour, so the mark cannot be
        // known by one fixed race time. The two rows hold the code to that.
        const double mark = DayTimeToRaceTime24h(zero, 1019.26);
        const qint32 run = fx->Runner(cls, 207, 0.0);
        process(207, test::Readout(207, test::DefaultControls(), mark, 0.0));
        // This is told and not asked: no answer is prepared, and the disqualification follows by
        // itself.
        QCOMPARE(fx->ev->Messages, QStringList{"Competitor 1 did not punch finish station"});
        QCOMPARE(RunState(run), int(rsDisqualified));
        QVERIFY(IsNoTime(ReadPackedTime(RunBuf, R::FinishTime)));
        // A real finish in the afternoon is a finish.
        const qint32 other = fx->Runner(cls, 208, 0.0);
        fx->ev->Messages.clear();
        process(208, test::Readout(208, test::DefaultControls(), 45.0, 0.0));
        QVERIFY(fx->ev->Messages.isEmpty());
        QCOMPARE(RunTime(other), 45.0);
    }

    void unknownCardKeepsItsPunches()
    {
        // -1 says that no run was found. The punches are stored all the same under card and use,
        // so they are there if the card gets a run later.
        QCOMPARE(process(999, test::Readout(999, {31, 32})), -1);
        QCOMPARE(PunchNumbers(999, 0), (QList<int>{1, 2, 97, 98, 99}));
        QCOMPARE(fx->Sounds.size(), 1);
        QVERIFY(fx->Sounds.first().endsWith("/unknown_card.wav"));
        QFile log(GetCardAssignLogFileName(1, true));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The refused assignment is logged too, with zeros in place of the numbers.
        QCOMPARE(QString::fromLatin1(log.readAll()).trimmed(), CardAssignLogLine(FoundationPorts.ClockNow(), 0, 0, 0, 0).trimmed());
    }

    void unknownCardAssigned()
    {
        QDir().mkpath(GetDataFolder());
        QFile rental(RentalCardsFileName());
        QVERIFY(rental.open(QIODevice::WriteOnly));
        // The list of rental cards is what sets CardLent on the run below.
        rental.write("      555\n");
        rental.close();
        const qint32 comp = fx->ev->AddCompetitor("Late Entry");
        // This run has no card yet, so the readout has to go through the search port to reach it.
        const qint32 run = fx->ev->AddRun(comp, cls);
        int guessedClass = -1;
        EpunchPorts.FindCompetitorForCard = [&](int classId, qint32 card) {
            guessedClass = classId;
            return card == 555 ? comp : 0;
        };
        QCOMPARE(process(555, test::Readout(555, test::DefaultControls()), 1), run);
        // The port is given the class whose course fits the punches, as a first guess for the
        // choice.
        QCOMPARE(guessedClass, cls);
        LoadRecordInPlace(rkRun, run);
        QCOMPARE(GetI32(RunBuf, R::CardNo), 555);
        // The use passed to process is stored with the card number, since the same card may serve
        // several runs.
        QCOMPARE(int(RunBuf[R::CardUse]), 1);
        QCOMPARE(int(RunBuf[R::CardLent]), 1);
        QCOMPARE(RunTime(run), 30.0);
        QFile log(GetCardAssignLogFileName(1, true));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(log.readAll()).trimmed(),
                 QStringLiteral("%1;10;%2;0;%3;555;").arg(JournalStamp(FoundationPorts.ClockNow())).arg(comp).arg(run));
    }

    void cardUseOfANewCard()
    {
        const qint32 first = fx->Runner(cls, 300, 0, 0, "First");
        const qint32 second = fx->Runner(cls, 300, 0, 1, "Second");
        // Nothing has been read yet, so the first use, 0, is next. After one readout the answer
        // moves on to 1, the use of the second run.
        QCOMPARE(SelectCompetitorForCard(300), 0);
        process(300, test::Readout(300, test::DefaultControls()));
        int highest = -1;
        QCOMPARE(CountCardReadouts(300, highest), 1);
        QCOMPARE(CountCardRuns(300, highest), 2);
        // CountCardRuns also hands back the highest use among the card's runs, here that of
        // Second.
        QCOMPARE(highest, 1);
        QCOMPARE(SelectCompetitorForCard(300), 1);
        QCOMPARE(process(300, test::Readout(300, test::DefaultControls()), 1), second);
        // Asked: the list of runs, the chosen line's use.
        EventBuf[EventField::AskMultipleCards] = 1;
        QStringList shown;
        // The choice is replaced for the rest of this test; the port goes back by itself at its
        // end.
        test::TScopedPort chooseTextFromList(EpunchPorts.ChooseTextFromList, [&](const QString &, const QStringList &lines) {
            shown = lines;
            return lines.value(1);
        });
        // Each line starts with the use it stands for, and picking the second line returns use 1.
        QCOMPARE(SelectCompetitorForCard(300), 1);
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.first().startsWith(" 0 H21 "));
        QVERIFY(shown.first().endsWith(" First"));
        Q_UNUSED(first);
    }
};

VESK_TEST(TestReadoutProcessing)
#include "tst_ReadoutProcessing.moc"
