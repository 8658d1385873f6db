/*
 * Checks the compression of an event's typed files, which drops deleted records, renumbers the
 * rest and rewrites the references to them. Each test builds an event, deletes a record, calls
 * CompressEventFiles and reads the records back; others cover the number mapping alone, a write
 * that fails midway and an event with nothing to drop. Records pass through one shared buffer per
 * kind, so the helpers clear it before filling and copy it after loading.
 */
#include "MessageRecorder.h"
#include "EventFileFixture.h"
#include "TestMain.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompressData.h"
#include "datastore/CourseRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/RunStartFields.h"
#include "foundation/Errors.h"

#include <QDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace vesk;
using namespace vesk::test;

namespace {

// Appends a cleared record of the kind after the setter has filled it.
template <class Setter>
void append(TRecordKind kind, Setter set)
{
    // Without clearing, fields the setter leaves alone would keep values from the record handled
    // before.
    ClearRecord(kind);
    set(RecordBuffer(kind));
    AppendRecord(kind);
}

// DeleteRecord takes no number and works on the record just loaded, so the load has to succeed
// first. A failed check leaves only this helper, not the calling test.
void deleteRecord(TRecordKind kind, qint32 n)
{
    QVERIFY(LoadRecordInPlace(kind, n));
    DeleteRecord(kind);
}

// Reads every record of a typed kind in file order.
QList<QByteArray> records(TRecordKind kind)
{
    QList<QByteArray> list;
    for (qint32 n = 1; n <= LastRecordNo(kind); ++n) {
        LoadRecord(kind, n);
        list << QByteArray(reinterpret_cast<const char *>(RecordBuffer(kind)), RecordSizeOf(kind));
    }
    return list;
}

// Gives a view into the array, valid only as long as the array itself lives.
const quint8 *bytes(const QByteArray &record) { return reinterpret_cast<const quint8 *>(record.constData()); }

} // namespace

class TestCompressData : public QObject {
    Q_OBJECT
private slots:
    void mapping()
    {
        TRecordMapping map;
        map.Add(1, 1);
        map.Add(2, 0);
        map.Add(3, 2);
        QVERIFY(map.Changes());
        QCOMPARE(map.Map(0), 0);
        QCOMPARE(map.Map(1), 1);
        QCOMPARE(map.Map(2), 0); // deleted: no longer points at anything
        QCOMPARE(map.Map(3), 2);
        QCOMPARE(map.Map(9), 9); // never held: left as it was
        QCOMPARE(map.Map(-4), -4);
        // Pairs that map each number to itself do not count as a change.
        TRecordMapping same;
        same.Add(1, 1);
        same.Add(2, 2);
        QVERIFY(!same.Changes());
    }

    void coursesAndClasses()
    {
        EventFixture event(false);
        event.Create();
        for (int i = 1; i <= 5; ++i)
            append(rkCourse, [i](quint8 *r) { SetText(r, CourseField::Name, 30, QStringLiteral("Course %1").arg(i)); });
        // The surviving courses 1, 3, 4 and 5 become 1, 2, 3 and 4.
        deleteRecord(rkCourse, 2);
        const qint16 refs[] = {5, 3, 1, 2};
        for (qint16 ref : refs)
            append(rkClass, [ref](quint8 *r) {
                // The same reference goes into the first and tenth course slot and into a combined
                // leg, so each way a class names a course is rewritten alike.
                SetI16(r, ClassField::CourseId(1), ref);
                SetI16(r, ClassField::CourseId(10), ref);
                SetU8(r, ClassField::CombinedCourse(3, 2), quint8(ref));
            });
        // Created after the setup, so that it records only what the compression reports.
        MessageRecorder log;

        CompressEventFiles();
        QCOMPARE(log.texts(), QStringList{QStringLiteral("Data has been compressed (not saved)")});
        QVERIFY(EventFilesOpen);
        const QList<QByteArray> courses = records(rkCourse);
        QCOMPARE(courses.size(), 4);
        const QStringList names = {QStringLiteral("Course 1"), QStringLiteral("Course 3"), QStringLiteral("Course 4"),
                                   QStringLiteral("Course 5")};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(GetHeaderRecordNo(bytes(courses[i])), qint16(i + 1));
            QCOMPARE(GetText(bytes(courses[i]), CourseField::Name, 30), names[i]);
        }
        const QList<QByteArray> classes = records(rkClass);
        // References 5, 3, 1 and 2 turn into 4, 2, 1 and 0; the last pointed at the deleted
        // course.
        const qint16 expected[] = {4, 2, 1, 0};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(GetI16(bytes(classes[i]), ClassField::CourseId(1)), expected[i]);
            QCOMPARE(GetI16(bytes(classes[i]), ClassField::CourseId(10)), expected[i]);
            QCOMPARE(GetU8(bytes(classes[i]), ClassField::CombinedCourse(3, 2)), quint8(expected[i]));
        }
    }

    void linesPointsAndLegs()
    {
        EventFixture event(false);
        event.Create();
        for (int i = 1; i <= 3; ++i)
            append(rkLine, [i](quint8 *r) { SetI16(r, 5, qint16(i)); });
        // Two points on each line.
        for (int i = 1; i <= 3; ++i)
            for (int v = 1; v <= 2; ++v)
                append(rkLinePoint, [i, v](quint8 *r) {
                    // Offset 7 holds the number of the line the point belongs to, the reference
                    // that compression must follow.
                    SetU16(r, 7, quint16(i));
                    SetU16(r, 9, quint16(v));
                });
        deleteRecord(rkLine, 1);
        append(rkCourse, [](quint8 *r) {
            SetU8(r, CourseField::Branches, 3);
            SetU8(r, CourseField::Legs, 1); // one leg, yet three branches carry lines
            SetI16(r, CourseField::Positions, 4);
            SetU16(r, CourseField::LegLine(0, 1), 3);
            // The first index equals the Positions value of 4, so the rewriting has to include
            // that end value.
            SetU16(r, CourseField::LegLine(4, 3), 3); // the leg to the finish
            SetU16(r, CourseField::LegLine(2, 2), 1); // on the deleted line
            SetU16(r, CourseField::LegLine(2, 1), 2);
            SetU16(r, CourseField::MarkedRoute, 3);
        });
        // A damaged course stays inside its record.
        append(rkCourse, [](quint8 *r) {
            SetU8(r, CourseField::Branches, 200);
            SetI16(r, CourseField::Positions, 30000);
            // Both counts above are far too large for a record, yet this entry still has to be
            // found and mapped from 3 to 2.
            SetU16(r, CourseField::LegLine(70, 5), 3);
        });
        append(rkRun, [](quint8 *r) { SetU16(r, RunField::Line, 3); });
        append(rkRun, [](quint8 *r) { SetU16(r, RunField::Line, 1); });
        MessageRecorder log;

        CompressEventFiles();
        const QList<QByteArray> lines = records(rkLine);
        QCOMPARE(lines.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(GetHeaderRecordNo(bytes(lines[i])), qint16(i + 1));
            // The surviving lines held 2 and 3 in this field; it is renumbered together with the
            // header, giving 1 and 2.
            QCOMPARE(GetI16(bytes(lines[i]), 5), qint16(i + 1));
        }
        // Points keep their places; those of line 3 now belong to line 2.
        const QList<QByteArray> points = records(rkLinePoint);
        QCOMPARE(points.size(), 6);
        const quint16 pointLines[] = {0, 0, 1, 1, 2, 2};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(GetU16(bytes(points[i]), 7), pointLines[i]);

        const QList<QByteArray> courses = records(rkCourse);
        QCOMPARE(GetU16(bytes(courses[0]), CourseField::LegLine(0, 1)), quint16(2));
        QCOMPARE(GetU16(bytes(courses[0]), CourseField::LegLine(4, 3)), quint16(2));
        QCOMPARE(GetU16(bytes(courses[0]), CourseField::LegLine(2, 2)), quint16(0));
        QCOMPARE(GetU16(bytes(courses[0]), CourseField::LegLine(2, 1)), quint16(1));
        QCOMPARE(GetU16(bytes(courses[0]), CourseField::MarkedRoute), quint16(2));
        QCOMPARE(GetU16(bytes(courses[1]), CourseField::LegLine(70, 5)), quint16(2));

        const QList<QByteArray> runs = records(rkRun);
        QCOMPARE(GetU16(bytes(runs[0]), RunField::Line), quint16(2));
        QCOMPARE(GetU16(bytes(runs[1]), RunField::Line), quint16(0));
    }

    void failureLeavesTheWorkingFiles()
    {
        EventFixture event(false);
        event.Create();
        for (int i = 1; i <= 3; ++i)
            EventFixture::Append(rkLine, i);
        for (int i = 1; i <= 20; ++i)
            EventFixture::Append(rkCourse, i);
        // A gap in the lines changes the line numbers that courses refer to, so the courses have
        // to be rewritten as well.
        deleteRecord(rkLine, 1);
        // Taken after the deletion, since this is the state a failed compression has to leave
        // behind.
        const QByteArray lines = readBytes(event.File('L'));
        const QByteArray courses = readBytes(event.File('T'));

        // No room for the rewritten courses.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the size limit raises SIGXFSZ, which ends the process by default. Ignored,
        // it lets the write fail with an error that the code can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Twenty courses need twice this space. Only the soft limit is lowered, so the process may
        // raise it again afterwards.
        small.rlim_cur = rlim_t(10 * CourseBufSize);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        MessageRecorder log;
        bool failed = false;
        try {
            CompressEventFiles();
        } catch (const EInOutError &) {
            failed = true;
        }
        // The limit and the handler are restored before any check, because a failing check returns
        // at once and would leave them in force for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(failed);
        QCOMPARE(log.texts(), QStringList());
        QCOMPARE(readBytes(event.File('L')), lines);
        QCOMPARE(readBytes(event.File('T')), courses);
        // The temporary files of the broken attempt must be gone from the data folder too.
        QCOMPARE(QDir(event.folders.dataRoot()).entryList({QStringLiteral("*.v~*")}, QDir::Files), QStringList());
    }

    void nothingDeletedNothingChanges()
    {
        EventFixture event(false);
        event.Create();
        for (int i = 1; i <= 3; ++i) {
            EventFixture::Append(rkControl, i);
            EventFixture::Append(rkClimb, i);
            EventFixture::Append(rkTeamVariant, i);
            append(rkLine, [i](quint8 *r) { SetI16(r, 5, qint16(i)); });
        }
        // No course is appended here, so this names a number the course mapping never held, the
        // case that mapping() expects to be left alone.
        append(rkClass, [](quint8 *r) { SetI16(r, ClassField::CourseId(1), 1); });
        // Closing first makes sure the bytes read below are the complete files; the event is then
        // opened again for the compression.
        CloseFiles();
        QMap<char, QByteArray> before;
        // Looping over a QByteArray visits just the seven letters, without the zero that ends the
        // literal.
        for (char letter : QByteArray("NLBTKUV"))
            before[letter] = readBytes(event.File(letter));
        QVERIFY(OpenEventData());
        MessageRecorder log;

        CompressEventFiles();
        // Closed again for the same reason, so that the comparison sees everything the compression
        // may have written.
        CloseFiles();
        for (char letter : QByteArray("NLBTKUV"))
            QCOMPARE(readBytes(event.File(letter)), before[letter]);
    }
};
VESK_TEST(TestCompressData)
#include "tst_CompressData.moc"
