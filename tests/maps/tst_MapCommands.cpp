/*
 * Tests the commands behind the course map: removing objects, sharing them between stages, and
 * changing courses through junction points, hard legs, butterflies, loops, routes and climbs. Each
 * test gets a new event of three stages, builds its points and courses, and queues the replies to
 * questions in Answers and Inputs before the call. The commands work on shared record buffers such
 * as CourseBuf and ControlBuf, so results are read back from the records with courseRecord or
 * stageSet. Many refusals are checked by the message as well as by the unchanged record.
 */
#include "FixtureEvent.h"
#include "ScopedPort.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/CourseAccess.h"
#include "courses/CoursesPorts.h"
#include "courses/Kontroly.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "foundation/Prompts.h"
#include "maps/MapCommands.h"
#include "maps/MapComments.h"

#include <QTest>

using namespace vesk;
using namespace vesk::test;
namespace C = CourseField;

namespace {

// Returns a copy, because CourseBuf is shared and later commands load other data into it. A record
// that cannot be loaded gives all zeros.
std::array<quint8, CourseBufSize> courseRecord(qint32 r)
{
    std::array<quint8, CourseBufSize> c{};
    if (LoadRecordInPlace(rkCourse, r))
        std::memcpy(c.data(), CourseBuf, c.size());
    return c;
}

// The manager takes ownership, and tests use the returned reference to see what a command did to
// the comment; it must not be used after ClearComments. A leg comment ends at the next position,
// part + 1; other types store 0 as their end.
TComment &addComment(TCommentObjectType type, int control, qint32 course, int part)
{
    auto c = std::make_unique<TComment>();
    c->ObjectType = type;
    c->ControlId = control;
    c->CourseId = course;
    c->CoursePart = part;
    c->CoursePartTo = type == cotLeg ? part + 1 : 0;
    c->Status = csNew;
    return MapCommentsManager().AddComment(std::move(c), false);
}

// Bit n - 1 stands for stage n, so 0b101 means stages 1 and 3. The result is 0 when the stage does
// not have the control.
quint16 stageSet(int stage, int number)
{
    return LoadControl(stage, number) ? GetU16(ControlBuf, ControlField::StageSet) : 0;
}

// A relay course of three legs: start, a fork of three branches at 1, the
// common 50 at 2, single 60 and 61 at 3 and 4, the common 52 at 5, a fork of
// two branches at 6, the finish at 7. Sections: legs from 0-1 are 1, from
// 2-4 are 2, from 5-6 are 3.
qint32 relayCourse()
{
    // LegMask takes section, branch and set of legs, with bit 0 for leg 1: (3, 2, 0b110) makes
    // legs 2 and 3 hard on branch 2 of section 3. The fork with the single branch 60, 61 gives two
    // positions that are not common.
    return TCourseBuilder("R", 3)
        .Start(1)
        .Fork({{41}, {42}, {43}})
        .Common(50)
        .Fork({{60, 61}})
        .Common(52)
        .Fork({{44}, {45}})
        .Finish(21)
        .LegMask(1, 1, 0b001)
        .LegMask(1, 2, 0b010)
        .LegMask(1, 3, 0b100)
        .LegMask(2, 1, 0b010)
        .LegMask(3, 1, 0b001)
        .LegMask(3, 2, 0b110)
        .Append();
}

// Lists three values per section, branch by branch, so branch b of section s is at index 3 * (s -
// 1) + b - 1.
QList<int> sets(const quint8 *c, int sections)
{
    QList<int> out;
    for (int s = 1; s <= sections; ++s)
        for (int b = 1; b <= 3; ++b)
            out << course::ForkMask(c, s, b);
    return out;
}

} // namespace

class TestMapCommands : public QObject {
    Q_OBJECT

    TestFolders folders;
    std::unique_ptr<TFixtureEvent> ev;

private slots:
    // The comments manager is shared by the tests, so it is emptied on both sides of each one.
    // Scale 10 makes 100 map units a length of 1.0, which the length checks rely on.
    void init()
    {
        ev = std::make_unique<TFixtureEvent>(folders.root(), 3);
        MapCommentsManager().ClearComments();
        SetStageMapScale(1, 10);
    }
    void cleanup()
    {
        MapCommentsManager().ClearComments();
        ev.reset();
    }

    // "Remove": locked controls, a control a course uses, the answers to the
    // question; the comments hear of it only when the object went.
    void removeObject_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("used");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("removed");
        QTest::newRow("locked") << true << false << mrYes << "Controls are locked" << false;
        QTest::newRow("used") << false << true << mrYes << "Course A contains the control 45" << false;
        QTest::newRow("no") << false << false << mrNo << "Remove object 45 ?" << false;
        QTest::newRow("yes") << false << false << mrYes << "Remove object 45 ?" << true;
    }
    void removeObject()
    {
        QFETCH(bool, locked);
        QFETCH(bool, used);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(bool, removed);
        ev->AddPoint(1);
        ev->AddPoint(45, 10, 10);
        ev->AddPoint(21);
        if (used)
            TCourseBuilder("A").Codes({1, 45, 21}).Append();
        EventBuf[EventField::StageLocked(1)] = locked ? 1 : 0;
        TComment &comment = addComment(cotControl, 45, 0, 0);
        // The locked and used rows queue a Yes as well; their single message is the refusal, so
        // the question was not asked.
        ev->Answers = {answer};
        QCOMPARE(RemoveMapObject(45), removed);
        QCOMPARE(ev->Messages, QStringList{message});
        QCOMPARE(LoadControl(1, 45), !removed);
        QCOMPARE(comment.Status, removed ? csRemoved : csNew);
        QCOMPARE(comment.Iterations.size(), removed ? 1 : 0);
    }

    void stageItemsAndSharing()
    {
        ev->AddPoint(45, 10, 20);
        // Items are indexed by stage - 1; the event has three stages, so items[3] is hidden.
        auto items = StageItemStates(45);
        QVERIFY(items[0].visible && items[2].visible && !items[3].visible);
        // Alone in stage 1: its own item is ticked and may not be unticked.
        QVERIFY(items[0].checked && !items[0].enabled);
        QVERIFY(!items[2].checked && items[2].enabled);

        // Stage 3 has no 45 yet, so it is copied without a question, and both records get the set
        // 0b101.
        ShareMapObjectWithStage(45, 3, false);
        QVERIFY(ev->Messages.isEmpty());
        QVERIFY(LoadControl(3, 45));
        QCOMPARE(GetReal(ControlBuf, ControlField::X), 10.0);
        QCOMPARE(stageSet(1, 45), quint16(0b101));
        QCOMPARE(stageSet(3, 45), quint16(0b101));
        items = StageItemStates(45);
        QVERIFY(items[0].checked && items[0].enabled && items[2].checked && items[2].enabled);
        QVERIFY(!items[1].checked);

        // Yes to "Let the control ...": stage 3 keeps a copy of its own.
        ev->Answers = {mrYes};
        ShareMapObjectWithStage(45, 3, true);
        QCOMPARE(ev->Messages, QStringList{"Let the control No. 45 for stage 3"});
        QCOMPARE(stageSet(1, 45), quint16(0b001));
        QCOMPARE(stageSet(3, 45), quint16(0b100));

        // Shared again, then No and Yes: taken out of stage 3 altogether.
        ShareMapObjectWithStage(45, 3, false);
        QVERIFY(ev->Messages.last().startsWith("Overwrite existing control No. 45 from stage 3"));
        ev->Messages.clear();
        // No refuses the separate copy and leads to the question about removal, which Yes
        // confirms.
        ev->Answers = {mrNo, mrYes};
        ShareMapObjectWithStage(45, 3, true);
        QCOMPARE(ev->Messages, (QStringList{"Let the control No. 45 for stage 3", "Remove object 45 ?"}));
        QVERIFY(!LoadControl(3, 45));
        QCOMPARE(stageSet(1, 45), quint16(0b001));
        // The command works on another stage but must leave the current one as it was.
        QCOMPARE(CurrentStage, 1);
    }

    void overwriteObjectOfAnotherStage()
    {
        ev->AddPoint(45, 10, 20);
        // This 45 belongs to stage 2; its coordinates of 99 tell it from the one in stage 1 with x
        // = 10.
        const qint32 other = ev->AddPoint(45, 99, 99, 2);
        ev->Answers = {mrNo};
        ShareMapObjectWithStage(45, 2, false);
        QVERIFY(LoadControl(2, 45));
        QCOMPARE(GetReal(ControlBuf, ControlField::X), 99.0);
        ev->Answers = {mrYes};
        ShareMapObjectWithStage(45, 2, false);
        QVERIFY(LoadControl(2, 45));
        // Overwriting replaces the content but keeps the record and its stage, so the number is
        // still that of other. It is read right after LoadControl, which makes the record current.
        QCOMPARE(CurrentRecordNo(rkControl), other);
        QCOMPARE(GetReal(ControlBuf, ControlField::X), 10.0);
        QCOMPARE(GetU16(ControlBuf, ControlField::Stage), quint16(2));
        QCOMPARE(stageSet(1, 45), quint16(0b011));
        QCOMPARE(stageSet(2, 45), quint16(0b011));
    }

    // The control at 4 goes; the selection becomes the leg from 3 and the
    // comments after it move down by one.
    void removeControlFromCourse()
    {
        // The start is position 0, so 34 is at 4. Six positions lie between start and finish;
        // after the removal there are five, and 35 moves from 5 to 4.
        const qint32 r = TCourseBuilder("A").Codes({1, 31, 32, 33, 34, 35, 36, 21}).Append();
        TComment &before = addComment(cotControlInCourse, 0, r, 3);
        TComment &on = addComment(cotControlInCourse, 0, r, 4);
        TComment &after = addComment(cotControlInCourse, 0, r, 5);
        TMapSelection sel{3, r, 2, 34, 4, 1, r};
        QVERIFY(RemoveSelectedControlFromCourse(sel));
        QCOMPARE(sel.SelPart, 13);
        QCOMPARE(sel.SelIndex, 3);
        QCOMPARE(sel.SelPosition, 0);
        QCOMPARE(sel.SelRecord, r);
        const auto c = courseRecord(r);
        QCOMPARE(course::Positions(c.data()), 5);
        QCOMPARE(course::Code(c.data(), 4, 1), 35);
        QCOMPARE(before.CoursePart, 3);
        QCOMPARE(on.Status, csRemoved);
        QCOMPARE(after.CoursePart, 4);
    }

    void junctionCannotBeRemovedFromCourse()
    {
        const qint32 r = relayCourse();
        TMapSelection sel{3, r, 2, 50, 2, 1, r};
        QVERIFY(!RemoveSelectedControlFromCourse(sel));
        QCOMPARE(ev->Messages, QStringList{"Junction point can not be deleted. Change control type first."});
        QCOMPARE(course::Code(courseRecord(r).data(), 2, 1), 50);
    }

    void junctionPoints()
    {
        // A ninth common position is refused; the eighth is taken.
        TCourseBuilder eight("E", 2);
        // Common codes 31 to 37 take positions 1 to 7; the single branch puts 38 and 39 at 8 and
        // 9, the two candidates for the limit of eight.
        eight.Start(1);
        for (int code = 31; code <= 37; ++code)
            eight.Common(code);
        eight.Fork({{38, 39}}).Finish(21);
        const qint32 r = eight.Append();
        QVERIFY(ToggleCommonPosition(r, 8));
        QVERIFY(course::Common(courseRecord(r).data(), 8));
        QVERIFY(!ToggleCommonPosition(r, 9));
        QCOMPARE(ev->Messages, QStringList{"Number of junction points exceeded"});
        QVERIFY(!course::Common(courseRecord(r).data(), 9));

        // Not inside a fork.
        ev->Messages.clear();
        const qint32 relay = relayCourse();
        QVERIFY(!ToggleCommonPosition(relay, 6));
        QCOMPARE(ev->Messages, QStringList{"Junction point can be created in part of course without branches only"});
    }

    // Adding a common position splits a section and both halves keep its
    // sets; removing it joins them again; later sections move with them.
    void hardLegSetsFollowTheSections()
    {
        const qint32 r = relayCourse();
        // Four sections are read although the course has three, so the section pushed up by the
        // split is seen as well.
        const QList<int> original = sets(courseRecord(r).data(), 4);
        // Position 4 splits section 2 into legs from 2-3 and from 4. Both halves hold 0b010 on
        // branch 1, and the old section 3, with 0b001 and 0b110, becomes section 4.
        QVERIFY(ToggleCommonPosition(r, 4));
        QCOMPARE(sets(courseRecord(r).data(), 4),
                 (QList<int>{0b001, 0b010, 0b100, 0b010, 0, 0, 0b010, 0, 0, 0b001, 0b110, 0}));
        QVERIFY(ToggleCommonPosition(r, 4));
        QCOMPARE(sets(courseRecord(r).data(), 4), original);

        // Joining the forked first section with the second: leg 2 was hard on
        // branch 1 of one and branch 2 of the other, so it is dropped from both.
        QVERIFY(ToggleCommonPosition(r, 2));
        // The joined section keeps leg 1 on branch 1 and leg 3 on branch 3, and the old section 3
        // moves down to section 2.
        const auto c = courseRecord(r);
        QVERIFY(!course::Common(c.data(), 2));
        QCOMPARE(sets(c.data(), 3), (QList<int>{0b001, 0, 0b100, 0b001, 0b110, 0, 0, 0, 0}));
    }

    void hardLegs()
    {
        const qint32 r = relayCourse();
        // Leg 2 is already hard on branch 2 of section 1.
        QVERIFY(!ToggleHardLeg(r, 1, 1, 2));
        QCOMPARE(ev->Messages, QStringList{"Leg 2 is already set in branch 2"});
        QCOMPARE(course::ForkMask(courseRecord(r).data(), 1, 1), 0b001);
        QVERIFY(ToggleHardLeg(r, 1, 1, 3) == false); // branch 3 holds leg 3
        // Leg 2 moves from branch 2 to branch 1 of section 3.
        QVERIFY(ToggleHardLeg(r, 6, 2, 2));
        QVERIFY(ToggleHardLeg(r, 6, 1, 2));
        QCOMPARE(course::ForkMask(courseRecord(r).data(), 3, 1), 0b011);
        QCOMPARE(course::ForkMask(courseRecord(r).data(), 3, 2), 0b100);
        // The leg from 5 lies in the same section 3 as the one from 6, so it shows the same set.
        QCOMPARE(HardLegSet(courseRecord(r).data(), 5, 1), 0b011);
    }

    // The set of section s shares its word with the number label x of
    // position 71 - s: a course that has that position refuses the tick.
    void hardLegTickOverANumberLabel_data()
    {
        QTest::addColumn<int>("legStart");
        QTest::addColumn<bool>("refused");
        // Six common positions make seven sections: the leg from 5 is in section 6, whose word is
        // that of position 71 - 6 = 65, and the leg from 10 is in section 7, with position 64.
        QTest::newRow("section 6, position 65 beyond the course") << 5 << false;
        QTest::newRow("section 7, position 64 in the course") << 10 << true;
    }
    void hardLegTickOverANumberLabel()
    {
        QFETCH(int, legStart);
        QFETCH(bool, refused);
        TCourseBuilder builder("L", 2);
        builder.Start(1);
        for (int code = 31; code <= 36; ++code)
            builder.Common(code);
        QList<int> rest;
        // 58 codes fill positions 7 to 64, which makes 64 the last one before the finish.
        for (int code = 100; code < 158; ++code)
            rest << code;
        std::vector<int> branch(rest.begin(), rest.end());
        builder.Fork({branch}).Finish(21);
        const qint32 r = builder.Append();
        QCOMPARE(course::Positions(courseRecord(r).data()), 64);
        // courseRecord has just loaded the course into CourseBuf, so the label can be set there
        // and written back. As a set of legs 30 would be 0b11110, legs 2 to 5, so a label read as
        // ticks would show.
        SetI16(CourseBuf, C::LabelX(64, 1), 30);
        GotoRecord(rkCourse, r);
        WriteRecordInPlace(rkCourse);
        QCOMPARE(ToggleHardLeg(r, legStart, 1, 1), !refused);
        QCOMPARE(ev->Messages.size(), refused ? 1 : 0);
        QCOMPARE(course::LabelX(courseRecord(r).data(), 64, 1), 30);
        // The label's word gives no ticks.
        QCOMPARE(HardLegSet(courseRecord(r).data(), 10, 1), 0);
    }

    void butterflyChecks()
    {
        const qint32 three = TCourseBuilder("T").Codes({1, 45, 46, 45, 47, 45, 21}).Append();
        const auto kept = courseRecord(three);
        QVERIFY(!SetCourseButterflyMark(three, 1, pfButterfly, 1));
        QCOMPARE(ev->Messages, QStringList{"Butterfly control point has to be present in the course 2 times. Code 45 "
                                           "is present 3 times(s)"});
        QVERIFY(courseRecord(three) == kept);

        // Exit on 46 first (passes, written), then entry on 45 after it: refused,
        // and the course is read back without the entry marks.
        ev->Messages.clear();
        // 46 stands at 1 and 4, 45 at 2 and 5. Marking one occurrence marks both, so the first
        // call is checked at 4 and the refused one at 2 and 5.
        const qint32 r = TCourseBuilder("B").Codes({1, 46, 45, 50, 46, 45, 51, 21}).Append();
        QVERIFY(SetCourseButterflyMark(r, 1, pfButterfly, 2));
        QVERIFY(!SetCourseButterflyMark(r, 2, pfButterfly, 1));
        QCOMPARE(ev->Messages, QStringList{"Entry point has to preceed the exit point"});
        auto c = courseRecord(r);
        QVERIFY(IsButterflyPoint(course::Flags(c.data()), 4));
        QVERIFY(!IsButterflyPoint(course::Flags(c.data()), 2));
        QVERIFY(!IsButterflyPoint(course::Flags(c.data()), 5));
        QCOMPARE(course::VariantCount(c.data()), 0);

        // Entry before exit: a complete butterfly of two variants; reset clears
        // both occurrences.
        QVERIFY(SetCourseButterflyMark(r, 1, pfNone, 0));
        QVERIFY(SetCourseButterflyMark(r, 1, pfButterfly, 1));
        QVERIFY(SetCourseButterflyMark(r, 2, pfButterfly, 2));
        QCOMPARE(course::VariantCount(courseRecord(r).data()), 2);
        // The butterfly keeps loops and free order away.
        ev->Messages.clear();
        QVERIFY(!ToggleLoopPoint(r, 3));
        QVERIFY(!ToggleFreeOrderPoint(r, 3));
        QCOMPARE(ev->Messages, (QStringList{"The course contains already butterfly",
                                            "The course already contains a butterfly"}));
    }

    void oneLegCommandsRefuseARelay()
    {
        const qint32 r = relayCourse();
        QVERIFY(!ToggleGroupPoint(r, 3));
        QVERIFY(!ToggleLoopPoint(r, 3));
        QCOMPARE(ev->Messages, (QStringList{"The couse has more than 1 leg", "The couse has more than 1 leg"}));
    }

    void loopGroupAndFreeOrder()
    {
        const qint32 r = TCourseBuilder("L").Codes({1, 31, 40, 32, 40, 33, 21}).Append();
        // One entry for each call: the null string stands for Cancel and brings no message, 20 is
        // above 15, the largest number four bits hold, and 1 is taken.
        ev->Inputs = {QString(), QStringLiteral("20"), QStringLiteral("1")};
        QVERIFY(!ToggleLoopPoint(r, 2)); // cancelled
        QVERIFY(!ToggleLoopPoint(r, 2)); // no number of four bits
        QVERIFY(ToggleLoopPoint(r, 2));
        QCOMPARE(ev->Prompts.first(), QStringLiteral("Number of loop point"));
        QCOMPARE(ev->Messages.size(), 1);
        auto c = courseRecord(r);
        QVERIFY(IsLoopPoint(course::Flags(c.data()), 2));
        QCOMPARE(PositionFlagValue(course::Flags(c.data()), 2), 1);
        QVERIFY(!IsFreeOrderPoint(course::Flags(c.data()), 2));
        // A loop point keeps free order away; clearing it asks nothing.
        QVERIFY(!ToggleFreeOrderPoint(r, 3));
        QVERIFY(ToggleLoopPoint(r, 2));
        QCOMPARE(ev->Prompts.size(), 3);
        QCOMPARE(course::FlagByte(courseRecord(r).data(), 2), 0);

        QVERIFY(ToggleGroupPoint(r, 3));
        // The low four bits of the byte hold the value and the higher ones the kind, 64 for a
        // group and 16 for free order. A second toggle clears the whole byte.
        QCOMPARE(course::FlagByte(courseRecord(r).data(), 3), 64 + 1);
        QVERIFY(ToggleFreeOrderPoint(r, 1));
        QCOMPARE(course::FlagByte(courseRecord(r).data(), 1), 16 + 1);
        QVERIFY(ToggleGroupPoint(r, 3));
        QVERIFY(ToggleFreeOrderPoint(r, 1));
        QCOMPARE(course::FlagByte(courseRecord(r).data(), 3), 0);
        QCOMPARE(course::FlagByte(courseRecord(r).data(), 1), 0);
    }

    void legRoutesAndClimb()
    {
        // With both switches on, the commands update the length and climb stored in the course,
        // which the checks below read.
        ev->SetAutoLength(true);
        ev->SetAutoClimb(true);
        // A square with sides of 100, so each of the three legs is 1.0 long and the course 3.0.
        ev->AddPoint(1, 0, 0);
        ev->AddPoint(31, 100, 0);
        ev->AddPoint(32, 100, 100);
        ev->AddPoint(21, 0, 100);
        const qint32 r = TCourseBuilder("A").Codes({1, 31, 32, 21}).Append();
        TScopedPort line(CoursesPorts.MapLineLength, [](int n) { return n == 7 ? 2.5 : 0.0; });
        QVERIFY(SetCourseLegRoute(r, 1, 1, -2));
        auto c = courseRecord(r);
        // -2 is kept in an unsigned 16-bit word as 65536 - 2 and leaves the length at that of the
        // straight legs.
        QCOMPARE(GetU16(c.data(), C::LegLine(1, 1)), quint16(65534));
        QCOMPARE(GetReal(c.data(), C::Length), 3.0);
        QVERIFY(SetCourseLegRoute(r, 1, 1, 7));
        QCOMPARE(GetReal(courseRecord(r).data(), C::Length), 4.5);
        QVERIFY(SetCourseLegRoute(r, 1, 1, 0));
        c = courseRecord(r);
        QCOMPARE(GetU16(c.data(), C::LegLine(1, 1)), quint16(0));
        QCOMPARE(GetReal(c.data(), C::Length), 3.0);
        QVERIFY(!SetCourseLegRoute(r, 1, 1, 1001));

        // The text x is no number, so the second edit fails and the stored 35 stays.
        ev->Inputs = {QStringLiteral("35"), QStringLiteral("x")};
        QVERIFY(EditLegClimb(r, 1, 1));
        QCOMPARE(ev->Prompts, QStringList{"31->32"});
        int climb = 0;
        QVERIFY(GetClimb(1, 31, 32, climb));
        QCOMPARE(climb, 35);
        QCOMPARE(GetU16(courseRecord(r).data(), C::Climb), quint16(35));
        QVERIFY(!EditLegClimb(r, 1, 1));
        QVERIFY(GetClimb(1, 31, 32, climb));
        QCOMPARE(climb, 35);
    }

    void utmText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<uint>("value");
        QTest::newRow("number") << "5512345" << true << 5512345u;
        QTest::newRow("no number") << "abc" << true << 0u;
        // A half goes to the even neighbour, so 12.5 gives 12 and not 13.
        QTest::newRow("rounded to even") << "12.5" << true << 12u;
        QTest::newRow("largest") << "4294967295" << true << 4294967295u;
        QTest::newRow("too large") << "4294967296" << false << 0u;
        QTest::newRow("negative") << "-1" << false << 0u;
    }
    void utmText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(uint, value);
        // A start value that no row expects, so a refused text is seen to leave the output
        // untouched.
        quint32 v = 77;
        QCOMPARE(ParseUtmText(text, v), ok);
        QCOMPARE(v, ok ? value : 77u);
    }
};

VESK_TEST(TestMapCommands)
#include "tst_MapCommands.moc"
