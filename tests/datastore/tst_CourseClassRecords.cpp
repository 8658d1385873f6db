/*
 * Checks course, class, climb and team-variant records, from the defaults of a cleared record to
 * lookups, copies and renames through the index files. Data moves through shared global buffers: a
 * slot clears CourseBuf, ClassBuf or another buffer, fills fields by offset, appends the record to
 * a typed file and then searches for it. Slots that need files first build an EventFixture, which
 * empties the files, builds their indexes and collects message boxes. CurrentStage is global too
 * and steers lookups, so slots that change it set it back to 1.
 */
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClimbFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/TeamVariantFields.h"
#include "foundation/Prompts.h"

#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>

using namespace vesk;
namespace C = CourseField;
namespace K = ClassField;

namespace {

// Empty typed files of the course kinds with their index files, as an opened
// event has them; message boxes are recorded instead of shown.
class EventFixture {
public:
    // Rewrite truncates whatever an earlier slot left under the same file names, so record numbers
    // start at 1 again. The files must exist before the indexes are built over them. Courses get a
    // second index, the other three kinds one.
    explicit EventFixture(const QString &folder)
    {
        InitRecordLayouts();
        CurrentStage = 1;
        ClearEventRecord();
        for (TRecordKind kind : {rkCourse, rkClass, rkTeamVariant, rkClimb}) {
            RecordFile(kind).Assign(folder + "/ev.$V" + RecordFileLetter(kind));
            RecordFile(kind).Rewrite();
        }
        BuildIndexFile(rkCourse, 1);
        BuildIndexFile(rkCourse, 2);
        BuildIndexFile(rkClass, 1);
        BuildIndexFile(rkTeamVariant, 1);
        BuildIndexFile(rkClimb, 1);
        for (TRecordKind kind : {rkCourse, rkClass, rkTeamVariant, rkClimb})
            SelectIndex(kind, 1);
        // The answerer captures this, so it may stay installed only while the fixture lives. It
        // reads answer when a box comes up, which lets a slot switch from No to Yes between two
        // calls.
        m_old = SetMessageDlgAnswerer([this](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons, int) {
            messages << msg;
            return answer;
        });
    }
    ~EventFixture()
    {
        // The answerer goes first, as it points into this object; then the index files are closed
        // before the record files they belong to.
        SetMessageDlgAnswerer(m_old);
        CloseAllIndexFiles();
        for (TRecordKind kind : {rkCourse, rkClass, rkTeamVariant, rkClimb})
            RecordFile(kind).Close();
    }

    // Appends directly, without the duplicate check of AddCourse. Legs is set after the clearing,
    // which would reset it to 1.
    void addCourse(const QString &name, int legs)
    {
        ClearCourseRecord();
        SetText(CourseBuf, C::Name, 30, name);
        CourseBuf[C::Legs] = quint8(legs);
        AppendRecord(rkCourse);
    }
    // Returns the new record number and leaves the class in ClassBuf, where combinedLegs goes on
    // editing it.
    qint32 addClass(const QString &name)
    {
        ClearClassRecord();
        SetText(ClassBuf, K::Name, 30, name);
        AppendRecord(rkClass);
        return GetRecordId(rkClass);
    }

    QStringList messages;
    int answer = mrOk;

private:
    MessageDlgAnswerer m_old;
};

// Answers the input boxes with a text while it lives.
class InputAnswer {
public:
    explicit InputAnswer(const QString &text)
    {
        m_old = SetInputQueryAnswerer([text](const QString &, const QString &, QString &value) {
            value = text;
            return true;
        });
    }
    ~InputAnswer() { SetInputQueryAnswerer(m_old); }

private:
    InputQueryAnswerer m_old;
};

} // namespace

// newCourse, positionFlags, legCodesOnBranches and newClass work on the buffers alone. The other
// test slots each build their own fixture, so they do not see each other's records.
class TestCourseClassRecords : public QObject {
    Q_OBJECT
    test::TestFolders folders;

private slots:
    void newCourse()
    {
        CurrentStage = 4;
        // Shows any checked field that the clearing fails to set: an untouched 16-bit field would
        // read 0x5A5A, or 23130.
        std::memset(CourseBuf, 0x5A, CourseBufSize);
        ClearCourseRecord();
        QCOMPARE(GetU16(CourseBuf, C::Code(0, 1)), quint16(1));
        QCOMPARE(GetU16(CourseBuf, C::Code(1, 1)), quint16(21));
        QCOMPARE(GetU16(CourseBuf, C::Code(1, 2)), quint16(0));
        QCOMPARE(CourseBuf[C::SharedPosition(0)], quint8(1));
        QCOMPARE(CourseBuf[C::SharedPosition(1)], quint8(1));
        QCOMPARE(CourseBuf[C::SharedPosition(2)], quint8(0));
        QCOMPARE(CourseBuf[3609], quint8(2));
        QCOMPARE(GetU16(CourseBuf, C::Stage), quint16(4));
        QCOMPARE(CourseBuf[C::Legs], quint8(1));
        QCOMPARE(GetU16(CourseBuf, C::MapCount), quint16(1));
        QCOMPARE(GetU16(CourseBuf, C::WinnerTimeMax), quint16(90));
        QCOMPARE(CourseBuf[3396], quint8(0)); // nothing left from before
        // The key is the stage in two digits and then the name cut to 30 characters, so a
        // 40-character name gives 2 + 30 = 32.
        QCOMPARE(CourseKey(3, QStringLiteral("A1")), QStringLiteral("03A1"));
        QCOMPARE(CourseKey(12, QString(40, 'x')).size(), 32);
        CurrentStage = 1;
    }

    void positionFlags()
    {
        quint8 flags[72] = {};
        // Position 3 ends up as 128 for the loop mark plus the value 2; kind 9 at position 5
        // leaves just its value 7.
        SetPositionFlag(flags, 3, pfLoop, 2);
        SetPositionFlag(flags, 4, pfButterfly, 1);
        SetPositionFlag(flags, 5, 9, 7);
        QCOMPARE(flags[3], quint8(130));
        QVERIFY(IsLoopPoint(flags, 3) && !IsGroupPoint(flags, 3));
        QCOMPARE(PositionFlagValue(flags, 3), 2);
        QVERIFY(IsButterflyPoint(flags, 4));
        QCOMPARE(flags[5], quint8(7));
        QVERIFY(!IsLoopPoint(flags, 99)); // outside the course

        ClearCourseRecord();
        // Positions leaves out the start and the finish: with 4 of them the finish stands at 5,
        // where the check no longer looks.
        SetI16(CourseBuf, C::Positions, 4);
        QVERIFY(!CourseHasPositionFlag(pfFreeOrder));
        SetPositionFlag(CourseBuf + C::PositionFlags, 4, pfFreeOrder, 0);
        QVERIFY(CourseHasPositionFlag(pfFreeOrder));
        SetPositionFlag(CourseBuf + C::PositionFlags, 5, pfGroup, 1); // the finish does not count
        QVERIFY(!CourseHasPositionFlag(pfGroup));
    }

    void legCodesOnBranches()
    {
        // start, two fork positions where only one branch has a control, a
        // shared junction, finish
        ClearCourseRecord();
        quint8 *c = CourseBuf;
        // With 3 positions the start is at 0 and the finish at 4. Branch 1 runs 1, 31, 40, 21 and
        // branch 2 runs 1, 32, 40, 21.
        SetI16(c, C::Positions, 3);
        c[C::Branches] = 2;
        SetU16(c, C::Code(1, 1), 31);
        SetU16(c, C::Code(2, 2), 32);
        SetU16(c, C::Code(3, 1), 40);
        c[C::SharedPosition(3)] = 1;
        SetU16(c, C::Code(4, 1), 21);
        c[C::SharedPosition(4)] = 1;
        // ClearCourseRecord marks position 1 as shared, which would let branch 2 use the 31 of
        // branch 1; a fork needs the mark off.
        c[C::SharedPosition(1)] = 0;
        int next = -1, prev = -1;
        CourseLegCodes(c, 0, 2, next, prev); // branch 2 skips position 1
        QCOMPARE(prev, 1);
        QCOMPARE(next, 32);
        // With no code of its own here, branch 2 falls back to the start's 1 for prev, and next is
        // the same 32 as from the start.
        CourseLegCodes(c, 1, 2, next, prev); // no control there on branch 2
        QCOMPARE(prev, 1);
        QCOMPARE(next, 32);
        CourseLegCodes(c, 2, 2, next, prev);
        QCOMPARE(prev, 32);
        QCOMPARE(next, 40); // branch 1's code at the junction
        CourseLegCodes(c, 1, 1, next, prev);
        QCOMPARE(prev, 31);
        QCOMPARE(next, 40);
        CourseLegCodes(c, 4, 1, next, prev); // from the finish: no leg
        QCOMPARE(prev, 0);
        QCOMPARE(next, 1);

        // Taken before the TTrate is created, because c points into CourseBuf and would see it
        // cleared.
        std::array<quint8, CourseBufSize> copy;
        std::memcpy(copy.data(), c, CourseBufSize);
        TTrate course; // clears CourseBuf
        course.Data = copy;
        // LegCodes takes the position a leg arrives at, CourseLegCodes the one it leaves: on
        // branch 1 position 3 gives the leg 31 to 40, which the free function returned for
        // position 1. On branch 2 the same position gives 0 for both codes.
        course.LegCodes(3, 2, next, prev); // arriving at the junction on branch 2
        QCOMPARE(next, 0);
        QCOMPARE(prev, 0);
        course.LegCodes(3, 1, next, prev);
        QCOMPARE(next, 40);
        QCOMPARE(prev, 31);
        course.LegCodes(2, 2, next, prev);
        QCOMPARE(next, 32);
        QCOMPARE(prev, 1);
        // Position 71, far past the finish at 4, gives the last leg, 40 to 21.
        course.LegCodes(71, 1, next, prev);
        QCOMPARE(next, 21);
        QCOMPARE(prev, 40);
    }

    void addFindAndCopyCourses()
    {
        EventFixture ev(folders.root());
        QVERIFY(AddCourse(QStringLiteral("A1")));
        QVERIFY(!AddCourse(QStringLiteral("A1")));
        QCOMPARE(ev.messages, QStringList{"Course name A1 already exists."});
        QVERIFY(AddCourse(QStringLiteral("B2")));
        // Trailing blanks are ignored, and the first argument does not choose the stage: 7 still
        // finds B2 while CurrentStage is 1, and 1 misses A1 once CurrentStage is 2.
        QCOMPARE(FindCourseByName(7, QStringLiteral("B2  ")), 2);
        QCOMPARE(FindCourseByName(1, QStringLiteral("C3")), -1);
        CurrentStage = 2;
        QCOMPARE(FindCourseByName(1, QStringLiteral("A1")), -1); // another stage
        CurrentStage = 1;

        LoadCourseRecordByName(QStringLiteral("A1"));
        QCOMPARE(GetText(CourseBuf, C::Name, 30), QStringLiteral("A1"));
        // The 120 marks A1's data, so the copies can be recognised. The load must leave the file
        // on this record, because WriteRecordInPlace writes where the file stands.
        SetU16(CourseBuf, C::Climb, 120);
        WriteRecordInPlace(rkCourse);

        QVERIFY(CopyCourse(QStringLiteral("A1"), QStringLiteral("A1 copy")));
        QCOMPARE(FindCourseByName(1, QStringLiteral("A1 copy")), 3);
        QVERIFY(!CopyCourse(QStringLiteral("none"), QStringLiteral("X")));
        // overwriting asks; No leaves the target alone
        ev.answer = mrNo;
        QVERIFY(!CopyCourse(QStringLiteral("A1"), QStringLiteral("B2")));
        QCOMPARE(ev.messages.last(), QStringLiteral("Course name B2 already exists. Overwrite?"));
        ev.answer = mrYes;
        // Overwriting puts A1's data into record 2 but keeps that record's own name and number, so
        // the file stays at 3 records.
        QVERIFY(CopyCourse(QStringLiteral("A1"), QStringLiteral("B2")));
        QCOMPARE(LastRecordNo(rkCourse), 3);
        QVERIFY(LoadRecord(rkCourse, 2));
        QCOMPARE(GetU16(CourseBuf, C::Climb), quint16(120));
        QCOMPARE(GetText(CourseBuf, C::Name, 30), QStringLiteral("B2"));
        QCOMPARE(GetRecordId(rkCourse), 2);

        QCOMPARE(NthCourseId(true, 2), 3); // index order: A1, A1 copy, B2
        QCOMPARE(NthCourseId(true, 4), -1);
        // Also index order: the third name is B2, record 2, where file order would give record 3.
        QCOMPARE(NthCourseId(false, 3), 2);

        // A rename writes the new name, then moves the index key.
        QVERIFY(LoadRecordInPlace(rkCourse, 2));
        SetText(CourseBuf, C::Name, 30, QStringLiteral("Z9"));
        WriteRecordInPlace(rkCourse);
        // The old name has to be passed in, since the record already holds the new one and the
        // index still has the old key.
        ReplaceCourseIndexKey(QStringLiteral("B2"), QStringLiteral("Z9"), 2);
        QCOMPARE(FindCourseByName(1, QStringLiteral("Z9")), 2);
        QCOMPARE(FindCourseByName(1, QStringLiteral("B2")), -1);

        auto obj = TTrate::CreateNth(1);
        QVERIFY(obj);
        QCOMPARE(GetText(obj->Data.data(), C::Name, 30), QStringLiteral("A1"));
        QVERIFY(!TTrate::CreateByRecordNo(9));
        TTrate::FreeAndNil(obj);
        QVERIFY(!obj);
    }

    // In these rows 2 legs give 2 branches but 7 legs give 5, so the branch count is not simply
    // the leg count. Text that is no number, or 0 legs, refuses the course.
    void addCourseInRelayStage_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("added");
        QTest::addColumn<int>("legs");
        QTest::addColumn<int>("branches");
        QTest::newRow("7 legs") << "7" << true << 7 << 5;
        QTest::newRow("2 legs") << "2" << true << 2 << 2;
        QTest::newRow("not a number") << "x" << false << 0 << 0;
        QTest::newRow("no legs") << "0" << false << 0 << 0;
    }
    void addCourseInRelayStage()
    {
        QFETCH(QString, answer);
        QFETCH(bool, added);
        QFETCH(int, legs);
        QFETCH(int, branches);
        EventFixture ev(folders.root());
        // In a relay stage AddCourse asks for the legs in an input box. The flag is set after the
        // fixture, whose constructor clears the event record.
        SetStageRelay(1, true);
        InputAnswer input(answer);
        QCOMPARE(AddCourse(QStringLiteral("R")), added);
        QCOMPARE(LastRecordNo(rkCourse), added ? 1 : 0);
        if (!added) {
            QCOMPARE(ev.messages.size(), 1);
            return;
        }
        QVERIFY(LoadRecord(rkCourse, 1));
        QCOMPARE(int(CourseBuf[C::Legs]), legs);
        QCOMPARE(int(CourseBuf[C::Branches]), branches);
    }

    void newClass()
    {
        CurrentStage = 2;
        SetStageRelay(2, true);
        std::memset(ClassBuf, 0x5A, ClassBufSize);
        ClearClassRecord();
        QCOMPARE(GetU16(ClassBuf, K::StageSet), quint16(0xFFFF));
        for (int s = 1; s <= 10; ++s) {
            QCOMPARE(GetU16(ClassBuf, K::TimeLimit(s)), quint16(150)); // stage 10 too
            QCOMPARE(ClassBuf[K::Loss(s)], quint8(0));
            QCOMPARE(ClassBuf[K::CombinedCount(s)], quint8(0));
            QCOMPARE(ClassTimePrecision(ClassBuf, s), 0);
            QCOMPARE(ClassBuf[K::DrawMethod(s)], quint8(8));
            QCOMPARE(GetReal(ClassBuf, K::FirstStart(s)), 1.0);
            QCOMPARE(GetReal(ClassBuf, K::StartInterval(s)), 2.0);
        }
        QCOMPARE(GetText(ClassBuf, K::RelayResultsTemplate, 20), QStringLiteral("ResultsRelay"));
        QCOMPARE(GetText(ClassBuf, K::DefaultText, 20), QStringLiteral("DEFAULT"));
        QCOMPARE(ClassBuf[K::PenaltyMinutes], quint8(10));
        QCOMPARE(GetU16(ClassBuf, 1297), quint16(150));
        QCOMPARE(ClassBuf[1303], quint8(0));
        // Both settings are global and this slot has no fixture, so they are put back by hand.
        SetStageRelay(2, false);
        CurrentStage = 1;
    }

    void findClasses()
    {
        EventFixture ev(folders.root());
        ev.addClass(QStringLiteral("H21"));
        const qint32 d21 = ev.addClass(QStringLiteral("D21E"));
        // FindClassByName ignores case and surrounding blanks but needs the whole name.
        // ClassOrdinalByName minds the case and returns the place in index order: D21E sorts
        // before H21, so H21 is second although it is record 1.
        QCOMPARE(FindClassByName(QStringLiteral(" d21e ")), d21);
        QCOMPARE(FindClassByName(QStringLiteral("D21")), -1);
        QCOMPARE(ClassOrdinalByName(QStringLiteral("H21")), 2);
        QCOMPARE(ClassOrdinalByName(QStringLiteral("h21")), -1);
        QCOMPARE(NthClassName(1), QStringLiteral("D21E"));
        QCOMPARE(NthClassId(3), -1);

        // the caller's current class stays in the buffer and under the position
        QVERIFY(LoadRecordInPlace(rkClass, 1));
        // To get this name another record must be read, after which both ClassBuf and the file
        // position are restored; the write below depends on both.
        QCOMPARE(ClassNameText(d21), QStringLiteral("D21E"));
        QCOMPARE(GetText(ClassBuf, K::Name, 30), QStringLiteral("H21"));
        QVERIFY(WriteRecordInPlace(rkClass));
        QCOMPARE(ClassNameText(0), QString());
        QCOMPARE(ClassNameText(5), QString());
        QVERIFY(LoadRecordInPlace(rkClass, d21));
        DeleteRecord(rkClass);
        QCOMPARE(ClassNameText(d21), QString());

        auto obj = TKategorie::CreateByName(QStringLiteral("h21"));
        QVERIFY(obj);
        QCOMPARE(obj->Kind, qint32(rkClass));
        QVERIFY(!TKategorie::CreateByName(QStringLiteral("D21E")));
    }

    void legsAndCourses()
    {
        EventFixture ev(folders.root());
        ev.addCourse(QStringLiteral("Relay"), 3); // record 1
        ev.addCourse(QStringLiteral("Short"), 1); // record 2
        ClearCourseRecord();
        SetText(CourseBuf, C::Name, 30, QStringLiteral("Long"));
        SetU16(CourseBuf, C::Code(1, 1), 31);
        // Separates two ways of counting: NthControlCode passes over 650, so the second control is
        // 45, while CourseCode goes by position and returns 650 itself.
        SetU16(CourseBuf, C::Code(2, 1), 650);
        SetU16(CourseBuf, C::Code(3, 1), 45);
        SetU16(CourseBuf, C::Climb, 210);
        AppendRecord(rkCourse); // record 3

        ClearClassRecord();
        QCOMPARE(CurrentClassLegCount(), 1); // no course
        // The leg count comes from the assigned course, 3 for Relay, until CombinedCount is set.
        // Then the combined entries decide: 2 legs, the second on course 3.
        SetI16(ClassBuf, K::CourseId(1), 1);
        QCOMPARE(CurrentClassLegCount(), 3);
        QCOMPARE(ClassCourseOfLeg(1, 2), 1);
        ClassBuf[K::CombinedCount(1)] = 2;
        ClassBuf[K::CombinedCourse(1, 1)] = 2;
        ClassBuf[K::CombinedCourse(1, 2)] = 3;
        QCOMPARE(CurrentClassLegCount(), 2);
        QCOMPARE(ClassCourseOfLeg(1, 2), 3);

        TKategorie cls;
        SetI16(cls.Data.data(), K::CourseId(2), 3);
        QCOMPARE(cls.CourseClimb(2), 210);
        QCOMPARE(cls.NthControlCode(2, 2), 45); // 650 is no control
        QCOMPARE(cls.NthControlCode(2, 3), 0);
        QCOMPARE(cls.CourseCode(2, 2), 650);
        // Finding no course has to clear CourseBuf, or the course loaded before would pass for
        // this stage's; the leg count is then 1.
        cls.CourseOfStage(5); // no course there
        QCOMPARE(GetText(CourseBuf, C::Name, 30), QString());
        QCOMPARE(cls.LegCount(5), 1);
    }

    // Each source is the relay leg that a combined leg takes. {1, 3, 3} leaves out 2, {3, 1, 2}
    // shows that order is free, and {1, 2, 4} has a 4 the course lacks, so the warning names the
    // unused 3.
    void combinedLegs_data()
    {
        QTest::addColumn<QList<int>>("sources");
        QTest::addColumn<QString>("warning");
        const QString unused = QStringLiteral("Combine team in class H has not used leg %1 in course Relay");
        QTest::newRow("legs 1 and 3 of 3") << QList<int>{1, 3, 3} << unused.arg(2);
        QTest::newRow("every leg") << QList<int>{3, 1, 2} << QString();
        QTest::newRow("leg beyond the course") << QList<int>{1, 2, 4} << unused.arg(3);
    }
    void combinedLegs()
    {
        QFETCH(QList<int>, sources);
        QFETCH(QString, warning);
        EventFixture ev(folders.root());
        ev.addCourse(QStringLiteral("Relay"), 3);
        ev.addClass(QStringLiteral("H"));
        // addClass left class H in ClassBuf; these edits stay in memory, since the check is handed
        // the buffer itself.
        ClassBuf[K::CombinedCount(1)] = quint8(sources.size());
        for (int i = 1; i <= sources.size(); ++i) {
            ClassBuf[K::CombinedCourse(1, i)] = 1;
            ClassBuf[K::CombinedSourceLeg(1, i)] = quint8(sources[i - 1]);
        }
        QCOMPARE(CheckCombinedLegs(ClassBuf, 1), warning.isEmpty());
        QCOMPARE(ev.messages, warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    void subSecondClasses()
    {
        EventFixture ev(folders.root());
        ClearClassRecord();
        ClassBuf[K::TimePrecision(1)] = 2; // a deleted class does not count
        AppendRecord(rkClass);
        QVERIFY(LoadRecordInPlace(rkClass, 1));
        DeleteRecord(rkClass);
        const qint32 id = ev.addClass(QStringLiteral("A"));
        QVERIFY(!StageUsesSubSeconds());
        // Reloads the class each time, so that earlier changes are kept and the file stands on the
        // record when it is written back.
        auto change = [id](int off, int value) {
            QVERIFY(LoadRecordInPlace(rkClass, id));
            ClassBuf[off] = quint8(value);
            QVERIFY(WriteRecordInPlace(rkClass));
        };
        change(K::TimePrecision(2), 1);
        QVERIFY(!StageUsesSubSeconds());
        CurrentStage = 2;
        QVERIFY(StageUsesSubSeconds());
        // StageSet is 16 bits, low byte first, and starts as 0xFFFF. Writing 1 and then 0 makes it
        // 0x0001, which takes the class out of stage 2 although its precision there is still set.
        change(K::StageSet, 1); // stage 1 only
        change(K::StageSet + 1, 0);
        QVERIFY(!StageUsesSubSeconds());
        CurrentStage = 0; // no stage: no class, and no shift by a negative count
        QVERIFY(!StageUsesSubSeconds());
        CurrentStage = 1;
    }

    void climbRecords()
    {
        EventFixture ev(folders.root());
        QCOMPARE(ClimbKey(1, 31, 45), 1031045);
        QCOMPARE(ClimbKey(1, 45, 31), 1045031);
        int climb = 77;
        // A code of 0 is turned away before climb is touched, so 77 survives, while a valid pair
        // without a record sets it to 0. Both return false.
        QVERIFY(!GetClimb(1, 0, 45, climb));
        QCOMPARE(climb, 77);
        QVERIFY(!GetClimb(1, 31, 45, climb));
        QCOMPARE(climb, 0);
        SetClimb(1, 31, 45, 20);
        // A repeated pair overwrites its record and the call with code 0 adds none, so four calls
        // leave two records.
        SetClimb(1, 31, 45, 35);
        SetClimb(1, 45, 31, 5);
        SetClimb(1, 0, 31, 9);
        QCOMPARE(LastRecordNo(rkClimb), 2);
        QVERIFY(GetClimb(1, 31, 45, climb));
        QCOMPARE(climb, 35);
        QVERIFY(GetClimb(1, 45, 31, climb));
        QCOMPARE(climb, 5);
        QVERIFY(!GetClimb(2, 31, 45, climb));
        QCOMPARE(FindClimb(1, 45, 31), 2);
        QCOMPARE(GetU16(ClimbBuf, ClimbField::FromCode), quint16(45));
    }

    void teamVariants()
    {
        EventFixture ev(folders.root());
        // Class and team make the key, 4 * 1000 + 17; the first argument does not change it.
        QCOMPARE(TeamVariantKey(1, 4, 17), 4017);
        QCOMPARE(TeamVariantKey(9, 4, 17), 4017);
        CurrentStage = 3;
        ClearTeamVariantRecord();
        QCOMPARE(GetI32(TeamVariantBuf, TeamVariantField::Variant), 1);
        QCOMPARE(GetU16(TeamVariantBuf, TeamVariantField::Stage), quint16(3));
        SetI16(TeamVariantBuf, TeamVariantField::ClassId, 4);
        SetI16(TeamVariantBuf, TeamVariantField::TeamNo, 17);
        SetI32(TeamVariantBuf, TeamVariantField::Variant, 6);
        AppendRecord(rkTeamVariant);
        // The record was stored with stage 3 but is found from stage 1, as its key holds no stage.
        CurrentStage = 1;

        auto team = TTeam::CreateByKey(4017);
        QVERIFY(team->Found);
        QCOMPARE(team->Variant(), 6);
        QCOMPARE(team->TeamNo(), 17);
        // An unknown key still yields an object, so callers must test Found. Its data is all zero,
        // unlike a fresh TTeam, which starts from the record defaults with variant 1.
        auto none = TTeam::CreateByKey(4018);
        QVERIFY(!none->Found);
        QVERIFY(none->Data == (std::array<quint8, TeamVariantBufSize>{}));
        TTeam fresh;
        QCOMPARE(fresh.Kind, qint32(rkTeamVariant));
        QCOMPARE(fresh.Variant(), 1);
    }
};
VESK_TEST(TestCourseClassRecords)
#include "tst_CourseClassRecords.moc"
