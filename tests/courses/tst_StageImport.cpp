/*
 * Checks the import of one stage of another event into a stage of the open one. For each test,
 * init first builds and packs a source event, then opens a target whose stage 3 already has
 * records that clash with the source's stage 2. The tests run the import with different options
 * and then inspect the records by kind: points, lines, courses, classes, team variants and climbs.
 * Both events use the same global record buffers, so the source has to be finished before the
 * target is opened, and a loaded record is valid only until the next load of its kind.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/CourseAccess.h"
#include "courses/Kontroly.h"
#include "courses/StageImport.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/LineFields.h"
#include "datastore/fields/LinePointFields.h"
#include "datastore/fields/TeamVariantFields.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QTest>

using namespace vesk;
using test::TCourseBuilder;
using test::TFixtureEvent;
namespace K = ClassField;
namespace C = CourseField;
namespace P = ControlField;

namespace {

// Clearing LineBuf first keeps fields of a line loaded earlier out of the new record. The result
// is the record number, not lineNo, though the two agree in these fixtures.
qint32 AddLine(int lineNo, int stage)
{
    ClearRecord(rkLine);
    SetI16(LineBuf, LineField::LineNo, qint16(lineNo));
    SetU16(LineBuf, LineField::Stage, quint16(stage));
    AppendRecord(rkLine);
    return GetRecordId(rkLine);
}

// The vertex number serves as both coordinates. The line and vertex numbers are then written into
// the new record by a separate edit.
qint32 AddLinePoint(TFixtureEvent &ev, int line, int vertex, int stage)
{
    const qint32 n = ev.AddLinePoint(vertex, vertex, stage);
    ev.Edit(rkLinePoint, n, [&](quint8 *r) {
        SetU16(r, LinePointField::LineNo, quint16(line));
        SetU16(r, LinePointField::VertexNo, quint16(vertex));
    });
    return n;
}

// Bit s - 1 stands for stage s: 0b010 is stage 2 alone, and 0b101 is stages 1 and 3.
void SetStages(TFixtureEvent &ev, qint32 cls, quint16 set)
{
    ev.EditClass(cls, [&](quint8 *c) { SetU16(c, K::StageSet, set); });
}

// Live records of a kind: (stage, something that tells them apart).
QList<QPair<int, int>> Live(TRecordKind kind, int stageOffset, int valueOffset)
{
    QList<QPair<int, int>> out;
    // Deleted records keep their numbers, so the scan runs to the last one and skips them. The
    // result is in record order, and the kind's shared buffer is overwritten on the way.
    for (qint32 n = 1; n <= LastRecordNo(kind); ++n)
        if (LoadRecordInPlace(kind, n) && !IsRecordDeleted(kind))
            out << qMakePair(int(GetU16(RecordBuffer(kind), stageOffset)), int(GetI16(RecordBuffer(kind), valueOffset)));
    return out;
}

// Maps each path to the SHA-1 of its contents. An entry that cannot be opened for reading, such as
// a folder, gets "dir" instead. Two digests therefore differ when a file is added, removed or
// changed.
QMap<QString, QByteArray> FolderDigest(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files.insert(path, f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                                       : QByteArray("dir"));
    }
    return files;
}

} // namespace

class TestStageImport : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    QString sourceFile;
    std::unique_ptr<TFixtureEvent> ev;
    qint32 existingClass = 0;
    int round = 0;

    // The other event: stage 2 holds the course setting to import; stage 1
    // things of it must stay behind.
    QString MakeSource(const std::function<void(TFixtureEvent &)> &more = {})
    {
        const QString folder = folders.root() + QStringLiteral("/other%1").arg(round);
        QDir().mkpath(folder);
        // src is destroyed on return, after PackEvent has produced the file, so the source event
        // is no longer open when init creates the target.
        TFixtureEvent src(folder, 3);
        src.AddPoint(33, 1, 1, 1);
        for (int n : {1, 31, 32, 21})
            src.AddPoint(n, 50, 60, 2);
        AddLine(1, 1);
        const qint32 line = AddLine(2, 2);
        AddLinePoint(src, 1, 1, 1);
        AddLinePoint(src, line, 1, 2);
        AddLinePoint(src, line, 2, 2);
        TCourseBuilder("Z").Codes({1, 33, 21}).Append(); // stage 1
        // Leg 2 follows the stage-2 line, which is imported too. Leg 1 follows a line of stage 1,
        // which stays behind, so that reference has to be dropped.
        const qint32 a = TCourseBuilder("A").Codes({1, 31, 32, 21}).Stage(2).Climb(77).Line(2, 1, line).Line(1, 1, 1).Append();
        src.Edit(rkCourse, a, [&](quint8 *c) { SetU16(c, C::MarkedRoute, quint16(line)); });
        const qint32 h21 = src.AddClass(QStringLiteral("H21"), a, 0, 2);
        SetStages(src, h21, 0b010);
        // Combined legs are set in stage 2, the one imported from, and in stage 3, the one
        // imported into. The new class must end up with neither.
        src.SetCombinedLeg(h21, 2, 1, a, 1);
        src.SetCombinedLeg(h21, 3, 1, a, 1);
        const qint32 d21 = src.AddClass(QStringLiteral("D21"), a, 0, 2);
        SetStages(src, d21, 0b010);
        // H21 is new to the open event while D21 is already there, so only the first of these two
        // variants should arrive.
        src.AddTeamVariant(h21, 1, 2, 2);
        src.AddTeamVariant(d21, 1, 2, 2);
        SetClimb(2, 31, 32, 15);
        SetClimb(1, 31, 33, 9);
        // Extra records have to go in before packing, while calls without an event argument, such
        // as SetClimb, still write to the source.
        if (more)
            more(src);
        return src.PackEvent();
    }

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        // init also runs for each data row, so the counter gives every run folders of its own.
        ++round;
        // The source is packed before the test function starts, so the damaged one has to be
        // chosen here by the test's name.
        if (QTest::currentTestFunction() == QLatin1String("damagedRecordsAreSkipped"))
            sourceFile = MakeSource([](TFixtureEvent &src) {
                TCourseBuilder("Bad").Codes({1, 31, 21}).Stage(2).Byte(C::Positions, 90).Append();
                src.AddPoint(31, 0, 0, 2);
                // The point is added with a valid number first, and 1200 is then written straight
                // into that last record.
                src.Edit(rkControl, LastRecordNo(rkControl), [](quint8 *r) { SetU16(r, P::Number, 1200); });
                SetClimb(2, 31, 1500, 3);
            });
        else
            sourceFile = MakeSource();
        const QString folder = folders.root() + QStringLiteral("/open%1").arg(round);
        QDir().mkpath(folder);
        ev = std::make_unique<TFixtureEvent>(folder, 3);
        EventBasePath = ev->Base();
        // The order of these three points matters: record 1 is number 31 of stage 3 and record 3
        // is number 31 of stage 1, and overwrittenMultistagePointLeavesItsSet edits them by record
        // number.
        ev->AddPoint(31, 5, 5, 3);
        ev->AddPoint(40, 5, 5, 3);
        ev->AddPoint(31, 5, 5, 1);
        AddLine(1, 1);
        // Has the same line number as the source's stage-2 line, which sets up the clash in
        // keptLineServesTheImportedCourse.
        const qint32 old = AddLine(2, 3);
        AddLinePoint(*ev, old, 1, 3);
        TCourseBuilder("Old").Codes({1, 40, 21}).Stage(3).Append();
        // D21 exists in the source as well, but here it has no course and runs in stage 1 only.
        existingClass = ev->AddClass(QStringLiteral("D21"), 0, 0, 1);
        SetStages(*ev, existingClass, 0b001);
        // This variant belongs to stage 3 although the class does not run there, so the import has
        // something of its own to erase.
        ev->AddTeamVariant(existingClass, 1, 5, 3);
        SetClimb(3, 31, 40, 4);
        CurrentStage = 3;
    }
    void cleanup()
    {
        ev.reset();
        EventBasePath = QStringLiteral("NewEvent");
    }

    void defaultsReplaceTheStage()
    {
        const QString tmp = folders.root() + QStringLiteral("/tmp%1").arg(round);
        QDir().mkpath(tmp);
        const QByteArray keepTmp = qgetenv("TMPDIR");
        // Temporary files are sent to an empty folder of this test, so that leftovers can be seen
        // afterwards.
        qputenv("TMPDIR", tmp.toUtf8());
        const QString otherFolder = QFileInfo(sourceFile).absolutePath();
        const auto before = FolderDigest(otherFolder);

        // Only the stages are set. The remaining options keep their defaults, under which stage 3
        // loses its own records before the new ones come in.
        TStageImportOptions o;
        o.FromStage = 2;
        o.ToStage = 3;
        const bool ok = ImportStageFromEvent(sourceFile, o);
        // Restored before the result is checked: a failing QVERIFY2 returns at once and would
        // leave the changed TMPDIR to the later tests.
        qputenv("TMPDIR", keepTmp);
        QVERIFY2(ok, qPrintable(ev->Messages.join('\n')));
        QCOMPARE(CurrentStage, 3);

        // The other event is as it was, and nothing of it was left behind.
        QCOMPARE(FolderDigest(otherFolder), before);
        QVERIFY(QDir(tmp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

        // Point objects: stage 3's own are gone, stage 2's came with stage 3.
        auto points = Live(rkControl, P::Stage, P::Number);
        std::sort(points.begin(), points.end());
        // Number 40 belonged to the old stage 3 and 33 to the source's stage 1, so neither is
        // listed. The target's own point in stage 1 is untouched.
        QCOMPARE(points, (QList<QPair<int, int>>{{1, 31}, {3, 1}, {3, 21}, {3, 31}, {3, 32}}));
        QVERIFY(LoadControl(3, 31));
        // 50 is the source's coordinate; the point that was there before had 5.
        QCOMPARE(GetReal(ControlBuf, P::X), 50.0);
        QCOMPARE(GetU16(ControlBuf, P::StageSet), quint16(0b100));

        // Lines: the stage-3 line went with its point; the imported one got
        // the next record number as its line number, its points follow it.
        QCOMPARE(Live(rkLine, LineField::Stage, LineField::LineNo), (QList<QPair<int, int>>{{1, 1}, {3, 3}}));
        QCOMPARE(Live(rkLinePoint, LinePointField::Stage, LinePointField::LineNo),
                 (QList<QPair<int, int>>{{3, 3}, {3, 3}}));

        // Courses: "Old" is gone, "A" came with its line references moved.
        const qint32 a = FindRecord(rkCourse, CourseKey(3, QStringLiteral("A")));
        QVERIFY(a > 0);
        QVERIFY(FindRecord(rkCourse, CourseKey(3, QStringLiteral("Old"))) <= 0);
        QVERIFY(FindRecord(rkCourse, CourseKey(3, QStringLiteral("Z"))) <= 0);
        LoadRecordInPlace(rkCourse, a);
        QCOMPARE(course::Line(CourseBuf, 2, 1), 3);
        QCOMPARE(GetU16(CourseBuf, C::MarkedRoute), quint16(3));
        // A line of the other event's stage 1 did not come: a straight leg.
        QCOMPARE(course::Line(CourseBuf, 1, 1), 0);
        QCOMPARE(int(CourseBuf[C::ImportMark]), 0);
        QCOMPARE(GetU16(CourseBuf, C::Climb), quint16(77));

        // Classes: the existing one runs the imported course; the new one
        // runs stage 3 only, without the other event's combined legs.
        LoadRecordInPlace(rkClass, existingClass);
        QCOMPARE(ClassCourseId(ClassBuf, 3), int(a));
        // The import fills in the course for stage 3 but does not add that stage to the existing
        // class's set.
        QCOMPARE(GetU16(ClassBuf, K::StageSet), quint16(0b001));
        const qint32 h21 = FindRecord(rkClass, ClassKey(QStringLiteral("H21")));
        QVERIFY(h21 > 0);
        LoadRecordInPlace(rkClass, h21);
        QCOMPARE(GetU16(ClassBuf, K::StageSet), quint16(0b100));
        QCOMPARE(ClassCourseId(ClassBuf, 3), int(a));
        // In the source this class had its course in stage 2 and combined legs in stages 2 and 3.
        // The loop goes through all ten stages so that a value left under an old stage number is
        // noticed.
        for (int s = 1; s <= 10; ++s) {
            QCOMPARE(ClassCombinedCount(ClassBuf, s), 0);
            QCOMPARE(int(ClassBuf[K::CombinedCourse(s, 1)]), 0);
            if (s != 3)
                QCOMPARE(ClassCourseId(ClassBuf, s), 0);
        }

        // Variants: only the new class's; the existing class's stage-3 one
        // was erased and the other event's is not taken.
        QCOMPARE(Live(rkTeamVariant, TeamVariantField::Stage, TeamVariantField::ClassId),
                 (QList<QPair<int, int>>{{3, int(h21)}}));
        QVERIFY(FindRecord(rkTeamVariant, TeamVariantKey(3, h21, 1)) > 0);

        // Climb: stage 3's own is gone, stage 2's came, stage 1's did not.
        int climb = 0;
        QVERIFY(FindClimb(3, 31, 40) <= 0);
        QVERIFY(GetClimb(3, 31, 32, climb));
        QCOMPARE(climb, 15);
        QVERIFY(FindClimb(3, 31, 33) <= 0);
        QVERIFY(DataModified);
    }

    void sameNamedCourseFollowsTheChoices_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("overwrite old") << true;
        QTest::newRow("keep old") << false;
    }
    void sameNamedCourseFollowsTheChoices()
    {
        QFETCH(bool, overwrite);
        const qint32 own = TCourseBuilder("A").Codes({1, 40, 21}).Stage(3).Climb(5).Append();
        TStageImportOptions o;
        o.FromStage = 2;
        o.ToStage = 3;
        // The flags mean import, erase the stage's own, and overwrite a namesake. Erasing is off
        // here, which is why "Old" survives in both rows.
        o.Courses = {true, false, overwrite};
        o.Lines.Import = false;
        QVERIFY(ImportStageFromEvent(sourceFile, o));
        // Overwriting reuses the record, so the course keeps its number in both rows and the climb
        // alone tells whose contents it has.
        QCOMPARE(FindRecord(rkCourse, CourseKey(3, QStringLiteral("A"))), own);
        QVERIFY(FindRecord(rkCourse, CourseKey(3, QStringLiteral("Old"))) > 0);
        LoadRecordInPlace(rkCourse, own);
        QCOMPARE(GetU16(CourseBuf, C::Climb), quint16(overwrite ? 77 : 5));
        // Without its lines the imported course runs straight.
        if (overwrite) {
            // Stage 3 still has a line with number 2, but the course is not tied to it because
            // lines were left out of the import.
            QCOMPARE(course::Line(CourseBuf, 2, 1), 0);
            QCOMPARE(GetU16(CourseBuf, C::MarkedRoute), quint16(0));
        }
        QCOMPARE(Live(rkLine, LineField::Stage, LineField::LineNo), (QList<QPair<int, int>>{{1, 1}, {3, 2}}));
    }

    // A line of that number kept in the stage: the imported course runs
    // along it, and it keeps its own points.
    void keptLineServesTheImportedCourse()
    {
        TStageImportOptions o;
        o.FromStage = 2;
        o.ToStage = 3;
        o.Lines = {true, false, false};
        QVERIFY(ImportStageFromEvent(sourceFile, o));
        QCOMPARE(Live(rkLine, LineField::Stage, LineField::LineNo), (QList<QPair<int, int>>{{1, 1}, {3, 2}}));
        // The source line has two points and the kept one has a single point. One entry here means
        // that none were added to it.
        QCOMPARE(Live(rkLinePoint, LinePointField::Stage, LinePointField::LineNo), (QList<QPair<int, int>>{{3, 2}}));
        LoadRecordInPlace(rkCourse, FindRecord(rkCourse, CourseKey(3, QStringLiteral("A"))));
        QCOMPARE(course::Line(CourseBuf, 2, 1), 2);
        QCOMPARE(GetU16(CourseBuf, C::MarkedRoute), quint16(2));
    }

    // A point object shared by stages 1 and 3 that is overwritten: stage 3
    // leaves the set and its copy takes the other event's contents.
    void overwrittenMultistagePointLeavesItsSet()
    {
        // Records 1 and 3 both hold number 31. Giving them the same set makes them the stage-3 and
        // stage-1 copies of one shared point.
        ev->Edit(rkControl, 1, [](quint8 *r) { SetU16(r, P::StageSet, 0b101); });
        ev->Edit(rkControl, 3, [](quint8 *r) { SetU16(r, P::StageSet, 0b101); });
        TStageImportOptions o;
        o.FromStage = 2;
        o.ToStage = 3;
        // Points with the same number are overwritten, and the stage's other points are not
        // erased.
        o.Controls = {true, false, true};
        QVERIFY(ImportStageFromEvent(sourceFile, o));
        QVERIFY(LoadControl(1, 31));
        // Stage 3 is taken out of the set on this side as well, and the stage-1 copy keeps its old
        // contents.
        QCOMPARE(GetU16(ControlBuf, P::StageSet), quint16(0b001));
        QCOMPARE(GetReal(ControlBuf, P::X), 5.0);
        QVERIFY(LoadControl(3, 31));
        // The copy is overwritten in place, so it is still record 1.
        QCOMPARE(GetRecordId(rkControl), 1);
        QCOMPARE(GetU16(ControlBuf, P::StageSet), quint16(0b100));
        QCOMPARE(GetReal(ControlBuf, P::X), 50.0);
        // Number 40 does not occur in the source, and it stays because erasing is off.
        QVERIFY(LoadControl(3, 40));
    }

    // Records no sound event holds are left out and named; the rest comes.
    void damagedRecordsAreSkipped()
    {
        TStageImportOptions o;
        o.FromStage = 2;
        o.ToStage = 3;
        QVERIFY2(ImportStageFromEvent(sourceFile, o), qPrintable(ev->Messages.join(QLatin1Char('\n'))));
        // The import reports success, and a single message names all three damaged records.
        QCOMPARE(ev->Messages.size(), 1);
        QVERIFY2(ev->Messages[0].contains(QStringLiteral("Bad")) && ev->Messages[0].contains(QStringLiteral("1200"))
                     && ev->Messages[0].contains(QStringLiteral("1500")),
                 qPrintable(ev->Messages[0]));
        QVERIFY(FindRecord(rkCourse, CourseKey(3, QStringLiteral("Bad"))) <= 0);
        QVERIFY(FindRecord(rkCourse, CourseKey(3, QStringLiteral("A"))) > 0);
        // 3 * 1000 + 1200 equals 4 * 1000 + 200, so a number above 999 joined to stage 3 in that
        // way would turn up as a point of stage 4.
        QVERIFY(!LoadControl(4, 200));
        QVERIFY(LoadControl(3, 32));
    }

    void refusedFilesChangeNothing()
    {
        const qint32 controls = LastRecordNo(rkControl);
        TStageImportOptions o;
        o.ToStage = 3;
        // The open event itself.
        QVERIFY(IsOpenEventFile(ev->Base() + QStringLiteral(".VESK")));
        QVERIFY(!ImportStageFromEvent(ev->Base() + QStringLiteral(".VESK"), o));
        QCOMPARE(ev->Messages.value(0), QStringLiteral("Import from current file is not allowed"));
        // A file cut short is refused before anything is read.
        QFile cut(sourceFile);
        // Cutting the source in place does not disturb other tests, since init packs a new one for
        // each.
        QVERIFY(cut.open(QIODevice::ReadWrite));
        cut.resize(cut.size() / 2);
        cut.close();
        QVERIFY(!ImportStageFromEvent(sourceFile, o));
        // One message came from each refusal.
        QCOMPARE(ev->Messages.size(), 2);
        QCOMPARE(LastRecordNo(rkControl), controls);
        // The stage's own point is still there, so the refusal came before anything was erased.
        QVERIFY(LoadControl(3, 40));
    }
};

VESK_TEST(TestStageImport)
#include "tst_StageImport.moc"
