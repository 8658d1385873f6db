/*
 * Checks how a stored course, or the course of a class, team and leg, is expanded into the global
 * CurrentCourse. A test builds a record with TCourseBuilder, appends it to a fresh event, loads it
 * and compares codes, counts and title. Covered are loops, butterflies, relay forks, combined legs
 * and records that must be refused. CourseBuf, ClassBuf, ControlBuf and CurrentTitleNumber are
 * global too, so init resets what would leak between tests, and steps that edit a buffer need the
 * record loaded into it first.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/CourseAccess.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "courses/RelayCombinatorics.h"
#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"

#include <QTest>

using namespace vesk;
using test::TCourseBuilder;
namespace C = CourseField;

namespace {

// Position 0 is the start and Len + 1 the finish, so both are included. The second bound keeps the
// loop inside the array when Len is at its largest. An empty course still gives two entries.
std::vector<int> Codes(const TCourseBuffer &b = CurrentCourse)
{
    std::vector<int> codes;
    for (int p = 0; p <= b.Len + 1 && p < CoursePositionCount; ++p)
        codes.push_back(b.Codes[size_t(p)]);
    return codes;
}

// Both ends are included. Converting to int lets rows of quint8 and quint16 be compared with the
// same vector type.
template <class Row>
std::vector<int> Row0(const Row &row, int from, int to)
{
    std::vector<int> out;
    for (int p = from; p <= to; ++p)
        out.push_back(int(row[size_t(p)]));
    return out;
}

} // namespace

class TestCurrentCourse : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    // Declared after folders and so destroyed before it.
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root(), 3);
        ev->SetAutoLength(false);
        ev->SetAutoClimb(false);
        // Reports of damaged courses are remembered outside the event. Without this, a course in a
        // new event could count as already reported, and the tests that expect exactly one message
        // would fail.
        course::ForgetReportedCourses();
        // A title number left by an earlier test would add a suffix such as \2 to the titles
        // compared here.
        CurrentTitleNumber = 0;
    }
    void cleanup() { ev.reset(); }

    void automaticLengthPassesUnplacedCodes()
    {
        ev->SetAutoLength(true);
        ev->SetStageMapScale(1, 10);
        ev->AddPoint(1, 0, 0);
        ev->AddPoint(31, 30, 40);
        ev->AddPoint(21, 30, 0);
        // A relay leg through 99, which is on no map: 1 -> 31 -> 21 is 50 +
        // 40 mm at 1:10000.
        const qint32 id = TCourseBuilder("R", 2).Start(1).Common(31).Fork({{99}, {98}}).Finish(21).Append();
        // The arguments are mode, whether the id names a course or a class, id, team, leg, title
        // number, variant, and whether to count rows. Leg 1 of variant 1 takes the first branch,
        // which is 99.
        LoadCourseById(1, true, id, 1, 1, 0, 1, false);
        // The unplaced 99 stays in the code list and only the distance skips it: 50 + 40 = 90 mm
        // on the map is 900 m, or 0.9 km.
        QCOMPARE(Codes(), (std::vector<int>{1, 31, 99, 21}));
        QCOMPARE(CurrentCourse.Length, 0.9);
    }

    void singleCourseCounts()
    {
        ev->AddPoint(31);
        ev->AddPoint(32, 0, 0, 0, 4);
        ev->AddPoint(33);
        ev->AddPoint(11);
        const qint32 id = TCourseBuilder("A").Codes({1, 31, 32, 11, 33, 21}).Length(4.5).Climb(120).Append();
        LoadCourseById(0, true, id, 0, 0, 0, 0, true);
        // Len counts positions between start and finish, including the map exchange 11; Controls
        // leaves the exchange out.
        QCOMPARE(CurrentCourse.Len, 4);
        QCOMPARE(CurrentCourse.Controls, 3);
        QCOMPARE(CurrentCourse.Rows, 5); // 32 has a route type
        // The exchange gets ordinal 0 and is missing from ControlSequence, so 33 is the third
        // control although it stands at position 4.
        QCOMPARE(Row0(CurrentCourse.ControlOrdinal, 1, 4), (std::vector<int>{1, 2, 0, 3}));
        QCOMPARE(Row0(CurrentCourse.ControlSequence, 0, 4), (std::vector<int>{1, 31, 32, 33, 21}));
        QCOMPARE(CurrentCourse.Title, QStringLiteral("A"));
        QCOMPARE(CurrentCourse.Length, 4.5);
        QCOMPARE(CurrentCourse.Climb, 120);
        LoadCourseByIdFlagsFirst(false, true, id, false, 0, 2, 0, 0);
        // Without counting, Rows is just the number of controls. The 2 passed here is the title
        // number, seen as the suffix in the title.
        QCOMPARE(CurrentCourse.Rows, 3);
        QCOMPARE(CurrentCourse.Title, QStringLiteral("A\\2"));
        LoadCourseByName(0, true, QStringLiteral("A"), 0, 0, 0, 0, true);
        QCOMPARE(CurrentCourse.Rows, 5);
        // Without route types and counted, one row per control and exchange.
        LoadControl(1, 32);
        // Control 32 is changed in the stored event, not in the course, so the course must be
        // loaded again before its row count can drop from 5 to 4.
        ControlBuf[ControlField::RouteType] = 0;
        WriteRecordInPlace(rkControl);
        LoadCourse({.mode = 0, .isCourse = true, .id = id, .countRows = true});
        QCOMPARE(CurrentCourse.Rows, 4);
        // An id that names nothing loads an empty course.
        LoadCourseById(0, true, -1, 0, 0, 0, 0, false);
        // The previous course must be cleared as well, or its codes would pass for those of the id
        // that was not found.
        QCOMPARE(CurrentCourse.Len, 0);
        QCOMPARE(CurrentCourse.Controls, 0);
        QCOMPARE(CurrentCourse.Codes[0], quint16(0));
    }

    void fixedOrderAndFreeOrderFlags()
    {
        // Positions 2 to 4 may be run in any order, which concerns 32, 33 and 34.
        const qint32 id = TCourseBuilder("F").Codes({1, 31, 32, 33, 34, 35, 21}).FreeOrder(2).FreeOrder(3)
                              .FreeOrder(4).Append();
        LoadCourseById(0, true, id, 0, 0, 0, 0, false);
        QVERIFY(CurrentCourse.HasFreeOrder);
        // Left uninitialised on purpose of the check: GetFreeOrderFlags has to write the zeros as
        // well as the ones.
        std::array<quint8, CoursePositionCount> flags;
        GetFreeOrderFlags(flags);
        QCOMPARE(Row0(flags, 1, 5), (std::vector<int>{0, 1, 1, 1, 0}));
        // The fixed course goes into a buffer of its own, where the remaining controls move
        // together and are numbered anew: 35 becomes number 2.
        TCourseBuffer fixed;
        GetFixedOrderCourse(fixed);
        QCOMPARE(Codes(fixed), (std::vector<int>{1, 31, 35, 21}));
        QCOMPARE(fixed.Controls, 2);
        QCOMPARE(fixed.Len, 2);
        QCOMPARE(Row0(fixed.ControlOrdinal, 1, 2), (std::vector<int>{1, 2}));
    }

    void loops()
    {
        // S, 31, M, 41, 42, M, 51, M, 61, F with master point 1.
        const qint32 id = TCourseBuilder("L").Codes({1, 31, 40, 41, 42, 40, 51, 40, 61, 21})
                              .Loop(2, 1).Loop(5, 1).Loop(7, 1).Variants(2).Append();
        // Three visits to 40 enclose two loops, (41, 42) and (51). Control 61 lies behind the last
        // visit and stays in place in either order.
        const std::vector<int> first{1, 31, 40, 41, 42, 40, 51, 40, 61, 21};
        LoadCourseById(0, true, id, 0, 0, 0, 1, false);
        QCOMPARE(Codes(), first);
        LoadCourseById(0, true, id, 0, 0, 0, 2, false);
        QCOMPARE(Codes(), (std::vector<int>{1, 31, 40, 51, 40, 41, 42, 40, 61, 21}));
        QCOMPARE(CurrentCourse.Controls, 8);
        // Variant numbers wrap around: with two variants, 3 is the same as 1.
        LoadCourseById(0, true, id, 0, 0, 0, 3, false);
        QCOMPARE(Codes(), first);
        // A map exchange after the second occurrence, whichever loop came first.
        const qint32 ex = TCourseBuilder("LX").Codes({1, 31, 40, 41, 42, 40, 51, 40, 61, 21})
                              .Loop(2, 1).Loop(5, 1).Loop(7, 1).Variants(2).LoopExchange(1, 11, 2).Append();
        LoadCourseById(0, true, ex, 0, 0, 0, 1, false);
        QCOMPARE(Codes(), (std::vector<int>{1, 31, 40, 41, 42, 40, 11, 51, 40, 61, 21}));
        LoadCourseById(0, true, ex, 0, 0, 0, 2, false);
        QCOMPARE(Codes(), (std::vector<int>{1, 31, 40, 51, 40, 11, 41, 42, 40, 61, 21}));
        // Nine positions hold eight controls and one exchange. Rows equals Controls because row
        // counting was not asked for.
        QCOMPARE(CurrentCourse.Rows, CurrentCourse.Controls);
        QCOMPARE(CurrentCourse.Len, 9);
    }

    void twoMasterPoints()
    {
        // Master 1 with 2 loops, master 2 with 3 loops: 12 variants.
        const qint32 id = TCourseBuilder("M").Codes({1, 40, 41, 40, 42, 40, 50, 51, 50, 52, 50, 53, 50, 21})
                              .Loop(1, 1).Loop(3, 1).Loop(5, 1).Loop(6, 2).Loop(8, 2).Loop(10, 2).Loop(12, 2)
                              .Variants(12).Append();
        // There are 2! * 3! = 12 variants, and master 1 changes fastest. Variant 9 is 8 counted
        // from zero: 8 mod 2 = 0 gives order 1 at master 1, and 8 / 2 = 4 gives order 5 at master
        // 2. Orders are in lexicographic sequence, so the fifth of three loops is 3, 1, 2.
        LoadCourseById(0, true, id, 0, 0, 0, 9, false);
        // Order 1 (41, 42) at master 1, order 5 (3, 1, 2) at master 2.
        QCOMPARE(Codes(), (std::vector<int>{1, 40, 41, 40, 42, 40, 50, 53, 50, 51, 50, 52, 50, 21}));
    }

    void manyLoopsAtOneMasterPoint()
    {
        // 34 loops: 69 positions; the total must not become 0.
        TCourseBuilder b("Many");
        // The record is filled by hand: start at position 0, finish at 70, and Positions holds the
        // 69 between them.
        SetU16(b.Data(), C::Code(0, 1), 1);
        // Odd positions are visits to the master point, 35 in all, with one control in each of the
        // 34 loops between them. 34! contains the factor 2 exactly 32 times, so a product kept in
        // 32 bits would end up as 0, a total by which no variant number could be reduced.
        for (int p = 1; p <= 69; ++p) {
            SetU16(b.Data(), C::Code(p, 1), quint16(p % 2 ? 40 : 100 + p));
            if (p % 2)
                b.Loop(p, 1);
        }
        SetU16(b.Data(), C::Code(70, 1), 21);
        SetI16(b.Data(), C::Positions, 69);
        b.Byte(C::SharedPosition(70), 1).Variants(int(MaxVariantTotal));
        const qint32 id = b.Append();
        LoadCourseById(0, true, id, 0, 0, 0, 12345, false);
        // Which order comes out is left open; what counts is that no position is lost and the
        // finish stays at the end.
        QCOMPARE(CurrentCourse.Controls, 69);
        QCOMPARE(CurrentCourse.Codes[70], quint16(21));
    }

    void butterfly()
    {
        const qint32 id = TCourseBuilder("B").Codes({1, 45, 41, 49, 50, 45, 61, 62, 49, 21})
                              .Butterfly(1, 1).Butterfly(3, 2).Butterfly(5, 1).Butterfly(8, 2).Variants(2).Append();
        LoadCourseById(0, true, id, 0, 0, 0, 2, false);
        // The parts between 45 and 49 change places, (41) with (61, 62), while the master points
        // and the 50 between the two passes keep their order.
        QCOMPARE(Codes(), (std::vector<int>{1, 45, 61, 62, 49, 50, 45, 41, 49, 21}));
        // Variant 3 wraps around to variant 1, the order as stored.
        for (int v : {1, 3}) {
            LoadCourseById(0, true, id, 0, 0, 0, v, false);
            QCOMPARE(Codes(), (std::vector<int>{1, 45, 41, 49, 50, 45, 61, 62, 49, 21}));
        }
    }

    void relayForks_data()
    {
        QTest::addColumn<int>("branches");
        QTest::addColumn<int>("pinnedLegOne");
        QTest::addColumn<int>("variants");
        // leg -> branch for variants 1, 2, ...: legs 1..3 as a digit string.
        QTest::addColumn<QStringList>("orders");
        // Three legs on three branches give 3! = 6 variants. On two branches, branch 1 is run
        // twice and branch 2 once, which leaves 3 arrangements. With leg 1 held on branch 2, legs
        // 2 and 3 share branches 1 and 3 in 2 ways.
        QTest::newRow("3 over 3") << 3 << 0 << 6 << QStringList{"123", "132", "213", "231", "312", "321"};
        QTest::newRow("3 over 2") << 2 << 0 << 3 << QStringList{"112", "121", "211"};
        QTest::newRow("leg 1 pinned") << 3 << 2 << 2 << QStringList{"213", "231"};
    }
    void relayForks()
    {
        QFETCH(int, branches);
        QFETCH(int, pinnedLegOne);
        QFETCH(int, variants);
        QFETCH(QStringList, orders);
        std::vector<std::vector<int>> fork;
        for (int b = 1; b <= branches; ++b)
            fork.push_back({30 + b});
        TCourseBuilder builder("R", 3);
        builder.Start(1).Common(100).Fork(fork).Common(101).Finish(21);
        if (pinnedLegOne)
            builder.LegMask(2, pinnedLegOne, 1); // the fork is section 2
        const qint32 id = builder.Append();
        // The builder was given no variant count, so it has to be calculated. The calculation
        // works on CourseBuf, which is why the course is loaded first.
        LoadRecordInPlace(rkCourse, id);
        CalcCourseLengthClimbForTest();
        QCOMPARE(GetI32(CourseBuf, C::VariantCount), variants);
        for (int v = 1; v <= variants; ++v)
            for (int leg = 1; leg <= 3; ++leg) {
                LoadCourseById(1, true, id, 1, leg, 0, v, false);
                // Digit leg - 1 of the string is the branch. In the row 3 over 3, variant 4 is
                // "231", so leg 2 runs branch 3 and visits control 33.
                QCOMPARE(Codes(), (std::vector<int>{1, 100, 30 + orders[v - 1][leg - 1].digitValue(), 101, 21}));
                QCOMPARE(CurrentCourse.Title, QStringLiteral("R//%1").arg(leg));
            }
    }

    void classesAndTeams()
    {
        const qint32 single = TCourseBuilder("L").Codes({1, 31, 40, 41, 42, 40, 51, 40, 61, 21})
                                  .Loop(2, 1).Loop(5, 1).Loop(7, 1).Variants(2).Append();
        const qint32 cls = ev->AddClass(QStringLiteral("H21"), single, 101);
        // Team 3 gets variant 2. Team numbers start at 101, so the team appears as 103 in the
        // title.
        ev->AddTeamVariant(cls, 3, 2);
        LoadCourseById(0, false, cls, 3, 0, 0, 0, false);
        QCOMPARE(CurrentCourse.Title, QStringLiteral("H21 103"));
        QCOMPARE(CurrentCourse.Name, QStringLiteral("H21"));
        QCOMPARE(CurrentCourse.Codes[3], quint16(51)); // the team's stored variant 2
        // An explicit variant takes precedence over the one stored for the team; 0 in this place
        // means the stored one.
        LoadCourseById(0, false, cls, 3, 0, 0, 1, false);
        QCOMPARE(CurrentCourse.Codes[3], quint16(41));
        // A relay course asked in mode 0 loads as a relay.
        const qint32 relay = TCourseBuilder("R", 2).Start(1).Fork({{31}, {32}}).Finish(21).Variants(2).Append();
        const qint32 rc = ev->AddClass(QStringLiteral("D"), relay, 101);
        ev->AddTeamVariant(rc, 3, 2);
        LoadCourseById(0, false, rc, 3, 2, 0, 0, false);
        QCOMPARE(CurrentCourse.Title, QStringLiteral("D 103/2"));
        QCOMPARE(Codes(), (std::vector<int>{1, 31, 21})); // variant 2: leg 2 runs branch 1
        // Start and finish have ordinal 0, like an exchange.
        QCOMPARE(Row0(CurrentCourse.ControlOrdinal, 0, 2), (std::vector<int>{0, 1, 0}));
        LoadCourseById(1, false, rc, 3, 2, 2, 0, false);
        QCOMPARE(CurrentCourse.Title, QStringLiteral("D 103/2\\2"));
        // The title number passed to the load also remains in the global, where the label
        // functions pick it up.
        QCOMPARE(CurrentTitleNumber, 2);
        // The whole relay: both legs after each other.
        LoadCourseById(1, false, rc, 3, 0, 0, 0, false);
        // Leg 0 asks for all legs. The start and finish between the legs are left out, so 32 of
        // leg 1 is followed directly by 31 of leg 2.
        QCOMPARE(Codes(), (std::vector<int>{1, 32, 31, 21}));
        // A class with no course in the stage loads nothing.
        const qint32 none = ev->AddClass(QStringLiteral("X"), 0);
        LoadCourseById(0, false, none, 1, 0, 0, 0, false);
        QCOMPARE(CurrentCourse.Len, 0);
        // Combined legs: leg 2 of the class runs leg 1 of the relay course.
        ev->SetCombinedLeg(none, 1, 2, relay, 1);
        // Team variant 1 sends leg 1 of the relay course to branch 1. Taking leg 2 of that course
        // instead would give 32.
        LoadCourseById(1, false, none, 1, 2, 0, 1, false);
        QCOMPARE(Codes(), (std::vector<int>{1, 31, 21}));
    }

    void wholeRelayKeepsSeventy()
    {
        // Three legs of 30 controls each, one branch.
        TCourseBuilder b("Long", 3);
        SetU16(b.Data(), C::Code(0, 1), 1);
        for (int p = 1; p <= 30; ++p)
            SetU16(b.Data(), C::Code(p, 1), quint16(99 + p));
        SetU16(b.Data(), C::Code(31, 1), 21);
        SetI16(b.Data(), C::Positions, 30);
        b.Byte(C::SharedPosition(31), 1);
        const qint32 id = b.Append();
        // Three legs of 30 make 90 controls, but only 70 fit: legs 1 and 2 fill 60 positions and
        // ten of leg 3 remain. Its tenth control has the code 99 + 10 = 109.
        LoadCourseById(1, true, id, 1, 0, 0, 1, false);
        QCOMPARE(CurrentCourse.Len, 70);
        QCOMPARE(CurrentCourse.Controls, 70);
        QCOMPARE(CurrentCourse.Codes[70], quint16(109)); // the third leg's tenth control
        QCOMPARE(CurrentCourse.Codes[71], quint16(0));   // no finish
        QCOMPARE(CurrentCourse.ControlSequence[70], quint16(109));
    }

    void damagedRecordsLoadEmpty_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("value");
        // Each row puts one value out of range into an otherwise valid course.
        QTest::newRow("12 legs") << C::Legs << 12;
        QTest::newRow("7 branches") << C::Branches << 7;
        QTest::newRow("positions 71") << C::Positions << 71;
        QTest::newRow("master point 9") << C::PositionFlags + 2 << (128 + 9);
    }
    void damagedRecordsLoadEmpty()
    {
        QFETCH(int, offset);
        QFETCH(int, value);
        // Written byte by byte as a record from elsewhere would come.
        const qint32 id = TCourseBuilder("Bad").Codes({1, 31, 32, 21}).Variants(2).Byte(offset, quint8(value))
                              .Append();
        const qint32 cls = ev->AddClass(QStringLiteral("C"), id);
        // Four loads, by course and by class, each leave an empty course, yet the user is told
        // only once.
        for (int i = 0; i < 2; ++i) {
            LoadCourseById(0, true, id, 1, 1, 0, 1, false);
            QCOMPARE(CurrentCourse.Len, 0);
            LoadCourseById(1, false, cls, 1, 0, 0, 0, true);
            QCOMPARE(CurrentCourse.Len, 0);
        }
        QCOMPARE(ev->Messages.size(), 1);
        QVERIFY(ev->Messages[0].startsWith(QStringLiteral("Course Bad holds invalid data")));
    }

    void forkSectionsBeyondTable()
    {
        // 33 common positions in a relay course: more fork sections than masks.
        TCourseBuilder b("Forks", 2);
        b.Start(1);
        for (int i = 0; i < 31; ++i)
            b.Common(100 + i);
        b.Finish(21);
        const qint32 id = b.Append();
        LoadCourseById(1, true, id, 1, 1, 0, 1, false);
        // The course is refused as a whole, not cut down to the sections that fit.
        QCOMPARE(CurrentCourse.Len, 0);
        QCOMPARE(ev->Messages.size(), 1);
    }

    void teamKeyAndLabels()
    {
        // The key is class * 1000 + team: 12 * 1000 + 3 = 12003.
        QCOMPARE(TeamKey(12, 3), 12003);
        const qint32 cls = ev->AddClass(QStringLiteral("H21"), 0, 101);
        QCOMPARE(TeamLabelByClassId(cls, 3, 2), QStringLiteral("H21 103/2"));
        QCOMPARE(TeamLabel(1, 3, 2), QStringLiteral("H21 103/2"));
        CurrentTitleNumber = 2;
        // The class name is found regardless of case, the label shows it as stored, and a title
        // number other than 0 is added at the end.
        QCOMPARE(TeamLabelByClassName(QStringLiteral("h21"), 3, 2), QStringLiteral("H21 103/2\\2"));
        // An unknown class gives an empty label, not a partial one.
        QCOMPARE(TeamLabelByClassId(99, 3, 2), QString());
        // Lengths are rounded to two decimals but printed with three, padded to six characters:
        // 12.346 becomes 12.350.
        QCOMPARE(FormatLength(12.346), QStringLiteral("12.350"));
        QCOMPARE(FormatLength(5.25), QStringLiteral(" 5.250"));
        QCOMPARE(SpaceNumberSuffix(0), QString());
        QCOMPARE(SpaceNumberSuffix(4), QStringLiteral(" 4"));
        LoadRecordInPlace(rkClass, cls);
        QCOMPARE(WarnClassWithoutCourse(), 1);
        QCOMPARE(ev->Messages.last(), QStringLiteral("Class H21 has no entered course"));
        // Changed only in ClassBuf, without writing it, since the check looks at the loaded class.
        SetI16(ClassBuf, ClassField::CourseId(1), 4);
        QCOMPARE(WarnClassWithoutCourse(), 0);
        // The answers are used up in order: a number, a cancelled prompt, a fraction with a
        // leading blank, and text that is no number. Cancelling the group prompt gives -1 and
        // stores it in LastGroupNo; for control codes 12.6 rounds to 13 and text gives 0.
        ev->Inputs = {"7", QString(), " 12.6", "abc"};
        LastGroupNo = 3;
        QCOMPARE(AskGroupNumber(QStringLiteral("G")), 7);
        QCOMPARE(LastGroupNo, 7);
        QCOMPARE(AskGroupNumber(QStringLiteral("G")), -1);
        QCOMPARE(LastGroupNo, -1);
        QCOMPARE(AskControlCode(QStringLiteral("C")), 13);
        QCOMPARE(AskControlCode(QStringLiteral("C")), 0);
        QCOMPARE(ev->Prompts, (QStringList{"Skupina", "Skupina", "Code of control", "Code of control"}));
    }

private:
    // Kept out of the private slots, because QtTest would otherwise run it as a test of its own.
    static void CalcCourseLengthClimbForTest();
};

#include "courses/Trate.h"
// Expects the course in CourseBuf. Writing the record back is needed because the loads that follow
// work from the stored course and its variant count.
void TestCurrentCourse::CalcCourseLengthClimbForTest()
{
    CalcCourseLengthClimb(CourseBuf, true, true);
    WriteRecordInPlace(rkCourse);
}

// Q_OBJECT is used in a .cpp file, so the moc file has to be included at the end for the class to
// link.
VESK_TEST(TestCurrentCourse)
#include "tst_CurrentCourse.moc"
