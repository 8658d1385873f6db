/*
 * Drives the report pipeline as a generator would and checks the bytes in the file or the lines
 * handed to the viewer hook. A report is BeginReport, then ReportLine or ReportLines, then
 * EndReport, with the caller's count and lines passed along. For a text file lines stays null and
 * the open file is state inside the pipeline, which ReportFileOpen tells of. Target name,
 * self-test mode, code page and viewer are globals, so init and cleanup set them anew around each
 * test. Separators, page breaks, page layout and line marks are tested as plain functions.
 */
#include "FullDisk.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/Errors.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"
#include "reportcore/RepoLayout.h"
#include "reportcore/ReportPipeline.h"
#include "reports/ReportDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace vesk;

namespace {
// Gives "<missing>" when the file can't be opened, so that a failed comparison tells an absent
// file from an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// Ends whatever text report is still open. The null list is enough because a text report keeps its
// lines in the file and not with the caller.
void closeOpenReport()
{
    std::unique_ptr<QStringList> none;
    EndReport(rkTextFile, none, QString(), QString(), 80, true);
}
} // namespace

class TestReportPipeline : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> m_folders;

private slots:
    // QtTest runs this before each test function and again before each data row, so no row sees
    // the report name or mode left by another. The code page is fixed because the tests compare
    // raw bytes.
    void init()
    {
        m_folders = std::make_unique<test::TestFolders>();
        SelfTestMode = false;
        ReportFileName = QStringLiteral("report.txt");
        SetCodePageName(QStringLiteral("windows-1250"));
    }
    // Some tests set a viewer that captures their local variables by reference. Those are gone
    // once the test returns, so the hook must be dropped before another report can call it.
    void cleanup()
    {
        SetReportViewer({});
        SelfTestMode = false;
        m_folders.reset();
    }

    // The empty line must give a bare CR LF and the "<B>" mark must reach the file unchanged. The
    // eight characters of "Příliš €" become eight bytes in windows-1250, for example ř as F8 and €
    // as 80.
    void textFileWritesCodePageLinesWithCrLf()
    {
        ReportFileName = QStringLiteral("t.txt");
        int count = 0;
        std::unique_ptr<QStringList> lines;
        QVERIFY(BeginReport(rkTextFile, count, lines));
        QVERIFY(!lines);
        for (const QString &l : {QStringLiteral("a"), QString(), QStringLiteral("<B>b"), QStringLiteral("Příliš €")})
            ReportLine(lines, l, count, rkTextFile);
        EndReport(rkTextFile, lines, QString(), QString(), 80, true);
        QVERIFY(!ReportFileOpen());
        // A relative name lies in the per-user reports folder.
        const QString path = GetReportsFolder() + QStringLiteral("/t.txt");
        QCOMPARE(fileBytes(path), QByteArray("a\r\n\r\n<B>b\r\n") + QByteArray::fromHex("50F8ED6C699A2080") + "\r\n");
        QCOMPARE(ReportFilePath(QStringLiteral("t.txt")), path);
    }

    // The arrow has no place in windows-1250, the code page set by init, so these bytes can come
    // out right only if the encoding passed to BeginReport wins. The name is absolute here and is
    // used as it stands, outside the reports folder.
    void textFileTakesAnotherEncoding()
    {
        const QString path = m_folders->root() + QStringLiteral("/u.xml");
        ReportFileName = path;
        int count = 0;
        std::unique_ptr<QStringList> lines;
        BeginReport(rkTextFile, count, lines, QStringLiteral("UTF-8"));
        ReportLine(lines, QStringLiteral("Ž→"), count, rkTextFile);
        EndReport(rkTextFile, lines, QString(), QString(), 80, false);
        QCOMPARE(fileBytes(path), QStringLiteral("Ž→\r\n").toUtf8());
    }

    // Goes through the ways a text report can end early: a folder that doesn't exist, a line
    // without an open file, a report begun over an unfinished one, and CancelReport. The same
    // count and lines serve them all.
    void textFileFailuresRaiseAndLeaveNothingOpen()
    {
        ReportFileName = m_folders->root() + QStringLiteral("/no/such/folder/r.txt");
        int count = 0;
        std::unique_ptr<QStringList> lines;
        try {
            BeginReport(rkTextFile, count, lines);
            // Reached only if BeginReport returned normally; the handler below then has nothing to
            // check.
            QFAIL("no error raised");
        } catch (const EInOutError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("/no/such/folder/r.txt")), qPrintable(e.message()));
        }
        QVERIFY(!ReportFileOpen());
        // Writing without an open file is an error, not a silent loss.
        QVERIFY_THROWS_EXCEPTION(EInOutError, ReportLine(lines, QStringLiteral("x"), count, rkTextFile));

        // A generator that failed half-way left its file open: the next
        // report drops what it wrote, and the last good file stays.
        const QString first = m_folders->root() + QStringLiteral("/first.txt");
        ReportFileName = first;
        BeginReport(rkTextFile, count, lines);
        ReportLine(lines, QStringLiteral("good"), count, rkTextFile);
        EndReport(rkTextFile, lines, QString(), QString(), 80, true);
        // Begins a second report under the name of the good file and never ends it. "half" must
        // not show up in first.txt, so nothing may replace the old content before EndReport.
        BeginReport(rkTextFile, count, lines);
        ReportLine(lines, QStringLiteral("half"), count, rkTextFile);
        const QString second = m_folders->root() + QStringLiteral("/second.txt");
        ReportFileName = second;
        // No EndReport or CancelReport comes before this call: BeginReport itself has to drop the
        // open report, although ReportFileName has changed meanwhile.
        BeginReport(rkTextFile, count, lines);
        ReportLine(lines, QStringLiteral("next"), count, rkTextFile);
        EndReport(rkTextFile, lines, QString(), QString(), 80, true);
        QCOMPARE(fileBytes(first), QByteArray("good\r\n"));
        QCOMPARE(fileBytes(second), QByteArray("next\r\n"));
        // So does CancelReport at once.
        ReportFileName = first;
        BeginReport(rkTextFile, count, lines);
        ReportLine(lines, QStringLiteral("half"), count, rkTextFile);
        CancelReport();
        QVERIFY(!ReportFileOpen());
        QCOMPARE(fileBytes(first), QByteArray("good\r\n"));
        // Hidden files are listed too, so that a working file left behind by a dropped report
        // would show up beside the two finished ones.
        QCOMPARE(QDir(m_folders->root()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("first.txt"), QStringLiteral("second.txt")}));
    }

    // On a full disk a text report ends in an error that names the file and
    // the cause, whether the last bytes fail at the end or a line fails on
    // the way; the file of that name keeps the older report.
    void textFileOnFullDisk_data()
    {
        QTest::addColumn<int>("lines");
        // Three lines come to 84 bytes with their line ends, and the row expects the error only
        // when the report is closed. The 5000 lines of the other row come to about 154 kB, enough
        // for a write to fail inside the loop.
        QTest::newRow("failing at the end") << 3;
        QTest::newRow("failing on the way") << 5000;
    }
    void textFileOnFullDisk()
    {
        QFETCH(int, lines);
        test::TFullDisk disk(m_folders->root() + QStringLiteral("/full"));
        ReportFileName = disk.Folder() + QStringLiteral("/r.txt");
        // One whole report of count lines. An exception from ReportLine leaves the lambda before
        // EndReport runs, so the report can still be open afterwards; the code after the handler
        // allows for that.
        const auto report = [&](int count) {
            int n = 0;
            std::unique_ptr<QStringList> none;
            BeginReport(rkTextFile, n, none);
            for (int i = 0; i < count; ++i)
                ReportLine(none, QStringLiteral("line %1 of the results list").arg(i), n, rkTextFile);
            EndReport(rkTextFile, none, QString(), QString(), 80, true);
        };
        // Written while there is still room: this is the older report that must survive. Its bytes
        // are kept in before and compared at the end.
        report(1);
        const QByteArray before = fileBytes(ReportFileName);
        QVERIFY(disk.Fill());
        QString error;
        try {
            report(lines);
        } catch (const EInOutError &e) {
            error = e.message();
        }
        // A generator that stopped at its error leaves the file to the next report.
        if (ReportFileOpen())
            QVERIFY_THROWS_EXCEPTION(EInOutError, closeOpenReport());
        disk.Free();
        // error stays empty if nothing was thrown, so this also fails for a report that ended as
        // if all were well.
        QVERIFY2(error.contains(ReportFileName) && error.contains(disk.Cause()), qPrintable(error));
        QVERIFY(!ReportFileOpen());
        QCOMPARE(fileBytes(ReportFileName), before);
        // The older report must be the one file left, with no hidden working file of the failed
        // one beside it.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("r.txt")});
    }

    // A report to a device is written to it: the device is not replaced.
    void textFileToADevice()
    {
        // A copy of /dev/null of the test's own, where one may be made (as root).
        const QString device = m_folders->root() + QStringLiteral("/null");
        // Device 1, 3 is the null device on Linux. Making the node can succeed while opening it is
        // refused, as on a file system mounted without devices, so both are tried before the test
        // goes on.
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0
            || !QFile(device).open(QIODevice::WriteOnly))
            QSKIP("no device can be made here");
        ReportFileName = device;
        int count = 0;
        std::unique_ptr<QStringList> lines;
        BeginReport(rkTextFile, count, lines);
        ReportLine(lines, QStringLiteral("x"), count, rkTextFile);
        EndReport(rkTextFile, lines, QString(), QString(), 80, true);
        QVERIFY(!ReportFileOpen());
        // A report that is written aside and then renamed over its target would turn the device
        // into a regular file, and isFile would be true.
        QVERIFY(!QFileInfo(device).isFile());
        // QDir::System is needed for the device to be listed at all; the other two filters would
        // reveal a leftover file.
        QCOMPARE(QDir(m_folders->root()).entryList(QDir::System | QDir::Files | QDir::Hidden), QStringList{"null"});
    }

    // Runs the same report as rkNone, rkViewer and rkPrint and looks at what reaches the hook.
    // EndReport takes the list over, which leaves the caller's pointer null even for rkNone, where
    // nothing is shown.
    void viewerKindsCollectLinesAndReachTheWindowSide()
    {
        std::vector<TReportShow> shown;
        SetReportViewer([&shown](const TReportShow &r) { shown.push_back(r); });
        for (TReportKind kind : {rkNone, rkViewer, rkPrint}) {
            int count = 0;
            std::unique_ptr<QStringList> lines;
            BeginReport(kind, count, lines);
            QVERIFY(lines); // every kind but 3 collects lines outside the self-tests
            ReportLines(lines, {QStringLiteral("x"), QString(), QStringLiteral("---------------")}, count, kind);
            ReportTitle(lines, count, QStringLiteral("ignored"), 10, kind);
            // ReportTitle adds no line for these kinds, so the count stays at the three lines of
            // ReportLines.
            QCOMPARE(count, kind == rkNone ? 0 : 3); // kind 0 adds nothing
            EndReport(kind, lines, QStringLiteral("Cap"), QStringLiteral("T1|T2"), 20, false);
            QVERIFY(!lines);
        }
        // Kind 0 shows nothing; kind 2 prints with its heading on.
        QCOMPARE(int(shown.size()), 2);
        QCOMPARE(shown[0].Kind, rkViewer);
        // The empty line arrives as one space, and the dash line is stretched to the 20 characters
        // per line given to EndReport.
        QCOMPARE(shown[0].Lines, QStringList({"x", " ", QString(20, '-')}));
        QCOMPARE(shown[0].Header, false);
        QCOMPARE(shown[0].Caption, QStringLiteral("Cap"));
        QCOMPARE(shown[0].Title, QStringLiteral("T1|T2"));
        QCOMPARE(CharsPerLine, 20);
        QCOMPARE(shown[1].Kind, rkPrint);
        // EndReport got false as its last argument for both kinds; printing turns the heading on
        // all the same.
        QCOMPARE(shown[1].Header, true);
    }

    // A separator has more than 10 characters, starts with two dashes and ends with one; what lies
    // between doesn't matter. "--abc def -" has 11 characters and counts, and its text is lost
    // when it is widened.
    void separators_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("widened");
        QTest::newRow("10 dashes stay") << QString(10, '-') << false;
        QTest::newRow("11 dashes") << QString(11, '-') << true;
        QTest::newRow("two dashes, text, dash") << QStringLiteral("--abc def -") << true;
        QTest::newRow("second not a dash") << QStringLiteral("-x---------") << false;
        QTest::newRow("last not a dash") << QStringLiteral("----------x") << false;
        QTest::newRow("longer than the line") << QString(300, '-') << true;
    }
    // The whole line is replaced by dashes of the given width, so 11 dashes grow to 40 and 300
    // shrink to 40.
    void separators()
    {
        QFETCH(QString, line);
        QFETCH(bool, widened);
        QStringList lines{line};
        WidenSeparators(lines, 40);
        QCOMPARE(lines.front(), widened ? QString(40, '-') : line);
    }

    // A "<FF>" line becomes four spaces on the last row of its page, with empty lines filling the
    // rows before it. With "a", "<FF>", "<FF>" the first break pads row 2 and takes row 3, and the
    // second pads rows 4 and 5 and takes row 6.
    void pageBreaks_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expanded");
        const QString ff = QStringLiteral("<FF>");
        const QString b4(4, ' ');
        // Three lines on a page.
        QTest::newRow("first line: empty page 1") << QStringList{ff, "a"} << QStringList{"", "", b4, "a"};
        QTest::newRow("last row of a page adds none") << QStringList{"a", "b", ff, "c"} << QStringList{"a", "b", b4, "c"};
        QTest::newRow("very last line fills its page") << QStringList{"a", ff} << QStringList{"a", "", b4};
        QTest::newRow("two breaks") << QStringList{"a", ff, ff} << QStringList{"a", "", b4, "", "", b4};
        QTest::newRow("no lines") << QStringList{} << QStringList{};
    }
    void pageBreaks()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expanded);
        QCOMPARE(ExpandPageBreaks(lines, 3), expanded);
        // The page count is rounded up: 4 lines at 3 a page give (4 + 2) / 3 = 2. For no lines the
        // division gives 0, but one page is still expected.
        QCOMPARE(RepoNumPages(int(expanded.size()), 3), qMax(1, int((expanded.size() + 2) / 3)));
    }

    void layoutOfTheTextPage()
    {
        // The page of a printer that reports nothing, with margins 10/10.
        TRepoLayout l = RepoLayout(177.2, 261.8, 100);
        QCOMPARE(l.LinesPerPage, 97);
        QCOMPARE(RepoNumPages(97, l.LinesPerPage), 1);
        QCOMPARE(RepoNumPages(98, l.LinesPerPage), 2);
        QCOMPARE(RepoNumPages(0, l.LinesPerPage), 1);
        // Out-of-range widths and a page too low for one line.
        QCOMPARE(RepoLayout(177.2, 261.8, 0).CharsPerLine, 2);
        QCOMPARE(RepoLayout(177.2, 261.8, -5).CharsPerLine, 2);
        QCOMPARE(RepoLayout(177.2, 261.8, 1000).CharsPerLine, 255);
        // Two characters across 177.2 make a line higher than the 10 left for the page. One line
        // per page must still come out, or there would be nothing to divide by when counting
        // pages.
        l = RepoLayout(177.2, 10, 2);
        QCOMPARE(l.LinesPerPage, 1);
        QVERIFY(l.LineHeight > 10);
        // Zero lines per page is treated as one, so five lines take five pages.
        QCOMPARE(RepoNumPages(5, 0), 5);
    }

    // The mark counts only at the very start of the line and in capitals, and where two follow
    // each other the first decides. "<FF>" is a page break and not a style.
    void lineStyles()
    {
        QCOMPARE(LineStyleOf(QStringLiteral("<B>x")), lsBold);
        QCOMPARE(LineStyleOf(QStringLiteral("<I>")), lsItalic);
        QCOMPARE(LineStyleOf(QStringLiteral("<U><B>x")), lsUnderline);
        QCOMPARE(LineStyleOf(QStringLiteral("<b>x")), lsPlain);
        QCOMPARE(LineStyleOf(QStringLiteral("<FF>")), lsPlain);
        QCOMPARE(LineStyleOf(QStringLiteral(" <B>")), lsPlain);
    }

    // Reads a text file back into a viewer report. A missing file gives an error box and no call
    // of the viewer.
    void viewTextFile()
    {
        TReportShow got;
        bool called = false;
        SetReportViewer([&](const TReportShow &r) {
            got = r;
            called = true;
        });
        {
            test::MessageRecorder boxes;
            ViewTextFile(QStringLiteral("none.txt"), QStringLiteral("Cap"), 80, rkViewer);
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("File none.txt not found")});
            QCOMPARE(boxes.shown.front().type, mtError);
            QVERIFY(!called);
        }
        QFile f(ReportFilePath(QStringLiteral("v.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The bytes are "Příliš" in windows-1250, so the reader has to decode by the code page.
        // The empty line becomes a space as in a viewer report, and the final CR LF adds no fourth
        // line.
        f.write(QByteArray("one\r\n\r\n") + QByteArray::fromHex("50F8ED6C699A") + "\r\n");
        f.close();
        ViewTextFile(QStringLiteral("v.txt"), QStringLiteral("Cap"), 60, rkPrint);
        QVERIFY(called);
        QCOMPARE(got.Kind, rkPrint);
        QCOMPARE(got.Lines, QStringList({"one", " ", QStringLiteral("Příliš")}));
        QCOMPARE(got.Title, QStringLiteral("Cap"));
        QCOMPARE(got.CharsPerLine, 60);
    }

    // RunReportToFile switches to self-test mode and its own file name, runs the generator, reads
    // the lines back and restores both globals. The empty line comes back empty, not as the space
    // that a viewer report would hold.
    void headlessDriverRunsAGeneratorToAFile()
    {
        const QStringList back = RunReportToFile(QStringLiteral("selftest.txt"), [](TReportKind kind) {
            int count = 0;
            std::unique_ptr<QStringList> lines;
            // In self-test mode even a viewer report goes to the file.
            BeginReport(kind, count, lines);
            ReportLine(lines, QStringLiteral("Jméno"), count, rkViewer);
            ReportLine(lines, QString(), count, rkViewer);
            EndReport(kind, lines, QString(), QString(), 80, true);
        });
        QCOMPARE(back, QStringList({QStringLiteral("Jméno"), QString()}));
        QVERIFY(!SelfTestMode);
        QCOMPARE(ReportFileName, QStringLiteral("report.txt"));

        // A generator that throws still leaves the mode and the file closed.
        QVERIFY_THROWS_EXCEPTION(EVeskError, RunReportToFile(QStringLiteral("bad.txt"), [](TReportKind kind) {
            int count = 0;
            std::unique_ptr<QStringList> lines;
            BeginReport(kind, count, lines);
            ReportLine(lines, QStringLiteral("half"), count, kind);
            throw EVeskError(QStringLiteral("generator failed"));
        }));
        // The exception passes through RunReportToFile to the caller, and the half-written report
        // must be dropped on the way, so no bad.txt appears.
        QVERIFY(!ReportFileOpen());
        QVERIFY(!QFile::exists(ReportFilePath(QStringLiteral("bad.txt"))));
        QVERIFY(!SelfTestMode);
    }
};

// The .moc include below has to stay: the class with Q_OBJECT is defined in this source file, so
// its meta-object code must be compiled along with it.
VESK_TEST(TestReportPipeline)
#include "tst_ReportPipeline.moc"
