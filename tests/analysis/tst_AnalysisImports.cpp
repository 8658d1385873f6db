/*
 * Feeds the import routines for foreign result files with small files written on the spot and
 * reads back what they stored. The first class tests the parsers alone; the others build a fresh
 * event before each test, run an import and check competitors, runs, splits, punches, courses and
 * messages. The helpers at the top load records into shared buffers, and many checks read such a
 * buffer directly, so they must follow the call that loaded their record. Times are
 * minutes.seconds numbers, with 32000 for no time.
 */
#include "AnalysisFixture.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "analysis/AnalysisImports.h"
#include "analysis/ResultImports.h"
#include "courses/Kontroly.h"
#include "datastore/ClubTable.h"
#include "datastore/CourseRecord.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "foundation/Errors.h"
#include "foundation/Folders.h"
#include "platform/IniFile.h"
#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"
#include "results/CardReadout.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vesk;

namespace {

// A line of fields with the given texts at their columns (from 1).
QString Columns(int count, std::initializer_list<std::pair<int, const char *>> values)
{
    // Columns not named stay empty but keep their separators, so Columns(4, {{2, "x"}}) gives
    // ";x;;". A column outside 1 to count must not be passed.
    QStringList f(count);
    for (const auto &[col, text] : values)
        f[col - 1] = QString::fromUtf8(text);
    return f.join(QLatin1Char(';'));
}

// Goes through the record numbers from 1 and skips those that do not load. On success the
// competitor stays in CompetitorBuf, and callers read the club or other fields from there. 0 means
// that nobody has the name.
qint32 CompetitorNamed(const QString &name)
{
    for (qint32 n = 1; n <= MaxRecordNo(rkCompetitor); ++n)
        if (LoadRecordInPlace(rkCompetitor, n) && GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed() == name)
            return n;
    return 0;
}

// Loads the competitor's run of stage 1 into RunBuf and gives the packed time at the offset. The
// checks after a call read card number, punch count or class from the same buffer. -1 means that
// there is no run.
double RunField_(qint32 competitor, int off)
{
    if (!ReadDataBackCasEtaZav(1, competitor))
        return -1;
    return PackedTimeToReal(ReadPackedTime(RunBuf, off));
}

// The number of the run that the call has just loaded, needed because splits are stored by run and
// not by competitor; 0 without a run.
qint32 RunOf(qint32 competitor) { return ReadDataBackCasEtaZav(1, competitor) ? GetRecordId(rkRun) : 0; }

// (time from the start, leg time) of a split; (-1, -1) when none.
std::pair<double, double> SplitOf(qint32 run, int p)
{
    // The answer (-1, -1) for a missing record differs from a stored split without a time, which
    // gives 32000.
    if (!LoadSplit(1, run, p))
        return {-1, -1};
    return {PackedTimeToReal(ReadPackedTime(SplitBuf, SplitField::AbsTime)),
            PackedTimeToReal(ReadPackedTime(SplitBuf, SplitField::SplitTime))};
}

// Leaves the control in ControlBuf, so a check of its place has to come right after the check of
// its type. -1 means that the control does not exist.
int ControlType(int code) { return LoadControl(1, code) ? ControlBuf[ControlField::ObjType] : -1; }

} // namespace

class TestImportParsers : public QObject {
    Q_OBJECT

private slots:
    void splitCsvLine()
    {
        // The separator between the quotes belongs to the text, and the quotes themselves are
        // dropped. Asking for a field past the last one gives an empty text.
        SplitCsvLine(QStringLiteral("a;\"b;c\";d"), QLatin1Char(';'));
        QCOMPARE(ImportFieldCount, 3);
        QCOMPARE(ImportField(1), QStringLiteral("a"));
        QCOMPARE(ImportField(2), QStringLiteral("b;c"));
        QCOMPARE(ImportField(3), QStringLiteral("d"));
        QCOMPARE(ImportField(4), QString());

        // The empty field in the middle counts, while the separator at the end opens no fourth
        // field.
        SplitCsvLine(QStringLiteral("a;;b;"), QLatin1Char(';'));
        QCOMPARE(ImportFieldCount, 3);
        QCOMPARE(ImportField(2), QString());
        QCOMPARE(ImportField(3), QStringLiteral("b"));

        // Fields past the slots are counted and dropped.
        QStringList many;
        for (int i = 1; i <= 205; ++i)
            many << QString::number(i);
        SplitCsvLine(many.join(QLatin1Char(';')), QLatin1Char(';'));
        QCOMPARE(ImportFieldCount, 205);
        // Slot 199 is the last one that keeps its text; field 200 is counted but reads as empty.
        QCOMPARE(ImportField(199), QStringLiteral("199"));
        QCOMPARE(ImportField(200), QString());
        // The next line starts from empty slots.
        SplitCsvLine(QStringLiteral("x"), QLatin1Char(';'));
        QCOMPARE(ImportField(199), QString());
        QCOMPARE(CountCharOccurrences(QStringLiteral("1:2:3"), QLatin1Char(':')), 2);
    }

    // The kinds name the parser. Hours are turned into minutes, so 1:05:12 becomes 65.12, and
    // tenths go to the third decimal, so 52:07.3 becomes 52.073. The parsers differ on a missing
    // time: a lone "-" is 0 in the "woc" kind but 32000 in a column. In format 0 a dash ends the
    // time, and in format 1 the dot also separates hours, so 1.19.15 is 79.15.
    void times_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << "plain" << "" << 0.0;
        QTest::newRow("four parts") << "plain" << "1:2:3:4" << 0.0;
        QTest::newRow("0:45") << "plain" << "0:45" << 0.45;
        QTest::newRow("45:12") << "plain" << "45:12" << 45.12;
        QTest::newRow("1:05:12") << "plain" << "1:05:12" << 65.12;
        QTest::newRow("number") << "plain" << "12.5" << 12.5;
        QTest::newRow("woc tenth") << "woc" << "52:07.3" << 52.073;
        QTest::newRow("woc hours") << "woc" << "1:02:03" << 62.03;
        QTest::newRow("woc negative") << "woc" << "-0:12.5" << -0.125;
        QTest::newRow("woc minus") << "woc" << "-" << 0.0;
        QTest::newRow("col 0") << "col0" << "79.15" << 79.15;
        QTest::newRow("col 0 comma") << "col0" << "79.15,3" << 79.153;
        QTest::newRow("col 0 dash") << "col0" << "-" << 32000.0;
        QTest::newRow("col 0 after dash") << "col0" << "79.15-2" << 79.15;
        QTest::newRow("col 1") << "col1" << "79.15" << 79.15;
        QTest::newRow("col 1 hours") << "col1" << "1.19.15" << 79.15;
        QTest::newRow("col 1 minutes") << "col1" << "79" << 79.0;
        QTest::newRow("col 1 blank") << "col1" << "" << 32000.0;
    }
    void times()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(double, value);
        double got = 0;
        if (kind == QLatin1String("plain"))
            got = ParseTimeText(text);
        else if (kind == QLatin1String("woc"))
            got = ParseWocTime(text, QLatin1Char(':'), QLatin1Char('.'));
        else
            got = ParseColumnTime(text, kind == QLatin1String("col1") ? 1 : 0);
        // A fixed small difference is allowed, because sums of decimal fractions are not exact and
        // a relative comparison is of little use around 0.
        QVERIFY2(qAbs(got - value) < 1e-9, qPrintable(QString::number(got, 'f', 6)));
    }

    void dayTimes()
    {
        const TClockTime t = ParseDayTimeText(QStringLiteral("10:15:30,4"));
        // The digit after the comma is a tenth of a second, while the last member holds
        // hundredths, so 4 becomes 40.
        QCOMPARE(t, (TClockTime{10, 15, 30, 40}));
        QVERIFY(IsNoClock(ParseDayTimeText(QStringLiteral(" No_Time "))));
        // Unlike the text times above, a damaged or empty time of day is an error and not 0. The
        // importers turn that error into a message with the line number.
        QVERIFY_THROWS_EXCEPTION(EConvertError, ParseDayTimeText(QStringLiteral("1x:00:00")));
        QVERIFY_THROWS_EXCEPTION(EConvertError, ParseDayTimeText(QString()));

        test::TResultFixture fx; // stage zero at 10:00
        // 10:15:30.40 less the zero time 10:00 is 15 minutes, 30 seconds and 40 hundredths,
        // written 15.3040. No clock time stays no time.
        QCOMPARE(DayTimeToStageRaceTime(TClockTime{10, 15, 30, 40}, 24), 15.3040);
        QCOMPARE(DayTimeToStageRaceTime(NoClockTime, 24), 32000.0);
    }

    void lineBufferAndPlaces()
    {
        // The line goes into a shared buffer with its colons turned into dots, and the length is
        // returned. Columns count from 1: column 0 reads as a blank, and so do columns past the
        // end of the line.
        QCOMPARE(ReadImportLine(QStringLiteral("ab:c")), 4);
        QCOMPARE(ExtractLineChars(1, 6), QStringLiteral("ab.c  "));
        QCOMPARE(ExtractLineChars(0, 2), QStringLiteral(" a"));
        // A longer line is cut to the size of the buffer. Columns 999 and 1000 still hold text,
        // 1001 and 1002 are blank.
        QCOMPARE(ReadImportLine(QString(1200, QLatin1Char('x'))), ImportLineSize);
        QCOMPARE(ExtractLineChars(999, 4), QStringLiteral("xx  "));

        // In the places expected here the units of the code move x and the tens move y by 10,
        // starting from 250: 31 lies at 260 and 280.
        QCOMPARE(DefaultPointX(31), 260.0);
        QCOMPARE(DefaultPointY(31), 280.0);
        QCOMPARE(DefaultPointX(1), 260.0);
        QCOMPARE(DefaultPointY(1), 250.0);
    }

    void readyLayouts()
    {
        TFixedColumnLayout l;
        // NextClass is set beforehand to show that choosing a ready layout keeps it.
        l.FormatSplitTimes = 1;
        l.NextClass = 5;
        ApplyReadyLayout(l, rlN3Sport);
        QCOMPARE(std::vector<int>({l.NameBegin, l.Result, l.SplitStart, l.SplitWidth, l.SplitNext, l.RowComp,
                                   l.RowSplits, l.FormatResults, l.FormatSplitTimes, l.NextClass}),
                 std::vector<int>({6, 54, 1, 8, 14, 7, 1, 1, 1, 5}));
        // Choosing the self-defined layout changes no column, so the result column of the layout
        // before it remains as a starting point.
        ApplyReadyLayout(l, rlSelfDefined);
        QCOMPARE(l.Result, 54);
        ApplyReadyLayout(l, rlOE2000);
        QCOMPARE(std::vector<int>({l.NameBegin, l.Result, l.SplitStart, l.RowComp, l.RowSplits}),
                 std::vector<int>({16, 41, 47, 2, 0}));

        // Rows per competitor divide the rows: 0 is refused for every layout.
        QCOMPARE(FixedColumnLayoutProblem(l), QStringLiteral("Any file was not selected"));
        l.FileName = QStringLiteral("x.txt");
        QCOMPARE(FixedColumnLayoutProblem(l), QString());
        l.RowComp = 0;
        QCOMPARE(FixedColumnLayoutProblem(l), QStringLiteral("All fields are not filled"));
        // With the self-defined layout the user's own numbers are checked too, so a split width of
        // 0 is refused as an unfilled field.
        l.RowComp = 2;
        l.Ready = rlSelfDefined;
        l.SplitWidth = 0;
        QCOMPARE(FixedColumnLayoutProblem(l), QStringLiteral("All fields are not filled"));
    }
};

class TestSiImports : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function and each data row, so the records
    // of one import cannot be seen by the next test.
    void init() { m_fx = std::make_unique<test::TResultFixture>(); }
    void cleanup() { m_fx.reset(); }

    // The type is compared with its exact case: "finish" stores 7 as a plain control, while
    // "Finish" with number 1 is stored under 21. The blank line is passed over, and blanks around
    // a line do no harm. An empty type on the last line leaves 45 a control and moves it.
    void controlsFile()
    {
        const QString file = m_fx->folders->writeFile(
            QStringLiteral("controls.txt"),
            "7;finish;10;20\r\n\r\n1;Finish;11;21\r\n  1;Control;3;4  \r\n45;;5.5;6.5\r\n");
        m_fx->event->AddPoint(45); // a control that the file moves
        ImportControlsFile(file);
        QCOMPARE(ControlType(7), int(potControl));
        QCOMPARE(ControlType(21), int(potFinish));
        QCOMPARE(GetReal(ControlBuf, ControlField::X), 11.0);
        QCOMPARE(ControlType(1), int(potStart)); // moved, keeps its type
        QCOMPARE(GetReal(ControlBuf, ControlField::X), 3.0);
        QCOMPARE(ControlType(45), int(potControl));
        QCOMPARE(GetReal(ControlBuf, ControlField::Y), 6.5);

        // A missing file ends the import without a message.
        test::MessageRecorder shown;
        ImportControlsFile(m_fx->folders->root() + QStringLiteral("/missing.txt"));
        QVERIFY(shown.texts().isEmpty());
    }

    // Two lines of a new course, the second with other course columns, an
    // empty punch code with a time and a classifier.
    void oe2000Results()
    {
        // The header is made wide enough for the check of the file's format, though just its first
        // column has a text.
        const QString header = Columns(50, {{1, "Stno"}});
        // Start, finish and running time stand in columns 8 to 10, the classifier in 11, and
        // class, course and number of controls in 17, 38 and 41. From column 45 on, codes and
        // times take turns.
        const QString ann = Columns(48, {{2, "501"}, {4, "Ann"}, {8, "1:00"}, {9, "31:00"}, {10, "30:00"}, {11, "0"},
                                         {13, "Lipa"}, {14, "Praha"}, {15, "CZE"}, {17, "W21"}, {38, "X"},
                                         {39, "3.5"}, {40, "40"}, {41, "2"}, {45, "57"}, {46, "10:00"}, {47, "52"},
                                         {48, "20:00"}});
        const QString bob = Columns(48, {{2, "502"}, {4, "Bob"}, {8, "2:00"}, {9, "30:00"}, {10, "28:00"}, {11, "1"},
                                         {13, "Lipa"}, {17, "W21"}, {38, "X"}, {39, "9"}, {41, "3"}, {46, "9:00"},
                                         {47, "52"}, {48, "19:00"}});
        const QString file =
            m_fx->folders->writeFile(QStringLiteral("res.csv"), (header + "\r\n" + ann + "\r\n\r\n" + bob + "\r\n").toLatin1());
        test::MessageRecorder shown;
        ImportOE2000Results(file, false);
        QCOMPARE(shown.texts(), (QStringList{QStringLiteral("Save data to be able to return data after import?"),
                                             QStringLiteral("Import has finished")}));

        const qint32 course = FindCourseByName(1, QStringLiteral("X"));
        QVERIFY(course > 0);
        LoadRecord(rkCourse, course);
        // The course is made from Ann's line, the first to name it. Bob's line says 9 km and 3
        // controls, which must not change it.
        QCOMPARE(GetU16(CourseBuf, CourseField::ControlCount), 2);
        QCOMPARE(GetReal(CourseBuf, CourseField::Length), 3.5);
        QCOMPARE(GetU16(CourseBuf, CourseField::Code(1, 1)), 57);
        // The finish follows the last control, so with two controls it is the third code.
        QCOMPARE(GetU16(CourseBuf, CourseField::Code(3, 1)), 21);
        QCOMPARE(ControlType(57), int(potControl)); // ensured at its default place
        // Control 57 was not in the event and gets its default place: 7 units and 5 tens give 320
        // and 300.
        QCOMPARE(GetReal(ControlBuf, ControlField::X), 320.0);
        QCOMPARE(GetReal(ControlBuf, ControlField::Y), 300.0);
        QCOMPARE(ControlType(21), int(potFinish));

        const qint32 a = CompetitorNamed(QStringLiteral("Ann"));
        QVERIFY(a > 0);
        QCOMPARE(ClubNameText(GetU16(CompetitorBuf, CompetitorField::ClubId)), QStringLiteral("Lipa Praha"));
        QCOMPARE(RunField_(a, RunField::RunTime), 30.0);
        QCOMPARE(RunField_(a, RunField::StartTime), 1.0);
        QCOMPARE(GetI32(RunBuf, RunField::CardNo), 501);
        QCOMPARE(int(RunBuf[RunField::PunchCount]), 2);
        const qint32 runA = RunOf(a);
        // Splits count from the runner's own start. The finish is position 3, with 30:00 less the
        // 20:00 of the second control as its leg.
        QCOMPARE(SplitOf(runA, 1), std::make_pair(10.0, 10.0));
        QCOMPARE(SplitOf(runA, 3), std::make_pair(30.0, 10.0));
        QVERIFY(LoadPunch(1, 501, 0, 2));
        QCOMPARE(GetU16(PunchBuf, PunchField::ControlCode), 52);
        // Punches count from the zero time of the stage: 20:00 after a start at 1:00 is 21.0.
        QCOMPARE(PackedTimeToReal(ReadPackedTime(PunchBuf, PunchField::Time)), 21.0);
        QVERIFY(LoadSplit(1, runA, 1));
        QCOMPARE(ReadI32Place(), 1);

        const qint32 b = CompetitorNamed(QStringLiteral("Bob"));
        // A classifier other than 0 replaces the running time of 28:00 by the mark 31950. The
        // splits below are still stored, so the 28:00 is found there.
        QCOMPARE(RunField_(b, RunField::RunTime), 31950.0);
        QCOMPARE(int(RunBuf[RunField::PunchCount]), 1);
        const qint32 runB = RunOf(b);
        QCOMPARE(SplitOf(runB, 1), std::make_pair(9.0, 9.0)); // the time without its code
        QCOMPARE(SplitOf(runB, 3), std::make_pair(28.0, 9.0));
        // Without its code the first time makes no punch, so the punch at 52 becomes number 1 and
        // the count is 1, although three splits exist.
        QVERIFY(LoadPunch(1, 502, 0, 1));
        QCOMPARE(GetU16(PunchBuf, PunchField::ControlCode), 52);
        QVERIFY(!LoadPunch(1, 502, 0, 2));
    }

    void oe2003NameAndTooManyControls()
    {
        // In this format the columns from the running time on lie two further right: 12 instead of
        // 10, class 19, course 40, number of controls 43, first code 47. Family name and given
        // name are separate and are joined with the given name first.
        const QString line = Columns(50, {{4, "Novak"}, {5, "Jan"}, {12, "25:00"}, {19, "M21"}, {40, "Y"}, {43, "1"},
                                          {47, "31"}, {48, "5:00"}});
        const QString big = Columns(50, {{4, "Big"}, {19, "M21"}, {40, "Z"}, {43, "71"}});
        const QString file = m_fx->folders->writeFile(QStringLiteral("oe3.csv"),
                                                      (Columns(50, {{1, "Stno"}}) + "\n" + big + "\n" + line + "\n").toLatin1());
        test::MessageRecorder shown;
        ImportOE2000Results(file, true);
        // The refused line costs only itself: the import goes on with the next line and still ends
        // with its usual message. Lines count from 1 with the header included.
        QCOMPARE(shown.texts(), (QStringList{QStringLiteral("Save data to be able to return data after import?"),
                                             QStringLiteral("Line 2: too many controls or punches (71), the line was not imported."),
                                             QStringLiteral("Import has finished")}));
        const qint32 c = CompetitorNamed(QStringLiteral("Jan Novak"));
        QVERIFY(c > 0);
        QCOMPARE(RunField_(c, RunField::RunTime), 25.0);
        QCOMPARE(CompetitorNamed(QStringLiteral("Big")), 0);
    }

    // A file that is no OE results file is refused whole: nothing stored,
    // no question, no "Import has finished".
    void wrongFilesRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        // A complete line with no controls. In the next row but one it comes before a damaged
        // line, to show that the check covers the whole file before anything is stored.
        const QByteArray oeLine = Columns(48, {{4, "Ann"}, {17, "W21"}, {38, "X"}, {41, "0"}}).toLatin1();
        QTest::newRow("countries") << QByteArray("CZE;Czech Republic\r\nSVK;Slovakia\r\nAUT;Austria\r\n")
                                   << QStringLiteral("the header has 2 columns, at least 44 are needed");
        QTest::newRow("short line") << (Columns(50, {{1, "Stno"}}).toLatin1() + "\r\n" + oeLine + "\r\nBob;W21\r\n")
                                    << QStringLiteral("line 3: 2 columns, at least 41 are needed");
        QTest::newRow("controls no number")
            << (Columns(50, {{1, "Stno"}}).toLatin1() + "\r\n" + Columns(48, {{17, "W21"}, {38, "X"}, {41, "two"}}).toLatin1())
            << QStringLiteral("line 2: the number of controls (column 41) 'two' is not a whole number");
        QTest::newRow("no class") << (Columns(50, {{1, "Stno"}}).toLatin1() + "\r\n" + Columns(48, {{38, "X"}, {41, "1"}}).toLatin1())
                                  << QStringLiteral("line 2: the class or the course is missing (columns 17 and 38)");
        QTest::newRow("header only") << Columns(50, {{1, "Stno"}}).toLatin1() << QStringLiteral("the file holds no result line");
    }
    void wrongFilesRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        const QString file = m_fx->folders->writeFile(QStringLiteral("Countries.csv"), bytes);
        // Counted before the import, since the new event may already hold records of its own; the
        // test asks for no change, not for none at all.
        const int competitors = RecordCount(rkCompetitor);
        const int courses = RecordCount(rkCourse);
        const int classes = RecordCount(rkClass);
        test::MessageRecorder shown;
        ImportOE2000Results(file, false);
        QCOMPARE(shown.texts(), QStringList{QStringLiteral("The file %1 is not an OE2000 results file, nothing was imported: %2")
                                                .arg(file, why)});
        QCOMPARE(RecordCount(rkCompetitor), competitors);
        QCOMPARE(RecordCount(rkCourse), courses);
        QCOMPARE(RecordCount(rkClass), classes);
    }

    // UTF-8 with or without its mark is read as UTF-8; the code page as before.
    void encodings_data()
    {
        QTest::addColumn<int>("encoding"); // 0 UTF-8, 1 UTF-8 with its mark, 2 the code page
        QTest::newRow("utf-8") << 0;
        QTest::newRow("utf-8 with mark") << 1;
        QTest::newRow("code page") << 2;
    }
    void encodings()
    {
        QFETCH(int, encoding);
        // The name has letters outside ASCII, so reading it in the wrong encoding would store
        // another name and the search at the end would fail.
        const QString text = Columns(50, {{1, "Stno"}}) + QStringLiteral("\r\n") +
                             Columns(48, {{4, "Žofie Šťastná"}, {17, "W21"}, {38, "X"}, {41, "0"}}) + QStringLiteral("\r\n");
        const QByteArray bytes = encoding == 2 ? ToCodePage(text)
                                               : (encoding == 1 ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
        const QString file = m_fx->folders->writeFile(QStringLiteral("enc.csv"), bytes);
        test::MessageRecorder shown;
        ImportOE2000Results(file, false);
        // When the competitor is missing, the messages of the import are printed as the likely
        // reason.
        QVERIFY2(CompetitorNamed(QStringLiteral("Žofie Šťastná")) > 0, qPrintable(shown.texts().join('|')));
    }

private:
    // Reads the split loaded last, so LoadSplit has to come directly before it.
    static int ReadI32Place() { return GetI32(SplitBuf, SplitField::PlaceOnControl); }
    std::unique_ptr<test::TResultFixture> m_fx;
};

class TestWocImports : public QObject {
    Q_OBJECT

private slots:
    void init() { m_fx = std::make_unique<test::TResultFixture>(); }
    void cleanup() { m_fx.reset(); }

    void wocTextFile()
    {
        // A short line like this opens a class; its last field is the number of controls, and the
        // lines after it are the runners of that class.
        const QString h21 = QStringLiteral("H21;x;7.5;300;2");
        const QString ann = Columns(24, {{4, "Ann"}, {5, "Lee"}, {7, "CZE123"}, {10, "Czech Republic"}, {11, "CZE"},
                                         {13, "12"}, {14, "0:00"}, {15, "5:00"}, {16, "40:00.5"}, {21, "51"},
                                         {22, "10:00"}, {23, "52"}, {24, "20:00"}});
        // 75 controls are too many, so this class is refused together with the runner after it.
        // That runner gets no message of his own.
        const QString big = QStringLiteral("Big;x;5;100;75");
        const QString lost = Columns(24, {{4, "Lost"}, {5, "One"}});
        const QString d21 = QStringLiteral("D21;x;5;100;1");
        const QString eve = Columns(24, {{4, "Eve"}, {5, "Ray"}, {11, "SWE"}, {12, "777"}, {14, "31:00"}, {15, "0:00"},
                                         {16, "31:00"}, {21, "61"}, {22, "-1:00"}});
        // The number "1x" cannot be read. Such an error stops the import, which the repeated last
        // line makes visible.
        const QString bad = QStringLiteral("E;x;5;1x;1");
        const QString file = m_fx->folders->writeFile(
            QStringLiteral("woc.txt"),
            QStringList{QStringLiteral("head"), h21, ann, big, lost, d21, eve, bad, ann}.join(QStringLiteral("\r\n")).toLatin1());
        test::MessageRecorder shown;
        ImportWocTextFile(file);
        QCOMPARE(shown.texts(), (QStringList{QStringLiteral("Line 4: too many controls or punches (75), the line was not imported."),
                                             QStringLiteral("Line 8: '1x' is not a valid integer value")}));

        const qint32 a = CompetitorNamed(QStringLiteral("Ann Lee"));
        QVERIFY(a > 0);
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::NatCode, 10), QStringLiteral("CZE123"));
        QCOMPARE(RunField_(a, RunField::RunTime), 31950.0); // result 0 minutes
        // Without a card number the competitor's own number takes its place, so that the punches
        // below can still be stored under a card.
        QCOMPARE(GetI32(RunBuf, RunField::CardNo), a);     // no card number
        QCOMPARE(RunField_(a, RunField::FinishTime), 40.005);
        const qint32 runA = RunOf(a);
        QCOMPARE(SplitOf(runA, 2), std::make_pair(20.0, 10.0));
        // The finish at 40:00.5 less the start at 5:00 gives 35.005. It is stored as a split
        // although the result itself is marked as 31950.
        QCOMPARE(SplitOf(runA, 3).first, 35.005);
        QVERIFY(LoadPunch(1, a, 0, 1));
        QCOMPARE(GetU16(PunchBuf, PunchField::ControlCode), 51);
        // The first split of 10:00 after a start at 5:00 is a punch at 15.0 from the zero time.
        QCOMPARE(PackedTimeToReal(ReadPackedTime(PunchBuf, PunchField::Time)), 15.0);
        const qint32 club = GetU16(CompetitorBuf, CompetitorField::ClubId);
        QCOMPARE(ClubShortNameText(club), QStringLiteral("CZE"));

        // The class of a refused class line imports nobody; the next one does.
        QCOMPARE(CompetitorNamed(QStringLiteral("Lost One")), 0);
        const qint32 e = CompetitorNamed(QStringLiteral("Eve Ray"));
        QVERIFY(e > 0);
        QCOMPARE(SplitOf(RunOf(e), 1), std::make_pair(-1.0, 32000.0)); // negative: no leg
        QCOMPARE(RunField_(e, RunField::RunTime), 31.0);
        // The bad line ended the import: the last line was not read.
        int count = 0;
        // Counts all records of that name, because CompetitorNamed would stop at the first and not
        // notice a second one.
        for (qint32 n = 1; n <= MaxRecordNo(rkCompetitor); ++n)
            count += LoadRecordInPlace(rkCompetitor, n) && GetText(CompetitorBuf, CompetitorField::Name, 40) == QStringLiteral("Ann Lee");
        QCOMPARE(count, 1);
    }

    // The finish split is the finish minus the start as times: 40:10 after
    // a start at 5:30 is 34:40, not 34.80 (35:20); without a finish there
    // is no finish split.
    void wocFinishSplitSubtractsTimes()
    {
        const QString h21 = QStringLiteral("H21;x;7.5;300;1");
        const QString ann = Columns(22, {{4, "Ann"}, {5, "Lee"}, {14, "34:40"}, {15, "5:30"}, {16, "40:10"}, {21, "51"},
                                         {22, "20:00"}});
        const QString bob = Columns(22, {{4, "Bob"}, {5, "Ray"}, {14, "0:00"}, {15, "5:30"}, {21, "51"}, {22, "21:00"}});
        const QString file = m_fx->folders->writeFile(
            QStringLiteral("woc.txt"), QStringList{QStringLiteral("head"), h21, ann, bob}.join(QStringLiteral("\r\n")).toLatin1());
        test::MessageRecorder shown;
        ImportWocTextFile(file);
        const qint32 a = RunOf(CompetitorNamed(QStringLiteral("Ann Lee")));
        // The leg to the finish is 34:40 less the 20:00 of the only control, hence 14.40.
        QCOMPARE(SplitOf(a, 2), std::make_pair(34.40, 14.40));
        const qint32 b = RunOf(CompetitorNamed(QStringLiteral("Bob Ray")));
        QCOMPARE(SplitOf(b, 2), std::make_pair(32000.0, 32000.0));
    }

    // Two classes whose names share their first 30 characters, two clubs of
    // one short name and a Cyrillic name of a UTF-8 file: nothing merges and
    // the end of the import says what was cut, converted and renamed.
    void wocNamesNeverMerge()
    {
        const QString classA = QStringLiteral("Orienteering Middle Distance 01;x;5;100;1");
        const QString classB = QStringLiteral("Orienteering Middle Distance 02;x;5;100;1");
        // Both runners get the same times and the same short club name. Only their names, the long
        // club names and the class lines before them differ.
        const auto runner = [](const char *given, const char *family, const char *club) {
            return Columns(22, {{4, given}, {5, family}, {10, club}, {11, "NOR"}, {14, "30:00"}, {15, "0:00"},
                                {16, "30:00"}, {21, "51"}, {22, "10:00"}});
        };
        const QString file = m_fx->folders->writeFile(
            QStringLiteral("woc.txt"),
            QStringList{QStringLiteral("head"), classA, runner("Ann", "Lee", "Club North"), classB,
                        runner("Олег", "Ким", "Club Norway")}
                .join(QStringLiteral("\r\n"))
                .toUtf8());
        test::MessageRecorder shown;
        ImportWocTextFile(file);
        const qint32 ann = CompetitorNamed(QStringLiteral("Ann Lee"));
        // Each letter that the code page cannot hold becomes one question mark: four and three
        // letters make the 7 of the message, while the blank between them is kept.
        const qint32 oleg = CompetitorNamed(QStringLiteral("???? ???"));
        QVERIFY(ann > 0 && oleg > 0);
        const auto classOf = [](qint32 competitor) {
            ReadDataBackCasEtaZav(1, competitor);
            return ClassNameText(GetU16(RunBuf, RunField::ClassId));
        };
        // The name is cut to 30 characters. For the second class the cut name is already taken, so
        // its end gives way to "~2" and the length remains 30.
        QCOMPARE(classOf(ann), QStringLiteral("Orienteering Middle Distance 0"));
        QCOMPARE(classOf(oleg), QStringLiteral("Orienteering Middle Distance~2"));
        const auto clubOf = [](qint32 competitor) {
            LoadRecord(rkCompetitor, competitor);
            return ClubShortNameText(GetU16(CompetitorBuf, CompetitorField::ClubId));
        };
        QCOMPARE(clubOf(ann), QStringLiteral("NOR"));
        QCOMPARE(clubOf(oleg), QStringLiteral("NOR2"));
        QCOMPARE(shown.texts().size(), 1);
        const QString said = shown.texts().first();
        QVERIFY2(said.startsWith(QStringLiteral("Import has finished\rTexts cut to the length of their field: ")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Characters the code page windows-1250 cannot hold, stored as \"?\": 7")),
                 qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("NOR → NOR2")), qPrintable(said));
    }

    void wocCsvFile()
    {
        // Class and course get their name from columns 2 and 4, so "M" and "21" make "M21". The
        // times are times of day, and from column 15 on codes and times take turns.
        const QString kim = Columns(18, {{1, "4711"}, {2, "M"}, {3, "8"}, {4, "21"}, {5, "NOR"}, {8, "Kim"},
                                         {9, "10:05:00"}, {10, "10:35:00"}, {11, "30.00"}, {14, "2"}, {15, "51"},
                                         {16, "10:15:00"}, {17, "52"}, {18, "10:25:00,5"}});
        const QString noCard = Columns(18, {{2, "M"}, {4, "21"}, {5, "NOR"}, {8, "Lia"}, {9, "10:06:00"},
                                            {10, "No_Time"}, {11, "0"}, {14, "1"}, {15, "51"}, {16, "10:16:00"}});
        const QString bad = Columns(18, {{2, "M"}, {4, "21"}, {8, "Bad"}, {9, "1o:00:00"}, {14, "0"}});
        const QString file = m_fx->folders->writeFile(
            QStringLiteral("woc.csv"), QStringList{QStringLiteral("head"), kim, noCard, bad}.join(QLatin1Char('\n')).toLatin1());
        test::MessageRecorder shown;
        ImportWocCsvFile(file);
        // value(0) gives an empty text when there was no message, so the test fails with a
        // comparison instead of reading past the list.
        QCOMPARE(shown.texts().value(0), QStringLiteral("Line 4: '1o:00:00' is not a valid time"));
        QCOMPARE(CompetitorNamed(QStringLiteral("Bad")), 0);

        const qint32 course = FindCourseByName(1, QStringLiteral("M21"));
        QVERIFY(course > 0);
        LoadRecord(rkCourse, course);
        QCOMPARE(GetU16(CourseBuf, CourseField::Code(1, 1)), 51);
        QCOMPARE(GetU16(CourseBuf, CourseField::Code(2, 1)), 52);
        // The empty code columns must not create a control with the number 0.
        QVERIFY(!LoadControl(1, 0));

        const qint32 k = CompetitorNamed(QStringLiteral("Kim"));
        QVERIFY(k > 0);
        QCOMPARE(RunField_(k, RunField::RunTime), 30.0);
        QCOMPARE(GetI32(RunBuf, RunField::CardNo), 4711);
        QVERIFY(LoadPunch(1, 4711, 0, 2));
        QCOMPARE(PackedTimeToReal(ReadPackedTime(PunchBuf, PunchField::Time)), 25.005); // tenth 5 is 50 hundredths
        // 10:15:00 less the start at 10:05:00. The punch above counts from the zero time 10:00
        // instead and so has 25 minutes.
        QCOMPARE(SplitOf(RunOf(k), 1).first, 10.0);

        const qint32 l = CompetitorNamed(QStringLiteral("Lia"));
        QVERIFY(l > 0);
        // The comma expression loads Lia's run into RunBuf before the card number is read from it.
        // She has no card, so her own number is expected.
        QCOMPARE(GetI32((ReadDataBackCasEtaZav(1, l), RunBuf), RunField::CardNo), l);
    }

private:
    std::unique_ptr<test::TResultFixture> m_fx;
};

class TestListImports : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_fx = std::make_unique<test::TResultFixture>();
        // Turns the user folder to the test's own one and creates it, so that the tests do not
        // work on the settings of the person who runs them.
        SetUserFolder(m_fx->folders->userFolder());
        QDir().mkpath(m_fx->folders->userFolder());
    }
    void cleanup() { m_fx.reset(); }

    void fixedColumns()
    {
        const qint32 a1 = m_fx->Class(QStringLiteral("A1"));
        // B2 keeps tenths: its results are two characters wider.
        m_fx->event->EditClass(m_fx->Class(QStringLiteral("B2")), [](quint8 *c) { c[ClassField::TimePrecision(1)] = 1; });
        m_fx->event->EditClass(m_fx->Class(QStringLiteral("X9")), [](quint8 *c) { SetU16(c, ClassField::StageSet, 2); });
        // Columns count from 1. Split times start at column 30 and then every 7 columns, at 37 and
        // 44, and are 6 wide. Two rows make one runner: the first has name and times, the second
        // the club.
        TFixedColumnLayout l;
        l.NameBegin = 1;
        l.Result = 22;
        l.SplitStart = 30;
        l.SplitWidth = 6;
        l.SplitNext = 7;
        l.RowComp = 2;
        l.NextClass = 1;
        //                    1234567890123456789012345678901234567890123456
        const QStringList rows{QStringLiteral("Ann Apple            79:15   1:10   2.20   -"),
                               QStringLiteral("               OK Lipa"),
                               QStringLiteral("B2"),
                               QStringLiteral("Bob Brown            79.15,3 1.10"),
                               QStringLiteral("X9             Other club")};
        l.FileName = m_fx->folders->writeFile(QStringLiteral("list.txt"), rows.join(QStringLiteral("\r\n")).toLatin1());
        ImportFixedColumnResults(l, a1, l.FileName);

        const qint32 ann = CompetitorNamed(QStringLiteral("Ann Apple"));
        QVERIFY(ann > 0);
        QCOMPARE(ClubNameText(GetU16(CompetitorBuf, CompetitorField::ClubId)), QStringLiteral("OK Lipa"));
        QCOMPARE(RunField_(ann, RunField::RunTime), 79.15);
        QCOMPARE(GetU16(RunBuf, RunField::ClassId), a1);
        QCOMPARE(int(RunBuf[RunField::PunchCount]), 2); // three splits stored, the fourth past the end
        const qint32 cardNo = GetI32(RunBuf, RunField::CardNo);
        const qint32 run = RunOf(ann);
        // The file gives times from the start, so the leg is the difference: 2.20 less 1.10.
        QCOMPARE(SplitOf(run, 2), std::make_pair(2.20, 1.10));
        // The "-" in column 44 is stored as a split without a time. Position 4 lies beyond the end
        // of the row and has no record at all.
        QCOMPARE(SplitOf(run, 3), std::make_pair(32000.0, 32000.0));
        QCOMPARE(SplitOf(run, 4), std::make_pair(-1.0, -1.0));
        QVERIFY(LoadPunch(1, cardNo, 0, 2));
        QCOMPARE(GetU16(PunchBuf, PunchField::ControlCode), 32); // the course's position 2
        // The third punch has a record but no time, which is why it is missing from the punch
        // count of 2.
        QVERIFY(LoadPunch(1, cardNo, 0, 3));
        QVERIFY(IsNoTime(ReadPackedTime(PunchBuf, PunchField::Time)));

        // The class line starts B2; a class of another stage is a row.
        const qint32 bob = CompetitorNamed(QStringLiteral("Bob Brown"));
        QVERIFY(bob > 0);
        QCOMPARE(ClubNameText(GetU16(CompetitorBuf, CompetitorField::ClubId)), QStringLiteral("Other club"));
        // The tenth after the comma is read because B2 keeps tenths: 79.15,3 becomes 79.153.
        QCOMPARE(RunField_(bob, RunField::RunTime), 79.153);
        QCOMPARE(ClassNameText(GetU16(RunBuf, RunField::ClassId)), QStringLiteral("B2"));
    }

    void settingsFile()
    {
        TFixedColumnLayout l;
        ApplyReadyLayout(l, rlORingen2000);
        l.FileName = QStringLiteral("/x/list.txt");
        WriteImportTxtSettings(l);
        const TFixedColumnLayout back = ReadImportTxtSettings();
        QCOMPARE(back.FileName, l.FileName);
        QCOMPARE(back.SplitStart, 34);
        QCOMPARE(back.NextClass, 3);
        QCOMPARE(IniFile(ImportTxtIniPath()).ReadSection(QStringLiteral("ImportTXT")).size(), 11);

        // Damaged places are kept to what the dialog offers.
        {
            // The block ends the life of the ini object before the settings are read back. The
            // values are the largest and the smallest 32-bit integer; the smallest is written as a
            // difference because its digits alone do not fit into an int.
            IniFile ini(ImportTxtIniPath());
            ini.WriteInteger(QStringLiteral("ImportTXT"), QStringLiteral("SplitNext"), 0x7fffffff);
            ini.WriteInteger(QStringLiteral("ImportTXT"), QStringLiteral("NameBegin"), -0x7fffffff - 1);
            ini.WriteInteger(QStringLiteral("ImportTXT"), QStringLiteral("NextClass"), 0x7fffffff);
        }
        const TFixedColumnLayout bounded = ReadImportTxtSettings();
        QCOMPARE(bounded.SplitNext, ImportLineSize);
        QCOMPARE(bounded.NameBegin, 0);
        QCOMPARE(bounded.NextClass, 100);
    }

    void countryList()
    {
        QDir().mkpath(GetImportFolder());
        QFile f(GetImportFolder() + QStringLiteral("/countries.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Only the first semicolon divides a line, so the name of the second country is
        // "Sweden;x". A name that is not in the list gives an empty code.
        f.write("CZE;Czech Republic\r\nSWE;Sweden;x\r\n");
        f.close();
        LoadImportCountryList();
        QCOMPARE(CountryCodeByName(QStringLiteral("Czech Republic")), QStringLiteral("CZE"));
        QCOMPARE(CountryCodeByName(QStringLiteral("Sweden;x")), QStringLiteral("SWE"));
        QCOMPARE(CountryCodeByName(QStringLiteral("Norway")), QString());
    }

    // Times are in seconds: 125 is 2:05 and 250 is 4:10, and the last one is also the result. Zed
    // has 0 in the seventh field and is left out, yet his class is created. Kim's line ends before
    // the times, so he is stored without a result.
    void swedishFile()
    {
        const QString file = m_fx->folders->writeFile(
            QStringLiteral("swe.txt"),
            "1;H21;x;x;x;Eva;5;x;125;x;250;\r\n2;D10;x;x;x;Zed;0;x;125;\r\n3;H21;x;x;x;Kim;4\r\n");
        ImportSweSplitTimesFile(file);
        const qint32 eva = CompetitorNamed(QStringLiteral("Eva"));
        QVERIFY(eva > 0);
        const qint32 run = RunOf(eva);
        QCOMPARE(SplitOf(run, 1), std::make_pair(2.05, 2.05));
        QCOMPARE(SplitOf(run, 2), std::make_pair(4.10, 2.05));
        QCOMPARE(RunField_(eva, RunField::RunTime), 4.10);
        QCOMPARE(ClassNameText(GetU16(RunBuf, RunField::ClassId)), QStringLiteral("H21"));
        QCOMPARE(CompetitorNamed(QStringLiteral("Zed")), 0);
        QVERIFY(FindClassByName(QStringLiteral("D10")) > 0);
        QCOMPARE(RunField_(CompetitorNamed(QStringLiteral("Kim")), RunField::RunTime), 32000.0);
    }

private:
    std::unique_ptr<test::TResultFixture> m_fx;
};

// The test classes use Q_OBJECT inside a source file, so the moc output has to be included below,
// where their definitions are already known.
VESK_TEST(TestImportParsers)
VESK_TEST(TestSiImports)
VESK_TEST(TestWocImports)
VESK_TEST(TestListImports)
#include "tst_AnalysisImports.moc"
