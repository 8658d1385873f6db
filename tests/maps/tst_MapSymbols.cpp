/*
 * Checks how course symbols come out on each output device. Drawing goes through global state: the
 * current device, its canvas, the event buffer and the last drawn point, so a test first sets
 * these up and then calls a drawing function. Plotter output is read back as line segments, DXF
 * output as text lines, and bitmap, printer and screen output as pixels of an image. Expected
 * positions are computed from the symbol's geometry around the fixed point (X, Y).
 */
#include "DeviceFixture.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "maps/BmpViewCore.h"
#include "maps/DxfOutput.h"
#include "maps/MapSymbols.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <functional>

using namespace vesk;
using test::TDeviceFixture;
using test::TSegment;
using test::PlottedSegments;

namespace {

// Background of the test images; a pixel of another colour counts as drawn.
const QRgb White = qRgb(255, 255, 255);
constexpr double X = 100, Y = 100;

// Compares each axis on its own with a tolerance of 0.03 mm, as device output need not carry the
// full precision of a double.
bool near(const TMapPoint &p, double x, double y) { return std::abs(p.x - x) < 0.03 && std::abs(p.y - y) < 0.03; }

// A 40 x 40 mm picture around (X, Y), 0.2 mm a dot, drawn on the BMP device.
struct TPicture {
    // The device comes first so that the constructor body can adjust the state it has set up. The
    // image is declared before the painter, so the painter is destroyed before the image it paints
    // on.
    TDeviceFixture device{odBmp, X - 20, Y + 20, X + 20, Y - 20};
    QImage image{200, 200, QImage::Format_RGB32};
    QPainter painter;
    TPicture()
    {
        image.fill(White);
        painter.begin(&image);
        BitmapCanvas = &painter;
        // 200 dots of 0.2 mm make up the 40 mm window; inked() relies on the same figure.
        DeviceState.BitmapMmX = DeviceState.BitmapMmY = 0.2;
        SetDevicePen(Qt::black, 0.4, 2);
        SetCurrentPoint(X, Y);
    }
    // Call it once after drawing and before looking at pixels. It ends the painter and clears the
    // global canvas pointer, which would otherwise outlive this object's painter.
    QImage done()
    {
        painter.end();
        BitmapCanvas = nullptr;
        return image;
    }
    // Whether the dots at map (x, y) or right around it are drawn.
    static bool inked(const QImage &image, double x, double y)
    {
        // Map y grows upwards and image rows downwards, so y is measured from the top edge Y + 20.
        // For example (X + 3, Y) is dot (115, 100). Points must lie at least one dot inside the
        // picture, because the neighbours are read too.
        const int cx = int(std::lround((x - (X - 20)) / 0.2)), cy = int(std::lround(((Y + 20) - y) / 0.2));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.pixel(cx + dx, cy + dy) != White)
                    return true;
        return false;
    }
};

// Counts whole lines only, so "2" does not match inside "21". The added line break lets the first
// line match, and as QByteArray counts overlapping matches, two equal lines in a row count twice.
int countLines(const QByteArray &dxf, const QByteArray &line) { return QByteArray("\r\n" + dxf).count("\r\n" + line + "\r\n"); }

} // namespace

class TestMapSymbols : public QObject {
    Q_OBJECT

    test::TestFolders folders;
    // The points that the drawing functions look up by code are added to this event.
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        // Centre dots and codes are off by default, so a test sees the bare symbol unless it turns
        // them on.
        EventBuf[EventField::ControlCentreDot] = 0;
        EventBuf[EventField::ShowCodes] = 0;
        ReadDxfSymbolNumbers();
        // This is a global that outlives a test, so a position from the previous one must not
        // carry over.
        LastDrawnPoint = {};
    }
    void cleanup() { ev.reset(); }

    void startPointsAtItsNextControl_data()
    {
        QTest::addColumn<double>("nextX");
        QTest::addColumn<double>("nextY");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("angle");
        // The angle is the direction to the next control less 90 degrees, as the symbol points up
        // when unrotated. East is 0 - 90 = -90, west 180 - 90 = 90 and south -90 - 90 = -180.
        QTest::newRow("first control east") << X + 30 << Y << 0 << "-90.00";
        QTest::newRow("first control west") << X - 30 << Y << 0 << " 90.00";
        QTest::newRow("first control south") << X << Y - 30 << 0 << "-180.00";
        // A next control at (0, 0) counts as not placed, so the font orientation decides the
        // angle. The numbers are padded to six characters, hence the leading spaces.
        QTest::newRow("none, horizontal: up") << 0.0 << 0.0 << 0 << "  0.00";
        QTest::newRow("none, vertical: left") << 0.0 << 0.0 << 1 << " 90.00";
    }
    void startPointsAtItsNextControl()
    {
        QFETCH(double, nextX);
        QFETCH(double, nextY);
        QFETCH(int, orientation);
        QFETCH(QString, angle);
        ev->AddPoint(1, X, Y);
        ev->AddPoint(31, nextX, nextY);
        TDeviceFixture f(odDxf);
        SetI16(EventBuf, EventField::PlotterFontOrientation, qint16(orientation));
        DrawStartTriangle(1, 31, true);
        const QStringList lines = QString::fromLatin1(f.take()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.count(QStringLiteral("INSERT")), 1);
        // DXF writes a group code on one line and its value on the next: code 2 is the block name
        // and code 50 the rotation.
        QCOMPARE(lines.value(lines.indexOf(QStringLiteral("2")) + 1), QStringLiteral("601.0"));
        QCOMPARE(lines.value(lines.indexOf(QStringLiteral("50")) + 1), angle);
        // The triangle is placed as a block, so its outline must not be drawn as well.
        QVERIFY(!lines.contains(QStringLiteral("POLYLINE")));
        QVERIFY(near(LastDrawnPoint, X, Y));
    }

    void startTriangleVerticesOnThePlotter()
    {
        ev->AddPoint(1, X, Y);
        ev->AddPoint(31, X + 30, Y);
        TDeviceFixture f(odPlotter);
        DrawStartTriangle(1, 31, true);
        const QList<TSegment> s = PlottedSegments(f.take());
        QCOMPARE(s.size(), 3);
        // The vertices lie 4 mm from the centre and 120 degrees apart, the first one facing the
        // next control. The other two are therefore at c = -2 and h = ±3.46.
        const double c = std::cos(2 * std::numbers::pi / 3) * 4, h = std::sin(2 * std::numbers::pi / 3) * 4;
        QVERIFY(near(s[0].a, X + c, Y + h));
        QVERIFY(near(s[1].a, X + c, Y - h));
        QVERIFY(near(s[2].a, X + 4, Y)); // the vertex towards the first control
        // The last side ends where the first began, so the outline is closed.
        QVERIFY(near(s[2].b, X + c, Y + h));
    }

    void startOnTheMapOriginIsNotPlaced()
    {
        ev->AddPoint(2, 0, 0);
        // A marker position that differs from both the origin and the reset value, which shows
        // that a start that is not drawn leaves the last point alone.
        LastDrawnPoint = {7, 8};
        TDeviceFixture f(odPlotter);
        DrawStartTriangle(2, 0, true);
        DrawStartTriangle(3, 0, true); // missing
        QVERIFY(f.take().isEmpty());
        QVERIFY(near(LastDrawnPoint, 7, 8));
    }

    void dxfWritesOneInsertPerSymbol_data()
    {
        QTest::addColumn<QString>("symbol");
        // The drawing call is stored as a function and runs later in the test body, once the
        // points and the device exist.
        QTest::addColumn<std::function<void()>>("draw");
        QTest::newRow("start") << "601.0" << std::function<void()>([] { DrawStartTriangle(1, 0, true); });
        QTest::newRow("finish") << "604.0" << std::function<void()>([] { DrawFinish(21, true); });
        QTest::newRow("crossing") << "606.0" << std::function<void()>([] { DrawCrossingSymbol(X, Y, 1); });
        QTest::newRow("first aid") << "610.0" << std::function<void()>([] { DrawFirstAid(X, Y); });
        QTest::newRow("refreshment") << "611.0" << std::function<void()>([] { DrawRefreshment(X, Y); });
        QTest::newRow("registration") << "900.0"
                                      << std::function<void()>([] { DrawRegistrationCross("1", X, Y, 5); });
    }
    void dxfWritesOneInsertPerSymbol()
    {
        QFETCH(QString, symbol);
        QFETCH(std::function<void()>, draw);
        ev->AddPoint(1, X, Y);
        ev->AddPoint(21, X, Y);
        // Dots and codes are switched on so that a stray one would show up as a POLYLINE or TEXT
        // beside the INSERT.
        EventBuf[EventField::ControlCentreDot] = 1;
        EventBuf[EventField::ShowCodes] = 1;
        TDeviceFixture f(odDxf);
        draw();
        const QByteArray dxf = f.take();
        QCOMPARE(countLines(dxf, "INSERT"), 1);
        QCOMPARE(countLines(dxf, "POLYLINE"), 0);
        QCOMPARE(countLines(dxf, "TEXT"), 0);
        QCOMPARE(countLines(dxf, symbol.toLatin1()), 2); // layer and block name
    }

    void crossingArcsPassEitherSideOfThePoint()
    {
        TPicture p;
        DrawCrossingSymbol(X, Y, 0);
        const QImage image = p.done();
        // Each arc belongs to a circle of radius 6 centred 6.4 mm above or below the point, so the
        // arcs come within 0.4 mm of it. At 30 degrees to either side they are 6 x sin 30 = 3 mm
        // out and 6.4 - 5.196 = 1.204 mm away.
        const double chordY = 6.4 - 6.0 * std::cos(std::numbers::pi / 6); // 1.204
        QVERIFY(TPicture::inked(image, X, Y - 0.4));
        QVERIFY(TPicture::inked(image, X, Y + 0.4));
        QVERIFY(TPicture::inked(image, X + 3, Y - chordY));
        QVERIFY(TPicture::inked(image, X - 3, Y + chordY));
        QVERIFY(!TPicture::inked(image, X + 4, Y - chordY)); // the arc spans 60 degrees only
        QVERIFY(!TPicture::inked(image, X, Y + 2)); // inside the circle of the upper arc
    }

    void firstAidIsAPlusOutline()
    {
        TDeviceFixture f(odPlotter);
        DrawFirstAid(X, Y);
        const QList<TSegment> s = PlottedSegments(f.take());
        // A plus has twelve edges. Its arms are 1 mm wide and reach 1.75 mm from the centre. The
        // path starts at the top left corner, runs clockwise and comes back to it.
        QCOMPARE(s.size(), 12);
        QVERIFY(near(s.first().a, X - 0.5, Y + 1.75));
        QVERIFY(near(s[2].b, X + 1.75, Y + 0.5));
        QVERIFY(near(s.last().b, X - 0.5, Y + 1.75));
    }

    void refreshmentCupOnTheBitmap()
    {
        // The rim consists of two arcs of radius 3 with centres at Y and Y + 6s. They meet at
        // height Y + 3s, about 2.12 mm up, and the foot lies 4 mm below that.
        const double s = std::sin(std::numbers::pi / 4);
        TPicture p;
        DrawRefreshment(X, Y);
        const QImage image = p.done();
        QVERIFY(TPicture::inked(image, X, Y + 3));         // top of the lower rim arc
        QVERIFY(TPicture::inked(image, X, Y + 6 * s - 3)); // bottom of the upper rim arc
        QVERIFY(TPicture::inked(image, X, Y + 3 * s - 4)); // the cup's foot
        // A point halfway down the slanting side: 2 mm below the rim's end and 0.5 mm further in.
        QVERIFY(TPicture::inked(image, X + 3 * s - 0.5, Y + 3 * s - 2));
        QVERIFY(!TPicture::inked(image, X, Y));
    }

    void finishCirclesAndDotOnTheBitmap()
    {
        ev->AddPoint(21, X, Y);
        // A second finish, far enough away that its circles would not touch the first, yet still
        // inside the picture.
        ev->AddPoint(22, X + 10, Y);
        EventBuf[EventField::ControlCentreDot] = 1;
        TPicture p;
        DrawFinish(21, true);
        const QImage image = p.done();
        QVERIFY(TPicture::inked(image, X + 2.5, Y));
        QVERIFY(TPicture::inked(image, X, Y - 3.5));
        QVERIFY(TPicture::inked(image, X, Y)); // the dot
        // The gap between the dot and the inner circle of radius 2.5 must stay blank.
        QVERIFY(!TPicture::inked(image, X + 1.4, Y));
        QVERIFY(!TPicture::inked(image, X + 10 + 3.5, Y)); // only the finish asked for
    }

    void registrationCrossAndPenPosition()
    {
        TDeviceFixture f(odPlotter);
        EventBuf[EventField::ShowCodes] = 1;
        DrawRegistrationCross(QStringLiteral("621"), X, Y, 5);
        QList<TSegment> s = PlottedSegments(f.take());
        QCOMPARE(s.size(), 2); // no label off the screen
        // The size 5 is the full length of a stroke, so each one reaches 2.5 mm either side of the
        // point.
        QVERIFY(near(s[0].a, X + 2.5, Y) && near(s[0].b, X - 2.5, Y));
        QVERIFY(near(s[1].a, X, Y + 2.5) && near(s[1].b, X, Y - 2.5));
        DrawPenPosition(QStringLiteral("620"), X, Y);
        // The take() above has already emptied the output, so only the pen position could show up
        // here.
        QVERIFY(f.take().isEmpty()); // the pen position shows on the screen only
    }

    void descriptionPlaceOnTheScreenOnly()
    {
        SetReal(EventBuf, EventField::DescrBoxWidth, 6.0);
        SetReal(EventBuf, EventField::DescrBoxHeight, 6.0);
        TDeviceFixture f(odPrinter, 0, 600, 600, 0);
        QImage sheet(100, 100, QImage::Format_RGB32);
        sheet.fill(White);
        QPainter printer(&sheet);
        PrinterCanvas = &printer;
        DrawDescriptionPlace(605, 10, 90);
        printer.end();
        QCOMPARE(sheet.pixel(0, 0), White);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                QCOMPARE(sheet.pixel(x, y), White);

        // The screen: 1 mm a pixel, the frame's top-left corner at pixel (0, 0).
        TBmpViewCore view;
        view.SetClientSize(600, 600);
        view.SetZoom(1);
        ScreenView = &view;
        for (int number : {605, 606}) {
            // The fixture was created for the printer, so the device is switched before drawing on
            // the screen.
            MapOutputDevice = odScreen;
            QImage screen(120, 120, QImage::Format_RGB32);
            screen.fill(White);
            QPainter painter(&screen);
            ScreenCanvas = &painter;
            SetDevicePen(Qt::black, 0.1, 2);
            const double x0 = view.ScreenToMapX(10), y0 = view.ScreenToMapY(10);
            SetCurrentPoint(x0, y0);
            DrawDescriptionPlace(number, x0, y0);
            painter.end();
            ScreenCanvas = nullptr;
            // Takes offsets in map mm from the frame's top left corner; dy is negative going down.
            auto pixel = [&](double dx, double dy) {
                return screen.pixel(view.MapToWindowX(x0 + dx), view.MapToWindowY(y0 + dy));
            };
            QCOMPARE(pixel(1, 0), qRgb(0, 0, 0));            // top line
            QCOMPARE(pixel(0, -15), qRgb(0, 0, 0));          // left edge, third row
            QCOMPARE(pixel(5, -12), qRgb(0, 0, 0));          // under the second row
            QCOMPARE(pixel(5, -6), qRgb(0, 0, 0));           // under the first row
            // The divider is 18 mm in, three boxes from the left, at mid-height of the second row.
            // 605 has it and 606 does not.
            QCOMPARE(pixel(18, -9) == qRgb(0, 0, 0), number == 605); // divider of the second row
            QCOMPARE(pixel(5, -15), White);
        }
    }

    void smallSquareKeepsTheCanvasPen()
    {
        TBmpViewCore view;
        view.SetClientSize(600, 600);
        view.SetZoom(4);
        TDeviceFixture f(odScreen);
        ScreenView = &view;
        QImage screen(200, 200, QImage::Format_RGB32);
        screen.fill(White);
        QPainter painter(&screen);
        ScreenCanvas = &painter;
        // A pen of a striking width, so that both a lost pen and a square drawn with it can be
        // detected.
        painter.setPen(QPen(Qt::black, 9));
        const double mm = view.ScreenToMapX(1) - view.ScreenToMapX(0);
        DrawSmallSquare(view.ScreenToMapX(100), view.ScreenToMapY(100));
        // Read before end(), since an ended painter no longer holds its pen.
        QCOMPARE(painter.pen().width(), 9);
        painter.end();
        ScreenCanvas = nullptr;
        // The number of pixels in 1 mm, as mm is the map distance of one pixel: 0.25 would give 4.
        // The square's edges lie this far from its centre.
        const int side = qRound(1 / mm);
        QCOMPARE(screen.pixel(100 + side, 100), qRgb(0, 0, 0));
        QCOMPARE(screen.pixel(100, 100 - side), qRgb(0, 0, 0));
        QCOMPARE(screen.pixel(100, 100), White);
        // A 9-pixel pen covers 4 pixels either side of its line, so it would have coloured this
        // pixel.
        QCOMPARE(screen.pixel(100 + side + 4, 100), White); // drawn with 0.25 mm, not the 9-pixel pen
    }

    void testPatternFramesThePrintWindow()
    {
        TDeviceFixture f(odPlotter, 10, 200, 110, 100);
        DrawPlotterTestPattern();
        const QList<TSegment> s = PlottedSegments(f.take());
        // The frame runs 1 mm inside the window of 10 to 110 by 100 to 200, starting at the top
        // left and going clockwise, so the third side ends at the bottom left, (11, 101).
        QCOMPARE(s.size(), 4); // the segment at (300, 250) lies outside the window
        QVERIFY(near(s[0].a, 11, 199) && near(s[0].b, 109, 199));
        QVERIFY(near(s[2].b, 11, 101));
    }
};

VESK_TEST(TestMapSymbols)
#include "tst_MapSymbols.moc"
