/*
 * Tests the step from a card read at the finish to stored results: run times, totals over legs and
 * stages, team checks and class rankings. The tests build classes, teams and runs in the event
 * tables, then either read a card through process() or write punches and times by hand and call
 * CheckTeamPunches(). Records pass through shared buffers such as RunBuf and ClassBuf, so a record
 * has to be loaded before its fields are read and written back after a change. Times are written
 * as minutes with the seconds after the point, so 9.30 is nine and a half minutes.
 */
#include "ReadoutFixture.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/Prompts.h"
#include "results/ClassRankLists.h"
#include "results/RunResult.h"

#include <QFile>
#include <QTest>

using namespace vesk;
namespace R = RunField;
namespace K = ClassField;
using tablesupport::GetTime;
using tablesupport::SetTime;

namespace {

// Reloads the run on each call, because the code under test changes stored records and RunBuf may
// hold another run. The call leaves this run in RunBuf.
double RunValue(qint32 run, int offset)
{
    LoadRecordInPlace(rkRun, run);
    return GetTime(RunBuf, offset);
}

void SetRunTime(qint32 run, double t)
{
    LoadRecordInPlace(rkRun, run);
    SetTime(RunBuf, R::RunTime, t);
    WriteRecordInPlace(rkRun);
}

// The value is cut to one byte. Tests use this for settings such as the team kind or the valid
// stages, which must be stored before the code under test reads the class.
void SetClassByte(qint32 cls, int offset, int value)
{
    LoadRecordInPlace(rkClass, cls);
    ClassBuf[offset] = quint8(value);
    WriteRecordInPlace(rkClass);
}

// The record is cleared first so that nothing from a previously loaded team is stored with the new
// one. The id is read after the append, when the new record has one.
qint32 AddTeam(qint32 cls, const QString &name)
{
    ClearRecord(rkTeam);
    SetU16(TeamBuf, TeamField::ClassId, quint16(cls));
    SetI16(TeamBuf, TeamField::NoInClass, 1);
    SetText(TeamBuf, TeamField::Name, 22, name);
    AppendRecord(rkTeam);
    return GetRecordId(rkTeam);
}

int FinishedLegs(qint32 team)
{
    LoadRecord(rkTeam, team);
    return TeamBuf[TeamField::FinishedLegs];
}

// A file that can't be opened gives an empty string, the same as an empty file. It is opened
// without text translation, so the \r\n line ends of the log stay visible to the comparisons.
QString ReadAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace

class TestRunResult : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    // Declared after the folders, so it is destroyed before them; cleanup() normally resets it
    // earlier, after each test.
    std::unique_ptr<test::TReadoutEvent> fx;
    QString keepBase;

    // A card read at the finish for the run that carries it: its punches
    // stored and checked, the outcome written with the run's start.
    qint32 process(qint32 card, const TCardReadout &r)
    {
        // The lookup goes by the current stage, so a test has to set CurrentStage before it reads
        // a card for another stage. It leaves the run found in RunBuf, from which the id and start
        // are copied before the calls below. Without a matching run the result is -1 and nothing
        // is written.
        if (!LoadRunByCardUse(CurrentStage, card, 0))
            return -1;
        const qint32 run = GetRecordId(rkRun);
        const double start = GetTime(RunBuf, R::StartTime);
        int missing = 0, shortfall = 0;
        const int result = ComputeRunResult(run, card, 0, r, true, false, r.Finish.Time, start, missing, shortfall);
        // The missing count and shortfall filled in by ComputeRunResult are stored here, so the
        // two calls must keep this order.
        WriteReadoutToRun(CurrentStage, run, QString(), true, -1, shortfall, missing, result != rsMispunch, 0,
                          r.Finish.Time, start, CardCheckTime(r));
        return run;
    }

    // A team of the class with one run per leg (cards 400 + leg).
    qint32 relayTeam(qint32 cls, int legs, QList<qint32> &runs)
    {
        // The times are set to NoTime rather than left at zero, since 0.0 is a real start time in
        // these tests. A leg's start can then be told apart as not yet given.
        const qint32 team = AddTeam(cls, "Team A");
        for (int leg = 1; leg <= legs; ++leg) {
            const qint32 run = fx->ev->AddRun(fx->ev->AddCompetitor(QStringLiteral("M%1").arg(leg)), cls, team, leg);
            LoadRecordInPlace(rkRun, run);
            SetI32(RunBuf, R::CardNo, 400 + leg);
            for (int off : {R::CheckTime, R::StartTime, R::FinishTime, R::RunTime})
                WritePackedTime(RunBuf, off, NoTime);
            WriteRecordInPlace(rkRun);
            runs << run;
        }
        return team;
    }

private slots:
    // Runs before each test and each data row. The folders are shared by the whole class, so a
    // team log or rule file left by an earlier test would change the next one. The rank lists live
    // outside the fixture and are freed separately.
    void init()
    {
        keepBase = EventBasePath;
        EventBasePath = folders.root() + "/ev";
        QFile::remove(TeamLogFileName());
        QFile::remove(folders.root() + "/CheckTeam.txt");
        fx = std::make_unique<test::TReadoutEvent>(folders.root(), 2);
        FreeClassRankLists();
    }
    void cleanup()
    {
        // The fixture goes while EventBasePath still points into the test folder; only then is the
        // old path put back.
        fx.reset();
        EventBasePath = keepBase;
    }

    // A finishing leg hands its finish time to the next leg as its start. If that leg already has
    // a different start, the user is asked first: No keeps 29.00, Yes replaces it with 31.00.
    void relayLegs()
    {
        const qint32 course = test::TCourseBuilder("R", 3).Codes({1, 31, 32, 21}).Stage(1).Append();
        const qint32 cls = fx->ev->AddClass("Relay", course);
        QList<qint32> runs;
        const qint32 team = relayTeam(cls, 3, runs);
        LoadRecordInPlace(rkRun, runs[1]);
        SetTime(RunBuf, R::StartTime, 29.00);
        WriteRecordInPlace(rkRun);
        LoadRecordInPlace(rkRun, runs[0]);
        SetTime(RunBuf, R::StartTime, 0.0);
        WriteRecordInPlace(rkRun);

        fx->ev->Answers = {mrNo};
        QCOMPARE(process(401, test::Readout(401, {31, 32}, 30.00)), runs[0]);
        QCOMPARE(fx->ev->Messages, QStringList{"Leg of team ID: 1-2 has start time 29.00. Overwrite with 30.00?"});
        QCOMPARE(RunValue(runs[1], R::StartTime), 29.00);
        QCOMPARE(RunValue(runs[0], R::TotalTime), 30.00);
        QCOMPARE(FinishedLegs(team), 1);

        // Leg 2 gives its finish to leg 3, which has no start yet.
        process(402, test::Readout(402, {31, 32}, 60.00));
        QCOMPARE(fx->ev->Messages.size(), 1);
        QCOMPARE(RunValue(runs[2], R::StartTime), 60.00);
        // The total adds up the legs' own running times: 30.00 for leg 1 plus 31.00 for leg 2,
        // which ran from its kept start 29.00 to 60.00. It is therefore not the finish time 60.00.
        QCOMPARE(RunValue(runs[1], R::TotalTime), 61.00);
        QCOMPARE(FinishedLegs(team), 2);

        fx->ev->Answers = {mrYes};
        process(401, test::Readout(401, {31, 32}, 31.00));
        QCOMPARE(RunValue(runs[1], R::StartTime), 31.00);
    }

    void totalsOverStages_data()
    {
        QTest::addColumn<int>("eventKind");
        QTest::addColumn<bool>("stored");
        QTest::newRow("multistage") << 0 << true;
        QTest::newRow("series") << 1 << false;
    }
    void totalsOverStages()
    {
        QFETCH(int, eventKind);
        QFETCH(bool, stored);
        // The event kind decides whether a total over stages is stored: kind 0 expects 30.00 +
        // 25.30 = 55.30 in the stage 2 run, kind 1 expects no time there.
        EventBuf[EventField::EventKind] = quint8(eventKind);
        const qint32 course1 = fx->Course(test::DefaultControls());
        const qint32 cls = fx->ev->AddClass("H21", course1);
        SetClassByte(cls, K::ValidStage(1), 1);
        SetClassByte(cls, K::ValidStage(2), 1);
        const qint32 comp = fx->ev->AddCompetitor("A");
        QList<qint32> runs;
        for (int s = 1; s <= 2; ++s) {
            runs << fx->ev->AddRun(comp, cls, 0, 0, 0, s);
            LoadRecordInPlace(rkRun, runs.last());
            SetI32(RunBuf, R::CardNo, 500);
            SetTime(RunBuf, R::StartTime, 0);
            for (int off : {R::TotalTime, R::FinishTime, R::RunTime})
                WritePackedTime(RunBuf, off, NoTime);
            WriteRecordInPlace(rkRun);
        }
        process(500, test::Readout(500, test::DefaultControls(), 30.00));
        // The comma expression loads the run before RunBuf is read. RunValue() isn't used here
        // because the test needs the packed value to recognise "no time".
        QVERIFY(IsNoTime(ReadPackedTime((LoadRecordInPlace(rkRun, runs[0]), RunBuf), R::TotalTime)));
        // The same card number is used in both stages, so the stage must be switched before the
        // second readout or process() would find the stage 1 run again.
        CurrentStage = 2;
        fx->ev->SetClassCourse(cls, 2, fx->Course(test::DefaultControls()));
        process(500, test::Readout(500, test::DefaultControls(), 25.30));
        CurrentStage = 1;
        if (stored)
            QCOMPARE(RunValue(runs[1], R::TotalTime), 55.30);
        else
            QVERIFY(IsNoTime(ReadPackedTime((LoadRecordInPlace(rkRun, runs[1]), RunBuf), R::TotalTime)));
    }

    void patrolTimes_data()
    {
        QTest::addColumn<double>("second");
        QTest::addColumn<double>("total");
        QTest::newRow("slower member") << 55.00 << 55.00;
        QTest::newRow("mispunch") << 31950.0 << 31950.0;
    }
    // With team kind 2 both members get the slower time: 50.00 and 55.00 give 55.00 each. The
    // value 31950 marks a mispunch and, being larger than any time here, carries over to the whole
    // team and makes the check return false. Both legs still count as finished.
    void patrolTimes()
    {
        QFETCH(double, second);
        QFETCH(double, total);
        const qint32 course = test::TCourseBuilder("P", 2).Codes({1, 31, 21}).Stage(1).Append();
        const qint32 cls = fx->ev->AddClass("Patrol", course);
        SetClassByte(cls, K::TeamKind(1), 2);
        QList<qint32> runs;
        const qint32 team = relayTeam(cls, 2, runs);
        SetRunTime(runs[0], 50.00);
        SetRunTime(runs[1], second);
        QCOMPARE(CheckTeamPunches(1, team), second < 31950);
        QCOMPARE(RunValue(runs[0], R::TotalTime), total);
        QCOMPARE(RunValue(runs[1], R::TotalTime), total);
        QCOMPARE(FinishedLegs(team), 2);
    }

    // With team kind 6 a control punched by both members scores once: 31 gives 10 and 32 gives 5,
    // so the team has 15 and not 15 + 10 = 25. The times are added, 40.00 + 41.00 = 81.00.
    void patrolScoreDuplicates()
    {
        fx->SetControl(31, ControlField::Points, 10);
        fx->SetControl(32, ControlField::Points, 5);
        const qint32 course = test::TCourseBuilder("P", 2).Codes({1, 31, 32, 21}).Stage(1).Append();
        const qint32 cls = fx->ev->AddClass("Score", course);
        SetClassByte(cls, K::TeamKind(1), 6);
        QList<qint32> runs;
        const qint32 team = relayTeam(cls, 2, runs);
        const QList<QList<int>> punched{{31, 32}, {31}};
        for (int m = 0; m < 2; ++m) {
            for (int k = 0; k < punched[m].size(); ++k)
                AddPunchRecord(1, 401 + m, 0, k + 1, punched[m][k], k + 1);
            LoadRecordInPlace(rkRun, runs[m]);
            RunBuf[R::PunchCount] = quint8(punched[m].size());
            SetTime(RunBuf, R::RunTime, 40.0 + m);
            SetFloat(RunBuf, R::Points, m == 0 ? 15 : 10);
            WriteRecordInPlace(rkRun);
        }
        QVERIFY(CheckTeamPunches(1, team));
        LoadRecordInPlace(rkRun, runs[1]);
        QCOMPARE(double(GetFloat(RunBuf, R::TotalPoints)), 15.0);
        QCOMPARE(RunValue(runs[0], R::TotalTime), 81.00);
    }

    // Both members punch 31 and 33 close together but neither has 45. The check fails, names the
    // control in the team log and gives the run the mispunch total 31950, although its own time
    // was 40.00.
    void patrolTogetherMissingControl()
    {
        fx->ev->AddPoint(45);
        const qint32 course = test::TCourseBuilder("P", 2).Codes({1, 31, 45, 33, 21}).Stage(1).Append();
        const qint32 cls = fx->ev->AddClass("Together", course);
        SetClassByte(cls, K::TeamKind(1), 3);
        QList<qint32> runs;
        const qint32 team = relayTeam(cls, 2, runs);
        for (int m = 0; m < 2; ++m) {
            AddPunchRecord(1, 401 + m, 0, 1, 31, 1.0 + m / 10.0);
            AddPunchRecord(1, 401 + m, 0, 2, 33, 3.0 + m / 10.0);
            LoadRecordInPlace(rkRun, runs[m]);
            RunBuf[R::PunchCount] = 2;
            SetTime(RunBuf, R::RunTime, 40.0);
            WriteRecordInPlace(rkRun);
        }
        QVERIFY(!CheckTeamPunches(1, team));
        QCOMPARE(ReadAll(TeamLogFileName()),
                 QStringLiteral("Class:%1;Team ID:%2;Name:%3;Missing: 45\r\n")
                     .arg(QStringLiteral("Together").leftJustified(30), QStringLiteral("1").rightJustified(6),
                          QStringLiteral("Team A").leftJustified(22)));
        QCOMPARE(RunValue(runs[0], R::TotalTime), 31950.0);
    }

    // The same punches pass without a rule file and fail once CheckTeam.txt exists, so the rules
    // are read at check time.
    void checkTeamRule()
    {
        const qint32 course = test::TCourseBuilder("P", 2).Codes({1, 31, 32, 21}).Stage(1).Append();
        const qint32 cls = fx->ev->AddClass("Score", course);
        SetClassByte(cls, K::TeamKind(1), 5);
        QList<qint32> runs;
        const qint32 team = relayTeam(cls, 2, runs);
        AddPunchRecord(1, 401, 0, 1, 31, 1.0);
        AddPunchRecord(1, 401, 0, 2, 32, 2.0);
        AddPunchRecord(1, 402, 0, 1, 32, 2.1);
        for (int m = 0; m < 2; ++m) {
            LoadRecordInPlace(rkRun, runs[m]);
            RunBuf[R::PunchCount] = quint8(2 - m);
            SetTime(RunBuf, R::RunTime, 40.0);
            WriteRecordInPlace(rkRun);
        }
        QVERIFY(CheckTeamPunches(1, team));
        QFile rules(folders.root() + "/CheckTeam.txt");
        QVERIFY(rules.open(QIODevice::WriteOnly));
        // Each rule holds class, control and largest allowed difference. The line for "Other" must
        // have no effect on this class. Control 31 fails despite its wide limit because card 402
        // lacks it; control 32 was punched at 2.00 and 2.10, and 0.10 exceeds 0.05.
        rules.write("Other;31;0.01\r\nScore;31;99.00\r\nScore;32;0.05\r\n");
        rules.close();
        QVERIFY(!CheckTeamPunches(1, team));
        QCOMPARE(ReadAll(TeamLogFileName()),
                 QStringLiteral("Class:%1 Team ID:     1 Name:%2 Control:31 All team members did not punch the control\r\n"
                                "Class:%1 Team ID:     1 Name:%2 Control:32 Difference:  0.10>  0.05\r\n")
                     .arg(QStringLiteral("Score").leftJustified(30), QStringLiteral("Team A").leftJustified(22)));
    }

    // A check late in the clock period counts as before zero time: 1410.00 of a 1440-minute day
    // becomes -30.00. With a 12-hour clock the period is 720 minutes, so 710.30 becomes -9.30,
    // while 12.00 stays as it is.
    void sportIdentCheckBeforeZero()
    {
        TCardReadout r = test::Readout(1, {}, 30, 0, 1410.00);
        QCOMPARE(CardCheckTime(r), -30.0);
        r.HourMode = 12;
        r.Check.Time = 710.30;
        QCOMPARE(CardCheckTime(r), -9.30);
        r.Check.Time = 12.00;
        QCOMPARE(CardCheckTime(r), 12.0);
    }

    void rankLists()
    {
        const qint32 course = fx->Course(test::DefaultControls());
        const qint32 cls = fx->ev->AddClass("H21", course);
        QList<qint32> comps;
        const QList<double> finishes{30.00, 25.00, 35.00};
        for (int i = 0; i < 3; ++i) {
            fx->Runner(cls, 600 + i);
            // Relies on Runner() leaving its new run as the current record, whose id is used to
            // load it and take the competitor.
            LoadRecordInPlace(rkRun, GetRecordId(rkRun));
            comps << GetU16(RunBuf, R::CompetitorId);
        }
        for (int i = 0; i < 3; ++i)
            process(600 + i, test::Readout(600 + i, test::DefaultControls(), finishes[i]));
        int place = -1, count = -1;
        GetPlaceInClass(cls, comps[0], place, count);
        // Finishes of 30.00, 25.00 and 35.00 put the first runner second of three.
        QCOMPARE(place, 2);
        QCOMPARE(count, 3);
        QCOMPARE(ClassLeadersText(cls, 2), QStringLiteral("%1;%2").arg(comps[1]).arg(comps[0]));
        QCOMPARE(ClassBestSplit(cls, 6), 20.00);
        QCOMPARE(ClassBestSplit(cls, 1), 1.00);
        // An index without a stored split gives 0.0, so zero here means "none" and not a best
        // time.
        QCOMPARE(ClassBestSplit(cls, 7), 0.0);

        // Read again faster: the entry moves, the count stays.
        process(600, test::Readout(600, test::DefaultControls(), 20.00));
        GetPlaceInClass(cls, comps[0], place, count);
        QCOMPARE(place, 1);
        QCOMPARE(count, 3);
        QCOMPARE(ClassBestSplit(cls, 6), 15.00);

        // Built anew from the stored runs and splits.
        FreeClassRankLists();
        GetPlaceInClass(cls, comps[0], place, count);
        // Asking for a place doesn't rebuild freed lists; until BuildClassRankLists() runs, the
        // class counts as empty.
        QCOMPARE(count, 0);
        BuildClassRankLists();
        GetPlaceInClass(cls, comps[2], place, count);
        QCOMPARE(place, 3);
        // Asking for more leaders than the class has returns those there are, here three for a
        // limit of five.
        QCOMPARE(ClassLeadersText(cls, 5), QStringLiteral("%1;%2;%3").arg(comps[0]).arg(comps[1]).arg(comps[2]));
        QCOMPARE(ClassBestSplit(cls, 6), 15.00);

        // Classes from 99 on have no list.
        quint8 run[RunBufSize] = {};
        // The run exists only in this local buffer, since AddRunToClassRankList() takes the record
        // bytes and not a run id.
        SetU16(run, R::ClassId, 99);
        SetU16(run, R::CompetitorId, 1);
        AddRunToClassRankList(run, ClassBuf);
        GetPlaceInClass(99, 1, place, count);
        // place still holds 3 from the earlier lookup, so this also shows that the call writes
        // zero for a class without a list.
        QCOMPARE(place, 0);
        QCOMPARE(count, 0);
        StoreClassSplit(99, 1, 1.0);
        QCOMPARE(ClassBestSplit(99, 1), 0.0);
        QCOMPARE(ClassLeadersText(99, 1), QString());
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its generated moc code has to be included
// here, after the class.
VESK_TEST(TestRunResult)
#include "tst_RunResult.moc"
