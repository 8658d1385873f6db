/*
 * Checks the passes that turn run times into places, totals and split places, for single stages,
 * for totals over two stages and for relay legs. A test builds an event, adds runs whose place
 * fields hold a stale marker, calls CalculateStages or CalculatePlaces, and reads the records back
 * to see which fields were rewritten and which were left alone. Reading goes through shared record
 * buffers, so several checks depend on the run that the check just before them has loaded. The
 * captions of the progress display are recorded to show which passes ran and in what order.
 */
#include "EventTables.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/Index.h"
#include "datastore/TableBranch.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "datastore/fields/TeamFields.h"
#include "entries/ResultPasses.h"
#include "foundation/Prompts.h"

#include <QLocale>
#include <QTest>

using namespace vesk;

namespace {
TPackedTime packed(double t)
{
    TPackedTime p;
    RealToPackedTime(p, t);
    return p;
}
} // namespace

class TestResultPasses : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> m_folders;
    // Created by build in each test and not in init, because the number of stages differs between
    // the tests.
    std::unique_ptr<test::TFixtureEvent> m_fx;
    QStringList m_captions;
    ProgressDisplay m_oldProgress;
    // Set only when a test calls useTables. It is released first in cleanup, while the fixture and
    // the folders it was opened on still exist.
    std::unique_ptr<test::TEventTables> m_tables;

    // The people side in the event's database instead of typed files.
    void useTables() { m_tables = std::make_unique<test::TEventTables>(m_folders->workFolder()); }

    // Has to come before addClass, whose courses use the two controls added here.
    void build(int stages)
    {
        m_fx = std::make_unique<test::TFixtureEvent>(m_folders->root(), stages);
        m_fx->AddPoint(1);
        m_fx->AddPoint(100);
    }
    // The class gets a course of its own under the same name, with all sixteen bits of its stage
    // set switched on.
    qint32 addClass(const QString &name)
    {
        const qint32 course = test::TCourseBuilder(name).Codes({1, 100}).Append();
        const qint32 id = m_fx->AddClass(name, course);
        m_fx->Edit(rkClass, id, [](quint8 *c) { SetU16(c, ClassField::StageSet, 0xFFFF); });
        return id;
    }
    // A run with its result and, for each time pair, a split (time from the start, leg time).
    qint32 run(qint32 classId, double runTime, const QList<std::pair<double, double>> &splits = {}, int stage = 1,
               qint32 competitor = 0)
    {
        // Passing an existing competitor ties runs of different stages to one person, which the
        // totals need; with 0 each run gets a new competitor.
        const qint32 c = competitor ? competitor : m_fx->AddCompetitor(QStringLiteral("R"));
        const qint32 r = m_fx->AddRun(c, classId, 0, 0, 0, stage);
        m_fx->Edit(rkRun, r, [&](quint8 *b) { setTimes(b, runTime); });
        // Controls are numbered from 1, so the first pair in the list becomes the split at control
        // 1.
        for (int i = 0; i < splits.size(); ++i)
            StoreSplitTime(stage, r, i + 1, splits.at(i).first, splits.at(i).second);
        return r;
    }
    // Fills in what a pass reads, and puts 12345 into both places and NoTime into the total, so
    // that a test can tell a written field from one the pass did not touch.
    static void setTimes(quint8 *b, double runTime)
    {
        b[RunField::Runs] = 1;
        WritePackedTime(b, RunField::RunTime, packed(runTime));
        WritePackedTime(b, RunField::StartTime, packed(10.0));
        WritePackedTime(b, RunField::TotalTime, NoTime);
        SetI32(b, RunField::Place, 12345);
        SetI32(b, RunField::TotalPlace, 12345);
    }
    // Leaves the loaded record in its buffer. Tests use this by reading further fields of the same
    // run from RunBuf straight after a call, so the order of those lines matters.
    static qint32 field(TRecordKind kind, qint32 id, int off)
    {
        LoadRecord(kind, id);
        return GetI32(RecordBuffer(kind), off);
    }
    // Returns -1 when there is no split record, which keeps that case apart from 32000, the value
    // stored for a split without a place.
    static qint32 splitPlace(qint32 run, int control, int off)
    {
        return LoadSplit(CurrentStage, run, control) ? GetI32(SplitBuf, off) : -1;
    }

private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_folders = std::make_unique<test::TestFolders>();
        m_captions.clear();
        m_oldProgress = SetProgressDisplay([this](TProgressEvent e, const QString &text, int) {
            if (e == TProgressEvent::Start)
                m_captions << text;
        });
    }
    void cleanup()
    {
        m_tables.reset();
        SetProgressDisplay(m_oldProgress);
        m_fx.reset();
        m_folders.reset();
    }

    // Qt Test runs the whole test once for each row, with init and cleanup around it, so both
    // kinds of storage must give the same places.
    void placesFollowTheTieRule_data()
    {
        QTest::addColumn<bool>("tables");
        QTest::newRow("typed files") << false;
        QTest::newRow("database") << true;
    }
    void placesFollowTheTieRule()
    {
        QFETCH(bool, tables);
        build(1);
        // The switch comes before any class or run is added, so that all of them are created in
        // the storage under test.
        if (tables)
            useTables();
        const qint32 h = addClass(QStringLiteral("H21"));
        const qint32 d = addClass(QStringLiteral("D21"));
        const qint32 a = run(h, 45.10, {{10.00, 10.00}, {45.10, 35.10}});
        const qint32 b = run(h, 45.10, {{11.00, 11.00}, {45.10, 34.10}});
        const qint32 c = run(h, 45.12, {{10.00, 10.00}, {45.12, 35.12}});
        const qint32 e = run(h, 46.00, {{12.00, 12.00}, {46.00, 34.00}});
        const qint32 dq = run(h, 31973, {{9.00, 9.00}, {40.00, 31.00}});
        const qint32 noSplit = run(h, 47.00, {{32000, 32000}, {47.00, 35.00}});
        const qint32 first = run(d, 46.00, {{12.00, 12.00}, {46.00, 34.00}}); // same time as the last of H21

        CalculateStages(1, 1, 0);
        QList<qint32> places;
        for (const qint32 r : {a, b, c, e, dq, noSplit, first})
            places << field(rkRun, r, RunField::Place);
        // The equal times 45.10 share place 1, so 45.12 gets place 3 and not 2. The run in D21 has
        // the same 46.00 as a run in H21 but starts again at 1, because places are counted per
        // class.
        QCOMPARE(places, QList<qint32>({1, 1, 3, 4, 32000, 5, 1}));
        // Pass 2 did not run: the total place stays as it was, the total is written.
        QCOMPARE(field(rkRun, a, RunField::TotalPlace), 12345);
        // RunBuf still holds run a from the check above.
        QCOMPARE(ReadPackedTime(RunBuf, RunField::TotalTime), packed(45.10));

        CalculatePlaces();
        // The first caption comes from CalculateStages, so it is skipped here. The texts are
        // compared literally, with their spelling.
        QCOMPARE(m_captions.mid(1), QStringList({"Calcutating split-times places 1", "Calcutating split-times places 2"}));
        QCOMPARE(m_captions.first(), QStringLiteral("1.Stage (1)"));
        QList<qint32> atControl1, onLeg2;
        for (const qint32 r : {a, b, c, e, dq, noSplit, first}) {
            atControl1 << splitPlace(r, 1, SplitField::PlaceOnControl);
            onLeg2 << splitPlace(r, 2, SplitField::PlaceOnLeg);
        }
        // At control 1, two runs share 10.00 and place 1, 11.00 gets 3 and 12.00 gets 4. The run
        // with the result 31973 passed first at 9.00, but gets no place and takes none from the
        // others.
        QCOMPARE(atControl1, QList<qint32>({1, 3, 1, 4, 32000, 32000, 1}));
        // The legs in rising order are 34.00, 34.10, 35.00, 35.10 and 35.12. The run without a
        // time at control 1 is still placed third here, since its second leg has a time.
        QCOMPARE(onLeg2, QList<qint32>({4, 2, 5, 1, 32000, 3, 1}));
        QCOMPARE(splitPlace(dq, 2, SplitField::PlaceOnControl), 32000);
    }

    void totalsOverStages()
    {
        build(2);
        const qint32 h = addClass(QStringLiteral("H21"));
        const qint32 a = m_fx->AddCompetitor(QStringLiteral("A"));
        const qint32 b = m_fx->AddCompetitor(QStringLiteral("B"));
        run(h, 40.00, {}, 1, a);
        run(h, 45.00, {}, 1, b);
        // The stage 1 runs are already stored; from here on stage 2 is the current one and the
        // last one calculated.
        CurrentStage = 2;
        const qint32 a2 = run(h, 50.00, {}, 2, a);
        const qint32 b2 = run(h, 44.00, {}, 2, b);
        CalculateStages(1, CurrentStage, 0);
        QCOMPARE(field(rkRun, a2, RunField::Place), 2);
        // The totals are 40 + 50 = 90 for a and 45 + 44 = 89 for b, so b leads overall although a
        // won stage 1.
        QCOMPARE(ReadPackedTime(RunBuf, RunField::TotalTime), packed(90.00));
        QCOMPARE(field(rkRun, a2, RunField::TotalPlace), 2);
        QCOMPARE(field(rkRun, b2, RunField::TotalPlace), 1);
        QCOMPARE(m_captions, QStringList({"1.Stage (1)", "2.Stage (2)"}));
    }

    void relayLegsAndReachedLeg()
    {
        build(1);
        const qint32 r = addClass(QStringLiteral("Relay"));
        ClearRecord(rkTeam);
        SetU16(TeamBuf, TeamField::Stage, 1);
        SetU16(TeamBuf, TeamField::ClassId, quint16(r));
        TeamBuf[TeamField::FinishedLegs] = 3; // left by an earlier pass
        AppendRecord(rkTeam);
        const qint32 team = GetRecordId(rkTeam);
        QList<qint32> runs;
        for (int leg = 1; leg <= 3; ++leg) {
            const qint32 id = m_fx->AddRun(m_fx->AddCompetitor(QStringLiteral("L")), r, team, leg);
            m_fx->Edit(rkRun, id, [&](quint8 *b) {
                setTimes(b, 30.00);
                SetFloat(b, RunField::TotalPoints, 5);
                // Leg 3 has a run time like the others but no start time, so the team is expected
                // to have finished two legs, not three.
                if (leg == 3)
                    WritePackedTime(b, RunField::StartTime, NoTime);
            });
            runs << id;
        }
        // Cancel and an answer that is no number change nothing.
        m_fx->Inputs = {QString(), QStringLiteral("abc")};
        CalculateStages(0, 0, 1);
        CalculateStages(0, 0, 1);
        QCOMPARE(m_fx->Prompts.size(), 2);
        QCOMPARE(field(rkRun, runs[0], RunField::Place), 12345);

        m_fx->Inputs = {QStringLiteral("3")};
        CalculateStages(0, 0, 1);
        QCOMPARE(field(rkRun, runs[0], RunField::Place), 1);
        QCOMPARE(ReadPackedTime(RunBuf, RunField::TotalTime), packed(30.00));
        QCOMPARE(GetI32(RunBuf, RunField::TotalPlace), 12345); // leg 1: no total place
        QCOMPARE(GetFloat(RunBuf, RunField::TotalPoints), 0.0f);
        QCOMPARE(field(rkRun, runs[1], RunField::TotalPlace), 1);
        // The total of leg 2 is the sum of the legs so far, 30 + 30 = 60.
        QCOMPARE(ReadPackedTime(RunBuf, RunField::TotalTime), packed(60.00));
        LoadRecord(rkTeam, team);
        // The stored 3 must be replaced by the lower count, so the pass cannot simply keep the
        // highest value seen.
        QCOMPARE(int(TeamBuf[TeamField::FinishedLegs]), 2);
    }
};

VESK_TEST(TestResultPasses)
#include "tst_ResultPasses.moc"
