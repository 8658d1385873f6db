#include "AnalysisFixture.h"
#include "TestMain.h"
#include "analysis/AnimationCore.h"
#include "courses/CourseOfRun.h"
#include "datastore/fields/RunStartFields.h"
#include "foundation/VeskConfig.h"
#include "maps/MapLines.h"

#include <QTest>

using namespace vesk;

namespace {

qint32 StoredLine(std::initializer_list<QPointF> points)
{
    TLinie line;
    line.StoreToBuffer();
    AppendRecord(rkLine);
    for (const QPointF &p : points)
        line.InsertPoint(line.PointCount() + 1, true, p.x(), p.y());
    return line.RecordNo();
}

TRunPositions Positions(std::initializer_list<std::pair<QPointF, double>> rows)
{
    TRunPositions p;
    for (const auto &[xy, t] : rows) {
        p.Positions << int(p.Positions.size());
        p.ControlXY << xy;
        p.RawTimes << t;
    }
    return p;
}

double Field(const QStringList &route, int n, int field) { return RoutePointField(route.value(n - 1), field); }

} // namespace

class TestAnimation : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TAnalysisFixture> m_fx;

private slots:
    void init() { m_fx = std::make_unique<test::TAnalysisFixture>(true); }
    void cleanup() { m_fx.reset(); }

    // Untimed punches are dropped; the straight route still bends through
    // them only when controls without time are animated.
    void untimedPunchesDropped_data()
    {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QList<int>>("kept");
        QTest::newRow("third punch untimed") << QList<double>{5.00, 0, 15.00} << QList<int>{1, 51, 53, 21};
        QTest::newRow("two consecutive untimed") << QList<double>{5.00, 0, 0} << QList<int>{1, 51, 21};
    }
    void untimedPunchesDropped()
    {
        QFETCH(QList<double>, times);
        QFETCH(QList<int>, kept);
        const qint32 run = m_fx->PunchedRun(QStringLiteral("Anna"), 700, {{51, times[0]}, {52, times[1]}, {53, times[2]}},
                                      20.00);
        QVERIFY(LoadRecordInPlace(rkRun, run));
        QVERIFY(LoadCourseOfRun());
        QVERIFY(LoadRecordInPlace(rkRun, run));
        TRunPositions p = ReadRunPositions(run);
        QCOMPARE(p.Positions, (QList<int>{1, 51, 52, 53, 21}));
        QCOMPARE(p.RawTimes.last(), 20.00);
        QCOMPARE(StraightRouteVertices(p, true).size(), 5);
        QCOMPARE(StraightRouteVertices(p, false).size(), kept.size());
        RemoveTimelessPositions(p);
        QCOMPARE(p.Positions, kept);
        QCOMPARE(p.ControlXY.size(), kept.size());
    }

    // A runner without punches takes the course with its split records; a
    // missing split has no time.
    void positionsFromSplits()
    {
        const qint32 run = m_fx->Runner(QStringLiteral("Bert"), m_fx->h21, 30.00);
        m_fx->Split(run, 1, 8.00, 8.00, 1, 1);
        m_fx->Split(run, 3, 20.00, 8.00, 1, 1);
        m_fx->Split(run, 4, 30.00, 10.00, 1, 1);
        QVERIFY(LoadRecordInPlace(rkRun, run));
        QVERIFY(LoadCourseOfRun());
        QVERIFY(LoadRecordInPlace(rkRun, run));
        TRunPositions p = ReadRunPositions(run);
        QCOMPARE(p.Positions, (QList<int>{1, 51, 52, 53, 21}));
        QCOMPARE(p.RawTimes, (QList<double>{0, 8.00, NoRawTime, 20.00, 30.00}));
        QCOMPARE(p.ControlXY[2], QPointF(100, 50));
        RemoveTimelessPositions(p);
        QCOMPARE(p.Positions, (QList<int>{1, 51, 53, 21}));
    }

    void nearestVertex()
    {
        const QList<QPointF> v{{0, 0}, {10, 0}, {10, 0}, {20, 0}};
        QCOMPARE(FindNearestVertex(v, 1, 4, {11, 0}, 0), 2); // equally near: the lower one
        QCOMPARE(FindNearestVertex(v, 3, 4, {11, 0}, 0), 3);
        QCOMPARE(FindNearestVertex(v, 5, 9, {11, 0}, 7), 7); // none qualifies
        QCOMPARE(FindNearestVertex({}, 1, 4, {11, 0}, 1), 1);
        // A control matched behind the one before takes that one.
        QCOMPARE(MatchRouteVertices({{0, 0}, {50, 0}, {100, 0}}, {{0, 0}, {100, 0}, {0, 0}, {100, 0}}),
                 (QList<int>{1, 3, 3, 3}));
        // One outside its neighbours is looked for between them.
        QCOMPARE(MatchRouteVertices({{0, 0}, {50, 0}, {100, 0}}, {{0, 0}, {100, 0}, {50, 0}, {100, 0}}),
                 (QList<int>{1, 2, 2, 3}));
    }

    // The leg's time is shared by distance; each leg starts from its own
    // control time; coinciding vertices take the leg's end.
    void timedRoute()
    {
        const TRunPositions p = Positions({{{0, 0}, 0}, {{300, 0}, 2.00}});
        const QStringList route = BuildTimedRoute({{0, 0}, {100, 0}, {300, 0}}, p, 0, 0);
        QCOMPARE(route.size(), 3);
        QCOMPARE(route[1].size(), 32);
        QCOMPARE(route[1].mid(24, 8), QStringLiteral("   0.400"));
        QCOMPARE(route[1].mid(16, 8), QStringLiteral(" 100.000"));
        QCOMPARE(Field(route, 3, 3), 2.00);

        const TRunPositions same = Positions({{{0, 0}, 0}, {{0, 0}, 1.00}, {{100, 0}, 3.00}});
        const QStringList r2 = BuildTimedRoute({{0, 0}, {0, 0}, {100, 0}}, same, 0, 0);
        QCOMPARE(Field(r2, 2, 3), 1.00);
        QCOMPARE(Field(r2, 3, 3), 3.00);

        // From position 1 on, the earlier points lie before the clock's zero.
        const TRunPositions three = Positions({{{0, 0}, 0}, {{100, 0}, 1.00}, {{200, 0}, 3.00}});
        const QStringList r3 = BuildTimedRoute({{0, 0}, {100, 0}, {200, 0}}, three, 1, 0);
        QCOMPARE(Field(r3, 2, 3), 0.0);
        QCOMPARE(Field(r3, 3, 3), 2.00);
    }

    // The runner waits at its first point until its time, moves between
    // and stays at the end.
    void moveRunner()
    {
        TZavSim z;
        z.Route = BuildTimedRoute({{0, 0}, {100, 0}}, Positions({{{0, 0}, 0}, {{100, 0}, 2.00}}), 0, 10.00);
        MoveRunner(z, 9.00, 0);
        QCOMPARE(QPointF(z.X, z.Y), QPointF(0, 0));
        MoveRunner(z, 11.00, 0);
        QCOMPARE(QPointF(z.X, z.Y), QPointF(50, 0));
        QCOMPARE(z.CurrentIndex, 1);
        MoveRunner(z, 13.00, 0);
        QCOMPARE(QPointF(z.X, z.Y), QPointF(100, 0));
    }

    // With the start times, a runner who started ten minutes later waits
    // at its start ten clock minutes.
    void byStartWaits()
    {
        const qint32 early = m_fx->PunchedRun(QStringLiteral("Anna"), 701, {{51, 5.00}, {52, 8.00}, {53, 9.00}}, 12.00);
        const qint32 late = m_fx->PunchedRun(QStringLiteral("Bert"), 702, {{51, 5.00}, {52, 8.00}, {53, 9.00}}, 12.00,
                                       20.00);
        TSimOptions o;
        o.ByStart = true;
        double endTime = 0, minStart = 10000;
        TZavSim a, b;
        QVERIFY(PrepareSimRunner(early, 1, o, a, endTime, minStart));
        QVERIFY(PrepareSimRunner(late, 2, o, b, endTime, minStart));
        QCOMPARE(minStart, 10.00);
        QCOMPARE(endTime, 32.00);
        for (double clock : {10.00, 15.00, 19.59}) {
            MoveRunner(b, clock, 0);
            QCOMPARE(QPointF(b.X, b.Y), QPointF(0, 0));
        }
        MoveRunner(a, 15.00, 0);
        QCOMPARE(QPointF(a.X, a.Y), QPointF(100, 0));
        MoveRunner(b, 25.00, 0);
        QCOMPARE(QPointF(b.X, b.Y), QPointF(100, 0));
        QVERIFY(!PrepareSimRunner(9999, 1, o, a, endTime, minStart));
    }

    // "Repeat leg" runs the clock over the longest time of the part; a part
    // that ends at a control without time gives none.
    void repeatLegLength()
    {
        const qint32 a = m_fx->PunchedRun(QStringLiteral("Anna"), 706, {{51, 5.00}, {52, 8.00}, {53, 9.00}}, 12.00);
        const qint32 b = m_fx->PunchedRun(QStringLiteral("Bert"), 707, {{51, 4.00}, {52, 0}, {53, 9.30}}, 12.00);
        TSimOptions o;
        o.RepeatLeg = true;
        o.Leg = 1;
        o.LegTo = 1; // from position 1 to position 2
        double endTime = 0, minStart = 10000;
        TZavSim z;
        QVERIFY(PrepareSimRunner(b, 2, o, z, endTime, minStart));
        QCOMPARE(endTime, 0.0);
        QVERIFY(PrepareSimRunner(a, 1, o, z, endTime, minStart));
        QCOMPARE(endTime, 3.00);
        o.LegTo = 2;
        QVERIFY(PrepareSimRunner(b, 2, o, z, endTime, minStart));
        QCOMPARE(endTime, 5.30);
    }

    // From position 2 every runner starts at the third position, earlier
    // route points lie before the clock's zero and the legs before it are
    // passed one per step.
    void fromLegAndLegProgress()
    {
        const qint32 run = m_fx->PunchedRun(QStringLiteral("Anna"), 703, {{51, 5.00}, {52, 8.00}, {53, 9.00}}, 12.00);
        TSimOptions o;
        o.Leg = 2;
        double endTime = 0, minStart = 10000;
        TZavSim z;
        QVERIFY(PrepareSimRunner(run, 1, o, z, endTime, minStart));
        QCOMPARE(QPointF(z.X, z.Y), QPointF(100, 50));
        QVERIFY(GetRoutePointTime(z, 2) < 0);
        QCOMPARE(GetRoutePointTime(z, 3), 0.0);
        int last = -1;
        QList<int> legs;
        for (int pass = 0; pass < 4; ++pass) {
            const int pos = NextAnimLeg(z, 0.0256, 2, last);
            if (pos < 0)
                break;
            legs << pos;
            last = pos;
        }
        QCOMPARE(legs, (QList<int>{0, 1, 2}));
        QCOMPARE(NextAnimLeg(z, 0.59, 2, last), -1);
        QCOMPARE(NextAnimLeg(z, 1.01, 2, last), 3);
    }

    // A run's own route line is followed; one without vertices goes
    // straight; a run of 75 punches keeps them all.
    void routeLinesAndLongRuns()
    {
        const qint32 run = m_fx->PunchedRun(QStringLiteral("Anna"), 704, {{51, 5.00}, {52, 8.00}, {53, 9.00}}, 12.00);
        const qint32 line = StoredLine({{0, 0}, {50, -20}, {100, 0}, {100, 50}, {0, 50}, {0, 250}});
        m_fx->event->Edit(rkRun, run, [&](quint8 *r) { SetI16(r, RunField::Line, qint16(line)); });
        TSimOptions o;
        double endTime = 0, minStart = 10000;
        TZavSim z;
        QVERIFY(PrepareSimRunner(run, 1, o, z, endTime, minStart));
        QVERIFY(z.HasRoute);
        QCOMPARE(z.Route.size(), 6);
        QCOMPARE(z.PenWidth, VeskConfig.AnimRouteWidth1);
        QCOMPARE(Field(z.Route, 3, 3), 5.00);
        o.UseRoutes = false;
        QVERIFY(PrepareSimRunner(run, 1, o, z, endTime, minStart));
        QVERIFY(!z.HasRoute);
        QCOMPARE(z.Route.size(), 5);

        const qint32 empty = StoredLine({});
        m_fx->event->Edit(rkRun, run, [&](quint8 *r) { SetI16(r, RunField::Line, qint16(empty)); });
        o.UseRoutes = true;
        QVERIFY(PrepareSimRunner(run, 1, o, z, endTime, minStart));
        QCOMPARE(z.Route.size(), 5);

        QList<std::pair<int, double>> many;
        for (int i = 1; i <= 75; ++i)
            many.append({51 + i % 3, i * 0.30});
        const qint32 longRun = m_fx->PunchedRun(QStringLiteral("Cora"), 705, many, 40.00);
        QVERIFY(PrepareSimRunner(longRun, 1, o, z, endTime, minStart));
        QCOMPARE(z.PositionCount(), 76);
        QCOMPARE(z.Route.size(), 77);
        MoveRunner(z, 39.59, 0);
        QVERIFY(z.CurrentIndex > 70);
    }

    void speedTableAndSlots()
    {
        QCOMPARE(AnimClockStep(8), 0.0256);
        QVERIFY(AnimClockStep(7) < AnimClockStep(6));
        QCOMPARE(AnimClockStep(12), 0.4);
        QCOMPARE(GetAnimRouteColor(6), 0xFFFFFFu);
        QCOMPARE(AnimRoutePenWidth(6, false), 0);
        QCOMPARE(AnimRoutePenWidth(6, true), 3);
    }

    // The run list: finished runs only, keyed by card; a card number of
    // more than six digits still leaves the run findable.
    void runList()
    {
        const qint32 a = m_fx->PunchedRun(QStringLiteral("Anna"), 12345678, {{51, 5.00}}, 12.00);
        m_fx->PunchedRun(QStringLiteral("Bert"), 2, {{51, 5.00}}, 14.00);
        m_fx->Runner(QStringLiteral("Cora"), m_fx->h21, 32000);
        const QStringList lines = SimRunListLines(m_fx->h21, true, false);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("     2 Bert")));
        QCOMPARE(SimLineRunRecord(lines[1]), a);
        const QStringList byResult = SimRunListLines(m_fx->h21, false, false);
        QCOMPARE(byResult[0].size(), 63);
        QVERIFY(byResult[0].mid(7).startsWith(QStringLiteral("Anna")));
    }

    void mapMoving()
    {
        // At zoom 1, 0.2 mm a pixel, a window of 500 x 400: the runner at the
        // centre; near the frame's corner the positions stay in range.
        QCOMPARE(DynamicScrollPositions(300, 300, 500, 400, 0.2, 1, 5000, 5000), QPoint(1250, 1300));
        QCOMPARE(DynamicScrollPositions(10, 590, 500, 400, 0.2, 1, 2500, 2600), QPoint(0, 0));
        QCOMPARE(DynamicScrollPositions(590, 10, 500, 400, 0.2, 1, 2500, 2600), QPoint(2500, 2600));
        QVERIFY(NearWindowEdge(5, 100, 500, 400, 5));
        QVERIFY(!NearWindowEdge(6, 100, 500, 400, 5));
        QVERIFY(NearWindowEdge(100, 395, 500, 400, 5));
    }
};

VESK_TEST(TestAnimation)
#include "tst_Animation.moc"
