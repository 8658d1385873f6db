/*
 * Shows a real map window, grabs its picture and counts pixels of given colours around map
 * positions, which checks drawing without stored reference images. Each test puts points, courses
 * and options into the event, sets the view, and only then converts map millimetres to window
 * pixels, because that conversion follows the current zoom and scroll position. The event, the
 * window and the MapForm pointer are made anew for each test, while global calibration and the
 * window ports are cleared afterwards.
 */
#include "../maps/BmpFixture.h"
#include "MapWindowFixture.h"
#include "TestMain.h"
#include "courses/Kontroly.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/VeskConfig.h"
#include "maps/LineDrawing.h"
#include "maps/MapsPorts.h"

#include <QScrollBar>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

class TestMapWindow : public QObject {
    Q_OBJECT

    TestFolders folders;
    // Declared after the folder, which is shared by all tests here and has to outlive the event
    // stored in it.
    std::unique_ptr<TFixtureEvent> ev;
    std::unique_ptr<TMapForm> map;

    // The result holds only for the present view; call it again after anything that scrolls or
    // zooms.
    QPoint at(double x, double y) const { return {map->MapToWindowX(x), map->MapToWindowY(y)}; }

private slots:
    void init()
    {
        ev = std::make_unique<TFixtureEvent>(folders.root(), 3);
        SetMapOptions();
        map = std::make_unique<TMapForm>();
        map->resize(400, 300);
        map->show();
        MapForm = map.get();
    }
    void cleanup()
    {
        // Cleared before the window is destroyed, so the global never points at a dead form.
        MapForm = nullptr;
        map.reset();
        ev.reset();
        // Calibration and ports are global. The coordinate port also captures a local string of
        // its test, so it must not survive into the next one.
        MapCalibration = {};
        ClearMapWindowPorts();
    }

    void pointObjectsCoursesAndSelection()
    {
        ev->AddPoint(1, 60, 100);
        ev->AddPoint(45, 100, 100);
        ev->AddPoint(46, 140, 100);
        ev->AddPoint(21, 180, 100);
        const qint32 a = TCourseBuilder("A").Codes({1, 45, 46, 21}).Append();
        const qint32 b = TCourseBuilder("B").Codes({1, 45, 46, 21}).Append();
        // Courses are drawn only when flagged as shown. Both run through the same points, so their
        // legs lie exactly on top of each other.
        for (qint32 c : {a, b})
            ev->Edit(rkCourse, c, [](quint8 *rec) { rec[CourseField::ShownInList] = 1; });
        EventBuf[EventField::ShowAllControls] = 1;
        map->CenterAt(1, 100, 100);
        QImage image = Grab(*map);
        QVERIFY(CountColour(image, at(100, 100), 14, Bgr(BgrMagenta)) > 20);
        // (120, 100) is the middle of the leg from 45 at X 100 to 46 at X 140, away from both
        // control symbols.
        QCOMPARE(CountColour(image, at(120, 100), 20, Bgr(BgrRed)), 0);

        // The selected course is drawn red over the course that shares its legs.
        map->SetSelection(3, a, 0, 0, 0, 0, a);
        image = Grab(*map);
        QVERIFY(CountColour(image, at(120, 100), 4, Bgr(BgrRed)) > 0);
        // No magenta may remain here: if course B were painted after the selected one, it would
        // cover the red.
        QCOMPARE(CountColour(image, at(120, 100), 4, Bgr(BgrMagenta)), 0);

        // LocateControl: zoom 2, the object in the middle, drawn purple.
        map->LocateControl(45);
        QCOMPARE(map->Zoom(), 2.0);
        // One pixel of slack allows for rounding to whole pixels and whole scroll steps.
        QVERIFY(std::abs(at(100, 100).x() - map->ClientWidth() / 2) <= 1);
        QVERIFY(std::abs(at(100, 100).y() - map->ClientHeight() / 2) <= 1);
        QCOMPARE(map->SelKind, 2);
        QCOMPARE(map->SelNumber, 45);
        image = Grab(*map);
        QVERIFY(CountColour(image, at(100, 100), 30, Bgr(BgrPurple)) > 20);
        // A number that does not exist changes nothing.
        const int h = map->HorzPosition();
        map->LocateControl(99);
        QCOMPARE(map->SelNumber, 45);
        QCOMPARE(map->HorzPosition(), h);
        map->Deselect();
        QCOMPARE(map->SelKind, 0);
    }

    void backgroundStageIsGrey()
    {
        ev->AddPoint(1, 60, 100, 2);
        ev->AddPoint(31, 100, 100, 2);
        ev->AddPoint(21, 140, 100, 2);
        const qint32 c = TCourseBuilder("Two").Codes({1, 31, 21}).Stage(2).Append();
        ev->Edit(rkCourse, c, [](quint8 *rec) { rec[CourseField::ShownInList] = 1; });
        EventBuf[EventField::ShowAllControls] = 0;
        map->CenterAt(1, 100, 100);
        QCOMPARE(CountColour(Grab(*map), at(80, 100), 6, Bgr(BgrGrey)), 0);
        // Stage n uses bit n - 1, so 1 << 1 switches on stage 2 behind the current stage 1.
        SetU16(EventBuf, EventField::BackgroundStages, 1 << 1);
        QVERIFY(CountColour(Grab(*map), at(80, 100), 6, Bgr(BgrGrey)) > 0);
        // Painting another stage must not leave it as the current one.
        QCOMPARE(CurrentStage, 1);
    }

    // The print window is an inverted frame; its grips only while selected.
    void printWindowGrips()
    {
        SetReal(EventBuf, EventField::PrintWindowX1, 80);
        SetReal(EventBuf, EventField::PrintWindowY1, 120);
        SetReal(EventBuf, EventField::PrintWindowX2, 120);
        SetReal(EventBuf, EventField::PrintWindowY2, 80);
        map->CenterAt(1, 100, 100);
        const QPoint corner = at(80, 120);
        const QImage plain = Grab(*map);
        // An inverted line has no fixed colour, so the corner is compared with a background pixel
        // 10 pixels up and to the left of it.
        QVERIFY(plain.pixel(corner) != plain.pixel(corner + QPoint(-10, -10)));
        // Three pixels outside the corner lies off the frame line but within the grip, so this
        // pixel changes only when the window is selected.
        const QPoint grip = corner + QPoint(-3, -3);
        QCOMPARE(plain.pixel(grip), plain.pixel(corner + QPoint(-10, -10)));
        map->SetSelection(15, 0, 0, 0, 0, 0, 0);
        const QImage selected = Grab(*map);
        QVERIFY(selected.pixel(grip) != plain.pixel(grip));
    }

    void coordinateReadOut()
    {
        QTemporaryDir dir;
        // 1 mm per template pixel: at zoom 2 a window pixel is 0.5 mm.
        const QString path = WriteBmp(dir.filePath("t.bmp"), BmpBytes(600, 600, 1000, qRgb(255, 255, 255)));
        QVERIFY(map->LoadBitmap(path, false, 0, 600, 2));
        map->SetView(0, 900, 2, false);
        QCOMPARE(map->ScreenToMapX(3), 1.5);
        // The map is 600 mm high, or 1200 pixels at zoom 2. Window row 296 scrolled by 900 is row
        // 1196, leaving 4 pixels, or 2 mm, above the lower edge.
        QCOMPARE(map->ScreenToMapY(296), 2.0);
        QString shown;
        MapsPorts.SetCoordinatesText = [&](const QString &t) { shown = t; };
        VeskConfig.ShowCoordinates = true;
        SendMouse(map->viewport(), QEvent::MouseMove, {3, 296}, Qt::NoButton, Qt::NoButton);
        QCOMPARE(shown, QStringLiteral("[ 1.50, 2.00]"));
        // Both GPS points: world co-ordinates, Shift keeps millimetres.
        ev->AddPoint(631, 0, 0);
        ev->AddPoint(632, 100, 0);
        // The map origin is tied to world point (1000, 2000) without rotation. At 10 world units a
        // millimetre, 1.5 mm gives 1015 and 2 mm gives 2020.
        MapCalibration = {0, 0, 1000, 2000, 0};
        SendMouse(map->viewport(), QEvent::MouseMove, {3, 296}, Qt::NoButton, Qt::NoButton);
        QCOMPARE(shown, QStringLiteral("[1015,2020]"));
        SendMouse(map->viewport(), QEvent::MouseMove, {3, 296}, Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
        QCOMPARE(shown, QStringLiteral("[ 1.50, 2.00]"));
        // The template's lower edge, measured from the frame top, as it was given.
        QCOMPARE(map->BitmapTop(), 600.0);
        QCOMPARE(map->BitmapLeft(), 0.0);
        map->PlaceBitmap(50, 560);
        QCOMPARE(map->BitmapTop(), 560.0);
        QCOMPARE(map->BitmapLeft(), 50.0);
    }

    // Turned by 90 degrees the grid paints; a wild calibration leaves only
    // the grey frame around the map.
    void grid_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<bool>("lines");
        QTest::newRow("plain") << 10.0 << 0.0 << true;
        // The cosine is practically zero at this angle, which would upset line arithmetic that
        // divides by it.
        QTest::newRow("turned 90 degrees") << 10.0 << M_PI / 2 << true;
        QTest::newRow("wild") << 1.0e9 << 0.2 << false;
    }
    void grid()
    {
        QFETCH(double, scale);
        QFETCH(double, rotation);
        QFETCH(bool, lines);
        EventBuf[EventField::ShowAllControls] = 0;
        // Both GPS points exist in every row, so the rows differ only in scale and rotation.
        ev->AddPoint(631, 10, 10);
        ev->AddPoint(632, 20, 10);
        SetStageMapScale(1, scale);
        MapCalibration = {300, 300, 5000, 5000, rotation};
        map->SetView(0, 0, 0.05, false);
        const QImage image = Grab(*map);
        // Taking the edges from at() makes them follow the zoom really in force. A QRect built
        // from two corner points includes both, so right() and bottom() are the pixels of the
        // second corner.
        const QRect frame(at(0, 600), at(600, 0));
        int off = 0, on = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // The alpha byte is masked off, so only the colour itself is compared.
                if ((image.pixel(x, y) & 0xFFFFFF) != (Bgr(BgrGrey) & 0xFFFFFF))
                    continue;
                // The frame and the grid share one grey, so pixels on the four edges are counted
                // apart from the rest; grey anywhere else means that grid lines were drawn.
                const bool onFrame = ((x == frame.left() || x == frame.right()) && y >= frame.top() && y <= frame.bottom())
                    || ((y == frame.top() || y == frame.bottom()) && x >= frame.left() && x <= frame.right());
                (onFrame ? on : off) += 1;
            }
        // Shows that the map was painted at all; otherwise a blank picture would pass the "wild"
        // row.
        QVERIFY(on > 400);
        QCOMPARE(off > 0, lines);
    }
};

VESK_TEST(TestMapWindow)
#include "tst_MapWindow.moc"
