/*
 * Tests the report viewer: how lines are cut into pages for a printer's page size, how body
 * positions map to pixels, how titles split, and what ends up in a printed PDF. Apart from the
 * title test and the direct print, the tests build a window with viewer(), then read the layout
 * from Repo() or print with PrintViewer(). Before each job test::printToPdf() names the target
 * file, and a runner set with SetPrintDialogRunner() answers in place of the dialog. These hooks
 * are global, so cleanup() clears the dialog runner and the report viewer after each test.
 */
#include "FullDisk.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "ViewFixture.h"
#include "foundation/AppConfig.h"
#include "foundation/Errors.h"
#include "reportcore/RepoLayout.h"
#include "reportcore/ReportPipeline.h"
#include "reports/ui/RepoView.h"

#include <QPointer>
#include <QPrinter>
#include <QTest>

using namespace vesk;

namespace {
QStringList numbered(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QStringLiteral("Line %1").arg(i);
    return lines;
}
} // namespace

class TestViewControl : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> m_folders;

    // A viewer of the lines; CharsPerLine is the generator's width.
    std::unique_ptr<Tfm_repo> viewer(const QStringList &lines, int charsPerLine, const QString &title = "TITLEONE|Two")
    {
        // The global width must be set before the lines are handed over, since SetLines() gets no
        // width of its own. The layout raises a width of 0 to MinCharsPerLine.
        CharsPerLine = charsPerLine;
        auto w = std::make_unique<Tfm_repo>();
        // The unique_ptr owns the window; if closing also deleted it, it would be freed twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowTitle(QStringLiteral("Caption"));
        w->Repo()->SetLines(lines, title, true);
        return w;
    }
    QString pdf(const char *name) const { return m_folders->root() + QLatin1Char('/') + QLatin1String(name); }

private slots:
    void init()
    {
        m_folders = std::make_unique<test::TestFolders>();
        AppConfig = TAppConfig();
    }
    void cleanup()
    {
        // Two of the runners capture a local by reference, so none may stay set once its test has
        // returned.
        SetPrintDialogRunner({});
        SetReportViewer({});
        m_folders.reset();
    }

    void printerWithoutPageSizeGivesDefaultPage()
    {
        test::ZeroPrinter zero;
        // One line more than the 97 that fit a page, so the second page exists for a single line.
        auto w = viewer(numbered(98), 100);
        TViewRepo *v = w->Repo();
        QCOMPARE(v->PageWidth, 203.2);
        QCOMPARE(v->PageHeight, 304.8);
        // 26 mm of the width and 43 mm of the height stay outside the body. The values come from
        // floating-point sums, hence the tolerance.
        QVERIFY(qAbs(v->BodyWidth - 177.2) < 1e-9);
        QVERIFY(qAbs(v->BodyHeight - 261.8) < 1e-9);
        QCOMPARE(v->LinesPerPage, 97);
        QCOMPARE(v->GetNumPages(), 2);
        // A body y on a page boundary: drawn at the bottom of page 2, yet page 3 by GetPageOfY.
        const double y = 2 * v->BodyHeight;
        QCOMPARE(v->GetPageOfY(y), 3);
        v->OutputMode = 2;
        // In mode 2 the position counts from the top of its own page: one body height plus the
        // header, not the 523.6 mm that y measures over both pages.
        QCOMPARE(v->YToPixelMM(y), qRound((v->BodyHeight + v->HeaderHeight) / v->PrinterMmPerPixelY));
        v->OutputMode = 1;
        // On the stacked screen it lies just above page 3's header.
        QVERIFY(v->YToPixelMM(y) < v->YToPixelMM(y + 0.02));
        // The comparison is exact on purpose: a point 0.005 past two stacked pages must come back
        // as the boundary itself, not as a value near it.
        QVERIFY(v->VnejsiToVnitrni(2 * v->StackedPageHeight() + 0.005) == y);
    }

    void labelPrinterStillGetsALine()
    {
        // A label printer: 25 x 30 mm, smaller than the margins, header and footer.
        SetPrinterPageSource([] { return TPrinterPage{300, 354, 300, 300}; });
        auto w = viewer(numbered(3), 0);
        // Put back before the first check, because cleanup() does not reset this hook and a failed
        // check leaves the function at once.
        SetPrinterPageSource({});
        TViewRepo *v = w->Repo();
        QCOMPARE(v->BodyWidth, MinBodySizeMM);
        QCOMPARE(v->BodyHeight, MinBodySizeMM);
        QCOMPARE(v->CharsPerLine, MinCharsPerLine);
        QCOMPARE(v->LinesPerPage, 1);
        QCOMPARE(v->GetNumPages(), 3);
        QVERIFY(v->VertMax > 0);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Nothing is compared here; painting only has to get through a body of the minimum size.
        v->repaint();
    }

    void titleSplitsAtTheFirstBar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("two");
        QTest::newRow("no bar") << "A" << "A" << "";
        QTest::newRow("one bar") << "A|B" << "A" << "B";
        QTest::newRow("two bars") << "A|B|C" << "A" << "B|C";
        QTest::newRow("leading bar") << "|B" << "" << "B";
    }
    void titleSplitsAtTheFirstBar()
    {
        QFETCH(QString, text);
        QFETCH(QString, one);
        QFETCH(QString, two);
        TViewControl v(nullptr);
        v.SetTitle(text);
        QCOMPARE(v.Title1, one);
        QCOMPARE(v.Title2, two);
    }

    void printedPagesCarryTheirDateLines()
    {
        if (!test::havePdfTools())
            QSKIP("pdftotext and pdfinfo (poppler-utils) are not installed");
        test::printToPdf(pdf("three.pdf"));
        auto w = viewer(numbered(200), 80);
        TViewRepo *v = w->Repo();
        // 200 lines make three pages for any page that holds 67 to 99 lines.
        QCOMPARE(v->GetNumPages(), 3);
        // The dialog's page fields say 2..2, but its range is all pages.
        int asked = 0;
        SetPrintDialogRunner([&asked](QPrinter &printer, int minPage, int maxPage) {
            // Packs both limits into one number: 3 * 10 + 1 = 31. The starting 0 would show that
            // the runner was not called.
            asked = maxPage * 10 + minPage;
            printer.setPrintRange(QPrinter::AllPages);
            printer.setFromTo(2, 2);
            return true;
        });
        QVERIFY(v->PrintViewer(true));
        QCOMPARE(asked, 31);
        QCOMPARE(test::pdfPages(pdf("three.pdf")), 3);
        const QString text = test::pdfText(pdf("three.pdf"));
        for (const char *page : {"Page: 1", "Page: 2", "Page: 3"})
            QVERIFY2(text.contains(QLatin1String(page)), page);
        QVERIFY(text.contains(QStringLiteral("TITLEONE")));
        // viewer() sets the window title to "Caption"; the printout carries it in capitals.
        QVERIFY(text.contains(QStringLiteral("CAPTION")));
        QVERIFY(text.contains(QStringLiteral("Line 200")));
        // The fitted font keeps the pitch within the body width.
        QVERIFY(v->LastPitch * v->CharsPerLine <= v->BodyWidth);
        // Without a lower bound a far too small font would pass as well; a full line has to fill
        // more than nine tenths of the width.
        QVERIFY(v->LastPitch * v->CharsPerLine > 0.9 * v->BodyWidth);
        // The same view serves screen and printer, so after a job the painting flag, the screen
        // mode and the zoom must have their screen values.
        QVERIFY(v->PaintEnabled);
        QCOMPARE(v->OutputMode, 1);
        QCOMPARE(v->Zoom, 1.0);

        // A page range prints just those pages; a cancelled dialog prints nothing.
        test::printToPdf(pdf("range.pdf"));
        SetPrintDialogRunner([](QPrinter &printer, int, int) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(2, 3);
            return true;
        });
        QVERIFY(v->PrintViewer(true));
        QCOMPARE(test::pdfPages(pdf("range.pdf")), 2);
        test::printToPdf(pdf("cancel.pdf"));
        SetPrintDialogRunner([](QPrinter &, int, int) { return false; });
        QVERIFY(!v->PrintViewer(true));
        QVERIFY(!QFile::exists(pdf("cancel.pdf")));
    }

    // A printout whose PDF file could not be written whole is an error that
    // names the printer and the file, not a print that went well.
    void aPrintOnAFullDisk()
    {
        test::TFullDisk disk(m_folders->root() + QStringLiteral("/full"));
        test::printToPdf(disk.Folder() + QStringLiteral("/full.pdf"));
        auto w = viewer(numbered(200), 80);
        // The disk is filled only after the viewer is built, so the printing alone meets the lack
        // of space.
        QVERIFY(disk.Fill());
        QString error;
        try {
            // If nothing is thrown, error stays empty and the check of its text fails.
            w->Repo()->PrintViewer(false);
        } catch (const EInOutError &e) {
            error = e.message();
        }
        // Freed ahead of the checks, which leave the function when they fail.
        disk.Free();
        QVERIFY2(error.startsWith(QStringLiteral("Printing failed (PDF ")) && error.contains(QStringLiteral("full.pdf")) &&
                     error.contains(QStringLiteral("was not written whole")),
                 qPrintable(error));
        // The exception must not leave the view with painting switched off.
        QVERIFY(w->Repo()->PaintEnabled);
        // The printer works again for the next job.
        test::printToPdf(pdf("after.pdf"));
        QVERIFY(w->Repo()->PrintViewer(false));
        QVERIFY(QFileInfo(pdf("after.pdf")).size() > 0);
    }

    void headerAndFooterSwitches()
    {
        if (!test::havePdfTools())
            QSKIP("pdftotext and pdfinfo (poppler-utils) are not installed");
        auto w = viewer(numbered(5), 80);
        TViewRepo *v = w->Repo();
        // One page: no page number.
        test::printToPdf(pdf("one.pdf"));
        v->PrintViewer(false);
        QString text = test::pdfText(pdf("one.pdf"));
        QVERIFY(!text.contains(QStringLiteral("Page")));
        QVERIFY(text.contains(QStringLiteral("TITLEONE")));
        // Footer off, header on: the date line still stands below the body.
        const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
        v->ShowFooter = false;
        test::printToPdf(pdf("nofooter.pdf"));
        v->PrintViewer(false);
        text = test::pdfText(pdf("nofooter.pdf"));
        QVERIFY2(text.contains(date), qPrintable(text));
        // No header height: nothing of the header.
        v->ShowFooter = true;
        // The footer is on again, so the header height is the only difference from the first
        // printout.
        v->HeaderHeight = 0;
        test::printToPdf(pdf("nohead.pdf"));
        v->PrintViewer(false);
        text = test::pdfText(pdf("nohead.pdf"));
        QVERIFY(!text.contains(QStringLiteral("TITLEONE")));
        QVERIFY(!text.contains(QStringLiteral("CAPTION")));
        QVERIFY(text.contains(QStringLiteral("Line 5")));
    }

    void directPrintOfAReportShowsNoDialog()
    {
        if (!test::havePdfTools())
            QSKIP("pdftotext and pdfinfo (poppler-utils) are not installed");
        InstallReportViewer();
        bool asked = false;
        // The assignment records the call and also returns true, as if the dialog had been
        // accepted.
        SetPrintDialogRunner([&asked](QPrinter &, int, int) { return asked = true; });
        test::printToPdf(pdf("direct.pdf"));
        int count = 0;
        std::unique_ptr<QStringList> lines;
        // The count and the list are carried from call to call until EndReport() passes the lines
        // on for printing, so the viewer has to be installed before that.
        BeginReport(rkPrint, count, lines);
        ReportLines(lines, numbered(40), count, rkPrint);
        // The 40 lines take one page, so the second page comes from this mark alone.
        ReportLine(lines, PageBreakMark, count, rkPrint);
        ReportLine(lines, QStringLiteral("<B>After the break"), count, rkPrint);
        EndReport(rkPrint, lines, QStringLiteral("Direct"), QStringLiteral("Printed"), 60, false);
        QVERIFY(!asked);
        QCOMPARE(test::pdfPages(pdf("direct.pdf")), 2);
        const QString text = test::pdfText(pdf("direct.pdf"));
        QVERIFY(text.contains(QStringLiteral("After the break")));
        QVERIFY(!text.contains(QStringLiteral("<B>")));
        QVERIFY(text.contains(QStringLiteral("Page: 2")));
    }
};

VESK_TEST(TestViewControl)
#include "tst_ViewControl.moc"
