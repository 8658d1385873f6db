/*
 * Compares start lists of classes that share their first ordinary control, and checks the text
 * export of classes with their course codes. A new event with start 1, finish 21 and controls 31
 * to 45 is built before each test. Tests add courses and classes to it, then run the check as a
 * report into a file and compare the lines, so the wording and column widths of the report are
 * part of what is tested.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/Kontroly.h"
#include "courses/StartIntervals.h"
#include "datastore/ClassRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "foundation/Prompts.h"
#include "reports/ReportDriver.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vesk;
using test::TCourseBuilder;
namespace K = ClassField;

class TestStartIntervals : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;

    // Sets the start data through the record bytes, because AddClass takes just the name and
    // course. The count goes into a 16-bit field, so it must stay within 0 to 65535.
    qint32 Class(const QString &name, qint32 course, double first, double interval, int count)
    {
        const qint32 c = ev->AddClass(name, course);
        ev->EditClass(c, [=](quint8 *d) {
            SetReal(d, K::FirstStart(1), first);
            SetReal(d, K::StartInterval(1), interval);
            SetU16(d, K::CompetitorCount, quint16(count));
        });
        return c;
    }
    QStringList Check() { return RunReportToFile(QStringLiteral("check.txt"), CheckStartIntervals); }

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        for (int n = 31; n <= 45; ++n)
            ev->AddPoint(n);
        ev->AddPoint(1);
        ev->AddPoint(21);
    }
    void cleanup() { ev.reset(); }

    void sharedFirstControlAtOneMinute()
    {
        // A starts at 0, 2, 4, 6, 8 and B at 2, 4, 6, 8, 10. The common minutes are 2 to 8, hence
        // four lines; 0 and 10 belong to one class each.
        const qint32 c45 = TCourseBuilder("C45").Codes({1, 45, 31, 21}).Append();
        Class("A", c45, 0, 2, 5);
        Class("B", c45, 2, 2, 5);
        const QString l = "time: %1 ; class B          uses control  45 together with class A";
        QCOMPARE(Check(), QStringList({l.arg("  2"), l.arg("  4"), l.arg("  6"), l.arg("  8")}));
    }

    void quietCases()
    {
        const qint32 c45 = TCourseBuilder("C45").Codes({1, 45, 21}).Append();
        const qint32 c44 = TCourseBuilder("C44").Codes({1, 44, 21}).Append();
        const qint32 noControl = TCourseBuilder("Empty").Codes({1, 21}).Append();
        Class("A", c45, 0, 2, 5);
        Class("B", c44, 0, 2, 5);
        // C shares control 45 with A but starts at 1, 3 and 5, between A's even minutes. B has A's
        // minutes but another control.
        Class("C", c45, 1, 2, 3);
        // Without a course or an ordinary control there is nothing to share.
        Class("D", 0, 0, 1, 5);
        Class("E", 0, 0, 1, 5);
        Class("F", noControl, 0, 1, 5);
        QCOMPARE(Check(), QStringList({"All right"}));
    }

    void zeroIntervalCountsOnlyItsFirstStart()
    {
        const qint32 c45 = TCourseBuilder("C45").Codes({1, 45, 21}).Append();
        // Z starts once, at 3, while Y starts at 3, 4, 5 and 6, so one minute coincides. As with B
        // and A above, the class later in the alphabet is named first.
        Class("Z", c45, 3, 0, 1);
        Class("Y", c45, 3, 1, 4);
        QCOMPARE(Check(), QStringList({"time:   3 ; class Z          uses control  45 together with class Y"}));
    }

    void reportStopsAtAHundredLines()
    {
        const qint32 c45 = TCourseBuilder("C45").Codes({1, 45, 21}).Append();
        // The two classes meet in 300 minutes, 0 to 299, so without the limit there would be 300
        // lines.
        Class("A", c45, 0, 1, 300);
        Class("B", c45, 0, 1, 300);
        QCOMPARE(Check().size(), 100);
    }

    void classExport()
    {
        TCourseBuilder b("Long");
        b.Codes({1, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 21}).Length(5.4).Climb(180);
        // The count is set by hand to the twelve codes between start and finish; the export is
        // expected to print it as 12.
        b.Byte(CourseField::ControlCount, 12);
        const qint32 course = b.Append();
        const qint32 cls = Class("H21", course, 0, 1, 60);
        ev->EditClass(cls, [](quint8 *d) {
            SetReal(d, K::LastStart(1), 59);
            SetU16(d, K::MapCount(1), 3);
        });
        Class("Nothing", 0, 0, 0, 0);
        // With SameECode cleared, the export must print the separate code 145 in place of 31.
        // LoadControl fills ControlBuf, so it has to come before the two changes and the write.
        LoadControl(1, 31);
        ControlBuf[ControlField::SameECode] = 0;
        SetU16(ControlBuf, ControlField::ECode, 145);
        WriteRecordInPlace(rkControl);

        const QString path = folders.root() + "/classes.txt";
        // Stands in for the file dialog and notes its title and filter. It captures locals by
        // reference, so it is removed again right after the export.
        SetFileDialogRunner([&](const TFileDialogRequest &r, QString &name) {
            ev->Prompts << r.title + " " + r.filter;
            name = path;
            return true;
        });
        const QString cwd = QDir::currentPath();
        QVERIFY(ExportClassesWithControls());
        SetFileDialogRunner({});
        QCOMPARE(ev->Prompts.last(), QStringLiteral("Export of classes Text file|*.txt"));
        QCOMPARE(QDir::currentPath(), cwd);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Two lines ending in CR LF split into three parts: the last is empty, and the CR stays on
        // the lines compared below.
        QCOMPARE(lines.size(), 3);
        // After the name come length, climb, control count, first start, interval, last start and
        // map count, then the codes.
        QCOMPARE(lines[0], QByteArray("H21").leftJustified(30) + "   5.4  180 12   0   1  59   3 "
                               + "1 145 32 33 34 35 36 37 38 39 40 41 42 21\r");
        QCOMPARE(lines[1], QByteArray("Nothing").leftJustified(30) + "   0.0    0  0   0   0   0   0 \r");

        // An unwritable target is reported by name and leaves nothing behind.
        const QString bad = folders.root() + "/missing/classes.txt";
        QVERIFY(!WriteClassesWithControls(bad));
        QVERIFY(ev->Messages.last().startsWith("File " + bad + " cannot be written"));
        QVERIFY(!QFile::exists(bad));
        // The wide pattern would also find a leftover temporary file whose name contains
        // "classes".
        QCOMPARE(QDir(folders.root()).entryList({"*classes*"}, QDir::Files), QStringList({"classes.txt"}));
    }
};

VESK_TEST(TestStartIntervals)
#include "tst_StartIntervals.moc"
