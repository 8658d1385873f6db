/*
 * Tests how the punches on a runner's card are judged against a course, from the bare check up to
 * the result of a stored run. CheckPunchesAgainstCourse() takes neither course nor codes as
 * arguments: LoadCourseById() and PutCardCodes() must first put them into global state, and the
 * state of each punch is read back from CheckArrays. The later tests go through ComputeRunResult()
 * or GuessClassFromPunches() with a whole readout, where the course comes from the classes of the
 * event. The fixture supplies controls, courses, classes and runs, and is made anew for each test
 * and data row.
 */
#include "ReadoutFixture.h"
#include "TestMain.h"
#include "courses/CourseOfRun.h"
#include "datastore/CompetitionTables.h"
#include "datastore/PackedTime.h"
#include "datastore/fields/ControlDrawingFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/RunStartFields.h"
#include "results/PunchCheck.h"
#include "results/RunResult.h"

#include <QTest>

using namespace vesk;
using test::TCourseBuilder;

namespace {

// One course setup for check(). Positions count the controls after the start from 1, so with the
// default controls position 1 is control 31 and position 5 is control 35. The defaults describe a
// plain course to be run in order.
struct TCase {
    QList<int> groups;      // positions with a group flag
    QList<int> freeOrder;   // free-order control positions
    // Unlike the two lists above, these are codes, because the flag is stored with the control and
    // not with the course.
    QList<int> outOfOrder;  // control codes
    bool freeCourse = false;
    // Last position that has to be punched; 0 asks for the whole course.
    int earlyEnd = 0;
    bool fixedPass = true;
    // When false, a free-order control that was not punched no longer fails the course.
    bool requireFree = true;
};

} // namespace

// Lets QTest keep a TCase in a data column and fetch it again. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(TCase)

class TestPunchCheck : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    // Declared after the folders, so it is destroyed before them and its files go while their
    // folder is still there.
    std::unique_ptr<test::TReadoutEvent> fx;

private slots:
    // QTest calls this for each data row too, so a control flag set by one row is set in that
    // row's own event.
    void init() { fx = std::make_unique<test::TReadoutEvent>(folders.root()); }
    void cleanup() { fx.reset(); }

    // States expected per punch: 0 fits the course, 1 repeats a punch, 2 is out of sequence, 3 is
    // not on the course, 4 is a free-order control. An empty list means that the row does not
    // check them.
    void check_data()
    {
        QTest::addColumn<QList<int>>("punches");
        QTest::addColumn<TCase>("course");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<int>("missing");
        QTest::addColumn<int>("shortfall");
        QTest::addColumn<QList<int>>("states");
        const QList<int> inOrder{31, 32, 33, 34, 35};
        QTest::newRow("exact") << inOrder << TCase{} << true << 0 << 0 << QList<int>{0, 0, 0, 0, 0};
        QTest::newRow("foreign punch") << QList<int>{31, 32, 77, 33, 34, 35} << TCase{} << true << 0 << 0
                                       << QList<int>{0, 0, 3, 0, 0, 0};
        // After 31 the course wants 32, so 33 gets 2 and 32 then fits. Now 33 is wanted and does
        // not come again, so 34 and 35 get 2 as well. Nothing counts as missing, since each code
        // is on the card.
        QTest::newRow("swapped") << QList<int>{31, 33, 32, 34, 35} << TCase{} << false << 0 << 0
                                 << QList<int>{0, 2, 0, 2, 2};
        QTest::newRow("not punched") << QList<int>{31, 32, 34, 35} << TCase{} << false << 1 << 1 << QList<int>();
        QTest::newRow("punched twice") << QList<int>{31, 32, 32, 33, 34, 35} << TCase{} << true << 0 << 0
                                       << QList<int>{0, 0, 1, 0, 0, 0};
        TCase freeCourse;
        freeCourse.freeCourse = true;
        QTest::newRow("free course any order") << QList<int>{35, 33, 31, 34, 32} << freeCourse << true << 0 << 0
                                               << QList<int>{0, 0, 0, 0, 0};
        QTest::newRow("free course missing") << QList<int>{35, 33, 31, 34} << freeCourse << false << 1 << 1
                                             << QList<int>();
        TCase section;
        // Flags at 31 and 34 enclose 32 and 33, which may then come in either order. The flagged
        // controls themselves must keep their places, as the second row shows.
        section.groups = {1, 4};
        QTest::newRow("section any order") << QList<int>{31, 33, 32, 34, 35} << section << true << 0 << 0
                                           << QList<int>{0, 0, 0, 0, 0};
        QTest::newRow("section flags out of order") << QList<int>{34, 32, 33, 31, 35} << section << false << 0 << 0
                                                    << QList<int>();
        TCase out;
        out.outOfOrder = {33};
        // Control 33 carries the flag, so leaving it out neither fails the course nor counts as
        // missing.
        QTest::newRow("out of order control") << QList<int>{31, 32, 34, 35} << out << true << 0 << 0 << QList<int>();
        QTest::newRow("no punches") << QList<int>() << TCase{} << false << 5 << 5 << QList<int>();

        // Trailing positions that need no punch are passed.
        TCase early;
        // Position 3 is control 33, so 34 and 35 are not asked for.
        early.earlyEnd = 3;
        QTest::newRow("early end") << QList<int>{31, 32, 33} << early << true << 0 << 0 << QList<int>{0, 0, 0};
        TCase lastOut;
        lastOut.outOfOrder = {35};
        QTest::newRow("last control out of order") << QList<int>{31, 32, 33, 34} << lastOut << true << 0 << 0
                                                   << QList<int>{0, 0, 0, 0};
        // Flags that enclose nothing end and check in order.
        TCase adjacent;
        adjacent.groups = {2, 3};
        QTest::newRow("adjacent flags") << inOrder << adjacent << true << 0 << 0 << QList<int>{0, 0, 0, 0, 0};
        QTest::newRow("adjacent flags swapped") << QList<int>{31, 33, 32, 34, 35} << adjacent << false << 0 << 0
                                                << QList<int>();
        TCase lastButOne;
        // A single flag with no partner to close the section; the punches in order must still
        // pass.
        lastButOne.groups = {4};
        QTest::newRow("flag on last but one") << inOrder << lastButOne << true << 0 << 0 << QList<int>();
        // Free-order controls ahead of the fixed ones: the fixed part is 33, 34, 35.
        TCase freeFirst;
        freeFirst.freeOrder = {1, 2};
        QTest::newRow("free first in order") << inOrder << freeFirst << true << 0 << 0
                                             << QList<int>{4, 4, 0, 0, 0};
        QTest::newRow("free first at the end") << QList<int>{33, 34, 35, 32, 31} << freeFirst << true << 0 << 0
                                               << QList<int>{0, 0, 0, 4, 4};
        // Control 34 counts as missing, but the shortfall stays 0, unlike in the plain course of
        // "not punched", where both are 1.
        QTest::newRow("free first fixed missing") << QList<int>{31, 32, 33, 35} << freeFirst << false << 1 << 0
                                                  << QList<int>();
        // Control 31 is absent: the course fails, yet neither number counts it, as both leave out
        // the free-order part here.
        QTest::newRow("free control not punched") << QList<int>{32, 33, 34, 35} << freeFirst << false << 0 << 0
                                                  << QList<int>();
        TCase notRequired = freeFirst;
        notRequired.requireFree = false;
        QTest::newRow("free control not required") << QList<int>{32, 33, 34, 35} << notRequired << true << 0 << 0
                                                   << QList<int>();
    }
    void check()
    {
        QFETCH(QList<int>, punches);
        QFETCH(TCase, course);
        QFETCH(bool, passes);
        QFETCH(int, missing);
        QFETCH(int, shortfall);
        QFETCH(QList<int>, states);
        for (int code : course.outOfOrder)
            fx->SetControl(code, ControlField::OutOfOrder, 1);
        // The fixture calls this after setting the codes and before the course is stored, so the
        // flags are saved with it.
        const qint32 id = fx->Course(test::DefaultControls(), [&](TCourseBuilder &b) {
            for (int p : course.groups)
                b.Group(p, 1);
            for (int p : course.freeOrder)
                b.FreeOrder(p);
            if (course.freeCourse)
                b.Byte(CourseField::FreeOrder, 1);
        });
        LoadCourseById(0, true, id, 0, 0, 0, 0, false);
        test::PutCardCodes(punches);
        // No row expects -1, so a number left unset by the check shows up as a failure.
        int gotMissing = -1, gotShortfall = -1;
        QCOMPARE(CheckPunchesAgainstCourse(int(punches.size()), course.earlyEnd, TOmittedLegs{}, course.fixedPass,
                                           course.requireFree, gotMissing, gotShortfall),
                 passes);
        QCOMPARE(gotMissing, missing);
        QCOMPARE(gotShortfall, shortfall);
        // Entry 0 of the check arrays is not used; punch i of the list stands at i + 1.
        for (int i = 0; i < states.size(); ++i)
            QCOMPARE(int(CheckArrays.PunchState[size_t(i + 1)]), states[i]);
    }

    void omittedLegsAndControlNumbers()
    {
        // Control 36 records the code 136 on the card.
        fx->SetControl(36, ControlField::SameECode, 0);
        fx->SetControl(36, ControlField::ECode, 136);
        LoadCourseById(0, true, fx->Course({31, 36, 33, 34}), 0, 0, 0, 0, false);
        // The course wants 31, 36, 33, 34, and 33 is not on the card. It passes with nothing
        // missing only because of the omitted legs below.
        test::PutCardCodes({31, 136, 34, 136});
        TOmittedLegs omitted{3, 0, 4};
        int missing, shortfall;
        QVERIFY(CheckPunchesAgainstCourse(4, 0, omitted, true, true, missing, shortfall));
        QCOMPARE(missing, 0);
        // The course side holds the code the card records, 136, while each punch is translated
        // back to control 36, even the repeated one in fourth place.
        QCOMPARE(CheckArrays.CourseCode[2], 136);
        QCOMPARE(CheckArrays.PunchControlNo[2], 36);
        QCOMPARE(CheckArrays.PunchControlNo[4], 36);
        QCOMPARE(CheckArrays.PunchControlNo[3], 34);
        // More punches than the arrays hold are cut to 192.
        test::PutCardCodes({});
        QVERIFY(!CheckPunchesAgainstCourse(500, 0, TOmittedLegs{}, true, true, missing, shortfall));
        QCOMPARE(CheckArrays.CardPunches, MaxCardPunches);
    }

    void guessClass()
    {
        const qint32 a = fx->Course({31, 32, 33}, {}, "A");
        const qint32 b = fx->Course({33, 32}, {}, "B");
        const qint32 h21 = fx->ev->AddClass("H21", a);
        fx->ev->AddClass("D21", b);
        QCOMPARE(GuessClassFromPunches(test::Readout(5, {31, 32, 33})), h21);
        // Course A is swapped here. Course B, 33 then 32, is on the card in order, but after an
        // extra 31: check() lets an extra punch pass, guessing a class does not.
        QCOMPARE(GuessClassFromPunches(test::Readout(5, {31, 33, 32})), -1);
        // Two classes now share course A, so the same card no longer points to a single class and
        // the answer is -1.
        fx->ev->AddClass("H20", a);
        QCOMPARE(GuessClassFromPunches(test::Readout(5, {31, 32, 33})), -1);
    }

    void freeOrderCourseIsNeverMispunched()
    {
        const qint32 free = fx->Course(test::DefaultControls(), [](test::TCourseBuilder &b) {
            b.Byte(CourseField::FreeOrder, 1);
        });
        const qint32 freeClass = fx->ev->AddClass("Score", free);
        const qint32 run = fx->Runner(freeClass, 201);
        int missing, shortfall;
        QCOMPARE(ComputeRunResult(run, 201, 0, test::Readout(201, {35, 33, 31}), true, true, 30, 0, missing,
                                  shortfall),
                 0);
        // Controls 32 and 34 were not punched. They are counted, but the result stays 0 and no
        // message is sent.
        QCOMPARE(missing, 2);
        QCOMPARE(fx->ev->Messages.size(), 0);
        QCOMPARE(ComputeRunResult(run, 201, 0, test::Readout(201, {35, 33, 31}), false, true, 30, 0, missing,
                                  shortfall),
                 0);
        QCOMPARE(CheckArrays.CardPunches, 3);
        // A mispunch in a fixed course says so when asked to.
        const qint32 cls = fx->ev->AddClass("H21", fx->Course(test::DefaultControls()));
        const qint32 other = fx->Runner(cls, 202, 0, 0, "Jan");
        QCOMPARE(ComputeRunResult(other, 202, 0, test::Readout(202, {31}), true, true, 30, 0, missing, shortfall),
                 int(rsMispunch));
        QCOMPARE(fx->ev->Messages, QStringList{"Competitor Jan is disqualified"});
    }

    // A class without a course has nothing to check the card against: the
    // run is not OK, and the reader is told, even with the course of another
    // class still loaded.
    void classWithoutCourseIsNotOk()
    {
        const qint32 cls = fx->ev->AddClass("H21", fx->Course(test::DefaultControls()));
        // Course 0 means that the class has none.
        const qint32 bare = fx->ev->AddClass("Open", 0);
        const qint32 placed = fx->Runner(cls, 301, 0, 0, "Jan");
        const qint32 run = fx->Runner(bare, 302, 0, 0, "Eva");
        int missing, shortfall;
        // Jan's run goes first to leave the course of H21 loaded. Eva's card holds just those
        // controls, so it would pass if that course were used for her.
        QCOMPARE(ComputeRunResult(placed, 301, 0, test::Readout(301, test::DefaultControls()), true, true, 30, 0, missing,
                                  shortfall),
                 0);
        QCOMPARE(ComputeRunResult(run, 302, 0, test::Readout(302, test::DefaultControls()), true, true, 30, 0, missing,
                                  shortfall),
                 int(rsMispunch));
        QCOMPARE(fx->ev->Messages, QStringList{"The class of competitor Eva has no course: the punches cannot be checked"});
    }

    void loopsAnyVariant()
    {
        // S, 31, M, 37, 38, M, 39, M, 34, F with master point 1 (control 40).
        const qint32 loops = TCourseBuilder("L").Codes({1, 31, 40, 37, 38, 40, 39, 40, 34, 21})
                                 .Loop(2, 1).Loop(5, 1).Loop(7, 1).Variants(2).Stage(1).Append();
        const qint32 cls = fx->ev->AddClass("H21", loops);
        // Number 3 of the class gets variant 1, with loop 37-38 first. The run is given that
        // number below.
        fx->ev->AddTeamVariant(cls, 3, 1);
        const qint32 run = fx->Runner(cls, 700);
        LoadRecordInPlace(rkRun, run);
        SetU16(RunBuf, RunField::NoInClass, 3);
        WriteRecordInPlace(rkRun);
        // This card has loop 39 first, which is the other variant: a mispunch while runners are
        // held to their own, a valid run once any variant is allowed.
        const TCardReadout second = test::Readout(700, {31, 40, 39, 40, 37, 38, 40, 34});
        int missing, shortfall;
        QCOMPARE(ComputeRunResult(run, 700, 0, second, true, false, 30, 0, missing, shortfall), int(rsMispunch));
        EventBuf[EventField::LoopsAnyVariant] = 1;
        QCOMPARE(ComputeRunResult(run, 700, 0, second, true, false, 30, 0, missing, shortfall), 0);
        // The variant that fitted stays loaded: position 3, the first control after the first
        // master point, is now 39.
        QCOMPARE(CurrentCourse.Codes[3], quint16(39));
        // A card that fits no variant ends with the run's own course.
        const TCardReadout wrong = test::Readout(700, {31, 40, 39, 40, 38, 37, 40, 34});
        QCOMPARE(ComputeRunResult(run, 700, 0, wrong, true, false, 30, 0, missing, shortfall), int(rsMispunch));
        QCOMPARE(CurrentCourse.Codes[3], quint16(37));
    }
};

VESK_TEST(TestPunchCheck)
#include "tst_PunchCheck.moc"
