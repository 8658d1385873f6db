/*
 * Checks how the runs of one class become analysis tables of times, places, best times and
 * distances. A test builds a small event through the fixture, then either lets FillAnalysisRunList
 * turn its runs into text lines in the global AnalRunList or adds such lines by hand.
 * ComputeClassAnalysis takes its runners from that list and leaves the result in the global
 * ClassAnalysis, so the list has to be filled first. The key at the end of a line leads back to
 * the run.
 */
#include "AnalysisFixture.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "analysis/ClassAnalysis.h"
#include "analysis/LegComparison.h"
#include "analysis/RunSelection.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/TeamFields.h"

#include <QTest>

using namespace vesk;
using test::T;

// Qt Test calls init and cleanup around each test slot, so a slot starts with a new event and
// can't use records made by an earlier one.
class TestClassAnalysis : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TAnalysisFixture> m_fx;

private slots:
    void init() { m_fx = std::make_unique<test::TAnalysisFixture>(); }
    void cleanup()
    {
        // The run list is global and outlives the fixture. Its lines hold keys into the event
        // being torn down, and lineColumnsAndDecoding expects to find it empty.
        AnalRunList.Clear();
        m_fx.reset();
    }

    void lineColumnsAndDecoding()
    {
        // The key packs its four arguments as 1, 0012, 3 and 00456, giving 10012300456, padded on
        // the left to 15 characters. With the label right-aligned in 10 columns and the name in 40
        // from column 11, the key starts at column 52 and the line ends at 67.
        const QString line = AnalRunLine(QStringLiteral("45.20"), QStringLiteral("Anna"), RunKey(1, 12, 3, 456));
        QCOMPARE(line.size(), 67);
        QCOMPARE(line.left(11), QStringLiteral("     45.20 "));
        QCOMPARE(line.mid(11, 40), QStringLiteral("Anna").leftJustified(40));
        QCOMPARE(line.mid(52), QStringLiteral("    10012300456"));
        TSelectedRun run;
        QVERIFY(DecodeAnalLine(line, run));
        QCOMPARE(run.TeamId, 12);
        QCOMPARE(run.Leg, 3);
        QCOMPARE(run.CompetitorId, 456);
        // Broken lines decode to nothing, and an empty list selects nothing.
        QVERIFY(!DecodeAnalLine(QStringLiteral("x;1;2"), run));
        // Cutting at 60 leaves only "1001" of the key. The decoder may refuse that or read some
        // other number, but it must not report competitor 456.
        QVERIFY(!DecodeAnalLine(line.left(60), run) || run.CompetitorId != 456);
        QVERIFY(!GetSelectedRun(run));
    }

    // Result order with shared places; states and runs marked not to be
    // placed get no place but keep their line numbers; runs without a time
    // stay out of the list.
    void placesSplitsAndBestTimes()
    {
        const qint32 anna = m_fx->Runner(QStringLiteral("Anna"), m_fx->h21, 30.00);
        const qint32 bert = m_fx->Runner(QStringLiteral("Bert"), m_fx->h21, 30.00);
        const qint32 cora = m_fx->Runner(QStringLiteral("Cora"), m_fx->h21, 32.10);
        const qint32 coraCompetitor = m_fx->lastCompetitor;
        const qint32 dino = m_fx->Runner(QStringLiteral("Dino"), m_fx->h21, 31950); // mispunch
        const qint32 emil = m_fx->Runner(QStringLiteral("Emil"), m_fx->h21, 29.00);
        // Emil has the fastest time, so his place 0 and last line show that the mark outweighs the
        // time.
        m_fx->event->Edit(rkRun, emil, [](quint8 *r) { r[RunField::NotCompeting] = 1; });
        m_fx->Runner(QStringLiteral("Fred"), m_fx->h21, 32000); // no time
        // Each entry is total time, leg time, place by total time and place by leg time, with
        // times as minutes.seconds. Bert's second leg is 11.30 - 9.00 = 2.30. Entry 4 is the
        // finish, one past the three controls.
        m_fx->Splits(anna, {{{8.00, 8.00, 1, 1}}, {{12.00, 4.00, 2, 2}}, {{20.00, 8.00, 1, 1}}, {{30.00, 10.00, 1, 2}}});
        m_fx->Splits(bert, {{{9.00, 9.00, 3, 3}}, {{11.30, 2.30, 1, 1}}, {{20.30, 9.00, 3, 3}}, {{30.00, 9.30, 1, 1}}});
        // Cora's splits stop after the first control.
        m_fx->Splits(cora, {{{8.30, 8.30, 2, 2}}});
        // Dino's 7.00 beats everyone at the first control, but its places are 32000. The best time
        // there must stay Anna's 8.00.
        m_fx->Splits(dino, {{{7.00, 7.00, 32000, 32000}}});

        FillAnalysisRunList(QStringLiteral("H21"), true);
        QCOMPARE(AnalRunList.Count(), 5);
        ComputeClassAnalysis(QStringLiteral("H21"));
        const TClassAnalysis &a = ClassAnalysis;
        QCOMPARE(a.ControlCount, 3);
        QCOMPARE(a.RunnerCount, 5);
        const QStringList names{QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Cora"),
                                QStringLiteral("Dino"), QStringLiteral("Emil")};
        const QList<qint32> runs{anna, bert, cora, dino, emil};
        // Two runners share place 1, so the next one gets 3, not 2.
        const QList<int> places{1, 1, 3, 0, 0};
        for (int r = 1; r <= 5; ++r) {
            QCOMPARE(a.RunnerName[r], names[r - 1]);
            QCOMPARE(a.RunId[r], runs[r - 1]);
            QCOMPARE(a.ResultPlace[r], places[r - 1]);
            QCOMPARE(a.ClubId[r], m_fx->club);
        }
        QCOMPARE(a.RunnerName[6], QString());
        // The run record is copied per runner, so its fields can still be read after other runs
        // have been loaded.
        QCOMPARE(ReadPackedTime(a.RunCopy[3].data(), RunField::RunTime), T(32.10));
        QCOMPARE(a.CumTime[2][2], T(11.30));
        QCOMPARE(a.SplitTime[2][4], T(9.30));
        QCOMPARE(a.CumPlace[2][1], quint16(3));
        QCOMPARE(a.SplitPlace[1][4], quint16(2));
        // Missing splits and places of 32000 are empty.
        QCOMPARE(a.CumTime[3][1], T(8.30));
        QVERIFY(IsNoTime(a.CumTime[3][2]));
        QVERIFY(IsNoTime(a.SplitTime[3][4]));
        QCOMPARE(a.CumPlace[4][1], quint16(0));
        QCOMPARE(a.SplitPlace[4][1], quint16(0));
        // Best times come from the runners placed first.
        QCOMPARE(a.BestCumTime[1], T(8.00));
        QCOMPARE(a.BestSplitTime[2], T(2.30));
        QCOMPARE(a.BestCumTime[4], T(30.00));
        QCOMPARE(a.BestSplitTime[4], T(9.30));
        // Distances along straight legs: 1, 0.5, 1 and 2 km.
        const double cum[] = {0, 1.0, 1.5, 2.5, 4.5};
        for (int i = 0; i < 5; ++i)
            QVERIFY2(qAbs(a.CumDistance[i] - cum[i]) < 1e-9, qPrintable(QString::number(a.CumDistance[i])));

        // A selection without the winners leaves their best slots empty.
        AnalRunList.Clear();
        // Cora alone becomes place 1 of the selection, since result places are counted anew. Best
        // times go by the places stored with the splits, where she is second, so none is found.
        // The reference a still points at the global and sees the new result.
        AnalRunList.Add(AnalRunLine(QStringLiteral("x"), QStringLiteral("Cora"), RunKey(1, 0, 0, coraCompetitor)));
        ComputeClassAnalysis(QStringLiteral("H21"));
        QCOMPARE(a.RunnerCount, 1);
        QCOMPARE(a.RunnerName[1], QStringLiteral("Cora"));
        QCOMPARE(a.ResultPlace[1], 1);
        QVERIFY(IsNoTime(a.BestCumTime[1]));
        QVERIFY(IsNoTime(a.BestSplitTime[4]));
    }

    // The same walk over the runs and splits of the event's database.
    void fromTheDatabaseTables()
    {
        // The old fixture is released first. A plain assignment would build the new one while the
        // old event was still alive.
        m_fx.reset();
        m_fx = std::make_unique<test::TAnalysisFixture>(true);
        const qint32 anna = m_fx->Runner(QStringLiteral("Anna"), m_fx->h21, 30.00);
        const qint32 bert = m_fx->Runner(QStringLiteral("Bert"), m_fx->h21, 29.00);
        m_fx->Splits(anna, {{{8.00, 8.00, 1, 1}}, {{12.00, 4.00, 2, 2}}});
        m_fx->Splits(bert, {{{9.00, 9.00, 2, 2}}, {{11.30, 2.30, 1, 1}}});
        FillAnalysisRunList(QStringLiteral("H21"), true);
        QCOMPARE(AnalRunList.Count(), 2);
        ComputeClassAnalysis(QStringLiteral("H21"));
        QCOMPARE(ClassAnalysis.RunnerName[1], QStringLiteral("Bert"));
        QCOMPARE(ClassAnalysis.ResultPlace[2], 2);
        QCOMPARE(ClassAnalysis.CumTime[2][2], T(12.00));
        QVERIFY(IsNoTime(ClassAnalysis.CumTime[2][3]));
        QCOMPARE(ClassAnalysis.BestSplitTime[2], T(2.30));
        QCOMPARE(ClassAnalysis.ClubId[1], m_fx->club);
        TLegComparison legs;
        QVERIFY(CompareLegs(51, 52, true, QString(), legs));
        QCOMPARE(legs.Lines.size(), 2);
        // Leg 51 to 52 took Anna 4.00 and Bert 2.30, so the second row shows her 1.30 behind.
        QCOMPARE(legs.Rows[1][2], QStringLiteral("+  1.30"));
    }

    void startOrderListsEveryRun()
    {
        // Neither run has a usable time, and the result list would drop Late's 32000. With false
        // as second argument both are listed, ordered by start time.
        const qint32 late = m_fx->Runner(QStringLiteral("Late"), m_fx->h21, 32000);
        m_fx->event->Edit(rkRun, late, [](quint8 *r) { WritePackedTime(r, RunField::StartTime, T(25.00)); });
        m_fx->Runner(QStringLiteral("Early"), m_fx->h21, 31960);
        FillAnalysisRunList(QStringLiteral("H21"), false);
        QCOMPARE(AnalRunList.Count(), 2);
        QVERIFY(AnalRunList.At(0).startsWith(QStringLiteral("     10.00 Early")));
        QVERIFY(AnalRunList.At(1).startsWith(QStringLiteral("     25.00 Late")));
        // An unknown class also empties the list, so the two lines from the call before don't stay
        // behind.
        FillAnalysisRunList(QStringLiteral("nothing"), false);
        QCOMPARE(AnalRunList.Count(), 0);

        // A relay class by team number and leg.
        const qint32 relay = m_fx->Class(QStringLiteral("R3"));
        const qint32 team = m_fx->event->AddTeam(relay);
        m_fx->event->Edit(rkTeam, team, [](quint8 *t) { SetI32(t, TeamField::TeamNo, 12); });
        // Leg 2 is added first, so the order of the records can't produce the expected order of
        // the lines.
        m_fx->event->AddRun(m_fx->event->AddCompetitor(QStringLiteral("Second")), relay, team, 2);
        m_fx->event->AddRun(m_fx->event->AddCompetitor(QStringLiteral("First")), relay, team, 1);
        FillAnalysisRunList(QStringLiteral("R3"), false);
        QCOMPARE(AnalRunList.Count(), 2);
        QVERIFY(AnalRunList.At(0).startsWith(QStringLiteral("      12-1 First")));
        TSelectedRun run;
        QVERIFY(GetSelectedRun(run));
        // The label shows the team number 12, while the key carries the record number of the team.
        // Decoding returns the record number, and SelectedRunIdText is built from it too.
        QCOMPARE(run.TeamId, team);
        QCOMPARE(run.Leg, 1);
        QCOMPARE(SelectedRunIdText(run), QStringLiteral("%1-1").arg(team));
    }

    // More lines than runner slots and a course record with more controls
    // than positions: the surplus is left out, nothing is written past.
    void limitsOfTheSlots()
    {
        const qint32 anna = m_fx->Runner(QStringLiteral("Anna"), m_fx->h21, 30.00);
        m_fx->event->Edit(rkCourse, m_fx->analysisCourse, [](quint8 *c) { SetU16(c, CourseField::ControlCount, 90); });
        // Only split 75 has place 1 by total time. If surplus splits were squeezed into the last
        // slots, a best time would turn up at position 70, which must stay empty.
        for (int w = 1; w <= 75; ++w)
            m_fx->Split(anna, w, w, 1.00, w == 75 ? 1 : 2, 2);
        // Anna is added first and her label also sorts before the others, so she has slot 1 either
        // way. The 230 ghosts have competitor numbers that the test never creates, yet their lines
        // still count as runners up to the limit.
        AnalRunList.Add(AnalRunLine(QStringLiteral("     0"), QStringLiteral("Anna"),
                                    RunKey(1, 0, 0, m_fx->lastCompetitor)));
        for (int i = 0; i < 230; ++i)
            AnalRunList.Add(AnalRunLine(QStringLiteral("1%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Ghost"),
                                        RunKey(1, 0, 0, 90000 + i)));
        ComputeClassAnalysis(QStringLiteral("H21"));
        const TClassAnalysis &a = ClassAnalysis;
        QCOMPARE(a.RunnerCount, AnalMaxRunners);
        QCOMPARE(a.PositionCount(), AnalMaxPositions);
        QCOMPARE(a.CumTime[1][70], T(70.00));
        QVERIFY(IsNoTime(a.BestCumTime[70]));
        QCOMPARE(a.RunnerName[200], QString());
    }

    void freeOrderCourseIsRefused()
    {
        const qint32 course = test::TCourseBuilder(QStringLiteral("F")).Codes({1, 51, 52, 21}).Byte(CourseField::FreeOrder, 1).Append();
        const qint32 cls = m_fx->Class(QStringLiteral("Open"));
        m_fx->event->SetClassCourse(cls, 1, course);
        // The recorder collects the messages shown. An ordinary course and an unknown class both
        // pass silently; only the free order course gives a message, which names the course and
        // not the class.
        test::MessageRecorder shown;
        QVERIFY(CheckAnalysisCourse(QStringLiteral("H21")));
        QVERIFY(CheckAnalysisCourse(QStringLiteral("nothing")));
        QVERIFY(shown.texts().isEmpty());
        QVERIFY(!CheckAnalysisCourse(QStringLiteral("Open")));
        QCOMPARE(shown.texts(), QStringList{QStringLiteral("This function can not be applied on the course with free control sequence F")});
    }

    void classesOfTheStage()
    {
        // H21 comes from the fixture. D10 exists as well, but with an empty StageSet it doesn't
        // belong to the stage and is left out.
        m_fx->event->Edit(rkClass, m_fx->Class(QStringLiteral("D10")), [](quint8 *c) { SetU16(c, ClassField::StageSet, 0); });
        QCOMPARE(AnalysisClassNames(), QStringList{QStringLiteral("H21")});
    }
};

// Q_OBJECT is used in a .cpp here, so the generated moc code has to be included after the class,
// or its meta-object functions would be undefined when linking.
VESK_TEST(TestClassAnalysis)
#include "tst_ClassAnalysis.moc"
