/*
 * Tests the calculations behind the map window: the co-ordinate read-out, the grid, the figures of
 * a course, the course list of a stage and the tool buttons. The functions under test read
 * program-wide state such as CurrentStage, MapCalibration and MapEditMode, so every test gets a
 * fresh fixture event and the calibration is cleared afterwards. A test with a matching _data slot
 * runs once for each row. Where a calibration matters, calibrate has to run before the function
 * that reads it.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "foundation/Lang.h"
#include "maps/BmpViewCore.h"
#include "maps/MapTools.h"

#include <QTest>
#include <cmath>

using namespace vesk;

namespace {

// A calibration of the current stage: map (0, 0) is world (1000, 2000),
// one map millimetre `scale` world units, turned by `rotation`.
void calibrate(double scale, double rotation)
{
    // The scale goes to the stage, the reference point and angle to MapCalibration, so a full
    // calibration needs both. With scale 10 and no rotation, map (1.5, 2.0) becomes 1000 + 1.5 *
    // 10 = 1015 and 2000 + 2 * 10 = 2020.
    SetStageMapScale(CurrentStage, scale);
    MapCalibration = {0, 0, 1000, 2000, rotation};
}

} // namespace

class TestMapTools : public QObject {
    Q_OBJECT

    test::TestFolders folders;
    // Built on folders.root(), so it has to be gone before folders is: cleanup resets it, and
    // being declared second it is also destroyed first.
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void init() { ev = std::make_unique<test::TFixtureEvent>(folders.root(), 3); }
    void cleanup()
    {
        ev.reset();
        MapCalibration = {};
    }

    void coordinateReadOut_data()
    {
        QTest::addColumn<bool>("calibrated");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QString>("text");
        // Millimetres have two decimals and are padded to five characters; a longer number such as
        // 123.46 widens the text instead of being cut.
        QTest::newRow("millimetres") << false << false << 1.5 << 2.0 << "[ 1.50, 2.00]";
        QTest::newRow("wide millimetres") << false << false << 123.456 << 599.999 << "[123.46,600.00]";
        QTest::newRow("world co-ordinates") << true << false << 1.5 << 2.0 << "[1015,2020]";
        QTest::newRow("Shift shows millimetres") << true << true << 1.5 << 2.0 << "[ 1.50, 2.00]";
    }
    void coordinateReadOut()
    {
        QFETCH(bool, calibrated);
        QFETCH(bool, shift);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QString, text);
        // Set for the uncalibrated rows too, so those rows show that the flag picks the units, not
        // the mere presence of a calibration.
        calibrate(10, 0);
        QCOMPARE(CoordinateText(x, y, calibrated, shift), text);
    }

    // The grid stays finite for a map turned by 90 degrees, and a wild
    // calibration draws no lines at all instead of millions.
    void gridOfTurnedAndWildCalibrations_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<bool>("lines");
        QTest::newRow("plain") << 10.0 << 0.0 << true;
        QTest::newRow("turned 90 degrees") << 10.0 << M_PI / 2 << true;
        QTest::newRow("turned -90 degrees") << 10.0 << -M_PI / 2 << true;
        QTest::newRow("wild") << 1.0e9 << 0.3 << false;
    }
    void gridOfTurnedAndWildCalibrations()
    {
        QFETCH(double, scale);
        QFETCH(double, rotation);
        QFETCH(bool, lines);
        calibrate(scale, rotation);
        TBmpViewCore view;
        view.SetClientSize(400, 300);
        view.SetZoom(1);
        const TGridLines grid = ComputeGrid(view, rotation);
        QCOMPARE(!grid.lines.empty(), lines);
        QVERIFY(grid.lines.size() <= 2 * size_t(MaxGridLines));
        // The cosine of M_PI / 2 is not exactly zero but about 6e-17, so a division by it would
        // give a huge yet finite position. The limit of 100000 catches that, where a test for
        // infinity would not.
        for (const TGridLabel &label : grid.labels)
            QVERIFY2(std::abs(label.at.x()) < 100000 && std::abs(label.at.y()) < 100000, qPrintable(label.text));
        if (rotation == 0 && lines) {
            // Vertical lines through multiples of 500, labelled at both ends.
            QCOMPARE(grid.labels.front().text.toInt() % 500, 0);
            // The first two labels are the two ends of one line: 20 pixels above the bottom of the
            // 300 pixel view, and 12 from the top.
            QCOMPARE(grid.labels.front().at.y(), 300 - 20);
            QCOMPARE(grid.labels[1].at.y(), 12);
        }
    }

    void courseFigures_data()
    {
        QTest::addColumn<int>("legs");
        QTest::addColumn<QStringList>("figures"); // length, climb, proc, controls, the maxima, label, exchanges
        // The percentage is climb over length: 180 / (5.2 * 1000) is 3.46 %, shown as 3.5. The
        // relay row takes the minima first, 100 / 4000 = 2.5 %, then the maxima, 300 / 6000 = 5.0
        // %. Three maps give two exchanges.
        QTest::newRow("one leg") << 1 << QStringList{"5.200", " 180", "3.5", "12", "", "", "", "", "Knots", "2"};
        QTest::newRow("relay") << 3 << QStringList{"4.000", " 100", "2.5", "10", "6.000", " 300", "5.0", "14", "Branching", "2"};
    }
    void courseFigures()
    {
        QFETCH(int, legs);
        QFETCH(QStringList, figures);
        std::vector<quint8> course(CourseBufSize, 0);
        quint8 *c = course.data();
        // Both sets of figures are filled in for either row; the number of legs alone decides
        // which set is shown.
        c[CourseField::Legs] = quint8(legs);
        SetReal(c, CourseField::Length, 5.2);
        SetU16(c, CourseField::Climb, 180);
        SetU16(c, CourseField::ControlCount, 12);
        SetReal(c, CourseField::LengthMin, 4.0);
        SetReal(c, CourseField::LengthMax, 6.0);
        SetU16(c, CourseField::ClimbMin, 100);
        SetU16(c, CourseField::ClimbMax, 300);
        c[CourseField::ControlCountMin] = 10;
        c[CourseField::ControlCountMax] = 14;
        SetU16(c, CourseField::MapCount, 3);
        const TCourseFigures f = CourseFigures(c);
        QCOMPARE(f.relay, legs > 1);
        QCOMPARE((QStringList{f.length, f.climb, f.proc, f.controls, f.length1, f.climb1, f.proc1, f.controls1,
                              f.branchingLabel, f.exchanges}),
                 figures);
        // No length gives no percentage rather than a division by zero.
        SetReal(c, CourseField::Length, 0);
        // Both lengths are cleared because a relay divides by the minimum and a single course by
        // Length.
        SetReal(c, CourseField::LengthMin, 0);
        QCOMPARE(CourseFigures(c).proc, QStringLiteral("0.0"));
    }

    void courseListOfTheStage()
    {
        // B is put on stage 2 and must be missing, while A and C keep their order. A has
        // ShownInList 0 and is still listed, only with shown false.
        const qint32 a = test::TCourseBuilder("A").Codes({1, 31, 21}).Append();
        ev->Edit(rkCourse, a, [](quint8 *rec) { rec[CourseField::ShownInList] = 0; });
        test::TCourseBuilder("B").Codes({1, 32, 21}).Stage(2).Append();
        const qint32 c = test::TCourseBuilder("C").Codes({1, 33, 21}).Append();
        ev->Edit(rkCourse, c, [](quint8 *rec) { rec[CourseField::ShownInList] = 1; });
        const std::vector<TCourseListItem> items = StageCourseList();
        QCOMPARE(int(items.size()), 2);
        QCOMPARE(items[0].name, QStringLiteral("A"));
        QVERIFY(!items[0].shown);
        QCOMPARE(items[1].name, QStringLiteral("C"));
        QVERIFY(items[1].shown);
    }

    void columnsAndTools()
    {
        QCOMPARE(CourseListColumns(146), 2);
        QCOMPARE(CourseListColumns(290), 4);
        // A negative width gives no columns rather than a negative count.
        QCOMPARE(CourseListColumns(-5), 0);
        // Starts in another mode than sbFinish sets, so that the change to 1 can be seen.
        MapEditMode = 2;
        QVERIFY(ApplyToolButton(QStringLiteral("sbFinish")));
        QCOMPARE(int(MapEditMode), 1);
        QCOMPARE(int(MapObjectType), 3);
        QCOMPARE(MapCursorName(MapToolDef(QStringLiteral("sbFinish"))->cursor), QStringLiteral("FINISH"));
        QVERIFY(ApplyToolButton(QStringLiteral("sbEdit")));
        QCOMPARE(int(MapEditMode), 2);
        // sbEdit keeps the mode it replaces in PrevMapEditMode and leaves the object type of the
        // last tool alone.
        QCOMPARE(int(PrevMapEditMode), 1);
        QCOMPARE(int(MapObjectType), 3);
        QVERIFY(!ApplyToolButton(QStringLiteral("sbNothing")));
        QCOMPARE(MapCursorName(24), QStringLiteral("ADDCOMME"));
        QVERIFY(MapCursorName(25).isEmpty());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included here, after
// the class.
VESK_TEST(TestMapTools)
#include "tst_MapTools.moc"
