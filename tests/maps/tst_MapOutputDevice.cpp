/*
 * Checks where map output lands on a printer, bitmap, preview, screen and plotter. TDeviceFixture
 * chooses the device and the print window, while globals such as DeviceState, the canvas pointers
 * and CurrentPlotterDriver carry the rest of the state. Output runs from map millimetres through
 * clipping at the print window, which the screen skips, to painter calls or HP-GL commands. Canvas
 * tests read pixels back after the painter has ended; plotter tests compare the commands collected
 * since the last take(). Regions, intersections and clipping are also tested on their own.
 */
#include "DeviceFixture.h"
#include "TestMain.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "maps/BmpViewCore.h"
#include "maps/MapOutputDevice.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <numbers>

using namespace vesk;
using test::TDeviceFixture;

namespace {
const QRgb White = qRgb(255, 255, 255);

// A white picture of 200 x 200 dots and a painter on it.
struct TCanvas {
    // The image is declared before the painter, so the painter is destroyed first; a QPainter must
    // not outlive the device it paints on.
    QImage image{200, 200, QImage::Format_RGB32};
    QPainter painter;
    explicit TCanvas(int dpi = 96)
    {
        image.fill(White);
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        painter.begin(&image);
    }
    QImage done()
    {
        painter.end();
        return image;
    }
};

QList<QByteArray> commands(const QByteArray &hpgl)
{
    // Each command ends with a semicolon, so the split leaves an empty piece at the end, which is
    // dropped: "PU;PR1,0;" gives PU and PR1,0.
    QList<QByteArray> out = hpgl.split(';');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}
} // namespace

class TestMapOutputDevice : public QObject {
    Q_OBJECT

private slots:
    void deviceTransformsRoundHalvesToEven()
    {
        TDeviceFixture f(odPrinter, 100, 500, 300, 200);
        DeviceState.PrinterMmX = DeviceState.PrinterMmY = 0.5;
        DeviceState.OffsetX = 1;
        DeviceState.OffsetY = 2;
        // (x - left + offset) / mm per dot: 2.5 and 3.5 dots.
        QCOMPARE(PrinterX(100.25), 2);
        QCOMPARE(PrinterX(100.75), 4);
        // Y counts down from the top edge: (500 - 501.25 + 2) / 0.5 is 1.5 dots, which rounds to
        // the even 2. The scale factor set next multiplies the offset as well: (0 + 1) * 2 / 0.5
        // is 4.
        QCOMPARE(PrinterY(501.25), 2);
        DeviceState.ScaleFactor = 2;
        QCOMPARE(PrinterX(100), 4);

        DeviceState.BitmapMmX = DeviceState.BitmapMmY = 0.5;
        // The bitmap takes the scale factor but not the offsets: 0.625 * 2 / 0.5 is 2.5 dots, and
        // 0.875 * 2 / 0.5 is 3.5.
        QCOMPARE(BitmapX(100.625), 2);
        QCOMPARE(BitmapY(500 - 0.875), 4);

        // The preview has its own shift and dot sizes and leaves the scale factor out: (11.25 -
        // 10) / 0.5 and 0.625 / 0.25 are both 2.5 dots.
        SetPreviewTransform(10, 20, 0.5, 0.25);
        QCOMPARE(PreviewX(111.25), 2);
        QCOMPARE(PreviewY(500 - 20 - 0.625), 2);

        // The screen follows the map view, or the empty frame without one.
        QCOMPARE(MapToScreenX(0), 0);
        QCOMPARE(MapToScreenY(600), 0);
        TBmpViewCore view;
        view.SetClientSize(100, 100);
        view.SetZoom(3);
        view.SetScrollPositions(77, 91);
        ScreenView = &view;
        for (double mm : {0.0, 12.3, 300.0, 599.9}) {
            QCOMPARE(MapToScreenX(mm), view.MapToWindowX(mm));
            QCOMPARE(MapToScreenY(mm), view.MapToWindowY(mm));
        }
    }

    void pointRegions_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("region");
        // Regions 1 to 4 are the sides clockwise from the top, 5 to 8 the corners clockwise from
        // the top right, and 0 is strictly inside. Map y grows upwards, so 120 is above a window
        // whose top is 100.
        QTest::newRow("inside") << 50.0 << 50.0 << 0;
        QTest::newRow("above") << 50.0 << 120.0 << 1;
        QTest::newRow("right") << 120.0 << 50.0 << 2;
        QTest::newRow("below") << 50.0 << -1.0 << 3;
        QTest::newRow("left") << -1.0 << 50.0 << 4;
        QTest::newRow("above-right") << 120.0 << 120.0 << 5;
        QTest::newRow("below-right") << 120.0 << -1.0 << 6;
        QTest::newRow("below-left") << -1.0 << -1.0 << 7;
        QTest::newRow("above-left") << -1.0 << 120.0 << 8;
        // On an edge: outside, in the region of that edge.
        QTest::newRow("on the top edge") << 50.0 << 100.0 << 1;
        QTest::newRow("on the left edge") << 0.0 << 50.0 << 4;
        QTest::newRow("on the bottom edge") << 50.0 << 0.0 << 3;
        QTest::newRow("on a corner") << 100.0 << 100.0 << 5;
    }
    void pointRegions()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, region);
        TDeviceFixture f(odPrinter, 0, 100, 100, 0);
        QCOMPARE(PointRegion(x, y), region);
    }

    void segmentIntersections_data()
    {
        QTest::addColumn<QList<double>>("segments");
        QTest::addColumn<bool>("bounds");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // Each row lists x1, y1, x2, y2 of the first segment and then of the second. With bounds
        // the crossing must lie on both segments, ends included; without it they are taken as
        // endless lines, though parallel or zero-length ones still have no crossing.
        QTest::newRow("cross") << QList<double>{0, 0, 10, 10, 0, 10, 10, 0} << true << true << 5.0 << 5.0;
        QTest::newRow("vertical a") << QList<double>{3, -5, 3, 5, 0, 1, 10, 2} << true << true << 3.0 << 1.3;
        QTest::newRow("horizontal b") << QList<double>{0, 0, 10, 10, 0, 4, 10, 4} << true << true << 4.0 << 4.0;
        QTest::newRow("end on the edge") << QList<double>{0, 0, 3, 9, 0, 9, 10, 9} << true << true << 3.0 << 9.0;
        QTest::newRow("beyond the end") << QList<double>{0, 0, 1, 1, 0, 4, 10, 4} << true << false << 0.0 << 0.0;
        QTest::newRow("beyond, unbounded") << QList<double>{0, 0, 1, 1, 0, 4, 10, 4} << false << true << 4.0 << 4.0;
        QTest::newRow("parallel") << QList<double>{0, 0, 10, 10, 0, 1, 10, 11} << false << false << 0.0 << 0.0;
        QTest::newRow("both vertical") << QList<double>{1, 0, 1, 10, 2, 0, 2, 10} << false << false << 0.0 << 0.0;
        QTest::newRow("zero length") << QList<double>{1, 1, 1, 1, 0, 0, 5, 5} << false << false << 0.0 << 0.0;
    }
    void segmentIntersections()
    {
        QFETCH(QList<double>, segments);
        QFETCH(bool, bounds);
        QFETCH(bool, found);
        QFETCH(double, x);
        QFETCH(double, y);
        double ix = 0, iy = 0;
        const auto &s = segments;
        QCOMPARE(SegmentIntersection(bounds, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], ix, iy), found);
        if (found) {
            QVERIFY(qAbs(ix - x) < 1e-12);
            QVERIFY(qAbs(iy - y) < 1e-12);
        }
    }

    void circles()
    {
        QVERIFY(!PointInCircle(0, 0, 0, 0, 0));
        QVERIFY(PointInCircle(0, 0, 5, 3, 3.9));
        QVERIFY(!PointInCircle(0, 0, 5, 3, 4)); // on the circle: outside
        double x = 0, y = 0;
        // A line through the centre of a circle of radius 5 at (10, 10).
        QVERIFY(CircleSegmentIntersection(true, 0, 10, 20, 10, 5, 10, 10, x, y));
        QCOMPARE(x, 5.0);
        QVERIFY(CircleSegmentIntersection(false, 0, 10, 20, 10, 5, 10, 10, x, y));
        QCOMPARE(x, 15.0);
        // Reversed direction: the first crossing is the other one.
        QVERIFY(CircleSegmentIntersection(true, 20, 10, 0, 10, 5, 10, 10, x, y));
        QCOMPARE(x, 15.0);
        // Vertical, and a segment that stops inside the circle.
        QVERIFY(CircleSegmentIntersection(true, 10, 0, 10, 30, 5, 10, 10, x, y));
        QCOMPARE(y, 5.0);
        // From y = 12 the line leaves the circle at 15; its other crossing, y = 5, lies behind the
        // start. So the farther crossing is found and the nearer one is not.
        QVERIFY(CircleSegmentIntersection(false, 10, 12, 10, 30, 5, 10, 10, x, y));
        QCOMPARE(y, 15.0);
        QVERIFY(!CircleSegmentIntersection(true, 10, 12, 10, 30, 5, 10, 10, x, y));
        QVERIFY(!CircleSegmentIntersection(true, 0, 30, 20, 30, 5, 10, 10, x, y));
    }

    void clipSegmentCodes()
    {
        TDeviceFixture f(odPrinter, 0, 100, 100, 0);
        int code = 9;
        TMapPoint i1, i2;
        // The segment runs from the current point to the point given. Code 1 means that it enters
        // the window and 2 that it leaves, with i1 as the crossing; -2 means that both ends lie
        // outside and the part from i1 to i2 is inside.
        SetCurrentPoint(-10, 50);
        QVERIFY(ClipSegment(50, 50, code, i1, i2));
        QCOMPARE(code, 1);
        QCOMPARE(i1.x, 0.0);
        SetCurrentPoint(50, 50);
        QVERIFY(ClipSegment(150, 50, code, i1, i2));
        QCOMPARE(code, 2);
        QCOMPARE(i1.x, 100.0);
        // Both outside across a corner: the two edge points.
        SetCurrentPoint(-10, 80);
        // The line climbs 1 mm per mm, so it meets x = 0 at y = 90 and y = 100 at x = 10.
        QVERIFY(ClipSegment(30, 120, code, i1, i2));
        QCOMPARE(code, -2);
        QCOMPARE(i1.x, 0.0);
        QCOMPARE(i1.y, 90.0);
        QCOMPARE(i2.x, 10.0);
        QCOMPARE(i2.y, 100.0);
        // Ending exactly on an edge: drawn up to it.
        SetCurrentPoint(50, 50);
        QVERIFY(ClipSegment(50, 100, code, i1, i2));
        QCOMPARE(code, 2);
        QCOMPARE(i1.y, 100.0);
        SetCurrentPoint(50, 50);
        QVERIFY(ClipSegment(0, 50, code, i1, i2));
        QCOMPARE(i1.x, 0.0);
        // Both outside, missing the window.
        SetCurrentPoint(-10, 150);
        QVERIFY(!ClipSegment(150, 150, code, i1, i2));
    }

    void canvasLinesLandOnTheRightPixelsClipped()
    {
        // BMP: one dot per mm, the print window's top-left corner at dot (0, 0).
        TDeviceFixture f(odBmp, 0, 100, 100, 0);
        TCanvas canvas;
        BitmapCanvas = &canvas.painter;
        DeviceState.BitmapMmX = DeviceState.BitmapMmY = 1;
        SetDevicePen(QColor(255, 0, 0), 5, 3);
        QCOMPARE(canvas.painter.pen().width(), 1); // the settings' 0.4 mm, not the 5 given
        QCOMPARE(canvas.painter.pen().color(), QColor(255, 0, 0));
        SetCurrentPoint(20, 50);
        // Map (x, y) lands on dot (x, 100 - y). The picture is twice as wide as the window, so a
        // line that was not clipped would show in the area checked for white at the end.
        TDeviceFixture::Polyline({{20, 50}, {150, 50}});
        TDeviceFixture::Polyline({{150, 80}, {160, 90}}); // outside: nothing
        TDeviceFixture::Polyline({{-20, 20}, {60, 20}});  // enters from the left
        const QImage image = canvas.done();
        QCOMPARE(image.pixel(20, 50), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(99, 50), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(110, 50), White);
        QCOMPARE(image.pixel(50, 51), White);
        QCOMPARE(image.pixel(0, 80), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(60, 80), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(61, 80), White);
        for (int y = 0; y < 200; ++y)
            for (int x = 101; x < 200; ++x)
                QCOMPARE(image.pixel(x, y), White);
    }

    void printerTakesPenFromTheSettings()
    {
        TDeviceFixture f(odPrinter, 0, 100, 100, 0);
        SetReal(EventBuf, EventField::CourseLineWidth, 1.0);
        EventBuf[EventField::CourseColor] = 0;
        EventBuf[EventField::CourseColor + 1] = 0;
        EventBuf[EventField::CourseColor + 2] = 255;
        TCanvas canvas(254);
        PrinterCanvas = &canvas.painter;
        ReadPrinterResolution();
        QCOMPARE(DeviceState.PrinterDpiX, 254);
        SetDevicePen(QColor(255, 0, 0), 0.1, 2.54);
        // At 254 dpi a dot is 0.1 mm, so the 1.0 mm of the settings gives 10 dots and the 0.1 mm
        // passed in is not used. The font height of 2.54 mm is 25.4 dots, scaled by 96 / 254 to
        // 9.6 and rounded to 10.
        QCOMPARE(canvas.painter.pen().width(), 10);
        QCOMPARE(canvas.painter.pen().color(), QColor(0, 0, 255));
        QCOMPARE(DeviceState.FontSize, nearestIntFor(25.4 * 96 / 254));
        TDeviceFixture::Polyline({{5, 95}, {15, 95}});
        // Aborted: nothing more reaches the printer.
        PrintAborted = true;
        // Would run along dot row 100 from 20 to 80, across the dot (50, 100) checked below.
        TDeviceFixture::Polyline({{2, 90}, {8, 90}});
        const QImage image = canvas.done();
        QCOMPARE(image.pixel(100, 50), qRgb(0, 0, 255));
        QCOMPARE(image.pixel(150, 50), qRgb(0, 0, 255));
        QCOMPARE(image.pixel(199, 50), White);
        QCOMPARE(image.pixel(50, 100), White);
    }

    void previewAndScreenCanvases()
    {
        TDeviceFixture f(odPreview, 0, 100, 100, 0);
        TCanvas preview;
        DeviceState.CurrentCanvas = &preview.painter;
        SetPreviewTransform(10, 0, 0.5, 0.5);
        SetDevicePen(QColor(0, 255, 0), 1.0, 3);
        QCOMPARE(preview.painter.pen().color(), QColor(255, 0, 255)); // the course colour
        // The preview takes the width passed in: 1.0 mm at 0.5 mm per dot is 2 dots. The green
        // passed in gives way to the colour of the settings.
        QCOMPARE(preview.painter.pen().width(), 2);
        TDeviceFixture::Polyline({{20, 90}, {40, 90}});
        QImage image = preview.done();
        QCOMPARE(image.pixel(20, 20), qRgb(255, 0, 255));
        QCOMPARE(image.pixel(60, 20), qRgb(255, 0, 255));

        // The screen is not clipped and follows the map view.
        TDeviceFixture s(odScreen, 0, 100, 100, 0);
        TBmpViewCore view;
        view.SetClientSize(200, 200);
        view.SetZoom(1);
        view.SetScrollPositions(0, 3000);
        ScreenView = &view;
        TCanvas screen;
        ScreenCanvas = &screen.painter;
        SetDevicePen(QColor(0, 0, 0), 0.1, 3);
        // The ends are worked back from dots to map positions through the view itself, so the line
        // is expected at dots 10 to 190 of row 100 without repeating the zoom and scroll
        // arithmetic here.
        const double y = view.ScreenToMapY(100);
        TDeviceFixture::Polyline({{view.ScreenToMapX(10), y}, {view.ScreenToMapX(190), y}});
        image = screen.done();
        QCOMPARE(image.pixel(10, 100), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(190, 100), qRgb(0, 0, 0));
    }

    void arcsOnCanvasesAndTheirVisibility()
    {
        TDeviceFixture f(odBmp, 0, 100, 100, 0);
        TCanvas canvas;
        BitmapCanvas = &canvas.painter;
        DeviceState.BitmapMmX = DeviceState.BitmapMmY = 1;
        SetDevicePen(QColor(0, 0, 0), 1, 3);
        // A quarter arc counter-clockwise from east to north round (50, 50).
        DrawArc(false, 50, 50, 20, 0, std::numbers::pi / 2);
        // An arc whose start lies outside the window is left out entirely.
        DrawArc(true, 95, 50, 10, 0, 2 * std::numbers::pi);
        const QImage image = canvas.done();
        // Looks at a dot and its eight neighbours, as rounding may put an arc one dot off. The
        // offset of 14 dots below reaches the 45 degree point of a circle of 20 dots.
        auto dark = [&](int x, int y) {
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (image.pixel(x + dx, y + dy) != White)
                        return true;
            return false;
        };
        const int s = int(20 * std::sqrt(0.5));
        QVERIFY(dark(50 + s, 50 - s)); // north-east on the page
        QVERIFY(!dark(50 - s, 50 - s));
        QVERIFY(!dark(50 + s, 50 + s));
        // The full circle starts at (105, 50), outside the window, and would have passed through
        // this dot.
        QVERIFY(!dark(85, 50));
    }

    void plotterLineAndPenCommands()
    {
        TDeviceFixture f(odPlotter);
        CurrentPlotterDriver.Step = 0.025;
        ResetPrintWindow();
        // In steps of 0.025 mm, 10 mm are 400 steps. Moves are relative and y grows upwards, so
        // going from y = 10 to 5 gives -200.
        MoveDrawTo(10, 10);
        DevicePenDown();
        MoveDrawTo(20, 10);
        MoveDrawTo(20, 5);
        DevicePenUp();
        QCOMPARE(f.take(), QByteArray("PR400,400;PD;PR400,0;PR0,-200;PU;"));
        // A move with the pen up sends "PU;" only when it was down.
        DeviceState.PlotterPenDown = true;
        MoveDrawTo(0, 0);
        MoveDrawTo(1, 0);
        QCOMPARE(f.take(), QByteArray("PU;PR-800,-200;PR40,0;"));
        // Aborted: nothing is sent, the position still advances.
        PrintAborted = true;
        DevicePenDown();
        MoveDrawTo(2, 0);
        QCOMPARE(f.take(), QByteArray());
        PrintAborted = false;
        MoveDrawTo(3, 0);
        QCOMPARE(f.take(), QByteArray("PR40,0;"));
        // A driver without a usable step does not divide by zero.
        CurrentPlotterDriver.Step = 0;
        MoveDrawTo(3 + 0.0249, 0);
        QCOMPARE(f.take(), QByteArray("PR1,0;"));
    }

    void plotterClipsToThePrintWindow()
    {
        TDeviceFixture f(odPlotter, 0, 100, 100, 0);
        CurrentPlotterDriver.Step = 0.5;
        ResetPrintWindow();
        SetCurrentPoint(50, 50);
        DevicePenDown();
        // In steps of 0.5 mm, 50 mm are 100. The way back from (150, 150) crosses the top at x =
        // 66.67, so the raised pen travels from (100, 50) by -67,100, goes down there and draws
        // the remaining -33,-20.
        MoveDrawTo(150, 50);  // leaves at (100, 50)
        MoveDrawTo(150, 150); // outside: nothing
        MoveDrawTo(50, 90);   // comes back in through the top at (66.67, 100)
        DevicePenUp();
        QCOMPARE(commands(f.take()), (QList<QByteArray>{"PD", "PR100,0", "PU", "PR-67,100", "PD", "PR-33,-20", "PU"}));
        // Both ends outside across a corner: only the part inside is drawn.
        MoveDrawTo(-10, 80); // leaves through the left edge at (0, 81.67)
        // Lowering the pen outside the window sends nothing; PD follows once the pen has travelled
        // to the entry point (0, 90). Raising it outside sends nothing either, so the PU waits for
        // the next move.
        DevicePenDown();
        MoveDrawTo(30, 120); // from (0, 90) to (10, 100)
        DevicePenUp();
        QCOMPARE(commands(f.take()), (QList<QByteArray>{"PR-100,-17", "PR0,17", "PD", "PR20,20"}));
        // The pen still down outside is lifted before the next move.
        MoveDrawTo(50, 50);
        QCOMPARE(commands(f.take()), (QList<QByteArray>{"PU", "PR51,0", "PR29,-100"}));
    }

    void plotterCircles_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("moves");
        QTest::addColumn<double>("startDeg");
        // A full circle is one move to the start and 18 chords. Each of the 16 mask bits cuts a
        // sector of 22.5 degrees, so with bit 0 set the arc begins at 22.5 degrees and has one
        // chord fewer.
        QTest::newRow("full") << 0 << 19 << 0.0;
        QTest::newRow("all cut") << 0xFFFF << 0 << 0.0;
        QTest::newRow("first sector cut") << 1 << 18 << 22.5;
    }
    void plotterCircles()
    {
        QFETCH(int, mask);
        QFETCH(int, moves);
        QFETCH(double, startDeg);
        TDeviceFixture f(odPlotter);
        CurrentPlotterDriver.Step = 0.001;
        ResetPrintWindow();
        MoveDrawTo(50, 50);
        f.take();
        // The circle goes round the current point, and 10 is its diameter: at 0.001 mm per step
        // the start lies 5000 steps from the centre.
        DrawCircle(quint16(mask), 10);
        const QList<QByteArray> sent = commands(f.take());
        QCOMPARE(int(std::count_if(sent.begin(), sent.end(), [](const QByteArray &c) { return c.startsWith("PR"); })), moves);
        if (moves == 0)
            return;
        // Up, to the start, down, the chords, up; the chords end where the arc ends.
        QCOMPARE(sent.first(), QByteArray("PU"));
        QCOMPARE(sent.at(2), QByteArray("PD"));
        QCOMPARE(sent.last(), QByteArray("PU"));
        const double a = qDegreesToRadians(startDeg);
        QCOMPARE(sent.at(1), "PR" + QByteArray::number(nearestIntFor(5000 * std::cos(a))) + ','
                                 + QByteArray::number(nearestIntFor(5000 * std::sin(a))));
        // The position stays where the arc ends, on the circle's east side, and does not return to
        // the centre.
        QCOMPARE(DeviceState.LastPoint.x, 55.0);
        QVERIFY(qAbs(DeviceState.LastPoint.y - 50) < 1e-9);
    }

    void plotterPensInitAndMoves()
    {
        TDeviceFixture f(odPlotter);
        SelectPen(1);
        QCOMPARE(f.take(), QByteArray()); // a driver of 0 pens selects none
        CurrentPlotterDriver.PenCount = 4;
        // Pen 5 is beyond the 4 pens and a repeated 2 is already held, so neither sends anything;
        // 0 puts the pen away.
        SelectPen(5);
        SelectPen(2);
        SelectPen(2);
        SelectPen(0);
        QCOMPARE(f.take(), QByteArray("SP2;SP0;"));

        CurrentPlotterDriver.InitCodes = "\x1b.(;IN;IP;IW;";
        // RO90 goes in straight after IN, since IN resets the plotter and would undo a rotation
        // set before it. The other codes keep their order.
        CurrentPlotterDriver.RotateFlag = 1;
        SendPlotterInit();
        QCOMPARE(f.take(), QByteArray("\x1b.(;IN;RO90;IP;IW;"));
        CurrentPlotterDriver.InitCodes = "IN;";
        SendPlotterInit();
        QCOMPARE(f.take(), QByteArray("IN;RO90;"));

        CurrentPlotterDriver.Step = 0.025;
        CurrentPlotterDriver.UseForceMove = true;
        CurrentPlotterDriver.ForceMoveCode = "OA;";
        const TStepPoint before = DeviceState.StepPosition;
        PlotterMoveBy(1, -1);
        QCOMPARE(f.take(), QByteArray("PR40,-40;OA;"));
        // PlotterMoveBy sends the move without counting it in StepPosition, then waits once, for
        // 0.1, on the reply to the forcing code. A code of blanks counts as none, even with
        // UseForceMove still set.
        QCOMPARE(f.replyWaits, QList<double>{0.1});
        QCOMPARE(DeviceState.StepPosition.x, before.x);
        CurrentPlotterDriver.ForceMoveCode = "  ";
        PlotterMoveBy(0, 0.5);
        QCOMPARE(f.take(), QByteArray("PR0,20;"));
    }

private:
    static int nearestIntFor(double v) { return int(std::nearbyint(v)); }
};

VESK_TEST(TestMapOutputDevice)
#include "tst_MapOutputDevice.moc"
