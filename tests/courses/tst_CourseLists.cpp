/*
 * Checks the printed course, leg, control and relay listings column by column. Before each test a
 * fresh event with map points is built; the test appends courses and classes, queues answers where
 * a listing asks for input, runs the listing into a file and compares the lines read back. Records
 * pass through global buffers such as CourseBuf, so a test loads a record again before it looks at
 * what a listing stored there. Column positions are part of the expectations, so moving a column
 * in a listing fails here.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/CourseLists.h"
#include "courses/Kontroly.h"
#include "courses/Trate.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventReportFields.h"
#include "foundation/Errors.h"
#include "foundation/Prompts.h"
#include "reports/ReportDriver.h"

#include <QTest>

using namespace vesk;
using test::TCourseBuilder;
namespace K = ClassField;
namespace C = CourseField;

namespace {

// The text of length len that ends at column end (columns from 1).
QString EndingAt(const QString &line, int end, int len) { return line.mid(end - len, len); }

// The file name can be chosen so that a run expected to write nothing does not share a file with
// an earlier run in the same test.
QStringList Run(const std::function<void(TReportKind)> &list, const QString &file = QStringLiteral("list.txt"))
{
    return RunReportToFile(file, list);
}

// The first code is the start and the last the finish, so {1, 31, 32, 21} has two controls.
// RenumberControls works on the builder's raw record and therefore runs before Append, whose
// returned id is what Class() takes.
qint32 Course(const QString &name, std::initializer_list<int> codes)
{
    TCourseBuilder b(name);
    b.Codes(codes);
    RenumberControls(b.Data());
    return b.Append();
}

} // namespace

class TestCourseLists : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    // Declared after folders, so it is destroyed first, while the folders it was built on are
    // still there.
    std::unique_ptr<test::TFixtureEvent> ev;

    // Team numbers of the class begin at 101. The competitor count is written straight into the
    // record as 16 bits, so listings can add up competitors without any being entered.
    qint32 Class(const QString &name, qint32 course, int competitors)
    {
        const qint32 c = ev->AddClass(name, course, 101);
        ev->EditClass(c, [=](quint8 *d) { SetU16(d, K::CompetitorCount, quint16(competitors)); });
        return c;
    }

private slots:
    void initTestCase() { RegisterControlRecord(); }
    // QtTest calls this before each test function and cleanup after it, so no test sees another
    // one's courses, inputs or messages.
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        // The coordinates follow from the code, x = n and y = 2n: control 45 lies at 45.00, 90.00,
        // which the control usage listing has to print.
        for (int n = 31; n <= 46; ++n)
            ev->AddPoint(n, n, 2 * n);
        ev->AddPoint(1);
        ev->AddPoint(21);
        SetU16(EventBuf, EventField::CourseListShowCodes, 1);
        EventBuf[EventField::EventClassLength] = 10;
        // With automatic calculation off, the lengths and climbs handed to the builder stay as
        // given; the relay test relies on that.
        ev->SetAutoLength(false);
        ev->SetAutoClimb(false);
    }
    void cleanup() { ev.reset(); }

    void codesByCourses()
    {
        // Fourteen controls are two more than one line holds, B12 fills a line exactly, and C0 has
        // 0 in the place of its first control.
        Course("A14", {1, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 21});
        Course("B12", {1, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 21});
        Course("C0", {1, 0, 31, 21});
        const QStringList lines = Run([](TReportKind k) { ListCourseCodes(k, 1); });
        QVERIFY(lines.value(0).startsWith("COURSE  LENGTH CLIMB CONTR.  1   2   3   "));
        // Two heading lines, two lines for A14 and one for B12 make five, which leaves none for
        // C0.
        QCOMPARE(lines.size(), 5);
        const QString first = lines[2];
        QVERIFY(first.startsWith("A14"));
        QCOMPARE(EndingAt(first, 22, 3), QStringLiteral("14c"));
        // Each code takes four columns: the first ends at column 31, the twelfth at 4 * 12 + 27 =
        // 75.
        for (int j = 1; j <= 12; ++j)
            QCOMPARE(EndingAt(first, 4 * j + 27, 2), QString::number(30 + j));
        // Index 75 is column 76, just behind the twelfth code. A comma there announces a
        // continuation line; B12 has no thirteenth control and keeps a blank.
        QCOMPARE(first.at(75), QLatin1Char(','));
        QCOMPARE(EndingAt(lines[3], 31, 2), QStringLiteral("43"));
        QCOMPARE(EndingAt(lines[3], 35, 2), QStringLiteral("44"));
        QCOMPARE(lines[3].left(28).trimmed(), QString());
        QVERIFY(lines[4].startsWith("B12"));
        QCOMPARE(lines[4].at(75), QLatin1Char(' '));
    }

    void legUsage()
    {
        // The leg 31-32 is run forwards in L1 and backwards in L2, each time between the third and
        // fourth control. L3 visits both controls with 40 between them, so it must not be listed.
        const qint32 l1 = Course("L1", {1, 40, 41, 31, 32, 21});
        Course("L2", {1, 40, 41, 32, 31, 21});
        Course("L3", {1, 31, 40, 32, 21});
        Class("K1", l1, 20);
        ev->Inputs = {QStringLiteral("31"), QStringLiteral("32")};
        const QStringList lines = Run(ListLegUsage);
        QCOMPARE(lines, QStringList({" ", " Courses:", "L1           3-4.control", "   K1           20",
                                     "L2           3-4.control  BACKWARDS",
                                     "The leg is used by 20 competitors", " "}));
        // A null string stands for a cancelled prompt, here the second one.
        ev->Inputs = {QStringLiteral("31"), QString()};
        QVERIFY_THROWS_EXCEPTION(EInOutError, Run(ListLegUsage, QStringLiteral("cancelled.txt"))); // no report began
    }

    void controlLoadAndClasses()
    {
        const qint32 v = Course("V", {1, 45, 46, 45, 21});
        Class("K", v, 20);
        const QStringList load = Run(ListControlLoad);
        // Two heading lines come first, then one line per control from 31 upwards, so 45 is at
        // index 2 + 14 = 16.
        const QString line45 = load.value(2 + 45 - 31);
        QCOMPARE(EndingAt(line45, 3, 2), QStringLiteral("45"));
        QCOMPARE(EndingAt(line45, 15, 2), QStringLiteral(" 2"));
        QCOMPARE(EndingAt(line45, 24, 2), QStringLiteral(" 2"));
        // Two visits by 20 competitors make a load of 40. The usage listing further down counts
        // people, not visits, and reports 20 for the same control.
        QCOMPARE(EndingAt(line45, 37, 3), QStringLiteral(" 40"));
        QCOMPARE(EndingAt(load.value(2), 15, 2), QStringLiteral(" 0"));

        QCOMPARE(Run(ListClassesByCourses),
                 QStringList({"Course : V", "  K                20", "  Competitors :    20"}));

        const QStringList firsts = Run(ListFirstControls);
        const int at = int(firsts.indexOf(QStringLiteral("control: 45")));
        QVERIFY(at > 0);
        QCOMPARE(EndingAt(firsts.value(at + 1), 15, 6), QStringLiteral("Class:"));
        QCOMPARE(firsts.value(at + 1).mid(16, 10).trimmed(), QStringLiteral("K"));
        QCOMPARE(firsts.value(at + 1).mid(66, 3).trimmed(), QStringLiteral("20"));
        QCOMPARE(firsts.value(at + 2), QStringLiteral("          Competitors: 20"));

        ev->Inputs = {QStringLiteral("45")};
        const QStringList usage = Run(ListControlUsage);
        QVERIFY(usage.value(0).startsWith(" CONTROL :45  ( 45.00, 90.00)  "));
        QCOMPARE(usage.mid(2), QStringList({"Courses:", "V          1.control", "V          3.control",
                                            "   K            20", "The control is used by 20 competitors", " "}));
        ev->Inputs = {QStringLiteral("99")};
        // Called without Run, since only the message matters for a control that does not exist.
        ListControlUsage(rkNone);
        QCOMPARE(ev->Messages.last(), QStringLiteral("Control 99 not found"));
    }

    void relayLengthsAndClimbs()
    {
        const std::vector<std::pair<double, int>> legs = {{2.5, 100}, {3.0, 130}, {2.8, 110}};
        std::vector<qint32> singles;
        for (size_t i = 0; i < legs.size(); ++i)
            singles.push_back(TCourseBuilder(QString("S%1").arg(i + 1))
                                  .Codes({1, int(31 + i), 21})
                                  .Length(legs[i].first)
                                  .Climb(legs[i].second)
                                  .Append());
        const qint32 relay = TCourseBuilder("R", 3).Codes({1, 31, 21}).Append();
        const qint32 cls = Class("R", relay, 2);
        // Leg i of the class runs the single course Si, so the legs differ in length and climb
        // although the relay course itself has one route.
        for (int i = 1; i <= 3; ++i)
            ev->SetCombinedLeg(cls, 1, i, singles[size_t(i - 1)], 1);
        for (int t = 1; t <= 2; ++t)
            ev->AddTeamVariant(cls, t, 1);
        // A relay class without teams stores nothing into its course.
        const qint32 empty = TCourseBuilder("E", 2).Codes({1, 31, 21}).Append();
        LoadRecordInPlace(rkCourse, empty);
        // A marker value: if the listing wrote its zeros for the class without teams, the 7.0
        // would be gone at the end of the test.
        SetReal(CourseBuf, C::LengthMax, 7.0);
        WriteRecordInPlace(rkCourse);
        Class("Z", empty, 0);

        const QStringList lines = Run(ListTeamLengths);
        QCOMPARE(lines.value(0), QStringLiteral("Class: R"));
        const QString heading = lines.value(1);
        QCOMPARE(EndingAt(heading, 17, 5), QStringLiteral("1.Leg"));
        QCOMPARE(EndingAt(heading, 23, 5), QStringLiteral("2.Leg"));
        QCOMPARE(EndingAt(heading, 29, 5), QStringLiteral("3.Leg"));
        QCOMPARE(EndingAt(heading, 39, 3), QStringLiteral("all"));
        QCOMPARE(EndingAt(lines.value(2), 6, 5), QStringLiteral("n.101"));
        QCOMPARE(EndingAt(lines.value(2), 17, 5), QStringLiteral(" 2.50"));
        QCOMPARE(EndingAt(lines.value(2), 23, 5), QStringLiteral(" 3.00"));
        // The sum over the legs: 2.5 + 3.0 + 2.8 = 8.30.
        QCOMPARE(EndingAt(lines.value(2), 40, 6), QStringLiteral("  8.30"));
        QCOMPARE(EndingAt(lines.value(3), 6, 5), QStringLiteral("n.102"));
        QCOMPARE(lines.value(4).mid(9, 16), QStringLiteral("The shortest leg"));
        QCOMPARE(EndingAt(lines.value(4), 38, 9), QStringLiteral(" 2.500 km"));
        QCOMPARE(EndingAt(lines.value(5), 38, 9), QStringLiteral(" 3.000 km"));
        QCOMPARE(lines.value(6).mid(9, 11), QStringLiteral("Difference:"));
        QCOMPARE(EndingAt(lines.value(6), 38, 9), QStringLiteral(" 0.500 km"));
        // The difference is taken relative to the shortest leg: 0.5 / 2.5 = 20 %. For the climbs
        // below it is 30 / 100 = 30 %.
        QCOMPARE(EndingAt(lines.value(6), 48, 9), QStringLiteral("( 20.0 %)"));
        // The listing also stores the extremes in the course record, so the record is read afresh
        // before the check.
        LoadRecordInPlace(rkCourse, relay);
        QCOMPARE(GetReal(CourseBuf, C::LengthMin), 2.5);
        QCOMPARE(GetReal(CourseBuf, C::LengthMax), 3.0);
        // Class Z: zeros, no percentage, its course untouched.
        const int z = int(lines.indexOf(QStringLiteral("Class: Z")));
        QVERIFY(z > 0);
        QCOMPARE(EndingAt(lines.value(z + 4), 38, 9), QStringLiteral(" 0.000 km"));
        // The line ends at column 40, before the percentage, which has no meaning with a shortest
        // leg of zero.
        QCOMPARE(lines.value(z + 4).size(), 40);
        LoadRecordInPlace(rkCourse, empty);
        QCOMPARE(GetReal(CourseBuf, C::LengthMax), 7.0);

        const QStringList climbs = Run(ListTeamClimbing);
        QCOMPARE(EndingAt(climbs.value(2), 17, 4), QStringLiteral(" 100"));
        QCOMPARE(EndingAt(climbs.value(2), 40, 4), QStringLiteral(" 340"));
        QCOMPARE(climbs.value(5).mid(9, 18), QStringLiteral("The highest climbi"));
        QCOMPARE(EndingAt(climbs.value(5), 38, 6), QStringLiteral(" 130 m"));
        QCOMPARE(EndingAt(climbs.value(6), 48, 9), QStringLiteral("( 30.0 %)"));
        LoadRecordInPlace(rkCourse, relay);
        QCOMPARE(int(GetU16(CourseBuf, C::ClimbMin)), 100);
        QCOMPARE(int(GetU16(CourseBuf, C::ClimbMax)), 130);

        ev->Inputs = {QStringLiteral("2")};
        // The answer 2 selects the leg, and both teams run S2 there, whose only control is 32.
        const QStringList codes = Run(ListTeamCodes);
        QCOMPARE(codes.mid(0, 6), QStringList({"Class: R", " ", "NUMBER LEG    CODES", QString(130, ' '),
                                               "101  2       32", "102  2       32"}));
    }
};

VESK_TEST(TestCourseLists)
#include "tst_CourseLists.moc"
