/*
 * Checks what the cells of the class and course editors accept, refuse and store. The tests fill a
 * TFixtureEvent of their own with classes, courses and competitors and load the record under test
 * into ClassBuf or CourseBuf, because editor functions such as SetClassOmittedLegs get no record
 * argument and work on the buffer. After a change ReadClass fetches the record again, so the
 * checks see what was stored. Refusals are judged by the return value together with ev.Messages,
 * which gathers the message texts in order. Dialogs and editor windows are replaced by lambdas.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "ScopedPort.h"
#include "courses/EditorCells.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/TeamVariantFields.h"
#include "foundation/Prompts.h"
#include "courses/CoursesPorts.h"

#include <QTest>

using namespace vesk;
namespace K = ClassField;
namespace C = CourseField;

namespace {

// Makes the named class the current record: FindRecord must give a number above 0, then
// ReadRecordInPlace refills ClassBuf. Values put into ClassBuf but not written are lost by this
// call, so it must not come between filling the buffer and the setter that uses it.
void ReadClass(const QString &name)
{
    QVERIFY(FindRecord(rkClass, ClassKey(name)) > 0);
    ReadRecordInPlace(rkClass);
}

// Collects the seven slots of the current stage from the freshly read record. An unused slot reads
// 0, so "2,4" gives 2, 4 and five zeros.
QList<int> OmittedLegs(const QString &name)
{
    ReadClass(name);
    QList<int> legs;
    for (int j = 1; j <= 7; ++j)
        legs << ClassBuf[K::OmittedLeg(CurrentStage, j)];
    return legs;
}

// Counts by walking the record numbers from 1 to the last, not by key. A number that LoadRecord
// refuses is skipped, and the walk overwrites TeamVariantBuf.
int TeamVariantsOf(qint32 classId)
{
    int n = 0;
    for (qint32 r = 1; r <= LastRecordNo(rkTeamVariant); ++r)
        if (LoadRecord(rkTeamVariant, r) && GetI16(TeamVariantBuf, TeamVariantField::ClassId) == classId)
            ++n;
    return n;
}

} // namespace

// Qt Test runs the private slots one after another. A slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. The folders are shared by the tests,
// whereas an event lives only inside the function that creates it.
class TestEditorCells : public QObject {
    Q_OBJECT
    test::TestFolders folders;

private slots:
    // Rows with stored false expect 7, the value that v holds before the call: a refused text must
    // leave the target alone. Text that is no number counts as 0 and is accepted, and 12.6 is
    // rounded to 13. The last row is far beyond what a qint64 can hold and must still be refused,
    // not wrapped into the range.
    void wholeNumbersKeepToTheirField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "42" << ByteMax << true << qint64(42);
        QTest::newRow("rounded") << "12.6" << WordMax << true << qint64(13);
        QTest::newRow("no number stores 0") << "x1" << ByteMax << true << qint64(0);
        QTest::newRow("byte 300") << "300" << ByteMax << false << qint64(7);
        QTest::newRow("word -5") << "-5" << WordMax << false << qint64(7);
        QTest::newRow("pace 700") << "700" << PaceMax << false << qint64(7);
        QTest::newRow("huge") << "99999999999999999999999" << WordMax << false << qint64(7);
    }
    void wholeNumbersKeepToTheirField()
    {
        QFETCH(QString, text);
        QFETCH(qint64, max);
        QFETCH(bool, stored);
        QFETCH(qint64, value);
        test::TFixtureEvent ev(folders.root());
        qint64 v = 7;
        QCOMPARE(CellWholeNumber(text, 0, max, v), stored);
        QCOMPARE(v, value);
        // Acceptance is silent; a refusal gives exactly one message, which names the max passed
        // in.
        QCOMPARE(ev.Messages.size(), stored ? 0 : 1);
        if (!stored)
            QCOMPARE(ev.Messages[0], QStringLiteral("Value must be in the range 0 to %1").arg(max));
    }

    // Refused rows expect the list in before, which "9,11" stores at the start of each run. The
    // highest leg accepted is 69, as the row "seven" shows, and 70 is one too many.
    void omittedLegs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<int>>("legs");
        const QList<int> before{9, 11, 0, 0, 0, 0, 0};
        QTest::newRow("repeated") << "3,5,5" << "Sequence of legs must be ascending [ 5 >= 5 ]" << before;
        QTest::newRow("eight") << "1,2,3,4,5,6,7,8" << "Number of legs can be max. 7" << before;
        QTest::newRow("too high") << "70" << "Number of leg is higher than 69" << before;
        QTest::newRow("semicolon") << "2;4" << "Invalid character ;" << before;
        QTest::newRow("two") << "2,4" << "" << QList<int>{2, 4, 0, 0, 0, 0, 0};
        QTest::newRow("seven") << "1,2,3,4,5,6,69" << "" << QList<int>{1, 2, 3, 4, 5, 6, 69};
        // Empty text puts 0 into the first slot only, so the 11 from "9,11" remains in the second.
        QTest::newRow("empty") << "" << "" << QList<int>{0, 11, 0, 0, 0, 0, 0};
    }
    void omittedLegs()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QList<int>, legs);
        test::TFixtureEvent ev(folders.root());
        ev.AddClass(QStringLiteral("H21"), 0);
        ReadClass(QStringLiteral("H21"));
        QVERIFY(SetClassOmittedLegs(QStringLiteral("9,11")));
        ReadClass(QStringLiteral("H21"));
        QCOMPARE(SetClassOmittedLegs(text), message.isEmpty());
        QCOMPARE(ev.Messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(OmittedLegs(QStringLiteral("H21")), legs);
    }

    void renameClass()
    {
        test::TFixtureEvent ev(folders.root());
        ev.AddClass(QStringLiteral("D21"), 0);
        const qint32 h = ev.AddClass(QStringLiteral("H21"), 0);
        ReadClass(QStringLiteral("H21"));
        QString key = QStringLiteral("unchanged");
        QVERIFY(!RenameClass(QStringLiteral("H21"), QStringLiteral("D21"), key));
        QCOMPARE(ev.Messages, QStringList{"Name already exist D21"});
        // The same name with blanks around it is no rename: the result is false, yet no second
        // message appears and key is not touched.
        QVERIFY(!RenameClass(QStringLiteral("H21"), QStringLiteral(" H21 "), key));
        QCOMPARE(ev.Messages.size(), 1);
        QCOMPARE(key, QStringLiteral("unchanged"));
        QVERIFY(RenameClass(QStringLiteral("H21"), QStringLiteral("H21E"), key));
        QCOMPARE(key, QStringLiteral("H21E"));
        // The new name leads to the number AddClass returned, so the class kept its record. A name
        // that is not found gives -1.
        QCOMPARE(FindClassByName(QStringLiteral("H21E")), h);
        QCOMPARE(FindClassByName(QStringLiteral("H21")), -1);
    }

    void classInUseIsKept()
    {
        test::TFixtureEvent ev(folders.root());
        const qint32 used = ev.AddClass(QStringLiteral("D21"), 0);
        ev.AddClass(QStringLiteral("H21"), 0);
        // This competitor comes first and has no run, so the message has to name the one the run
        // belongs to, not simply the first in the file.
        ev.AddCompetitor(QStringLiteral("A"));
        const qint32 c = ev.AddCompetitor(QStringLiteral("B"));
        ev.AddRun(c, used);
        ReadClass(QStringLiteral("D21"));
        QVERIFY(!ClassMayBeDeleted());
        QCOMPARE(ev.Messages, QStringList{QStringLiteral("Competitor ID %1 uses class D21").arg(c)});
        ReadClass(QStringLiteral("H21"));
        QVERIFY(ClassMayBeDeleted());
    }

    void teamsOfARelayClass()
    {
        test::TFixtureEvent ev(folders.root());
        SetStageRelay(1, true);
        const qint32 relay = test::TCourseBuilder(QStringLiteral("R"), 3).Codes({1, 31, 21}).Append();
        const qint32 single = test::TCourseBuilder(QStringLiteral("S")).Codes({1, 31, 21}).Append();
        const qint32 cls = ev.AddClass(QStringLiteral("H"), relay);
        ev.AddClass(QStringLiteral("D"), single);
        ReadClass(QStringLiteral("H"));
        // The mark is set and written beforehand, so the 0 checked below shows that
        // SetClassCompetitorCount cleared it while adding the four team records.
        ClassBuf[K::VariantsDrawn(1)] = 1;
        WriteRecordBack(rkClass);
        QVERIFY(SetClassCompetitorCount(QStringLiteral("4")));
        QCOMPARE(TeamVariantsOf(cls), 4);
        ReadClass(QStringLiteral("H"));
        QCOMPARE(int(GetU16(ClassBuf, K::CompetitorCount)), 4);
        QCOMPARE(int(ClassBuf[K::VariantsDrawn(1)]), 0);
        // Fewer teams keep the records; beyond three digits the key collides.
        QVERIFY(SetClassCompetitorCount(QStringLiteral("2")));
        QCOMPARE(TeamVariantsOf(cls), 4);
        ReadClass(QStringLiteral("H"));
        QVERIFY(!SetClassCompetitorCount(QStringLiteral("1000")));
        QCOMPARE(ev.Messages, QStringList{"Number of teams in a class can be max. 999"});
        ReadClass(QStringLiteral("H"));
        // The refused 1000 was not stored; the count is still the 2 of the previous call.
        QCOMPARE(int(GetU16(ClassBuf, K::CompetitorCount)), 2);
        // A class of one course takes any 16-bit number and makes no teams.
        ReadClass(QStringLiteral("D"));
        QVERIFY(SetClassCompetitorCount(QStringLiteral("1000")));
        QCOMPARE(LastRecordNo(rkTeamVariant), 4);
    }

    void combinedLegs()
    {
        test::TFixtureEvent ev(folders.root());
        QList<qint32> opened;
        // The lambda takes the place of the editor window and notes the class id for which it is
        // opened.
        test::TScopedPort showCombinedLegsEditor(CoursesPorts.ShowCombinedLegsEditor, [&opened](qint32 id) { opened << id; });
        const qint32 cls = ev.AddClass(QStringLiteral("H"), 0);
        ReadClass(QStringLiteral("H"));
        QVERIFY(!OpenCombinedLegs());
        QCOMPARE(ev.Messages, QStringList{"It has not been entered number of legs for combine teams in class H"});
        // A valid count opens the editor by itself, without a call of OpenCombinedLegs.
        QVERIFY(SetClassCombinedCount(QStringLiteral("3")));
        QCOMPARE(opened, QList<qint32>{cls});
        ReadClass(QStringLiteral("H"));
        QVERIFY(!SetClassCombinedCount(QStringLiteral("11")));
        QVERIFY(!SetClassCombinedCount(QStringLiteral("-1")));
        QVERIFY(!SetClassCombinedCount(QStringLiteral("x")));
        // One message is left from the OpenCombinedLegs call above, so the three refusals add only
        // two: one of them is silent.
        QCOMPARE(ev.Messages.size(), 3);
        ReadClass(QStringLiteral("H"));
        QCOMPARE(ClassCombinedCount(ClassBuf, 1), 3);
        QVERIFY(OpenCombinedLegs());
        QCOMPARE(opened.size(), 2);
    }

    void stageAndStartIntervals()
    {
        test::TFixtureEvent ev(folders.root(), 2);
        const qint32 course = test::TCourseBuilder(QStringLiteral("A")).Codes({1, 31, 21}).Append();
        ev.AddClass(QStringLiteral("H"), course);
        ReadClass(QStringLiteral("H"));
        // The count goes into ClassBuf and is not written here. The setters below work on that
        // buffer, so reading the class again before them would lose the 5 that the expected last
        // start depends on.
        SetU16(ClassBuf, K::CompetitorCount, 5);
        SetClassStartInterval(5, 60);
        SetClassStartInterval(6, 10);
        ReadClass(QStringLiteral("H"));
        // Five competitors, the first at 60 and the other four in steps of 10: 60 + 4 * 10 = 100.
        QCOMPARE(GetReal(ClassBuf, K::LastStart(1)), 100.0);
        SetClassStartInterval(7, 30);
        ReadClass(QStringLiteral("H"));
        // The 30 passed with 7 comes back unchanged as the last start and replaces the calculated
        // 100.
        QCOMPARE(GetReal(ClassBuf, K::LastStart(1)), 30.0);
        // Taking the class out of the current stage also clears its course there; its place in
        // stage 2 stays.
        SetClassStage(false);
        ReadClass(QStringLiteral("H"));
        QVERIFY(!ClassRunsInStage(ClassBuf, 1));
        QVERIFY(ClassRunsInStage(ClassBuf, 2));
        QCOMPARE(ClassCourseId(ClassBuf, 1), 0);
    }

    void reportTemplateName()
    {
        test::TFixtureEvent ev(folders.root());
        QString chosen;
        // Returns false unless title and filter are the expected ones, so a wrong request makes
        // the successful choice below fail. Because chosen is captured by reference, the test can
        // change the picked file between calls.
        const FileDialogRunner old = SetFileDialogRunner([&chosen](const TFileDialogRequest &request, QString &file) {
            if (request.title != QLatin1String("Select report") || !request.filter.contains(QLatin1String("*.vre")))
                return false;
            file = chosen;
            return true;
        });
        QString name = QStringLiteral("kept");
        chosen = QStringLiteral("/r/%1.vre").arg(QString(21, QLatin1Char('x')));
        QVERIFY(!ChooseReportTemplate(name));
        QCOMPARE(ev.Messages, QStringList{"Length of the report name can be max. 20 characters"});
        // Directory and extension are cut off, the latter in upper case too, which leaves 8
        // characters against the limit of 20.
        chosen = QStringLiteral("/r/Results2.VRE");
        QVERIFY(ChooseReportTemplate(name));
        QCOMPARE(name, QStringLiteral("Results2"));
        // The lambda refers to the local variable chosen, so it must not stay installed after this
        // function returns.
        SetFileDialogRunner(old);
    }

    void courses()
    {
        test::TFixtureEvent ev(folders.root(), 2);
        const qint32 a = test::TCourseBuilder(QStringLiteral("A")).Codes({1, 31, 21}).Length(5.2).Append();
        test::TCourseBuilder(QStringLiteral("B")).Codes({1, 31, 21}).Append();
        test::TCourseBuilder(QStringLiteral("C")).Codes({1, 31, 21}).Stage(2).Append();
        const qint32 h = ev.AddClass(QStringLiteral("H"), a);
        // Winner's time from the pace and the limits.
        LoadRecord(rkCourse, a);
        SetU16(CourseBuf, C::WinnerPace, 600);
        SetU16(CourseBuf, C::WinnerTimeMin, 30);
        // 5.2 * 600 / 100 is 31.2, which becomes 31. That is within a lower limit of 30 but falls
        // short of 35, the limit set next.
        QCOMPARE(WinnerTime(CourseBuf), 31);
        QVERIFY(!WinnerTimeOutOfLimits(CourseBuf));
        SetU16(CourseBuf, C::WinnerTimeMin, 35);
        QVERIFY(WinnerTimeOutOfLimits(CourseBuf));
        // In use only while the class runs in this stage.
        LoadRecord(rkCourse, a);
        QVERIFY(!CourseMayBeDeleted());
        QCOMPARE(ev.Messages, QStringList{"Class H uses course A"});
        LoadRecordInPlace(rkClass, h);
        // The set has one bit per stage with stage 1 lowest, so 2 means stage 2 only, and class H
        // no longer holds course A in stage 1.
        SetU16(ClassBuf, K::StageSet, 2);
        WriteRecordInPlace(rkClass);
        LoadRecord(rkCourse, a);
        QVERIFY(CourseMayBeDeleted());
        // Names are unique within a stage only.
        QVERIFY(FindRecord(rkCourse, CourseKey(1, QStringLiteral("B"))) > 0);
        ReadRecordInPlace(rkCourse);
        QString key;
        QVERIFY(!RenameCourse(CourseKey(1, QStringLiteral("B")), QStringLiteral("A"), key));
        QCOMPARE(ev.Messages.last(), QStringLiteral("Name already exist A"));
        // C exists already, but in stage 2, and the course key contains the stage. The renamed
        // course stays record 2, since B was the second one appended.
        QVERIFY(RenameCourse(CourseKey(1, QStringLiteral("B")), QStringLiteral("C"), key));
        QCOMPARE(key, CourseKey(1, QStringLiteral("C")));
        QCOMPARE(FindCourseByName(1, QStringLiteral("C")), 2);
        QCOMPARE(FindCourseByName(1, QStringLiteral("B")), -1);
    }

    // A label is the number followed by a short suffix for its type; 31 and 606 get none. 605 and
    // 606 check both sides of the point where a suffix stops.
    void pointObjectLabels()
    {
        QCOMPARE(PointObjectLabel(1), QStringLiteral("1Start"));
        QCOMPARE(PointObjectLabel(11), QStringLiteral("11Exch."));
        QCOMPARE(PointObjectLabel(21), QStringLiteral("21Fin."));
        QCOMPARE(PointObjectLabel(31), QStringLiteral("31"));
        QCOMPARE(PointObjectLabel(605), QStringLiteral("605Desc."));
        QCOMPARE(PointObjectLabel(606), QStringLiteral("606"));
        QCOMPARE(PointObjectLabel(620), QStringLiteral("620Pen"));
        QCOMPARE(PointObjectLabel(700), QStringLiteral("700Cros."));
        QCOMPARE(PointObjectLabel(1000), QStringLiteral("1000Point"));
    }
};

// The Q_OBJECT class is declared in a .cpp file, so its moc output has to be included after it;
// without that the generated members would be undefined at link time.
VESK_TEST(TestEditorCells)
#include "tst_EditorCells.moc"
