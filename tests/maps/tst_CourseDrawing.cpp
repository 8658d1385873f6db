/*
 * Draws legs, control symbols, labels and whole courses onto the plotter, DXF, printer and screen
 * devices and checks what arrives there. Points go into a fresh event, the course into
 * CurrentCourse, and TDeviceFixture collects the output that take() hands over for the DXF and
 * plotter helpers to read. The drawing code works on globals such as EventBuf, CurrentCourse,
 * CurrentBranch, HardLegActive and the canvas pointers. For that reason init() sets them before
 * each test, and a test that points a canvas at a local painter has to clear it again. Lengths are
 * in millimetres.
 */
#include "DeviceFixture.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "ScopedPort.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "maps/MapLines.h"
#include "datastore/RecordFields.h"
#include "maps/BmpViewCore.h"
#include "maps/CourseDrawing.h"
#include "maps/DxfOutput.h"
#include "maps/MapSymbols.h"
#include "maps/MapsPorts.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>

using namespace vesk;
using test::DxfEntities;
using test::PlottedSegments;
using test::TDeviceFixture;
using test::TSegment;

namespace {

bool near(double a, double b) { return std::abs(a - b) < 0.03; }

// CurrentCourse holding the codes at positions 0.., sequence = position for controls.
void courseOf(std::initializer_list<int> codes)
{
    // The loop writes just the positions given, so the buffer is cleared first; fields such as
    // JunctionGroup must therefore be set after this call.
    ClearCourseBuffer();
    int p = 0;
    for (int code : codes) {
        CurrentCourse.Codes[size_t(p)] = quint16(code);
        // Only codes 31 to 599 count as controls and get a number. A 0 in the list keeps an empty
        // position, for a course without a start, finish or neighbour.
        CurrentCourse.ControlOrdinal[size_t(p)] = code >= 31 && code <= 599 ? quint16(p) : 0;
        ++p;
    }
    // The first and last positions are start and finish and do not count: {1, 31, 32, 21} gives a
    // length of 2.
    CurrentCourse.Len = p - 2;
}

int countInserts(const QByteArray &dxf, const QString &symbol)
{
    int n = 0;
    for (const auto &e : DxfEntities(dxf, QStringLiteral("INSERT")))
        n += e.value(QStringLiteral("2")) == symbol;
    return n;
}

QStringList texts(const QByteArray &dxf)
{
    QStringList out;
    for (const auto &e : DxfEntities(dxf, QStringLiteral("TEXT")))
        out << e.value(QStringLiteral("1"));
    return out;
}

// Counts one POLYLINE for each leg drawn.
int legs(const QByteArray &dxf) { return int(DxfEntities(dxf, QStringLiteral("POLYLINE")).size()); }

// A screen 1 mm to 1 / 5.9 pixel, the map point (X, Y) at pixel (50, 100).
struct TScreen {
    TDeviceFixture device{odScreen};
    TBmpViewCore view;
    QImage image{400, 200, QImage::Format_RGB32};
    QPainter painter;
    double X = 0, Y = 0;
    TScreen()
    {
        view.SetClientSize(600, 600);
        // At zoom 1 a millimetre is 3543 / 600 = 5.9 pixels, so a leg of 40 mm from pixel 50 ends
        // near pixel 286, inside the 400 pixel image.
        view.SetZoom(1);
        ScreenView = &view;
        image.fill(Qt::white);
        painter.begin(&image);
        ScreenCanvas = &painter;
        X = view.ScreenToMapX(50);
        Y = view.ScreenToMapY(100);
    }
    ~TScreen()
    {
        // runs() may have ended the painter already. The globals point into this object and must
        // not outlive it.
        if (painter.isActive())
            painter.end();
        ScreenCanvas = nullptr;
        ScreenView = nullptr;
    }
    // Inked runs along the map's horizontal through Y between x1 and x2.
    int runs(double x1, double x2)
    {
        // Ending the painter completes the image before its pixels are read, so all drawing has to
        // come before this call.
        painter.end();
        int n = 0;
        bool ink = false;
        for (int px = view.MapToWindowX(x1); px <= view.MapToWindowX(x2); ++px) {
            const bool now = image.pixel(px, view.MapToWindowY(Y)) != qRgb(255, 255, 255);
            // Counts the steps from white to ink: white, ink, ink, white, ink gives 2.
            n += now && !ink;
            ink = now;
        }
        return n;
    }
};

} // namespace

class TestCourseDrawing : public QObject {
    Q_OBJECT

    test::TestFolders folders;
    // Made anew for each test, so points and course records do not carry over.
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        ClearLinePointKeys();
        ClearCourseBuffer();
        // With the 5.5 mm circle below, a leg keeps 5.5 / 2 + 1.0 = 3.75 mm away from a control's
        // centre; many expected values rest on this.
        SetReal(EventBuf, EventField::ControlLineGap, 1.0);
        SetReal(EventBuf, EventField::CourseCircleDiameter, 5.5);
        SetReal(EventBuf, EventField::CourseFontHeight, 5.0);
        SetReal(EventBuf, EventField::ControlCircleDiameter, 4.0);
        SetReal(EventBuf, EventField::ControlFontHeight, 3.0);
        EventBuf[EventField::DotAfter689] = 1;
        EventBuf[EventField::ScoreControlNumbers] = 1;
        EventBuf[EventField::CodeWithNumber] = 0;
        EventBuf[EventField::ShowCodes] = 1;
        EventBuf[EventField::ControlCentreDot] = 0;
        EventBuf[EventField::LettersForNumbers] = 0;
        ReadDxfSymbolNumbers();
        // Single tests change the branch and the hard leg flag, so each one starts from these
        // values.
        CurrentBranch = 1;
        HardLegActive = false;
        LastDrawnPoint = {};
    }
    void cleanup()
    {
        ClearLinePointKeys();
        ev.reset();
    }

    void legLines_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("gap");
        QTest::addColumn<double>("begin"); // -1: nothing drawn
        QTest::addColumn<double>("end");
        // 3.75 mm come off at both ends: 20 - 3.75 = 16.25.
        QTest::newRow("controls 20 mm apart") << 31 << 20.0 << 1.0 << 3.75 << 16.25;
        // The line would begin at 3.75 and end at 7 - 3.75 = 3.25, before its own beginning, so
        // nothing is left to draw.
        QTest::newRow("controls 7 mm apart: pen up") << 31 << 7.0 << 1.0 << -1.0 << 0.0;
        QTest::newRow("from a start") << 1 << 20.0 << 1.0 << 3.75 << 16.25;
        // The smaller gap moves only the end at the control, to 20 - 2.75 - 0.5 = 16.75; the
        // distance from the start symbol stays 3.75.
        QTest::newRow("from a start, gap 0.5") << 1 << 20.0 << 0.5 << 3.75 << 16.75;
    }
    void legLines()
    {
        QFETCH(int, from);
        QFETCH(double, distance);
        QFETCH(double, gap);
        QFETCH(double, begin);
        QFETCH(double, end);
        SetReal(EventBuf, EventField::ControlLineGap, gap);
        ev->AddPoint(from, 10, 10.001);
        ev->AddPoint(32, 10 + distance, 10.001);
        TDeviceFixture f(odPlotter);
        DrawLeg(from, 32, 0, Qt::black);
        const QList<TSegment> s = PlottedSegments(f.take());
        // A negative begin in the row asks for no segment at all.
        if (begin < 0) {
            QVERIFY(s.isEmpty());
            return;
        }
        QCOMPARE(s.size(), 1);
        // the plotter moves relative to the leg's first object
        QVERIFY2(near(s[0].a.x, begin) && near(s[0].b.x, end), qPrintable(QString::number(s[0].a.x)));
    }

    void branchLegsDashedOnTheScreenOnly()
    {
        double X = 0, Y = 0;
        {
            TScreen screen;
            X = screen.X;
            Y = screen.Y;
            ev->AddPoint(31, X, Y);
            ev->AddPoint(32, X + 40, Y);
            CurrentBranch = 3;
            DrawLeg(31, 32, 0, Qt::black);
            // 32.5 mm in dashes of 3 mm and gaps of 1 mm
            QCOMPARE(screen.runs(X + 4, X + 36), 9);
        }
        for (qint16 device : {odPlotter, odPrinter}) {
            // The area is 60 x 20 mm, which at 0.5 mm per pixel is exactly the 120 x 40 sheet set
            // up for the printer.
            TDeviceFixture f(device, X - 10, Y + 10, X + 50, Y - 10);
            QImage sheet(120, 40, QImage::Format_RGB32);
            sheet.fill(Qt::white);
            QPainter printer(&sheet);
            PrinterCanvas = &printer;
            DeviceState.PrinterMmX = DeviceState.PrinterMmY = 0.5;
            CurrentBranch = 3;
            DrawLeg(31, 32, 0, Qt::black);
            // The printer canvas is a local painter: it ends before the sheet is read, and the
            // global is cleared before the painter goes out of scope.
            printer.end();
            PrinterCanvas = nullptr;
            if (device == odPlotter) {
                QCOMPARE(PlottedSegments(f.take()).size(), 1);
            } else {
                // a printer leg is solid along its whole length
                int inked = 0;
                // Samples every half millimetre from 5 to 34.5, well inside the line's ends, so a
                // solid line is hit 60 times and a dashed one less often.
                for (double x = 5; x < 35; x += 0.5)
                    inked += sheet.pixel(PrinterX(X + x), PrinterY(Y)) != qRgb(255, 255, 255);
                QCOMPARE(inked, 60);
            }
        }
    }

    void hardLegAtDoubleWidth()
    {
        TScreen screen;
        ev->AddPoint(31, screen.X, screen.Y);
        ev->AddPoint(32, screen.X + 40, screen.Y);
        SetReal(EventBuf, EventField::CourseLineWidth, 1.0);
        DrawLeg(31, 32, 0, Qt::black);
        // The pen that DrawLeg sets stays on the painter, so its width can be read after the call.
        // The same leg is then drawn again with nothing changed but the flag.
        const int normal = screen.painter.pen().width();
        HardLegActive = true;
        DrawLeg(31, 32, 0, Qt::black);
        HardLegActive = false;
        QCOMPARE(screen.painter.pen().width(), 2 * normal);
    }

    void labelQuadrants_data()
    {
        QTest::addColumn<QPointF>("previous"); // relative, (0, 0) none
        QTest::addColumn<QPointF>("next");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("quadrant");
        // The expected quadrant is the first one that no leg enters. Horizontal text looks from
        // quadrant 1: here the legs take 1 and 3, so 2 is left.
        QTest::newRow("next NE, previous from SW") << QPointF(-10, -10) << QPointF(10, 10) << 0 << 2;
        QTest::newRow("next NE, previous from NW") << QPointF(-10, 10) << QPointF(10, 10) << 0 << 3;
        QTest::newRow("next NW, previous from SE") << QPointF(10, -10) << QPointF(-10, 10) << 0 << 1;
        QTest::newRow("next SE, previous from NE") << QPointF(10, 10) << QPointF(10, -10) << 0 << 2;
        QTest::newRow("no neighbours") << QPointF() << QPointF() << 0 << 1;
        // Vertical text starts looking at quadrant 2. In the next row the legs take 2 and 4, which
        // leaves 3.
        QTest::newRow("no neighbours, vertical") << QPointF() << QPointF() << 1 << 2;
        QTest::newRow("vertical, quadrant 2 taken") << QPointF(10, -10) << QPointF(-10, 10) << 1 << 3;
    }
    void labelQuadrants()
    {
        QFETCH(QPointF, previous);
        QFETCH(QPointF, next);
        QFETCH(int, orientation);
        QFETCH(int, quadrant);
        SetI16(EventBuf, EventField::PlotterFontOrientation, qint16(orientation));
        const double X = 100, Y = 100;
        ev->AddPoint(33, X, Y);
        // The control stands in the middle position, so that its neighbours in the course are the
        // previous and next points; 0 means there is none.
        QList<int> codes{0, 33, 0};
        if (!previous.isNull()) {
            ev->AddPoint(32, X + previous.x(), Y + previous.y());
            codes[0] = 32;
        }
        if (!next.isNull()) {
            ev->AddPoint(34, X + next.x(), Y + next.y());
            codes[2] = 34;
        }
        courseOf({codes[0], codes[1], codes[2]});
        TDeviceFixture f(odDxf);
        SetI16(EventBuf, EventField::PlotterFontOrientation, qint16(orientation));
        SetDeviceCharSize(5);
        MoveDrawTo(X, Y);
        DrawControlSymbol(33, 1, 1, 5.5, true, 0, 0, 0);
        const auto t = DxfEntities(f.take(), QStringLiteral("TEXT"));
        QCOMPARE(t.size(), 1);
        // Group codes 10 and 20 are the X and Y at which the text is placed.
        const double x = t[0].value(QStringLiteral("10")).toDouble(), y = t[0].value(QStringLiteral("20")).toDouble();
        // Quadrants count anticlockwise from the upper right: 1 upper right, 2 upper left, 3 lower
        // left, 4 lower right.
        const int got = x > X ? (y > Y ? 1 : 4) : (y > Y ? 2 : 3);
        QCOMPARE(got, quadrant);
        // init() does not set the orientation, so it is put back here.
        SetI16(EventBuf, EventField::PlotterFontOrientation, 0);
    }

    void labelTexts_data()
    {
        QTest::addColumn<int>("sequence");
        QTest::addColumn<bool>("courseMode");
        QTest::addColumn<bool>("codeWithNumber");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("text");
        // DotAfter689 is on in init(), and so 6 gets a dot while 7 does not. Once the code follows
        // the number, as in 6-45, the dot is left out.
        QTest::newRow("dot after 6") << 6 << true << false << 0 << "6.";
        QTest::newRow("no dot after 7") << 7 << true << false << 0 << "7";
        QTest::newRow("code with number") << 6 << true << true << 0 << "6-45";
        // A sequence of -1 gives the code alone, even when code and number are both asked for.
        QTest::newRow("sequence -1, code with number") << -1 << true << true << 0 << "45";
        // Points are added in brackets for a single control, outside course mode; the row after
        // this one has the same points but shows the number only.
        QTest::newRow("single with points") << 45 << false << false << 10 << "45(10)";
        QTest::newRow("course ignores points") << 3 << true << false << 10 << "3";
    }
    void labelTexts()
    {
        QFETCH(int, sequence);
        QFETCH(bool, courseMode);
        QFETCH(bool, codeWithNumber);
        QFETCH(int, points);
        QFETCH(QString, text);
        ev->AddPoint(45, 10, 10);
        // The points are written into the control's record directly. A row with 0 stands for a
        // control without points.
        ev->Edit(rkControl, 1, [&](quint8 *r) { r[ControlField::Points] = quint8(points); });
        EventBuf[EventField::CodeWithNumber] = codeWithNumber;
        QCOMPARE(ControlLabelText(45, sequence, courseMode, 0), text);
    }

    void junctionPairLabelsAndLegs()
    {
        const int codes[] = {1, 31, 32, 33, 34, 35, 36, 37, 21};
        for (int i = 0; i < 9; ++i)
            ev->AddPoint(codes[i], 20.0 + 20 * i, 100);
        courseOf({1, 31, 32, 33, 34, 35, 36, 37, 21});
        // The index is the position in the course. Positions 3 and 6 form the pair, and 4 and 5
        // lie between them. This comes after courseOf, which clears the buffer.
        CurrentCourse.JunctionGroup[3] = 1;
        CurrentCourse.JunctionGroup[6] = 1;
        TDeviceFixture f(odDxf);
        DrawCourseVariant(0, Qt::black);
        const QByteArray dxf = f.take();
        const QStringList t = texts(dxf);
        // The controls between the pair have their numbers in square brackets, while the pair
        // itself keeps plain labels, 3 and 6 with its dot.
        QVERIFY(t.contains(QStringLiteral("[4]")) && t.contains(QStringLiteral("[5]")));
        QVERIFY(t.contains(QStringLiteral("3")) && t.contains(QStringLiteral("6.")));
        QCOMPARE(legs(dxf), 8 - 3); // none from 3, 4 or 5; 6-7 drawn
        const auto l = DxfEntities(dxf, QStringLiteral("VERTEX"));
        QVERIFY(std::any_of(l.begin(), l.end(), [](const auto &e) {
            // Position 6 is at 20 + 20 * 6 = 140, and its leg to position 7 starts 3.75 mm further
            // on. A vertex there proves that this leg was drawn.
            return std::abs(e.value(QStringLiteral("10")).toDouble() - (140 + 3.75)) < 0.05;
        }));
    }

    void mapExchangeSplitsTheParts()
    {
        const int codes[] = {1, 31, 32, 11, 33, 34, 21};
        for (int i = 0; i < 7; ++i)
            ev->AddPoint(codes[i], 20.0 + 20 * i, 100);
        courseOf({1, 31, 32, 11, 33, 34, 21});
        TDeviceFixture f(odDxf);
        DrawCourseVariant(1, Qt::black);
        QByteArray dxf = f.take();
        // Part 1 has the legs 1-31, 31-32 and 32-11.
        QCOMPARE(legs(dxf), 3); // the leg into the exchange included
        QCOMPARE(countInserts(dxf, QStringLiteral("601.0")), 1); // the start, no exchange
        QCOMPARE(countInserts(dxf, QStringLiteral("602.0")), 2);
        DrawCourseVariant(2, Qt::black);
        dxf = f.take();
        // Part 2 has the legs 11-33, 33-34 and 34-21. The count is 3 and not 6 because take()
        // hands over just what was drawn since the last call.
        QCOMPARE(legs(dxf), 3);
        QCOMPARE(countInserts(dxf, QStringLiteral("601.0")), 1); // the exchange triangle
        QCOMPARE(countInserts(dxf, QStringLiteral("604.0")), 1);
    }

    void descriptionRowsByPlace_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("ranges"); // place, first, last
        // Without a split the first two places are drawn with the range 0, 0, and place 607 is not
        // drawn at all.
        QTest::newRow("no split") << 0 << QList<int>{605, 0, 0, 606, 0, 0};
        // The first place has one row more than the split, 1 to 4; the second has the next three,
        // 5 to 7; the third takes the rest, from 8 on.
        QTest::newRow("split at 3") << 3 << QList<int>{605, 1, 4, 606, 5, 7, 607, 8, 999};
    }
    void descriptionRowsByPlace()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, ranges);
        for (int n : {605, 606, 607})
            ev->AddPoint(n, 50, 50);
        QList<int> got;
        // Declared outside the loop because the callback reads it by reference to note which place
        // it was called for.
        int place = 605;
        test::TScopedPort drawDescriptionsOnMap(MapsPorts.DrawDescriptionsOnMap, [&](QPainter *, QPoint, double, double, double, int first, int last) {
            got << place << first << last;
        });
        TDeviceFixture f(odPrinter, 0, 100, 100, 0);
        CurrentCourse.DescRows = rows;
        for (place = 605; place <= 607; ++place)
            DrawDescriptionsAt(place);
        QCOMPARE(got, ranges);
    }

    void unplacedControlIsNotDrawn()
    {
        ev->AddPoint(31, 50, 50);
        // The coordinates (0, 0) mark a control as not placed on the map. Each of the three ways
        // of drawing below must therefore give one circle, that of 31, and not two.
        ev->AddPoint(32, 0, 0);
        ev->AddPoint(601, 60, 60);
        courseOf({0, 31, 32, 0});
        TDeviceFixture f(odDxf);
        DrawAllControls(false, Qt::black, 1);
        QByteArray dxf = f.take();
        QCOMPARE(countInserts(dxf, QStringLiteral("602.0")), 1);
        QVERIFY(texts(dxf).contains(QStringLiteral("All controls")));
        DrawGroupControls(0, false);
        QCOMPARE(countInserts(f.take(), QStringLiteral("602.0")), 1);
        DrawCourseVariant(0, Qt::black);
        QCOMPARE(countInserts(f.take(), QStringLiteral("602.0")), 1);
    }

    void courseRecordsOneBranchAndFork()
    {
        ev->AddPoint(1, 20, 100);
        ev->AddPoint(31, 40, 110);
        ev->AddPoint(32, 40, 90);
        ev->AddPoint(21, 60, 100);
        test::TCourseBuilder single(QStringLiteral("A"));
        // The sequence byte supplies the label, so the single control comes out as 1.
        single.Codes({1, 31, 21}).Byte(CourseField::Sequence(1, 1), 1);
        const qint32 a = single.Append();
        test::TCourseBuilder fork(QStringLiteral("B"), 2);
        fork.Start(1).Fork({{31}, {32}}).Finish(21);
        const qint32 b = fork.Append();
        TDeviceFixture f(odDxf);
        DrawCourse(a, 0, Qt::black, false);
        QByteArray dxf = f.take();
        QCOMPARE(legs(dxf), 2);
        QCOMPARE(texts(dxf), QStringList{QStringLiteral("1")});
        DrawCourse(b, 0, Qt::black, false);
        dxf = f.take();
        // The branches are 1-31-21 and 1-32-21 with two legs each, and each has a control circle
        // of its own.
        QCOMPARE(legs(dxf), 4); // both branches, start to finish
        QCOMPARE(countInserts(dxf, QStringLiteral("602.0")), 2);
        // DrawCourse leaves the global at the last branch it drew.
        QCOMPARE(CurrentBranch, 2);
    }
};

VESK_TEST(TestCourseDrawing)
#include "tst_CourseDrawing.moc"
