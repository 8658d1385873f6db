/*
 * Reads course files into an event and writes them out again, in the program's own text format and
 * in IOF XML versions 2 and 3, and also writes the list of classes with controls. Tests mostly
 * write a small file, import it and look at the stored records through CourseCodes, LoadCourse and
 * PointAt. These helpers load into the global CourseBuf and ControlBuf, so a field must be read
 * before the next load replaces the buffer. Each test starts with a new event, and some replace it
 * midway so that a second import finds nothing from the first. Checks that need the shared
 * examples or xmllint are skipped when those are absent.
 */
#include "FixtureEvent.h"
#include "FullDisk.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "ScopedPort.h"
#include "courses/CoursesPorts.h"
#include "datastore/fields/EventMapFields.h"
#include "courses/CourseAccess.h"
#include "courses/CourseFiles.h"
#include "courses/IofCourseXml.h"
#include "courses/Kontroly.h"
#include "courses/StartIntervals.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "foundation/Folders.h"
#include "foundation/Prompts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>
#include <map>

using namespace vesk;
namespace C = CourseField;

namespace {

// Lists branch 1 from the start in slot 0 to the finish in slot Positions + 1, so a course with
// three controls gives five codes. An unknown name gives an empty list, which no stored course can
// give, as even one without controls has two slots. The course stays in CourseBuf afterwards.
std::vector<int> CourseCodes(const QString &name)
{
    std::vector<int> out;
    const qint32 r = FindCourseByName(CurrentStage, name);
    if (r <= 0)
        return out;
    LoadRecordInPlace(rkCourse, r);
    for (int p = 0; p <= course::Positions(CourseBuf) + 1; ++p)
        out.push_back(course::Code(CourseBuf, p, 1));
    return out;
}

// The course `name` in CourseBuf; false when it does not exist.
bool LoadCourse(const QString &name)
{
    const qint32 r = FindCourseByName(CurrentStage, name);
    return r > 0 && LoadRecordInPlace(rkCourse, r);
}

// A point that does not exist gives (-1, -1), which the tests use to show that no point was
// created. The result is a copy, so it outlives the next load of ControlBuf.
std::pair<double, double> PointAt(int number)
{
    if (!LoadControl(CurrentStage, number))
        return {-1, -1};
    return {GetReal(ControlBuf, ControlField::X), GetReal(ControlBuf, ControlField::Y)};
}

int LiveCourses()
{
    int n = 0;
    // Record numbers start at 1 and a deleted record still has its number, so the last number
    // alone is no count. Each record is loaded first, because the deleted mark is asked of the one
    // just loaded. CourseBuf holds another course after this.
    for (qint32 r = 1; r <= LastRecordNo(rkCourse); ++r)
        if (LoadRecordInPlace(rkCourse, r) && !IsRecordDeleted(rkCourse))
            ++n;
    return n;
}

// A file that cannot be opened reads as empty, so a caller that relies on the content has to check
// that it is not.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// xmllint's verdict on a file; empty when it accepts it.
QString Xmllint(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), arguments);
    p.waitForFinished(60000);
    // Handing back the error text instead of a flag lets a comparison with an empty string print
    // xmllint's own complaint when it fails.
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

} // namespace

// Qt Test runs every private slot as a test. A slot ending in _data fills the table for the slot
// of the same name, and init and cleanup run around each row, so no row sees the records of
// another.
class TestCourseFiles : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    // Tests that need a second, empty event call reset before make_unique. In a plain assignment
    // the new event would be built while the old one still existed, and both work on the same
    // global buffers.
    std::unique_ptr<test::TFixtureEvent> ev;
    // Folder of the IOF examples and schemas. It stays empty when the shared data is absent, and
    // the tests test it for that before they build a path from it.
    QString iof;

    QString Path(const QString &name) const { return folders.root() + QLatin1Char('/') + name; }

private slots:
    void initTestCase()
    {
        RegisterControlRecord();
        const QString shared = test::TestFolders::sharedData();
        if (!shared.isEmpty())
            iof = shared + QStringLiteral("/iof");
    }
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        // With automatic length and climb off, the values given in a file are the ones stored.
        // Tests about computed lengths switch the option on themselves.
        ev->SetAutoLength(false);
        ev->SetAutoClimb(false);
        QDir().mkpath(GetDataFolder());
    }
    void cleanup() { ev.reset(); }

    void ownTextFormat()
    {
        // Codes 31 to 110, ten more than the 70 controls a course can hold.
        QByteArray codes80 = "Name:Long;Codes:";
        for (int i = 0; i < 80; ++i)
            codes80 += QByteArray::number(31 + i) + ',';
        // Seven lines: A with every field, B without start and finish, C with several starts and
        // finishes and odd codes, a name with slashes, a line without a name, one with an empty
        // name, and the course that is too long.
        const QString path = folders.writeFile(
            QStringLiteral("courses.txt"),
            "Name:A;Length:5,2;Climb:180;Codes:1,31,32,33,21;Routes:2,7/3,8/99,4;Positions:1,3.5,-2/2,4,4/5,1;\r\n"
            "Name:B;Codes:31,32;\r\n"
            "Name:C;Codes:2,31,5,600,700,21,32,22;\r\n"
            "Name:A/B\\C;Codes:31;\r\n"
            "Codes:31,32;\r\n"
            "Name:;Codes:31;\r\n"
                + codes80 + ";\r\n");
        QCOMPARE(SniffCourseFile(path)->Id(), QStringLiteral("VESK TXT"));
        QVERIFY(ImportCoursesFromTextFile(path));
        // A, B, C, ABC and Long; the two lines without a usable name store nothing.
        QCOMPARE(LiveCourses(), 5);

        QCOMPARE(CourseCodes("A"), (std::vector<int>{1, 31, 32, 33, 21}));
        QVERIFY(LoadCourse("A"));
        // The file writes 5,2 with a decimal comma.
        QCOMPARE(GetReal(CourseBuf, C::Length), 5.2);
        QCOMPARE(GetU16(CourseBuf, C::Climb), quint16(180));
        QCOMPARE(GetU16(CourseBuf, C::ControlCount), quint16(3));
        QCOMPARE(course::Line(CourseBuf, 2, 1), 7);
        QCOMPARE(course::Line(CourseBuf, 3, 1), 8);
        // Label offsets are stored in tenths: 3.5 becomes 35 and -2 becomes -20. The entries are
        // again given by position, here 1,3.5,-2.
        QCOMPARE(course::LabelX(CourseBuf, 1, 1), 35);
        QCOMPARE(course::LabelY(CourseBuf, 1, 1), -20);
        QCOMPARE(course::LabelX(CourseBuf, 2, 1), 40);
        QCOMPARE(course::LabelY(CourseBuf, 2, 1), 40);
        // The format carries no map positions for the points, so the import places them itself.
        QCOMPARE(PointAt(31), std::make_pair(60.0, 50.0));
        QCOMPARE(PointAt(21), std::make_pair(60.0, 40.0));

        // The line lists only 31 and 32; start 1 and finish 21 are put around them. Neither of the
        // two counts as a control.
        QCOMPARE(CourseCodes("B"), (std::vector<int>{1, 31, 32, 21}));
        QVERIFY(LoadCourse("B"));
        QCOMPARE(GetU16(CourseBuf, C::ControlCount), quint16(2));
        // Start 2 and finish 22 kept, later starts and codes of no kind
        // dropped, a finish in the middle kept in place.
        QCOMPARE(CourseCodes("C"), (std::vector<int>{2, 31, 21, 32, 22}));
        QVERIFY(LoadCourse("C"));
        // Only 31 and 32 count. The finish 21 between them takes up a position but is no control.
        QCOMPARE(GetU16(CourseBuf, C::ControlCount), quint16(2));
        // The slash and the backslash are taken out of the name, which leaves ABC.
        QCOMPARE(CourseCodes("ABC"), (std::vector<int>{1, 31, 21}));
        // 70 controls and the finish after them.
        const std::vector<int> longCourse = CourseCodes("Long");
        // Slot 0 is the start, slots 1 to 70 hold codes 31 to 100 and slot 71 the finish. Codes
        // 101 to 110 are cut off, yet the course still ends properly.
        QCOMPARE(int(longCourse.size()), 72);
        QCOMPARE(longCourse[70], 100);
        QCOMPARE(longCourse[71], 21);
        QVERIFY(ev->Messages.contains(QStringLiteral("Number of controls in a course exhosted")));

        // Importing again updates the courses of the same names and keeps
        // their other fields.
        QVERIFY(LoadCourse("A"));
        // No line of the text file gives this field, so a value set by hand shows whether the
        // second import updates the record or builds it anew.
        SetU16(CourseBuf, C::WinnerTimeMin, 123);
        WriteRecordInPlace(rkCourse);
        folders.writeFile(path, "Name:A;Length:3;Codes:1,45,21;\r\n");
        QVERIFY(ImportCoursesFromTextFile(path));
        // Still five: A was found by its name and updated, and the four courses that the second
        // file does not mention were left alone.
        QCOMPARE(LiveCourses(), 5);
        QCOMPARE(CourseCodes("A"), (std::vector<int>{1, 45, 21}));
        QVERIFY(LoadCourse("A"));
        QCOMPARE(GetU16(CourseBuf, C::WinnerTimeMin), quint16(123));
        QCOMPARE(GetReal(CourseBuf, C::Length), 3.0);
    }

    // Each import command ends saying what came in.
    void importCommandsSayWhatCameIn_data()
    {
        QTest::addColumn<int>("format"); // 0 own text, 2 and 3 IOF XML
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        // Controls counts the different points, start and finish included: 1, 31, 32, 33 and 21
        // make 5, although 31 is in both courses.
        QTest::newRow("text") << 0 << QByteArray("Name:A;Codes:1,31,32,21;\r\nName:B;Codes:31,33;\r\n")
                              << "Import finished. Controls: 5, courses: 2, classes: 0.";
        QTest::newRow("IOF XML 2")
            << 2
            << QByteArray("<CourseData><StartPoint><StartPointCode>S1</StartPointCode></StartPoint>"
                          "<Control><ControlCode>31</ControlCode></Control>"
                          "<FinishPoint><FinishPointCode>F1</FinishPointCode></FinishPoint>"
                          "<Course><CourseName>A</CourseName><CourseVariation><StartPointCode>S1</StartPointCode>"
                          "<CourseControl><ControlCode>31</ControlCode></CourseControl>"
                          "<FinishPointCode>F1</FinishPointCode></CourseVariation></Course></CourseData>")
            << "Import finished. Controls: 3, courses: 1, classes: 0.";
        // Four points are defined, S1, 31, 32 and F1, so the count is 4. Course B names neither a
        // start nor a finish and still counts as a course.
        QTest::newRow("IOF XML 3")
            << 3
            << QByteArray("<CourseData iofVersion=\"3.0\"><RaceCourseData>"
                          "<Control type=\"Start\"><Id>S1</Id></Control><Control><Id>31</Id></Control>"
                          "<Control><Id>32</Id></Control><Control type=\"Finish\"><Id>F1</Id></Control>"
                          "<Course><Name>A</Name><CourseControl type=\"Start\"><Control>S1</Control></CourseControl>"
                          "<CourseControl type=\"Control\"><Control>31</Control></CourseControl>"
                          "<CourseControl type=\"Finish\"><Control>F1</Control></CourseControl></Course>"
                          "<Course><Name>B</Name><CourseControl type=\"Control\"><Control>32</Control>"
                          "</CourseControl></Course></RaceCourseData></CourseData>")
            << "Import finished. Controls: 4, courses: 2, classes: 0.";
    }
    void importCommandsSayWhatCameIn()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        const QString path = folders.writeFile(QStringLiteral("import.dat"), file);
        const FileDialogRunner old = SetFileDialogRunner([&path](const TFileDialogRequest &, QString &chosen) {
            chosen = path;
            return true;
        });
        if (format == 0)
            ImportCoursesFromText();
        else
            ImportCoursesFromIofXml(format);
        // Put back before the comparison: a failing QCOMPARE leaves the function at once, and the
        // runner would go on holding a reference to a local path.
        SetFileDialogRunner(old);
        QCOMPARE(ev->Messages, QStringList{message});
    }

    // Names longer than the field, or with letters the code page lacks, are
    // cut or converted and said so; two names of a file that differ stay two
    // courses, and the same file read again finds them.
    void namesNeverMerge_data()
    {
        QTest::addColumn<int>("format"); // 0 own text, 3 IOF XML 3.0 in UTF-8
        QTest::newRow("text") << 0;
        QTest::newRow("IOF XML 3") << 3;
    }
    void namesNeverMerge()
    {
        QFETCH(int, format);
        // One character more than the 30 the field holds. The two names differ only in the last
        // character, so both cut to the same "Orienteering Middle Distance 0".
        const QString one = QStringLiteral("Orienteering Middle Distance 01"); // 31 characters
        const QString two = QStringLiteral("Orienteering Middle Distance 02");
        const QString cyrillic1 = QString::fromUtf8("Длинная");
        const QString cyrillic2 = QString::fromUtf8("Средняя");
        // The own format is read in the code page, which has no Cyrillic.
        const QStringList names = format == 0 ? QStringList{one, two} : QStringList{one, two, cyrillic1, cyrillic2};
        QByteArray file;
        if (format == 0) {
            for (const QString &n : names)
                file += "Name:" + n.toUtf8() + ";Codes:31,32;\r\n";
        } else {
            file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CourseData iofVersion=\"3.0\"><RaceCourseData>\n"
                   "<Control type=\"Start\"><Id>S1</Id></Control><Control><Id>31</Id></Control>"
                   "<Control type=\"Finish\"><Id>F1</Id></Control>\n";
            for (const QString &n : names)
                file += "<Course><Name>" + n.toUtf8() + "</Name><CourseControl type=\"Control\"><Control>31"
                        "</Control></CourseControl></Course>\n";
            file += "</RaceCourseData></CourseData>\n";
        }
        const QString path = folders.writeFile(QStringLiteral("names.dat"), file);
        const FileDialogRunner old = SetFileDialogRunner([&path](const TFileDialogRequest &, QString &chosen) {
            chosen = path;
            return true;
        });
        // Called twice with the same file: once into an empty event and once when its courses are
        // already stored.
        const auto import = [format] {
            if (format == 0)
                ImportCoursesFromText();
            else
                ImportCoursesFromIofXml(format);
        };
        import();
        QCOMPARE(LiveCourses(), int(names.size()));
        QCOMPARE(ev->Messages.size(), 1);
        const QString said = ev->Messages[0];
        QVERIFY2(said.startsWith(QStringLiteral("Import finished. Controls: ")), qPrintable(said));
        // Two in both formats, as only the two long names exceed the field; the Cyrillic names
        // have seven letters each.
        QVERIFY2(said.contains(QStringLiteral("Texts cut to the length of their field: 2")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Renamed so as not to merge with another record: ") + two
                               + QStringLiteral(" → Orienteering Middle Distance~2")),
                 qPrintable(said));
        // The first name keeps its plain cut form. The second gives up its last two characters for
        // ~2, so that it is different and still exactly 30 long.
        QVERIFY(LoadCourse(one.left(30)));
        QVERIFY(LoadCourse(QStringLiteral("Orienteering Middle Distance~2")));
        if (format == 3) {
            // Cyrillic of a UTF-8 file in windows-1250: seven letters lost
            // in each name, the second one numbered.
            QVERIFY2(said.contains(QStringLiteral("Characters the code page windows-1250 cannot hold, stored as \"?\": 14")),
                     qPrintable(said));
            // Both Cyrillic names turn into seven question marks. Without the number they would be
            // one and the same course, just like the long names.
            QVERIFY(LoadCourse(QStringLiteral("???????")));
            QVERIFY(LoadCourse(QStringLiteral("???????~2")));
        }

        // Read again: the same four courses, none added, none merged.
        ev->Messages.clear();
        import();
        SetFileDialogRunner(old);
        // The second import has to arrive at the same shortened names again. If it looked for the
        // full names instead, it would find none of them and add the courses a second time.
        QCOMPARE(LiveCourses(), int(names.size()));
    }

    void iof3Import()
    {
        if (iof.isEmpty())
            QSKIP("../shared/data is absent");
        const QString step2 = iof + QStringLiteral("/3.0/examples/CourseData_Individual_Step2.xml");
        QCOMPARE(SniffCourseFile(step2)->Id(), QStringLiteral("IOF XML 3"));
        QVERIFY(ReadIofXmlCourseFile(3, step2));
        // Control 31 is visited three times in each course. Repeated visits stay separate
        // positions and are not merged.
        QCOMPARE(CourseCodes("A"), (std::vector<int>{1, 31, 32, 33, 31, 34, 35, 31, 100, 21}));
        QCOMPARE(CourseCodes("B"), (std::vector<int>{1, 31, 34, 35, 31, 32, 33, 31, 100, 21}));
        QVERIFY(LoadCourse("A"));
        // The file gives lengths in metres and the record keeps kilometres, so 2960 m is stored as
        // 2.96.
        QCOMPARE(GetReal(CourseBuf, C::Length), 2.96);
        QCOMPARE(GetU16(CourseBuf, C::Climb), quint16(95));
        QCOMPARE(PointAt(1), std::make_pair(320.0, 211.0));
        QCOMPARE(PointAt(31), std::make_pair(385.0, 271.0));

        // Without any map position every point lands in the middle.
        ev.reset();
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        QVERIFY(ReadIofXmlCourseFile(3, test::TestFolders::sharedData() + QStringLiteral("/courses/mapper-iof-3.0-course.xml")));
        QCOMPARE(CourseCodes("Test course"), (std::vector<int>{1, 101, 21}));
        for (const int n : {1, 101, 21})
            QCOMPARE(PointAt(n), std::make_pair(300.0, 300.0));
    }

    void iof3Edges()
    {
        // A course control without a type is no control; controls defined
        // after the first course are not point definitions.
        const QString path = folders.writeFile(QStringLiteral("typeless.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<CourseData xmlns=\"http://www.orienteering.org/datastandard/3.0\" iofVersion=\"3.0\"><RaceCourseData>\n"
            "<Control type=\"Start\"><Id>S1</Id><MapPosition x=\"0\" y=\"0\"/></Control>\n"
            "<Control><Id>31</Id><MapPosition x=\"10\" y=\"10\"/></Control>\n"
            "<Course><Name>T</Name><CourseControl type=\"Start\"><Control>S1</Control></CourseControl>\n"
            "<CourseControl><Control>31</Control></CourseControl>\n"
            "<CourseControl type=\"Control\"><Control>31</Control></CourseControl>\n"
            "<CourseControl type=\"Control\"><Control>70000</Control></CourseControl>\n"
            "<CourseControl type=\"Finish\"><Control>F1</Control></CourseControl></Course>\n"
            "<Control><Id>45</Id><MapPosition x=\"0\" y=\"0\"/></Control>\n"
            "</RaceCourseData></CourseData>");
        QVERIFY(ReadIofXmlCourseFile(3, path));
        // One 31 is left of the two, as the entry without a type is passed over. Code 70000 is
        // dropped as well: codes are stored in 16 bits, which end at 65535. F1 was never defined
        // as a point and still gives finish 21.
        QCOMPARE(CourseCodes("T"), (std::vector<int>{1, 31, 21}));
        // Point 45 is defined behind the course, so it does not exist and PointAt gives its mark
        // for a missing point.
        QCOMPARE(PointAt(45), std::make_pair(-1.0, -1.0));

        // With automatic climb and lengths on the user is asked first, the
        // options named as the course options name them; No reads nothing.
        ev->SetAutoClimb(true);
        ev->SetAutoLength(true);
        // The question belongs to ImportFile; the direct calls of ReadIofXmlCourseFile in these
        // tests go without an answer. Both options are on, so both hints stand in the one text.
        ev->Answers = {mrNo};
        IofXmlCourseFormat(3).ImportFile(path);
        QCOMPARE(ev->Messages.last(), QStringLiteral(
            "If you want to read climbing, turn off \"Automatic climb addition\" If you want to read course lengths, "
            "turn off \"Automatic length calculation\" Continue?"));
        QCOMPARE(LiveCourses(), 1);

        // A file cut in the middle.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        // Half the file ends with elements still open, which the XML reader reports as an error.
        // The import must return false and say so just once, with the line.
        const QString cut = folders.writeFile(QStringLiteral("cut.xml"), whole.left(whole.size() / 2));
        ev->Messages.clear();
        QVERIFY(!ReadIofXmlCourseFile(3, cut));
        QCOMPARE(ev->Messages.size(), 1);
        QVERIFY2(ev->Messages[0].startsWith(QStringLiteral("Error reading XML file: line ")), qPrintable(ev->Messages[0]));
        // External entities are never read.
        const QString secret = folders.writeFile(QStringLiteral("secret.txt"), "31");
        const QString entity = folders.writeFile(QStringLiteral("entity.xml"),
                                         "<?xml version=\"1.0\"?><!DOCTYPE CourseData [<!ENTITY e SYSTEM \"file://"
                                             + secret.toUtf8() + "\">]><CourseData><RaceCourseData><Course><Name>E"
                                             "</Name><CourseControl type=\"Control\"><Control>&e;</Control>"
                                             "</CourseControl></Course></RaceCourseData></CourseData>");
        // Had the entity been replaced by the content of its file, the control would be 31 and the
        // course 1, 31, 21. The return value is left unchecked, since only that outcome is ruled
        // out.
        ReadIofXmlCourseFile(3, entity);
        QVERIFY(CourseCodes("E") != (std::vector<int>{1, 31, 21}));
    }

    void iof2Import()
    {
        // Only the start is defined as a point. The controls and the finish appear in the course
        // alone, and the course must still come out whole.
        const QString small = folders.writeFile(QStringLiteral("v2.xml"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            "<CourseData><IOFVersion version=\"2.0.3\"/>\n"
            "<StartPoint><StartPointCode>S1</StartPointCode><MapPosition x=\"0\" y=\"0\"/></StartPoint>\n"
            "<Course><CourseName>Three</CourseName><CourseVariation><CourseVariationId>0</CourseVariationId>\n"
            "<CourseLength>2500</CourseLength><StartPointCode>S1</StartPointCode>\n"
            "<CourseControl><Sequence>1</Sequence><ControlCode>31</ControlCode></CourseControl>\n"
            "<CourseControl><Sequence>2</Sequence><ControlCode>32</ControlCode></CourseControl>\n"
            "<CourseControl><Sequence>3</Sequence><ControlCode>33</ControlCode></CourseControl>\n"
            "<FinishPointCode>F1</FinishPointCode></CourseVariation></Course></CourseData>");
        // Versions 2 and 3 share the root element CourseData, so the name of the root alone cannot
        // tell the sniffer which one it has.
        QCOMPARE(SniffCourseFile(small)->Id(), QStringLiteral("IOF XML 2"));
        QVERIFY(ReadIofXmlCourseFile(2, small));
        QCOMPARE(CourseCodes("Three"), (std::vector<int>{1, 31, 32, 33, 21}));
        QVERIFY(LoadCourse("Three"));
        QCOMPARE(GetReal(CourseBuf, C::Length), 2.5);

        if (!iof.isEmpty()) {
            ev.reset();
            ev = std::make_unique<test::TFixtureEvent>(folders.root());
            // Otherwise the length computed from the map positions would replace the 7.6 km given
            // in the file.
            ev->SetAutoLength(false);
            QVERIFY(ReadIofXmlCourseFile(2, iof + QStringLiteral("/2.0.3/examples/CourseData_example1.xml")));
            QVERIFY(LoadCourse("Bane 01"));
            QCOMPARE(GetReal(CourseBuf, C::Length), 7.6);
            // Every point read counts as a position; the recount after the
            // import leaves out the auxiliary point 999.
            QCOMPARE(course::Positions(CourseBuf), 17);
            QVERIFY(LoadCourse("Bane 02"));
            QCOMPARE(GetReal(CourseBuf, C::Length), 10.95);
            QCOMPARE(course::Positions(CourseBuf), 25);
            // The scale is kept in thousands, so 15.0 is 1:15000; it comes from the file, as the
            // new event was not given one here.
            QCOMPARE(StageMapScale(1), 15.0);
            const auto start = PointAt(1);
            // Compared in whole hundredths, because the position is the result of a calculation:
            // 35155 stands for 351.55.
            QCOMPARE(qRound(start.first * 100), 35155);
            QCOMPARE(qRound(start.second * 100), 31355);
        }

        // A relay stage stores no course from version 2.
        ev.reset();
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        QDir().mkpath(GetDataFolder());
        SetStageRelay(1, true);
        // The refusal is not an error: ImportFile returns true, says why nothing was stored and
        // leaves the event without courses.
        QVERIFY(IofXmlCourseFormat(2).ImportFile(small));
        // Only the first message is compared, so others may follow it.
        QCOMPARE(ev->Messages.first(), QStringLiteral("Relay courses import is not supported"));
        QCOMPARE(LiveCourses(), 0);
    }

    // With automatic lengths the lengths computed from the file's map
    // positions agree with the lengths the file gives.
    void iofAutoLengths_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("course");
        QTest::addColumn<int>("metres");
        QTest::newRow("3.0 individual A") << 3 << "3.0/examples/CourseData_Individual_Step2.xml" << "A" << 2960;
        QTest::newRow("3.0 individual B") << 3 << "3.0/examples/CourseData_Individual_Step4.xml" << "B" << 2960;
        QTest::newRow("2.0.3 Bane 01") << 2 << "2.0.3/examples/CourseData_example1.xml" << "Bane 01" << 7600;
        QTest::newRow("2.0.3 Bane 02") << 2 << "2.0.3/examples/CourseData_example1.xml" << "Bane 02" << 10950;
        QTest::newRow("2.0.3 Herre") << 2 << "2.0.3/examples/CourseData_example2.xml" << "Herre 3. tur" << 6625;
    }
    void iofAutoLengths()
    {
        QFETCH(int, version);
        QFETCH(QString, file);
        QFETCH(QString, course);
        QFETCH(int, metres);
        if (iof.isEmpty())
            QSKIP("../shared/data is absent");
        ev->SetAutoLength(true);
        QVERIFY(ReadIofXmlCourseFile(version, iof + QLatin1Char('/') + file));
        QVERIFY(LoadCourse(course));
        const double km = GetReal(CourseBuf, C::Length);
        // The record is in kilometres and the table in metres. Three per cent of 2960 m allows
        // about 89 m either way, as the lengths are measured from positions on the map.
        QVERIFY2(qAbs(km * 1000 - metres) <= 0.03 * metres, qPrintable(QString::number(km)));
    }

    void iofScaleOfFileLengths()
    {
        // No map scale in the file: 100 mm give its 1000 m at 1:10000. A
        // stage scale that agrees within a few per cent is kept, another
        // one gives way to the file's.
        const QString path = folders.writeFile(QStringLiteral("noscale.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<CourseData xmlns=\"http://www.orienteering.org/datastandard/3.0\" iofVersion=\"3.0\"><RaceCourseData>\n"
            "<Control type=\"Start\"><Id>S1</Id><MapPosition x=\"0\" y=\"0\"/></Control>\n"
            "<Control><Id>31</Id><MapPosition x=\"60\" y=\"0\"/></Control>\n"
            "<Control type=\"Finish\"><Id>F1</Id><MapPosition x=\"60\" y=\"40\"/></Control>\n"
            "<Course><Name>T</Name><Length>1000</Length><CourseControl type=\"Start\"><Control>S1</Control></CourseControl>\n"
            "<CourseControl type=\"Control\"><Control>31</Control></CourseControl>\n"
            "<CourseControl type=\"Finish\"><Control>F1</Control></CourseControl></Course>\n"
            "</RaceCourseData></CourseData>");
        // The scale can only be judged by comparing measured legs with the given length: 60 mm to
        // the control and 40 mm to the finish make the 100 mm.
        ev->SetAutoLength(true);
        // 10.2 is 2 per cent off the file's 10 and stays; 15.0 is 50 per cent off and is replaced
        // by 10. Both rounds use the same event, so the second one updates course T.
        for (const double stage : {10.2, 15.0}) {
            ev->SetStageMapScale(1, stage);
            QVERIFY(ReadIofXmlCourseFile(3, path));
            QCOMPARE(StageMapScale(1), stage == 15.0 ? 10.0 : stage);
            QVERIFY(LoadCourse("T"));
            // 100 mm at the scale that was kept: 1.02 km for 10.2 and 1.0 km for 10.
            QCOMPARE(GetReal(CourseBuf, C::Length), StageMapScale(1) / 10);
        }
    }

    void exportsValidateAndComeBack()
    {
        // The whole test is skipped, as version 2 is checked with xmllint even when the shared
        // schemas are absent.
        if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
            QSKIP("xmllint is not installed (scripts/install-deps.sh)");
        ev->SetStageMapScale(1, 10);
        ev->AddPoint(1, 10, 10);
        ev->AddPoint(31, 20, 20);
        ev->AddPoint(32, 30, 20);
        ev->AddPoint(21, 40, 10);
        // The name tries three cases at once: letters that ISO-8859-1 lacks, one it has, and an
        // ampersand that XML needs escaped.
        const qint32 a = test::TCourseBuilder(QString::fromUtf8("Žďár & Co")).Codes({1, 31, 32, 21}).Length(5.234).Climb(120).Append();
        // A course with a start and a finish only, which version 2 must leave out and name.
        test::TCourseBuilder(QStringLiteral("Empty")).Codes({1, 21}).Append();
        ev->AddClass(QStringLiteral("H21"), a);
        const qint32 away = ev->AddClass(QStringLiteral("D99"), a);
        // The class is loaded, changed in ClassBuf and written back. With StageSet at 0 it is not
        // set for the stage, so the export must not mention it, although it has a course.
        LoadRecordInPlace(rkClass, away);
        SetU16(ClassBuf, ClassField::StageSet, 0);
        WriteRecordInPlace(rkClass);

        // Version 3: UTF-8 with a byte order mark, valid, and read back alike.
        const QString v3 = Path(QStringLiteral("out3.xml"));
        QVERIFY(WriteIofXmlCourseFile(3, v3));
        QFile f3(v3);
        QVERIFY(f3.open(QIODevice::ReadOnly));
        const QByteArray t3 = f3.readAll();
        QVERIFY(t3.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!t3.contains("D99"));
        if (!iof.isEmpty())
            QCOMPARE(Xmllint({"--nonet", "--noout", "--schema", iof + "/3.0/IOF.xsd", v3}), QString());

        // Version 2: ISO-8859-1 with references, valid, the empty course left out.
        QStringList skipped;
        const QByteArray t2 = IofXml2Text(skipped);
        QCOMPARE(skipped, QStringList{QStringLiteral("Empty")});
        // The first two letters have no place in ISO-8859-1 and become references to code points
        // 381 and 271. The third is the single byte E1, and the ampersand turns into an entity.
        QVERIFY(t2.contains("<CourseName>&#381;&#271;\xE1r &amp; Co</CourseName>"));
        // Back from kilometres to whole metres: 5.234 becomes 5234.
        QVERIFY(t2.contains("<CourseLength>5234</CourseLength>"));
        QVERIFY(t2.contains("<ClassShortName>H21</ClassShortName>"));
        const QString v2 = Path(QStringLiteral("out2.xml"));
        QVERIFY(WriteIofXmlCourseFile(2, v2));
        QCOMPARE(ev->Messages.last(), QStringLiteral("Courses without controls were not exported: Empty"));
        // Without a DTD this checks only that the file is well formed; the next check, where the
        // shared data is present, holds it against the format's own DTD.
        QCOMPARE(Xmllint({"--nonet", "--noout", v2}), QString());
        if (!iof.isEmpty())
            QCOMPARE(Xmllint({"--nonet", "--noout", "--dtdvalid", iof + "/2.0.3/IOFdata.dtd", v2}), QString());

        // Each file is read into an event of its own, so whatever is found came from that file.
        // Automatic length stays off, as the legs of these points would give about 0.38 km in
        // place of 5.234.
        for (const int version : {3, 2}) {
            ev.reset();
            ev = std::make_unique<test::TFixtureEvent>(folders.root());
            ev->SetAutoLength(false);
            ev->SetAutoClimb(false);
            QVERIFY(ReadIofXmlCourseFile(version, version == 3 ? v3 : v2));
            const QString name = QString::fromUtf8("Žďár & Co");
            QCOMPARE(CourseCodes(name), (std::vector<int>{1, 31, 32, 21}));
            QVERIFY(LoadCourse(name));
            QCOMPARE(GetReal(CourseBuf, C::Length), 5.234);
            QCOMPARE(GetU16(CourseBuf, C::Climb), quint16(120));
        }
    }

    // On a full disk no export is "written": an error names the file and the
    // cause, and the file of that name keeps what it held.
    void exportsOnFullDisk_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("IOF XML 3.0") << 3;
        QTest::newRow("IOF XML 2.0.3") << 2;
        QTest::newRow("classes with controls") << 0;
    }
    void exportsOnFullDisk()
    {
        QFETCH(int, kind);
        ev->AddPoint(1, 10, 10);
        ev->AddPoint(31, 20, 20);
        ev->AddPoint(21, 40, 10);
        // The class is needed for the list of classes with controls; the two XML exports get by
        // with the course.
        ev->AddClass(QStringLiteral("H21"), test::TCourseBuilder(QStringLiteral("A")).Codes({1, 31, 21}).Append());
        test::TFullDisk disk(folders.root() + QStringLiteral("/full"));
        const QString path = disk.Folder() + QStringLiteral("/out.txt");
        // A kind above 0 is the version of the XML export, and 0 stands for the list of classes.
        const auto write = [&] { return kind > 0 ? WriteIofXmlCourseFile(kind, path) : WriteClassesWithControls(path); };
        // The first write has room and leaves the file whose content must survive the failed one.
        QVERIFY(write());
        const QByteArray before = ReadAll(path);
        QVERIFY(!before.isEmpty());
        ev->Messages.clear();
        QVERIFY(disk.Fill());
        // The outcome is kept and the space freed before any check, as a failing check would leave
        // the function with the disk still full.
        const bool written = write();
        disk.Free();
        QVERIFY(!written);
        QCOMPARE(ev->Messages.size(), 1);
        // One message has to carry both the path and the cause, so that the user knows which file
        // was not written and why.
        QVERIFY2(ev->Messages[0].contains(path) && ev->Messages[0].contains(disk.Cause()), qPrintable(ev->Messages[0]));
        QCOMPARE(ReadAll(path), before);
        // Hidden files are listed too, so a half-written temporary file left beside the old one
        // would be noticed.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.txt")});
    }

    void mapExtentHoldsTheControls()
    {
        // A template of 200 x 254 mm whose bottom left corner lies at
        // (20, 10): the map's corners in the file bound the controls that
        // lie on it, in the same co-ordinates as the controls.
        SetText(EventBuf, EventField::StageTemplatePath(1), 79, QStringLiteral("map.bmp"));
        SetReal(EventBuf, EventField::StageMapCornerX(1), 20);
        SetReal(EventBuf, EventField::StageMapCornerY(1), 10);
        ev->SetStageMapScale(1, 10);
        // The size of the template comes through a port, so no picture has to be loaded; the path
        // set above is only a name.
        test::TScopedPort size(CoursesPorts.MapBitmapSize, [] { return QSizeF(200, 254); });
        // All four lie within x from 20 to 220 and y from 10 to 264. The last, (21, 263), is 1 mm
        // from the top left corner, so even a small shift between map and controls shows.
        const std::vector<std::pair<double, double>> points = {{45, 35}, {210, 250}, {120, 231}, {21, 263}};
        const int numbers[] = {1, 31, 32, 21};
        for (size_t i = 0; i < points.size(); ++i)
            ev->AddPoint(numbers[i], points[i].first, points[i].second);
        test::TCourseBuilder(QStringLiteral("A")).Codes({1, 31, 32, 21}).Append();

        const QString path = Path(QStringLiteral("extent.xml"));
        QVERIFY(WriteIofXmlCourseFile(3, path));
        if (!iof.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
            QCOMPARE(Xmllint({"--nonet", "--noout", "--schema", iof + "/3.0/IOF.xsd", path}), QString());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader r(&f);
        QMap<QString, QPointF> corners;
        QList<QPointF> controls;
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement)
                continue;
            // A missing attribute reads as 0, which does no harm because the point is used only
            // for elements with a map position.
            const QPointF at(r.attributes().value("x").toDouble(), r.attributes().value("y").toDouble());
            // The exact name has to be tested first, since the corner elements begin with the same
            // word and the second test would take the controls for corners.
            if (r.name() == QLatin1String("MapPosition"))
                controls << at;
            else if (r.name().startsWith(QLatin1String("MapPosition")))
                corners.insert(r.name().toString(), at);
        }
        QVERIFY(!r.hasError());
        // y grows upwards: the top is 10 + 254 = 264 and the right edge 20 + 200 = 220.
        QCOMPARE(corners.value("MapPositionTopLeft"), QPointF(20, 264));
        QCOMPARE(corners.value("MapPositionBottomRight"), QPointF(220, 10));
        QCOMPARE(controls.size(), 4);
        // The top left corner has the larger y, so the rectangle starts with a height of 10 - 264
        // = -254, and normalized() turns it into a positive one.
        const QRectF map = QRectF(corners.value("MapPositionTopLeft"), corners.value("MapPositionBottomRight")).normalized();
        for (const QPointF &c : controls)
            QVERIFY2(map.contains(c), qPrintable(QStringLiteral("%1 %2").arg(c.x()).arg(c.y())));

        // Without the template loaded the extent is not known: no map at all.
        size.reset();
        test::TScopedPort none(CoursesPorts.MapBitmapSize, [] { return QSizeF(); });
        QVERIFY(!IofXml3Text().contains("MapPositionTopLeft"));
    }

    // The program's own export of either version, read again into the same
    // event or into a new one with the same map template: the map lies under
    // the courses as it did.
    void ownExportsComeBackInPlace_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("sameEvent");
        // Each version runs twice, which makes four rows.
        for (const int version : {2, 3}) {
            QTest::addRow("%d same event", version) << version << true;
            QTest::addRow("%d new event", version) << version << false;
        }
    }
    void ownExportsComeBackInPlace()
    {
        QFETCH(int, version);
        QFETCH(bool, sameEvent);
        test::TScopedPort size(CoursesPorts.MapBitmapSize, [] { return QSizeF(200, 254); });
        // Run for the first event and again for the new one, as the template path and the map
        // corner are part of the event and are lost with it.
        const auto useTemplate = [] {
            SetText(EventBuf, EventField::StageTemplatePath(1), 79, QStringLiteral("map.bmp"));
            SetReal(EventBuf, EventField::StageMapCornerX(1), 20);
            SetReal(EventBuf, EventField::StageMapCornerY(1), 10);
        };
        useTemplate();
        ev->SetStageMapScale(1, 10);
        const std::map<int, std::pair<double, double>> points = {
            {1, {45, 35}}, {31, {210, 250}}, {32, {120, 231}}, {21, {21, 263}}};
        for (const auto &[n, at] : points)
            ev->AddPoint(n, at.first, at.second);
        test::TCourseBuilder(QStringLiteral("A")).Codes({1, 31, 32, 21}).Append();
        const QString path = Path(QStringLiteral("roundtrip.xml"));
        QVERIFY(WriteIofXmlCourseFile(version, path));

        if (!sameEvent) {
            ev.reset();
            ev = std::make_unique<test::TFixtureEvent>(folders.root());
            ev->SetAutoLength(false);
            ev->SetAutoClimb(false);
            useTemplate();
            // The new event has the template but its corner at 0. Where the map ends up is left to
            // the import, and the check below follows the corner.
            SetReal(EventBuf, EventField::StageMapCornerX(1), 0);
            SetReal(EventBuf, EventField::StageMapCornerY(1), 0);
        }
        ev->Messages.clear();
        QVERIFY(ReadIofXmlCourseFile(version, path));
        // An own export must come back without a single message, so no question or warning about
        // scale or position is accepted.
        QCOMPARE(ev->Messages, QStringList());
        QCOMPARE(CourseCodes("A"), (std::vector<int>{1, 31, 32, 21}));
        const double cornerX = GetReal(EventBuf, EventField::StageMapCornerX(1));
        const double cornerY = GetReal(EventBuf, EventField::StageMapCornerY(1));
        // In the same event the map was right already and must not move. In a new one the corner
        // may differ, as long as the controls lie on the map as before.
        if (sameEvent) {
            QCOMPARE(cornerX, 20.0);
            QCOMPARE(cornerY, 10.0);
        }
        for (const auto &[n, at] : points) {
            const auto now = PointAt(n);
            // Compares the distance from the map corner, not the bare position. Point 31 lay 210 -
            // 20 = 190 and 250 - 10 = 240 from the corner and must do so again, to within 0.01.
            QVERIFY2(qAbs(now.first - cornerX - (at.first - 20)) < 0.01 && qAbs(now.second - cornerY - (at.second - 10)) < 0.01,
                     qPrintable(QStringLiteral("point %1 at %2 %3, map at %4 %5")
                                    .arg(n).arg(now.first).arg(now.second).arg(cornerX).arg(cornerY)));
        }
    }

    void relayImport()
    {
        // The stage has to be a relay before the import, as the team assignments in the file are
        // what this test is about.
        SetStageRelay(1, true);
        const QString path = folders.writeFile(QStringLiteral("relay.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<CourseData xmlns=\"http://www.orienteering.org/datastandard/3.0\" iofVersion=\"3.0\"><RaceCourseData>\n"
            "<Control type=\"Start\"><Id>S1</Id></Control><Control><Id>31</Id></Control><Control><Id>32</Id></Control>\n"
            "<Control><Id>45</Id></Control><Control type=\"Finish\"><Id>F1</Id></Control>\n"
            "<Course><Name>Long 1</Name><CourseControl type=\"Start\"><Control>S1</Control></CourseControl>\n"
            "<CourseControl type=\"Control\"><Control>31</Control></CourseControl><CourseControl type=\"Control\"><Control>45</Control></CourseControl>\n"
            "<CourseControl type=\"Finish\"><Control>F1</Control></CourseControl></Course>\n"
            "<Course><Name>Long 2</Name><CourseControl type=\"Start\"><Control>S1</Control></CourseControl>\n"
            "<CourseControl type=\"Control\"><Control>32</Control></CourseControl><CourseControl type=\"Control\"><Control>45</Control></CourseControl>\n"
            "<CourseControl type=\"Finish\"><Control>F1</Control></CourseControl></Course>\n"
            "<TeamCourseAssignment><BibNumber>1</BibNumber>\n"
            "<TeamMemberCourseAssignment><Leg>1</Leg><CourseName>Long 1</CourseName><CourseFamily>Long</CourseFamily></TeamMemberCourseAssignment>\n"
            "<TeamMemberCourseAssignment><Leg>2</Leg><CourseName>Long 2</CourseName><CourseFamily>Long</CourseFamily></TeamMemberCourseAssignment>\n"
            "<TeamMemberCourseAssignment><Leg>3</Leg><CourseName>Nowhere</CourseName><CourseFamily>Long</CourseFamily></TeamMemberCourseAssignment>\n"
            "</TeamCourseAssignment>\n"
            "<TeamCourseAssignment><BibNumber>2</BibNumber>\n"
            "<TeamMemberCourseAssignment><Leg>1</Leg><CourseName>Long 2</CourseName><CourseFamily>Long</CourseFamily></TeamMemberCourseAssignment>\n"
            "<TeamMemberCourseAssignment><Leg>2</Leg><CourseName>Long 1</CourseName><CourseFamily>Long</CourseFamily></TeamMemberCourseAssignment>\n"
            "</TeamCourseAssignment></RaceCourseData></CourseData>");
        QVERIFY(ReadIofXmlCourseFile(3, path));
        const QString csv = RelayAssignmentsFileName();
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Five assignments give four rows: leg 3 of team 1 names a course that the file does not
        // contain. A row holds the family, team and leg as in 1.2, and then the codes, so team 2
        // shows the same two courses in reverse order.
        QCOMPARE(f.readAll(), QByteArray(";Long;1.1;;;S1;;31;;45;;F1\r\n;Long;1.2;;;S1;;32;;45;;F1\r\n"
                                         ";Long;2.1;;;S1;;32;;45;;F1\r\n;Long;2.2;;;S1;;31;;45;;F1\r\n"));
        // One relay course of the family, from the first team; the variants
        // themselves are not stored as courses.
        QCOMPARE(LiveCourses(), 1);
        QVERIFY(LoadCourse("Long"));
        // Team 1 has three assignments, but the one with the unknown course adds no leg.
        QCOMPARE(int(CourseBuf[C::Legs]), 2);
        QCOMPARE(int(CourseBuf[C::Branches]), 2);
        // The courses of the two legs are laid over each other: they differ at position 1, which
        // becomes a fork of 31 and 32, and meet again at 45, which is common.
        QCOMPARE(course::Code(CourseBuf, 1, 1), 31);
        QCOMPARE(course::Code(CourseBuf, 1, 2), 32);
        QCOMPARE(course::Code(CourseBuf, 2, 1), 45);
        QVERIFY(course::Common(CourseBuf, 2));
        QCOMPARE(course::Code(CourseBuf, 3, 1), 21);
        // The closing message names the file with the relay variants, in the path style of the
        // platform, because the user has to pick it in a later step.
        QCOMPARE(ev->Messages.last(),
                 QStringLiteral("Import finished. Assign courses to classes and use Course setting/Draw variants/"
                                "Import relay variants from OCAD and select ")
                     + QDir::toNativeSeparators(csv));
    }
};

// The moc file is included below the class because a class with Q_OBJECT that is declared in a
// .cpp file has its generated code compiled along with it.
VESK_TEST(TestCourseFiles)
#include "tst_CourseFiles.moc"
