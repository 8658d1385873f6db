/*
 * Checks the operations that change many controls at once: renaming or exchanging a code,
 * renumbering by the course of a class, stretching and moving, and writing description texts. A
 * test changes the event through one of these calls and then reads controls, courses, line points
 * and leg climbs back from the store with the small helpers. Questions and input boxes are
 * answered from the fixture's Answers and Inputs, and what was shown is kept in its Messages.
 * CurrentStage is global and decides which stage's controls the calls and helpers see.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/ControlOperations.h"
#include "courses/CourseAccess.h"
#include "courses/Kontroly.h"
#include "courses/RecordList.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "datastore/fields/LinePointFields.h"
#include "foundation/Prompts.h"
#include "courses/CoursesPorts.h"

#include <QTest>

using namespace vesk;
using test::TCourseBuilder;
namespace F = ControlField;

namespace {

// Position 0 is the start and the finish follows the last position, so the loop from 1 leaves both
// out: a course built from 1, 31, 45, 31, 45, 21 gives 31, 45, 31, 45.
std::vector<int> CourseCodes(qint32 id)
{
    LoadRecordInPlace(rkCourse, id);
    std::vector<int> out;
    for (int p = 1; p <= course::Positions(CourseBuf); ++p)
        out.push_back(course::Code(CourseBuf, p, 1));
    return out;
}

// Looks only in CurrentStage and overwrites ControlBuf. A missing control gives (-1, -1), a place
// no test here puts a point.
QPointF PointOf(int number)
{
    return LoadControl(CurrentStage, number) ? QPointF(GetReal(ControlBuf, F::X), GetReal(ControlBuf, F::Y))
                                             : QPointF(-1, -1);
}

QPointF LinePointAt(qint32 r)
{
    LoadRecordInPlace(rkLinePoint, r);
    return {GetReal(LinePointBuf, LinePointField::X), GetReal(LinePointBuf, LinePointField::Y)};
}

// A leg without a record gives -1. FindClimb is asked as well, so that a stored climb can be told
// from a leg that has no record.
int ClimbOf(int from, int to)
{
    int climb = -1;
    return GetClimb(CurrentStage, from, to, climb) && FindClimb(CurrentStage, from, to) > 0 ? climb : -1;
}

} // namespace

class TestControlOperations : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;
    qint32 stageOneCourse = 0, stageTwoCourse = 0;

private slots:
    void initTestCase() { RegisterControlRecord(); }
    // Each control lies at its own number, 31 at (31, 31), so a test can tell after a renumbering
    // which control moved where. Control 45 exists once in each stage, at different places, to
    // show that a change in stage 1 leaves stage 2 alone.
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root(), 2);
        for (int n : {1, 31, 45, 21})
            ev->AddPoint(n, n, n);
        ev->AddPoint(45, 0, 0, 2);
        stageOneCourse = TCourseBuilder("A").Codes({1, 31, 45, 31, 45, 21}).Append();
        stageTwoCourse = TCourseBuilder("B").Codes({1, 45, 21}).Stage(2).Append();
        // The port outlives a test. Clearing it drops the callback that orderByClassCourse sets,
        // which refers to a local variable of that test.
        CoursesPorts.ShowRecordList = {};
    }
    void cleanup() { ev.reset(); }

    void renameFollowsCoursesAndClimbOfTheStage()
    {
        SetClimb(1, 31, 45, 20);
        SetClimb(1, 31, 46, 99); // left behind by a removed control 46
        // The climb of 20 has to move from leg 31-45 to leg 31-46 and take the place of the 99
        // already stored there; afterwards 31-45 has no record.
        QVERIFY(ChangeCode(45, 46, true));
        QVERIFY(!ControlCodeInStage(45));
        QCOMPARE(PointOf(46), QPointF(45, 45));
        QCOMPARE(CourseCodes(stageOneCourse), std::vector<int>({31, 46, 31, 46}));
        QCOMPARE(CourseCodes(stageTwoCourse), std::vector<int>({45}));
        QCOMPARE(ClimbOf(31, 46), 20);
        QCOMPARE(ClimbOf(31, 45), -1);
        CurrentStage = 2;
        QVERIFY(ControlCodeInStage(45));
        CurrentStage = 1;
    }

    // Both directions of the leg carry a climb, so a swap done one code after the other would mix
    // them up: the 20 of 31-45 must end at 45-31 and the 5 of 45-31 at 31-45. The course turns
    // from 31, 45, 31, 45 into 45, 31, 45, 31.
    void exchangeSwapsControlsOccurrencesAndClimbs()
    {
        SetClimb(1, 31, 45, 20);
        SetClimb(1, 45, 31, 5);
        ev->Answers = {mrYes};
        QVERIFY(ChangeCode(45, 31, true));
        QCOMPARE(ev->Messages.last(), QStringLiteral("Control 31 already exists, exchange controls?"));
        QCOMPARE(PointOf(31), QPointF(45, 45));
        QCOMPARE(PointOf(45), QPointF(31, 31));
        QCOMPARE(CourseCodes(stageOneCourse), std::vector<int>({45, 31, 45, 31}));
        QCOMPARE(ClimbOf(45, 31), 20);
        QCOMPARE(ClimbOf(31, 45), 5);
        // No to the exchange changes nothing.
        ev->Answers = {mrNo};
        QVERIFY(!ChangeCode(45, 31, true));
        QCOMPARE(PointOf(45), QPointF(31, 31));
    }

    void refusals_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << 47 << 48 << "Control 47 does not exist";
        QTest::newRow("not a control") << 25 << 48 << "Only codes from 31 to 599 can be changed";
        QTest::newRow("new not a control") << 45 << 700 << "Only codes from 31 to 599 can be changed";
        QTest::newRow("shared") << 31 << 48 << "Multistage control 31, first separate stage control";
    }
    void refusals()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, message);
        // LoadControl fills ControlBuf, the setter changes only that buffer, and the write stores
        // it. The value 3 makes control 31 count as multistage, which the "shared" row needs; the
        // other rows are refused for reasons of their own.
        LoadControl(1, 31);
        SetU16(ControlBuf, F::StageSet, 3);
        WriteRecordInPlace(rkControl);
        QVERIFY(!ChangeCode(from, to, true));
        QCOMPARE(ev->Messages.last(), message);
        QCOMPARE(CourseCodes(stageOneCourse), std::vector<int>({31, 45, 31, 45}));
    }

    void orderByClassCourse()
    {
        // The old fixture must be gone before the new one is built: assigning make_unique directly
        // would construct the second while the first still exists.
        ev.reset();
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        for (int n : {1, 31, 40, 52, 60, 21})
            ev->AddPoint(n, n, n);
        const qint32 c = TCourseBuilder("A").Codes({1, 52, 31, 40, 21}).Append();
        ev->AddClass("H21", c);
        const qint32 relay = ev->AddClass("R", c);
        ev->SetCombinedLeg(relay, 1, 1, c, 1);
        ev->SetCombinedLeg(relay, 1, 2, c, 1);
        qint32 chosen = 2;
        // Stands in for the user picking a class from the list. The variable is captured by
        // reference, so setting it to 1 below makes the same callback pick H21 instead of the
        // relay class.
        CoursesPorts.ShowRecordList = [&](const QString &, int) { SelectedClassOrdinal = chosen; };
        OrderControlsByClass();
        QCOMPARE(ev->Messages.last(), QStringLiteral("It is not possible to order controls according to relay class"));
        QVERIFY(ControlCodeInStage(52));

        chosen = 1;
        OrderControlsByClass();
        // The codes are given out from 31 in the order of the course: 52 becomes 31, 31 becomes 32
        // and 40 becomes 33. Control 60 is not on the course and gets the next code, 34.
        QCOMPARE(CourseCodes(c), std::vector<int>({31, 32, 33}));
        QCOMPARE(PointOf(31), QPointF(52, 52));
        QCOMPARE(PointOf(32), QPointF(31, 31));
        QCOMPARE(PointOf(33), QPointF(40, 40));
        QCOMPARE(PointOf(34), QPointF(60, 60)); // the others follow
    }

    void stretchAndMove()
    {
        // Control 50, control 51 of stage 2 and a line point share one spot, so the same call
        // shows that line points move along with the controls of the current stage while the other
        // stage stays.
        ev->AddPoint(50, 310, 290);
        ev->AddPoint(51, 310, 290, 2);
        const qint32 lp = ev->AddLinePoint(310, 290);
        QVERIFY(StretchControls(2, 2, 2));
        QCOMPARE(PointOf(50), QPointF(320, 280));
        QCOMPARE(LinePointAt(lp), QPointF(320, 280));
        CurrentStage = 2;
        QCOMPARE(PointOf(51), QPointF(310, 290));
        CurrentStage = 1;

        ev->AddPoint(52, 10, 20);
        // Factor 1 leaves only the shift: (320, 280) goes to (325, 278) and (10, 20) to (15, 18).
        QVERIFY(StretchControls(1, 5, -2));
        QCOMPARE(PointOf(50), QPointF(325, 278));
        QCOMPARE(PointOf(52), QPointF(15, 18));

        // "1,5" is no number: refused before anything moves; so is 0.
        ev->Inputs = {QStringLiteral("1,5"), QStringLiteral("2")};
        StretchControlsCommand();
        QCOMPARE(ev->Messages.last(), QStringLiteral("The stretch factor must be a positive number"));
        QVERIFY(!StretchControls(2, 0, 1));
        QCOMPARE(PointOf(50), QPointF(325, 278));
        ev->Inputs = {QStringLiteral("2"), QString()};
        // Cancel must neither move a control nor show a message, so the count from before is kept
        // for comparison.
        const int shown = ev->Messages.size();
        StretchControlsCommand(); // Cancel at the second box
        QCOMPARE(ev->Messages.size(), shown);
        QCOMPARE(PointOf(50), QPointF(325, 278));
    }

    // Column 6 decides how columns 4 and 5, here "2" and "3", are joined: 1, 2 and 3 put x, a
    // comma or a slash between them, 0 writes column 4 alone, and 4 writes column 4 as a symbol
    // name. Column 1 goes in front as a symbol name, and the text ends in a space.
    void textDescriptions_data()
    {
        QTest::addColumn<QString>("column6");
        QTest::addColumn<QString>("text");
        QTest::newRow("x") << "1" << "[1] 2x3 ";
        QTest::newRow("comma") << "2" << "[1] 2,3 ";
        QTest::newRow("slash") << "3" << "[1] 2/3 ";
        QTest::newRow("plain") << "0" << "[1] 2 ";
        QTest::newRow("symbol") << "4" << "[1] [2] ";
    }
    void textDescriptions()
    {
        QFETCH(QString, column6);
        QFETCH(QString, text);
        CoursesPorts.DescriptionSymbolName = [](const QString &code) { return "[" + code + "]"; };
        LoadControl(1, 31);
        SetText(ControlBuf, F::DescColumn(1), 7, QStringLiteral("1"));
        SetText(ControlBuf, F::DescColumn(4), 7, QStringLiteral("2"));
        SetText(ControlBuf, F::DescColumn(5), 7, QStringLiteral("3"));
        SetText(ControlBuf, F::DescColumn(6), 7, column6);
        WriteRecordInPlace(rkControl);
        LoadControl(1, 45);
        // With column 6 empty, the text this control already has must survive the generation.
        SetText(ControlBuf, F::DescColumn(6), 7, QString());
        SetText(ControlBuf, F::Text, 40, QStringLiteral("kept"));
        WriteRecordInPlace(rkControl);
        ev->AddPoint(46);
        LoadControl(1, 46);
        for (int i : {1, 2, 3, 4, 7})
            SetText(ControlBuf, F::DescColumn(i), 7, QStringLiteral("1234567"));
        WriteRecordInPlace(rkControl);

        GenerateTextDescriptions();
        // Replaced before the first comparison, because a failing QCOMPARE leaves the function at
        // once and the bracket version would stay in the global port.
        CoursesPorts.DescriptionSymbolName = [](const QString &) { return QString(); };
        LoadControl(1, 31);
        QCOMPARE(GetText(ControlBuf, F::Text, 40), text);
        LoadControl(1, 45);
        QCOMPARE(GetText(ControlBuf, F::Text, 40), QStringLiteral("kept"));
        LoadControl(1, 46);
        QCOMPARE(GetText(ControlBuf, F::Text, 40).size(), 40); // cut to 40
    }
};

VESK_TEST(TestControlOperations)
#include "tst_ControlOperations.moc"
