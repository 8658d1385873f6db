/*
 * Exercises the editing and measuring of course records: leg and course lengths, inserting and
 * removing controls in plain and forked courses, loop master points, the question about duplicate
 * codes and the recalculation of stored courses. The code under test works on global buffers such
 * as EventBuf and CourseBuf, so init builds a new fixture event before each test and cleanup drops
 * it afterwards. Courses are mostly built in memory and edited through Data(); the last test
 * appends its courses and reads the stored records back. Texts shown to the user are looked up in
 * ev->Messages, and questions are answered from ev->Answers.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/CourseAccess.h"
#include "courses/Kontroly.h"
#include "courses/Trate.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventCourseSettingFields.h"
#include "foundation/Prompts.h"
#include "courses/CoursesPorts.h"

#include <QTest>

using namespace vesk;
using test::TCourseBuilder;
namespace C = CourseField;

namespace {

// Both ends are included, and an empty slot comes out as 0, so a single comparison shows the order
// of a branch as well as its gaps.
std::vector<int> Branch(const quint8 *c, int b, int from, int to)
{
    std::vector<int> out;
    for (int p = from; p <= to; ++p)
        out.push_back(course::Code(c, p, b));
    return out;
}

} // namespace

class TestCourseEditing : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        ev->SetStageMapScale(1, 10);
        ev->SetAutoLength(true);
        ev->SetAutoClimb(false);
    }
    void cleanup() { ev.reset(); }

    void legLengths()
    {
        // 30 and 40 mm across and up are 50 mm apart, which at 1:10000 is 500 m, the 0.5 km
        // expected below.
        ev->AddPoint(31, 0, 0);
        ev->AddPoint(32, 30, 40);
        QCOMPARE(LegLength(31, 32, 0, 10), 0.5);
        // A leg needs two placed ends: neither code 0 nor code 99 has a point here, and both give
        // 0.
        QCOMPARE(LegLength(31, 0, 0, 10), 0.0);
        QCOMPARE(LegLength(31, 99, 0, 10), 0.0);
        // A leg along a map line takes the line's length (none until lines exist).
        QCOMPARE(LegLength(31, 32, 5, 10), 0.0);
        CoursesPorts.MapLineLength = [](int line) { return line == 5 ? 1.25 : 0.0; };
        QCOMPARE(LegLength(31, 32, 5, 10), 1.25);
        CoursesPorts.MapLineLength = [](int) { return 0.0; };
        // Course length with the start distance of start 1.
        ev->AddPoint(1, 0, 0);
        // The finish lies on the same spot as 32, so the last leg adds nothing.
        ev->AddPoint(21, 30, 40);
        SetReal(EventBuf, EventField::StartToMapDistance(1), 0.2);
        TCourseBuilder b("A");
        b.Codes({1, 32, 21});
        CalcCourseLengthClimb(b.Data(), true, true);
        QCOMPARE(GetReal(b.Data(), C::Length), 0.7); // 0.2 + 0.5 + 0
        // Of 1, 32 and 21 only 32 counts; the start and the finish are not controls.
        QCOMPARE(GetU16(b.Data(), C::ControlCount), quint16(1));
        // A code that no point object places (99) is passed over: the leg
        // runs straight on from the start to 32, rather than both legs of 99
        // counting nothing.
        TCourseBuilder via("V");
        via.Codes({1, 99, 32, 21});
        CalcCourseLengthClimb(via.Data(), true, true);
        QCOMPARE(GetReal(via.Data(), C::Length), 0.7);
        // Cleared first, so that the 0.7 checked next can only come from CalcCourseLength.
        SetReal(via.Data(), C::Length, 0);
        CalcCourseLength(via.Data());
        QCOMPARE(GetReal(via.Data(), C::Length), 0.7);
        // Without automatic length the typed length is kept.
        ev->SetAutoLength(false);
        SetReal(b.Data(), C::Length, 3.4);
        CalcCourseLengthClimb(b.Data(), true, true);
        QCOMPARE(GetReal(b.Data(), C::LengthMin), 3.4);
        QCOMPARE(GetReal(b.Data(), C::LengthMax), 3.4);
    }

    void insertIntoSingleCourse()
    {
        TCourseBuilder b("S");
        b.Codes({1, 31, 32, 33, 34, 35, 36, 21});
        // Code 45 goes behind position 3, which holds 33. Codes 34 to 36 move up by one, and the
        // finish moves from slot 7 to slot 8, always one past the number of positions.
        InsertControlIntoCourse(b.Data(), 45, 3, false, 1);
        QCOMPARE(b.Positions(), 7);
        QCOMPARE(Branch(b.Data(), 1, 0, 8), (std::vector<int>{1, 31, 32, 33, 45, 34, 35, 36, 21}));
        QCOMPARE(course::Sequence(b.Data(), 4, 1), 4);
        QCOMPARE(course::Sequence(b.Data(), 7, 1), 7);
        QVERIFY(course::Common(b.Data(), 8));
        QVERIFY(!course::Common(b.Data(), 7));
        // The same code next to itself is not inserted again.
        InsertControlIntoCourse(b.Data(), 45, 3, false, 1);
        QCOMPARE(b.Positions(), 7);
    }

    void courseFull()
    {
        TCourseBuilder b("Full");
        // The fullest course there is: the start in slot 0, codes 101 to 170 in slots 1 to 70 and
        // the finish in slot 71.
        SetU16(b.Data(), C::Code(0, 1), 1);
        for (int p = 1; p <= 70; ++p)
            SetU16(b.Data(), C::Code(p, 1), quint16(100 + p));
        SetU16(b.Data(), C::Code(71, 1), 21);
        SetI16(b.Data(), C::Positions, 70);
        // The whole record is copied, because a refused insertion must not change a single byte,
        // not even a flag or a count.
        const std::vector<quint8> before(b.Data(), b.Data() + CourseBufSize);
        InsertControlIntoCourse(b.Data(), 45, 10, false, 1);
        QCOMPARE(ev->Messages, QStringList{"Number of controls in a course exhosted"});
        QVERIFY(std::equal(before.begin(), before.end(), b.Data()));
    }

    void forkEdits()
    {
        // Start, a fork of three branches (31 | 41, 42 | 51), common 60, finish.
        TCourseBuilder b("R", 3);
        // The fork fills positions 1 and 2, as its longest branch has two controls; 60 takes
        // position 3 and the finish slot 4.
        b.Start(1).Fork({{31}, {41, 42}, {51}}).Common(60).Finish(21);
        // Bit n - 1 of the mask stands for leg n, so 0b100 ties leg 3 to branch 3.
        b.LegMask(1, 3, 0b100);
        quint8 *c = b.Data();
        QCOMPARE(b.Positions(), 3);
        // An empty slot of branch 1 inside the fork: no new position.
        InsertControlIntoCourse(c, 35, 1, false, 1);
        QCOMPARE(b.Positions(), 3);
        QCOMPARE(Branch(c, 1, 1, 2), (std::vector<int>{31, 35}));
        int before = 0, after = 0;
        // The bounds are the common positions on either side of the fork: the start at 0 and 60 at
        // 3.
        FindForkBounds(c, 2, before, after);
        QCOMPARE(before, 0);
        QCOMPARE(after, 3);
        QCOMPARE(ForkSectionOfPosition(c, 3), 2);
        QCOMPARE(CountBranchesInRange(c, 0, 3, false), 3);
        // Branch 2 still holds 42 at position 2: the position stays.
        RemoveControlFromCourse(c, 51, 1, 3, 3);
        QCOMPARE(Branch(c, 3, 1, 2), (std::vector<int>{0, 0}));
        QCOMPARE(b.Positions(), 3);
        // Removing the only control of branch 2 of 3 moves branch 3 down
        // with its leg mask.
        TCourseBuilder r("R2", 3);
        r.Start(1).Fork({{31}, {41}, {51, 52}}).Common(60).Finish(21);
        r.LegMask(1, 2, 0b010).LegMask(1, 3, 0b100);
        RemoveControlFromCourse(r.Data(), 41, 1, 3, 2);
        QCOMPARE(Branch(r.Data(), 2, 1, 2), (std::vector<int>{51, 52}));
        QCOMPARE(Branch(r.Data(), 3, 1, 2), (std::vector<int>{0, 0}));
        QCOMPARE(course::ForkMask(r.Data(), 1, 2), 0b100);
        QCOMPARE(course::ForkMask(r.Data(), 1, 3), 0);
        QCOMPARE(r.Positions(), 3);
        // Removing a common position closes the course up.
        RemoveControlFromCourse(r.Data(), 60, 3, 3, 1);
        QCOMPARE(r.Positions(), 2);
        QCOMPARE(course::Code(r.Data(), 3, 1), 21);
        QVERIFY(course::Common(r.Data(), 3));
        // Leg 3 pinned to branch 2, legs 1 and 2 on branch 1: one variant.
        QCOMPARE(GetI32(r.Data(), C::VariantCount), 1);
        QCOMPARE(GetU16(r.Data(), C::LoopPointCount), quint16(2)); // start and finish sections
    }

    void masterPoints_data()
    {
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("masters");
        QTest::addColumn<qint64>("variants");
        QTest::newRow("1 1 2 1 cut") << QList<int>{1, 1, 2, 1} << false << 0 << qint64(0);
        // A point passed three times closes two loops, which can be run in 2 orders; one passed
        // twice closes a single loop. Together that makes 2 x 1 = 2 variants.
        QTest::newRow("1 1 1 2 2") << QList<int>{1, 1, 1, 2, 2} << true << 2 << qint64(2);
        QTest::newRow("none") << QList<int>{} << true << 0 << qint64(0);
        QTest::newRow("35 occurrences") << QList<int>(35, 1) << true << 1 << MaxVariantTotalForTest();
    }
    void masterPoints()
    {
        QFETCH(QList<int>, marks);
        QFETCH(bool, ok);
        QFETCH(int, masters);
        QFETCH(qint64, variants);
        std::array<quint8, 72> flags{};
        // Marked one by one as the editor does; the last mark is checked.
        for (int i = 0; i + 1 < marks.size(); ++i)
            SetPositionFlag(flags.data(), 2 * i + 1, pfLoop, marks[i]);
        qint64 v = 0;
        int m = 0;
        const int last = marks.isEmpty() ? 1 : 2 * int(marks.size() - 1) + 1;
        QCOMPARE(CheckLoopMasterPoints(flags.data(), last, marks.isEmpty() ? 0 : marks.last(), v, m), ok);
        QCOMPARE(m, masters);
        QCOMPARE(v, variants);
        if (!ok)
            QCOMPARE(ev->Messages, QStringList{"Master point of loops 1 is cut"});
    }

    void duplicateCodes()
    {
        TCourseBuilder b("D");
        b.Codes({1, 31, 32, 21});
        SetU16(EventBuf, EventField::CheckCodeDuplicity, 0);
        QVERIFY(ConfirmDuplicateCode(b.Data(), 31, 1, false)); // check off
        ev->Answers = {mrNo, mrYes};
        // The last argument true asks even though the check is switched off; the first answer, No,
        // makes the call fail.
        QVERIFY(!ConfirmDuplicateCode(b.Data(), 31, 1, true));
        QCOMPARE(ev->Messages.last(), QStringLiteral("Code 31 already exists, overwrite ?"));
        SetU16(EventBuf, EventField::CheckCodeDuplicity, 1);
        QVERIFY(ConfirmDuplicateCode(b.Data(), 31, 1, false));
        // Code 33 is not in the course, so nothing is asked and the count of messages stays at 2.
        QVERIFY(ConfirmDuplicateCode(b.Data(), 33, 1, false));
        QCOMPARE(ev->Messages.size(), 2);
    }

    void recalcWritesCoursesOfTheStage()
    {
        ev->AddPoint(1, 0, 0);
        ev->AddPoint(31, 30, 40);
        ev->AddPoint(21, 30, 40);
        const qint32 a = TCourseBuilder("A").Codes({1, 31, 21}).Append();
        const qint32 b = TCourseBuilder("B").Codes({1, 21}).Append();
        // Course B does not visit 31, so its stored length must stay 0, although its start and
        // finish lie 50 mm apart and would give 0.5.
        RecalcCourseLengths(31);
        LoadRecordInPlace(rkCourse, a);
        QCOMPARE(GetReal(CourseBuf, C::Length), 0.5);
        QCOMPARE(GetU16(CourseBuf, C::ControlCount), quint16(1));
        LoadRecordInPlace(rkCourse, b);
        QCOMPARE(GetReal(CourseBuf, C::Length), 0.0);
    }

private:
    // The largest signed 32-bit number, at which the total for 35 occurrences is capped.
    static qint64 MaxVariantTotalForTest() { return 2147483647; }
};

VESK_TEST(TestCourseEditing)
#include "tst_CourseEditing.moc"
