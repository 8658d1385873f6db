/*
 * Checks the editing of a course as a list of codes. TCourseByCodes opens a stored course, offers
 * the controls, starts and finishes of the stage, and changes a copy of its own that reaches the
 * store with Save. Positions passed to it count in Entries, where 0 is the start and the last one
 * is the finish. Each test has a fresh event with course A over 1, 31, 32 and 21.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/CourseAccess.h"
#include "courses/CourseByCodes.h"
#include "courses/Kontroly.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlFields.h"
#include "foundation/Prompts.h"

#include <QTest>
#include <cstring>

using namespace vesk;
using test::TCourseBuilder;

namespace {
// Takes the whole stored record, so that a change in any field shows. The two pointers select the
// vector's range constructor and the bytes are copied, so later loads into CourseBuf do not touch
// the result.
std::vector<quint8> CourseBytes(qint32 id)
{
    LoadRecordInPlace(rkCourse, id);
    return {CourseBuf, CourseBuf + CourseBufSize};
}
} // namespace

class TestCourseByCodes : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;
    qint32 course = 0;

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        for (int n : {1, 2, 31, 32, 33, 11, 901, 21, 22})
            ev->AddPoint(n, n, 0);
        course = TCourseBuilder("A").Codes({1, 31, 32, 21}).Append();
    }
    void cleanup() { ev.reset(); }

    void listsOfTheStage()
    {
        TCourseByCodes c;
        QVERIFY(c.Open(course));
        // The codes are padded to three characters, which makes the order of the texts that of the
        // numbers. Finishes are listed less 20, so 21 and 22 appear as 1 and 2.
        QCOMPARE(c.SourceCodes, (QStringList{" 11", " 31", " 32", " 33", "901"}));
        QCOMPARE(c.Starts, (QList<int>{1, 2}));
        QCOMPARE(c.Finishes, (QList<int>{1, 2}));
        QCOMPARE(c.Entries(), (QStringList{"S:1", " 31", " 32", "F:1"}));
        // Nothing goes after the finish; the start and finish stay.
        QVERIFY(c.CanInclude(2) && !c.CanInclude(3));
        QVERIFY(!c.CanExclude(0) && c.CanExclude(1) && !c.CanExclude(3));
        QVERIFY(!c.Exclude(0));
        QVERIFY(!c.Exclude(3));
        QCOMPARE(ev->Messages, (QStringList{"Start can be changed in combo box only",
                                            "Finish can be changed in combo box only"}));
    }

    void typedCodesAreIncludedOnTheCopyOnly()
    {
        const auto before = CourseBytes(course);
        TCourseByCodes c;
        QVERIFY(c.Open(course));
        int source = -1;
        // A control the stage lacks is made after asking.
        ev->Answers = {mrYes};
        // Included behind entry 1, the code lands at entry 2, which is the result; source receives
        // its place in SourceCodes. The new control is stored at once, while the course still
        // waits for Save.
        QCOMPARE(c.TypeCode("45", 1, source), 2);
        QCOMPARE(ev->Messages.value(0), QStringLiteral("This object does not exist, add it?"));
        QCOMPARE(c.SourceCodes.value(source), QStringLiteral(" 45"));
        QVERIFY(LoadControl(1, 45));
        QCOMPARE(GetReal(ControlBuf, ControlField::X), 100.0);
        QCOMPARE(GetReal(ControlBuf, ControlField::Y), 60.0);
        QCOMPARE(c.Entries(), (QStringList{"S:1", " 31", " 45", " 32", "F:1"}));
        // No stops, a start number is refused.
        ev->Answers = {mrNo};
        QCOMPARE(c.TypeCode("46", 1, source), -1);
        QVERIFY(!LoadControl(1, 46));
        QCOMPARE(c.TypeCode("5", 1, source), -1);
        QCOMPARE(ev->Messages.last(), QStringLiteral("Entered code does not match neither control point nor map exchange"));
        QCOMPARE(c.TypeCode("2", 1, source), -1);
        QCOMPARE(c.Include(33, 0), 1);
        c.SetFinish(2);
        c.SetStart(2);
        QCOMPARE(c.Entries(), (QStringList{"S:2", " 33", " 31", " 45", " 32", "F:2"}));
        // Entry 2 is " 31" by now, as 33 was put in right behind the start.
        QVERIFY(c.Exclude(2));
        QCOMPARE(c.Entries(), (QStringList{"S:2", " 33", " 45", " 32", "F:2"}));
        // The stored course is untouched until the copy is saved.
        QCOMPARE(CourseBytes(course), before);
        // The comparison above has just loaded the old course into CourseBuf, and Save must still
        // write the edited one. That has three controls, so start 2 is at position 0 and finish 2,
        // code 22, at position 4.
        c.Save();
        LoadRecordInPlace(rkCourse, course);
        QCOMPARE(course::Code(CourseBuf, 0, 1), 2);
        QCOMPARE(course::Code(CourseBuf, 4, 1), 22);
        QCOMPARE(course::Positions(CourseBuf), 3);
        QCOMPARE(course::Name(CourseBuf), QStringLiteral("A"));
    }

    void allCodesInAndOut()
    {
        TCourseByCodes c;
        QVERIFY(c.Open(course));
        c.ExcludeAll();
        QCOMPARE(c.Entries(), (QStringList{"S:1", "F:1"}));
        // All codes of the stage go in behind the start, in the order of SourceCodes, including
        // 11, 33 and 901, which the course did not have before.
        c.IncludeAll(0);
        QCOMPARE(c.Entries(), (QStringList{"S:1", " 11", " 31", " 32", " 33", "901", "F:1"}));
    }
};

VESK_TEST(TestCourseByCodes)
#include "tst_CourseByCodes.moc"
