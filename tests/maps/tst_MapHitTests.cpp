/*
 * Checks which object lies under a given point: first plain geometry on segments and the frame of
 * a print window, then searches through an event with points, a course and lines. Searches for
 * points and controls take map millimetres, while those for legs and lines take window pixels,
 * which at() derives through the same view that the search receives. The event, the record buffers
 * and CurrentStage are shared state, so init() and cleanup() set up and drop the event around the
 * tests.
 */
#include "LineFixture.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/LineFields.h"
#include "maps/BmpViewCore.h"
#include "maps/MapHitTests.h"
#include "maps/MapLines.h"

#include <QTest>

using namespace vesk;
using namespace vesk::test;
namespace L = LineField;

class TestMapHitTests : public QObject {
    Q_OBJECT

    TestFolders folders;
    std::unique_ptr<TFixtureEvent> ev;
    TBmpViewCore view;

    // Gives the window pixel of a map position, so the tests need no fixed pixel numbers. The
    // result holds only for the size and centre set in init().
    QPoint at(double x, double y) const { return {view.MapToWindowX(x), view.MapToWindowY(y)}; }

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one.
    void init()
    {
        ev = std::make_unique<TFixtureEvent>(folders.root(), 2);
        ev->SetStageMapScale(1, 10);
        // The searches use half of these diameters as their reach: 2.75 mm around a start and 2 mm
        // around a control.
        SetReal(EventBuf, EventField::CourseCircleDiameter, 5.5);
        SetReal(EventBuf, EventField::ControlCircleDiameter, 4.0);
        // The line point keys are global and would otherwise still describe the previous event's
        // records.
        ClearLinePointKeys();
        view.SetClientSize(600, 600);
        view.CenterAt(1, 100, 100);
    }
    void cleanup()
    {
        ClearLinePointKeys();
        ev.reset();
    }

    // All rows use a tolerance of 5 pixels. It widens the segment sideways but does not lengthen
    // it: 15 still hits the vertical line at 10, while one pixel past its end misses.
    void segments_data()
    {
        QTest::addColumn<QPoint>("p");
        QTest::addColumn<QPoint>("a");
        QTest::addColumn<QPoint>("b");
        QTest::addColumn<bool>("hit");
        QTest::newRow("vertical inside") << QPoint(13, 50) << QPoint(10, 0) << QPoint(10, 100) << true;
        QTest::newRow("vertical either order") << QPoint(15, 50) << QPoint(10, 100) << QPoint(10, 0) << true;
        QTest::newRow("vertical too far") << QPoint(16, 50) << QPoint(10, 0) << QPoint(10, 100) << false;
        QTest::newRow("vertical past its end") << QPoint(10, 101) << QPoint(10, 0) << QPoint(10, 100) << false;
        QTest::newRow("flat inside") << QPoint(50, 4) << QPoint(0, 0) << QPoint(100, 0) << true;
        QTest::newRow("flat past its end") << QPoint(103, 0) << QPoint(0, 0) << QPoint(100, 0) << false;
        // 45 degrees: the band is d / cos 45 measured vertically.
        QTest::newRow("diagonal within the band") << QPoint(50, 57) << QPoint(0, 0) << QPoint(100, 100) << true;
        // 5 / cos 45 is about 7.07, so 7 pixels below the line is a hit and 8 is a miss.
        QTest::newRow("diagonal beside the band") << QPoint(50, 58) << QPoint(0, 0) << QPoint(100, 100) << false;
        // Steep: only the y span counts.
        QTest::newRow("steep within its y span") << QPoint(4, 90) << QPoint(0, 0) << QPoint(10, 100) << true;
        QTest::newRow("steep past its y span") << QPoint(10, 103) << QPoint(0, 0) << QPoint(10, 100) << false;
    }
    void segments()
    {
        QFETCH(QPoint, p);
        QFETCH(QPoint, a);
        QFETCH(QPoint, b);
        QFETCH(bool, hit);
        QCOMPARE(PointHitsSegment(p, a, b, 5), hit);
    }

    // Grips are numbered clockwise from the top edge, with edges odd and corners even, and 0 means
    // none. A point near two edges must give the corner: 298, 52 is within 5 of both x2 and y1, so
    // it is 2 and not 1 or 3.
    void printWindowGrips_data()
    {
        QTest::addColumn<QPoint>("p");
        QTest::addColumn<int>("grip");
        // x1 = 100, y1 = 50 (top), x2 = 300, y2 = 250.
        QTest::newRow("y1 edge") << QPoint(200, 52) << 1;
        QTest::newRow("corner x2 y1") << QPoint(298, 52) << 2;
        QTest::newRow("x2 edge") << QPoint(302, 150) << 3;
        QTest::newRow("corner x2 y2") << QPoint(301, 251) << 4;
        QTest::newRow("y2 edge") << QPoint(150, 248) << 5;
        QTest::newRow("corner x1 y2") << QPoint(100, 250) << 6;
        QTest::newRow("x1 edge") << QPoint(97, 100) << 7;
        QTest::newRow("corner x1 y1") << QPoint(102, 48) << 8;
        QTest::newRow("inside") << QPoint(200, 150) << 0;
    }
    void printWindowGrips()
    {
        QFETCH(QPoint, p);
        QFETCH(int, grip);
        QCOMPARE(HitPrintWindow(100, 50, 300, 250, p, 5), grip);
    }

    // Repeated presses on a cluster take its objects in turn; other stages
    // and the radius of each kind count.
    void pointObjectsInTurn()
    {
        ev->AddPoint(45, 100, 100);
        ev->AddPoint(46, 101, 100);
        // Lies exactly where the test presses, but on stage 2, so it must not turn up among the
        // hits.
        ev->AddPoint(47, 100.5, 100, 2);
        ev->AddPoint(901, 110, 100);
        ev->AddPoint(1, 120, 100);
        TObjectHit hit = HitPointObject(100.5, 100, 0);
        QCOMPARE(hit.number, 45);
        QVERIFY(hit.record > 0);
        // Passing the last number found moves the search on to the next object in reach. Points 45
        // and 46 are both 0.5 mm away, so the presses give 45, 46 and then 45 again.
        hit = HitPointObject(100.5, 100, hit.number);
        QCOMPARE(hit.number, 46);
        QCOMPARE(HitPointObject(100.5, 100, hit.number).number, 45);
        // Half the single-control circle (4 mm) for a control.
        QCOMPARE(HitPointObject(98.1, 100, 0).number, 45);
        // The point is 2.1 mm from control 45, just beyond the reach of 2 mm; the 98.1 above is
        // 1.9 mm away.
        QCOMPARE(HitPointObject(97.9, 100, 0).number, 0);
        // An auxiliary point within 1 mm; a start within half the course circle.
        QCOMPARE(HitPointObject(110.9, 100, 0).number, 901);
        QCOMPARE(HitPointObject(111.1, 100, 0).number, 0);
        // 2.7 mm from the start is inside 5.5 / 2 = 2.75.
        QCOMPARE(HitPointObject(122.7, 100, 0).number, 1);
    }

    void courseControlsAndLegs()
    {
        ev->AddPoint(1, 60, 100);
        ev->AddPoint(45, 100, 100);
        ev->AddPoint(46, 100, 101);
        ev->AddPoint(47, 140, 140);
        ev->AddPoint(21, 180, 100);
        TCourseBuilder course("A");
        // Positions count from 0 at the start, so 45 is at 1, 46 at 2, 47 at 3 and the finish at
        // 4.
        course.Codes({1, 45, 46, 47, 21});
        const quint8 *c = course.Data();
        qint32 cycle = 1;
        TCourseControlHit hit;
        QVERIFY(HitCourseControl(c, 100, 100.5, 0, cycle, hit));
        QCOMPARE(hit.position, 1);
        QCOMPARE(hit.number, 45);
        // The turn goes by position in the course here, not by control number as in
        // HitPointObject.
        QVERIFY(HitCourseControl(c, 100, 100.5, hit.position, cycle, hit));
        QCOMPARE(hit.position, 2);
        QVERIFY(HitCourseControl(c, 100, 100.5, hit.position, cycle, hit));
        QCOMPARE(hit.position, 1);
        // The start and the finish are not controls of the course.
        QVERIFY(!HitCourseControl(c, 60, 100, 0, cycle, hit));

        TLegHit leg;
        QVERIFY(HitLeg(c, 1, view, at(80, 100), 5, leg));
        // A leg carries the position of the control it starts from, so the leg from 47 to the
        // finish is 3.
        QCOMPARE(leg.position, 0);
        QCOMPARE(leg.fromNumber, 1);
        QCOMPARE(leg.toNumber, 45);
        QCOMPARE(leg.to, at(100, 100));
        QVERIFY(HitLeg(c, 1, view, at(160, 120), 5, leg));
        QCOMPARE(leg.position, 3);
        QCOMPARE(leg.toNumber, 21);
        QVERIFY(!HitLeg(c, 1, view, at(80, 130), 5, leg));
    }

    // Lines by their segments, areas anywhere inside their box; lines of
    // other stages and runners' routes not drawn are not there to hit.
    void linesAndAreas()
    {
        const qint32 line = StoredLine({{80, 80}, {120, 80}});
        const qint32 area = StoredLine({{90, 110}, {130, 110}, {130, 150}, {90, 150}}, 1);
        const qint32 route = StoredLine({{80, 60}, {120, 60}});
        // The fields are changed in LineBuf, so the record has to be loaded before and written
        // back after; it then belongs to a runner and is not drawn.
        LoadRecordInPlace(rkLine, route);
        SetU16(LineBuf, L::RunnerId, 7);
        SetU16(LineBuf, L::DrawLine, 0);
        WriteRecordInPlace(rkLine);
        // StoredLine files a line under the current stage. The stage goes back to 1 afterwards
        // because the searches below run on it.
        CurrentStage = 2;
        StoredLine({{80, 70}, {120, 70}});
        CurrentStage = 1;

        QCOMPARE(HitLineOrArea(view, at(100, 80) + QPoint(0, 3), 5), line);
        // The middle of the area's box, far from its outline.
        QCOMPARE(HitLineOrArea(view, at(110, 130), 5), area);
        QCOMPARE(HitLineOrArea(view, at(100, 60), 5), 0);
        QCOMPARE(HitLineOrArea(view, at(100, 70), 5), 0);

        const auto loaded = LoadLine(area);
        QVERIFY(loaded);
        // Vertices count from 1, which leaves 0 for no vertex in reach: 110, 110 lies 20 mm from
        // both ends of its side.
        QCOMPARE(HitLineVertex(*loaded, 130.5, 110, 1.0), 2);
        QCOMPARE(HitLineVertex(*loaded, 110, 110, 1.0), 0);
        // The middle of the side between vertices 2 and 3; a segment goes by the number of its
        // first vertex.
        QCOMPARE(HitLineSegment(*loaded, view, at(130, 130), 5), 2);
    }
};

VESK_TEST(TestMapHitTests)
#include "tst_MapHitTests.moc"
