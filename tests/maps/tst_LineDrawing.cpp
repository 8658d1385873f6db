/*
 * Draws lines through the line drawing code and checks the geometry that results, in millimetres.
 * On the plotter, the commands collected by the fixture are turned back into segments, so dashes,
 * crosses, cuts at controls and hatching can be compared as coordinates with a small tolerance; on
 * the printer, the pixels of an image are read instead. Lines are either built in memory and
 * passed directly, or stored as records and drawn by number or by stage. init creates a new event
 * for each test and fixes the control gap and circle diameter from which the expected cuts follow.
 */
#include "DeviceFixture.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/CurrentCourse.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/LineFields.h"
#include "foundation/RecordHeader.h"
#include "maps/LineDrawing.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <functional>

using namespace vesk;
using test::PlottedSegments;
using test::TDeviceFixture;
using test::TSegment;
namespace L = LineField;

namespace {

using TEdit = std::function<void(quint8 *line)>;

// A stored line of the current stage; its record number.
qint32 storedLine(std::initializer_list<QPointF> points, const TEdit &edit = {})
{
    // The fields are edited before the record is appended, so that it is stored with its style.
    // The points follow once the record exists, and InsertPoint is given true here but false for
    // the lines that live in memory alone.
    TLinie line;
    if (edit)
        edit(line.Data.data());
    line.StoreToBuffer();
    AppendRecord(rkLine);
    for (const QPointF &p : points)
        line.InsertPoint(line.PointCount() + 1, true, p.x(), p.y());
    return line.RecordNo();
}

// Dash and gap are in tenths of a millimetre, so the defaults mean 4 mm and 2 mm. Area type 3 is
// no hatching. Line type 0 is a continuous line, 1 is dashed, 2 has crosses, and 3 draws no line
// of its own, so that the hatching stands alone.
TEdit style(int lineType, int area = 3, int dash = 40, int gap = 20)
{
    // The values are captured by copy, since the returned function is called after this one has
    // ended.
    return [=](quint8 *d) {
        SetU16(d, L::LineType, quint16(lineType));
        SetU16(d, L::AreaType, quint16(area));
        d[L::DashLength] = quint8(dash);
        d[L::GapLength] = quint8(gap);
    };
}

// Drawn stretches along the x axis, collinear pieces joined: (from, to).
QList<QPair<double, double>> stretchesOnX(const QList<TSegment> &segments)
{
    // A dash that passes over a vertex is drawn as two segments, which are joined here if they
    // meet within 0.03 mm. Each segment is compared with the last stretch only, so they must come
    // in order from left to right.
    QList<QPair<double, double>> out;
    for (const TSegment &s : segments) {
        const double a = std::min(s.a.x, s.b.x), b = std::max(s.a.x, s.b.x);
        if (!out.isEmpty() && std::abs(out.last().second - a) < 0.03)
            out.last().second = b;
        else
            out.append({a, b});
    }
    return out;
}

// The tolerance covers the rounding of positions to plotter steps.
bool near(double a, double b) { return std::abs(a - b) < 0.03; }

} // namespace

class TestLineDrawing : public QObject {
    Q_OBJECT

    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        // The line point keys and the current course are shared state outside the event, so they
        // are emptied before each test; otherwise a test could see those of the one before.
        ClearLinePointKeys();
        ClearCourseBuffer();
        // With a gap of 1.0 and a diameter of 5.5 mm, a line stops 5.5 / 2 + 1 = 3.75 mm from the
        // centre of a control.
        SetReal(EventBuf, EventField::ControlLineGap, 1.0);
        SetReal(EventBuf, EventField::CourseCircleDiameter, 5.5);
    }
    void cleanup()
    {
        ClearLinePointKeys();
        ev.reset();
    }

    void patternsAlongThePolyline_data()
    {
        QTest::addColumn<int>("dash");
        QTest::addColumn<int>("gap");
        QTest::addColumn<QList<double>>("vertices");
        QTest::addColumn<QList<double>>("drawn"); // from, to, from, to...
        // The first dash of 4 mm runs past the vertex at 3 without starting again there. After the
        // gap from 4 to 6 the second dash is cut short by the end of the line at 8.
        QTest::newRow("dash carried over a vertex") << 40 << 20 << QList<double>{0, 3, 8} << QList<double>{0, 4, 6, 8};
        QTest::newRow("zero dash and gap read 4 and 2") << 0 << 0 << QList<double>{0, 10}
                                                        << QList<double>{0, 4, 6, 10};
        // Dashes of 1 mm and gaps of 0.5 mm repeat every 1.5 mm, so they begin at 0, 1.5 and 3.
        QTest::newRow("short dashes") << 10 << 5 << QList<double>{0, 4} << QList<double>{0, 1, 1.5, 2.5, 3, 4};
    }
    void patternsAlongThePolyline()
    {
        QFETCH(int, dash);
        QFETCH(int, gap);
        QFETCH(QList<double>, vertices);
        QFETCH(QList<double>, drawn);
        TLinie line;
        // style() returns a function, which is applied at once to the data of this line.
        style(1, 3, dash, gap)(line.Data.data());
        for (double x : vertices)
            line.InsertPoint(line.PointCount() + 1, false, x, 0);
        TDeviceFixture f(odPlotter);
        DrawLineObject(&line, false, 0, 0, Qt::black);
        const auto s = stretchesOnX(PlottedSegments(f.take()));
        // drawn holds two numbers for each stretch. Comparing the counts first keeps the index in
        // the loop within the list.
        QCOMPARE(s.size() * 2, drawn.size());
        for (int i = 0; i < s.size(); ++i)
            QVERIFY2(near(s[i].first, drawn[2 * i]) && near(s[i].second, drawn[2 * i + 1]),
                     qPrintable(QStringLiteral("%1-%2").arg(s[i].first).arg(s[i].second)));
    }

    void crossingLineHasCrossesOnly()
    {
        TLinie line;
        style(2)(line.Data.data());
        line.InsertPoint(1, false, 0, 0);
        line.InsertPoint(2, false, 10, 0);
        TDeviceFixture f(odPlotter);
        DrawLineObject(&line, false, 0, 0, Qt::black);
        const QList<TSegment> s = PlottedSegments(f.take());
        QCOMPARE(s.size(), 4); // two strokes per cross, no line of its own
        // Strokes 0 and 1 form the cross at 4 mm, 2 and 3 the one at 8 mm. The next would fall at
        // 12, beyond the end of the line. Each stroke covers 2 mm in both directions, so it is a
        // diagonal.
        for (int i = 0; i < 4; ++i) {
            const double cx = (s[i].a.x + s[i].b.x) / 2, cy = (s[i].a.y + s[i].b.y) / 2;
            QVERIFY(near(cx, i < 2 ? 4 : 8) && near(cy, 0));
            QVERIFY(near(std::abs(s[i].a.x - s[i].b.x), 2) && near(std::abs(s[i].a.y - s[i].b.y), 2));
        }
    }

    void routeCutAtItsEndObjects_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("begin");
        QTest::addColumn<double>("end");
        // Each end is shortened by 3.75 mm: 0 + 3.75 and 20 - 3.75 = 16.25.
        QTest::newRow("controls: R 3.75") << 31 << 32 << 3.75 << 16.25;
        // The finish is cut back further than a control: 20 - 4.5 = 15.5.
        QTest::newRow("start 4.0, finish 4.5") << 1 << 21 << 4.0 << 15.5;
        QTest::newRow("no objects: whole line") << 0 << 0 << 0.0 << 20.0;
    }
    void routeCutAtItsEndObjects()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, begin);
        QFETCH(double, end);
        // Start 1 and control 31 share one place, and so do finish 21 and control 32. The codes
        // passed to DrawLineById therefore decide which cut is made, not the positions.
        for (int n : {1, 31})
            ev->AddPoint(n, 0, 0.001);
        for (int n : {21, 32})
            ev->AddPoint(n, 20, 0.001);
        // The middle vertex at 7 lies between the cuts and must not interrupt the line, which is
        // why one stretch is expected.
        const qint32 id = storedLine({{0, 0.001}, {7, 0.001}, {20, 0.001}}, style(0));
        TDeviceFixture f(odPlotter);
        DrawLineById(id, false, from, to, Qt::black);
        const auto s = stretchesOnX(PlottedSegments(f.take()));
        QCOMPARE(s.size(), 1);
        QVERIFY2(near(s[0].first, begin) && near(s[0].second, end),
                 qPrintable(QStringLiteral("%1-%2").arg(s[0].first).arg(s[0].second)));
    }

    void markedRouteCutAtEveryControlOfTheCourse()
    {
        ev->AddPoint(1, 0, 0.001);
        ev->AddPoint(31, 20, 0.001);
        ev->AddPoint(21, 40, 0.001);
        // The course runs start, control, finish at x 0, 20 and 40. The cuts are taken from it, as
        // the call below passes no end objects.
        CurrentCourse.Codes[0] = 1;
        CurrentCourse.Codes[1] = 31;
        CurrentCourse.Codes[2] = 21;
        const qint32 id = storedLine({{0, 0.001}, {40, 0.001}}, style(0));
        TDeviceFixture f(odPlotter);
        DrawLineById(id, true, 0, 0, Qt::black);
        const auto s = stretchesOnX(PlottedSegments(f.take()));
        QCOMPARE(s.size(), 2);
        // The control at 20 removes 3.75 mm on both sides, leaving a hole from 16.25 to 23.75. The
        // start takes 4.0 mm and the finish 4.5 mm, so the second stretch ends at 35.5.
        QVERIFY(near(s[0].first, 4.0) && near(s[0].second, 16.25));
        QVERIFY(near(s[1].first, 23.75) && near(s[1].second, 35.5));
    }

    void oneVertexDrawsNothing()
    {
        TLinie line;
        // Hatching is switched on too, so neither the line nor the area may draw anything from a
        // single point.
        style(0, 1)(line.Data.data());
        line.InsertPoint(1, false, 5, 5);
        TDeviceFixture f(odPlotter);
        DrawLineObject(&line, false, 0, 0, Qt::black);
        // A null line is accepted and draws nothing.
        DrawLineObject(nullptr, false, 0, 0, Qt::black);
        QVERIFY(PlottedSegments(f.take()).isEmpty());
    }

    void hatchingUprightLines()
    {
        TLinie line;
        style(3, 1)(line.Data.data());
        SetU16(line.Data.data(), L::HatchAngle, 90);
        SetReal(line.Data.data(), L::HatchSpacing, 1.0);
        for (QPointF p : {QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 10)})
            line.InsertPoint(line.PointCount() + 1, false, p.x(), p.y());
        TDeviceFixture f(odPlotter);
        DrawLineObject(&line, false, 0, 0, Qt::black);
        const QList<TSegment> s = PlottedSegments(f.take());
        // Over a width of 10 mm with 1 mm spacing both edges get a stroke, which makes 11 and not
        // 10. The exact count also shows that no outline is drawn.
        QCOMPARE(s.size(), 11);
        for (int i = 0; i < 11; ++i) {
            QVERIFY(near(s[i].a.x, 10 - i) && near(s[i].b.x, 10 - i)); // right to left, 1 mm apart
            QVERIFY(near(std::abs(s[i].a.y - s[i].b.y), 10));
            QCOMPARE(s[i].b.y > s[i].a.y, i % 2 == 0); // alternately up and down
        }
    }

    void hatchFamilies_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<QList<int>>("directions"); // degrees mod 180 of the strokes
        QTest::newRow("cross at 30") << 2 << 30 << 4 << 1.0 << QList<int>{30, 120};
        // The second family is turned by 90 degrees: 135 + 90 = 225, which is the same direction
        // as 45.
        QTest::newRow("cross at 135") << 2 << 135 << 4 << 1.0 << QList<int>{45, 135};
        QTest::newRow("area none") << 3 << 90 << 4 << 1.0 << QList<int>{};
        // Two vertices enclose no area, so nothing is hatched although the area type asks for it.
        QTest::newRow("two vertices") << 1 << 90 << 2 << 1.0 << QList<int>{};
    }
    void hatchFamilies()
    {
        QFETCH(int, area);
        QFETCH(int, angle);
        QFETCH(int, points);
        QFETCH(double, spacing);
        QFETCH(QList<int>, directions);
        TLinie line;
        style(3, area)(line.Data.data());
        SetU16(line.Data.data(), L::HatchAngle, quint16(angle));
        SetReal(line.Data.data(), L::HatchSpacing, spacing);
        const QPointF corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        for (int i = 0; i < points; ++i)
            line.InsertPoint(i + 1, false, corners[i].x(), corners[i].y());
        TDeviceFixture f(odPlotter);
        DrawLineObject(&line, false, 0, 0, Qt::black);
        QSet<int> seen;
        for (const TSegment &s : PlottedSegments(f.take())) {
            if (std::hypot(s.b.x - s.a.x, s.b.y - s.a.y) < 2) // corner stubs round to odd angles
                continue;
            double deg = std::atan2(s.b.y - s.a.y, s.b.x - s.a.x) * 180 / M_PI;
            // A stroke drawn backwards has the opposite angle, so both are brought into 0 to 179.
            // For example -150 leaves -150 after the first remainder, and adding 180 gives 30.
            seen.insert((int(std::lround(deg)) % 180 + 180) % 180);
        }
        // Sets are compared, so neither the order nor the number of strokes matters, just which
        // directions occur.
        QCOMPARE(seen, QSet<int>(directions.begin(), directions.end()));
    }

    void damagedSpacingStillEnds_data()
    {
        QTest::addColumn<double>("spacing");
        QTest::newRow("negative") << -1.0;
        // Taken literally, 0.0001 mm would need 100,000 strokes for this square of 10 mm.
        QTest::newRow("tiny") << 0.0001;
    }
    void damagedSpacingStillEnds()
    {
        QFETCH(double, spacing);
        TLinie line;
        style(3, 1)(line.Data.data());
        SetU16(line.Data.data(), L::HatchAngle, 90);
        SetReal(line.Data.data(), L::HatchSpacing, spacing);
        for (QPointF p : {QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 10)})
            line.InsertPoint(line.PointCount() + 1, false, p.x(), p.y());
        TDeviceFixture f(odPlotter);
        DrawLineObject(&line, false, 0, 0, Qt::black);
        const int n = int(PlottedSegments(f.take()).size());
        // Something must still be drawn, but the number of strokes has to stay bounded whatever
        // spacing the record holds.
        QVERIFY2(n > 0 && n <= 120, qPrintable(QString::number(n)));
        QCOMPARE(EffectiveHatchSpacing(0), 0.5);
    }

    void runnersRoutesInTheirColoursOnThePrinter()
    {
        TDeviceFixture f(odPrinter, 0, 100, 100, 0);
        // Half a millimetre per pixel maps the window of 100 mm onto the sheet of 200 pixels.
        DeviceState.PrinterMmX = DeviceState.PrinterMmY = 0.5;
        QImage sheet(200, 200, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter printer(&sheet);
        // The global points to a painter local to this test, so it has to be cleared before the
        // test ends.
        PrinterCanvas = &printer;
        SetDevicePen(Qt::black, 0.4, 2);
        for (int k = 0; k < 3; ++k)
            storedLine({{10, 20.0 + 20 * k}, {90, 20.0 + 20 * k}}, [k](quint8 *d) {
                style(0)(d);
                SetU16(d, L::RunnerId, quint16(12 + k));
            });
        storedLine({{10, 80}, {90, 80}}, [](quint8 *d) {
            style(0)(d);
            SetU16(d, L::RunnerId, 20);
            SetU16(d, L::DrawLine, 0); // a route not to be drawn
        });
        DrawStageLines(Qt::black, true);
        // Painting is finished before the pixels of the image are read.
        printer.end();
        PrinterCanvas = nullptr;
        // Each entry is the runner number padded to five characters, followed directly by the
        // colour as a decimal number with red in the lowest byte. 8421504 is 128 in all three
        // parts, 16711680 is 255 * 65536 and so blue, and 255 is red. Runner 20 has no entry
        // because its route is not drawn.
        QCOMPARE(RouteLegendList, (QStringList{QStringLiteral("   128421504"), QStringLiteral("   1316711680"),
                                               QStringLiteral("   14255")}));
        // Map y runs upwards and image rows run downwards, so a height of 20 mm, or 40 pixels, is
        // row 160. Column 100 is x 50 mm, the middle of each route.
        QCOMPARE(sheet.pixel(100, 200 - 40), qRgb(128, 128, 128));
        QCOMPARE(sheet.pixel(100, 200 - 80), qRgb(0, 0, 255));
        QCOMPARE(sheet.pixel(100, 200 - 120), qRgb(255, 0, 0));
        // The fourth route lies here at 80 mm, and the paper must have stayed white.
        QCOMPARE(sheet.pixel(100, 200 - 160), qRgb(255, 255, 255));
    }
};

VESK_TEST(TestLineDrawing)
#include "tst_LineDrawing.moc"
