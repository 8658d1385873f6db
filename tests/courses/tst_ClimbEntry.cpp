/*
 * Checks how the climb of a leg is typed, shown and added up into the climb of its course. Each
 * test starts from a fresh event with course A over 1, 31 and 21 and a contour interval of 5.
 * Climbs go in through SetLegClimb or SetClimb and are read back as text, as stored numbers and in
 * the course record, which must be loaded into the global buffer first.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/ClimbEntry.h"
#include "courses/Kontroly.h"
#include "datastore/CourseRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/EventCourseSettingFields.h"

#include <QTest>

using namespace vesk;
using test::TCourseBuilder;

class TestClimbEntry : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;
    qint32 course = 0;

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        for (int n : {1, 31, 21})
            ev->AddPoint(n);
        course = TCourseBuilder("A").Codes({1, 31, 21}).Append();
        ev->SetAutoClimb(true);
        EventBuf[EventField::ContourInterval] = 5;
    }
    void cleanup() { ev.reset(); }

    // With contours on, the typed text counts contour lines: 3 at interval 5 is stored as 15. A
    // leg has a direction, so 31 to 21 says nothing about 21 to 31.
    void contoursAreMultipliesOfTheInterval()
    {
        QVERIFY(SetLegClimb("A", 1, 31, "3", true, 5));
        int climb = 0;
        QVERIFY(GetClimb(1, 1, 31, climb));
        QCOMPARE(climb, 15);
        QCOMPARE(LegClimbText(1, 31, true, 5), QStringLiteral("3"));
        QCOMPARE(LegClimbText(1, 31, false, 5), QStringLiteral("15"));
        SetClimb(1, 31, 21, 17);
        QCOMPARE(LegClimbText(31, 21, true, 5), QStringLiteral("3"));
        // No record is no climb, not 0.
        QCOMPARE(LegClimbText(21, 31, false, 5), QString());
        // A value the record cannot hold is refused.
        QVERIFY(!SetLegClimb("A", 1, 31, "7000", true, 5));
        // 7000 contours of 5 would be 35000; the refusal shows one message and leaves the 15 in
        // place.
        QCOMPARE(ev->Messages.size(), 1);
        QCOMPARE(LegClimbText(1, 31, false, 5), QStringLiteral("15"));
    }

    void intervalZeroCountsAsOne()
    {
        EventBuf[EventField::ContourInterval] = 0;
        QCOMPARE(ContourInterval(), 1);
        SetClimb(1, 1, 31, 12);
        QCOMPARE(LegClimbText(1, 31, true, 0), QStringLiteral("12"));
        SetContourInterval(0);
        QCOMPARE(int(EventBuf[EventField::ContourInterval]), 1);
    }

    void courseClimbFollowsTheLegs()
    {
        QVERIFY(SetLegClimb("A", 1, 31, "20", false, 5));
        QVERIFY(SetLegClimb("A", 31, 21, "30", false, 5));
        // 20 and 30 on the two legs make 50.
        LoadRecordInPlace(rkCourse, course);
        QCOMPARE(GetU16(CourseBuf, CourseField::Climb), quint16(50));
    }
};

VESK_TEST(TestClimbEntry)
#include "tst_ClimbEntry.moc"
