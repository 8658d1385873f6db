/*
 * Checks the report viewer window through reports made by the real pipeline, from BeginReport to
 * EndReport. The pipeline opens the window through an installed hook, so the tests fetch it from
 * the application's top-level widgets. They then work its buttons and scroll bars and compare them
 * with the zoom, position and range of the view inside. Message boxes and the file dialog are
 * replaced, so that nothing waits for a user.
 */
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "ViewFixture.h"
#include "foundation/AppConfig.h"
#include "foundation/Prompts.h"
#include "reportcore/ReportPipeline.h"
#include "reports/ui/RepoView.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace vesk;

class TestReportViewer : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> m_folders;

    // A viewer of n lines of 80 characters through the report pipeline.
    QPointer<Tfm_repo> openReport(int n, int charsPerLine = 80, bool header = true)
    {
        int count = 0;
        std::unique_ptr<QStringList> lines;
        BeginReport(rkViewer, count, lines);
        for (int i = 0; i < n; ++i)
            ReportLine(lines, QStringLiteral("Row %1").arg(i), count, rkViewer);
        EndReport(rkViewer, lines, QStringLiteral("Viewer"), QStringLiteral("Title"), charsPerLine, header);
        // EndReport does not hand back the window, so the new viewer is found as the one not yet
        // in m_seen. Without that list a second report in the same test could return the first
        // window again.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *repo = qobject_cast<Tfm_repo *>(w); repo && !m_seen.contains(repo)) {
                m_seen << repo;
                return repo;
            }
        return nullptr;
    }
    // Guarded pointers: a window that was closed and freed itself turns null here, and cleanup can
    // delete the entry without harm.
    QList<QPointer<Tfm_repo>> m_seen;

private slots:
    void init()
    {
        m_folders = std::make_unique<test::TestFolders>();
        AppConfig = TAppConfig();
        // The hook must be in place before openReport(), or EndReport would have no viewer to
        // open.
        InstallReportViewer();
    }
    void cleanup()
    {
        for (const QPointer<Tfm_repo> &w : std::as_const(m_seen))
            delete w.data();
        m_seen.clear();
        // Takes the hook away again, so that it does not reach into other tests.
        SetReportViewer({});
        m_folders.reset();
    }

    void zoomButtonsHalveAndDoubleWithinBounds()
    {
        QPointer<Tfm_repo> w = openReport(300);
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Viewer"));
        for (int i = 0; i < 3; ++i)
            w->btZoomMinus->click();
        // Three halvings from 1: 0.5, 0.25, 0.125.
        QCOMPARE(w->View->Zoom, 0.125);
        w->btZoomPlus->click();
        QCOMPARE(w->View->Zoom, 0.25);
        for (int i = 0; i < 20; ++i)
            w->btZoomMinus->click();
        // Twenty clicks are more than the range holds; the zoom stops at 1/64 and further clicks
        // change nothing. From there twelve doublings reach the upper bound of 64.
        QCOMPARE(w->View->Zoom, 1.0 / 64);
        QVERIFY(w->View->MmPerPixelX > 0 && std::isfinite(w->View->MmPerPixelX));
        for (int i = 0; i < 20; ++i)
            w->btZoomPlus->click();
        QCOMPARE(w->View->Zoom, 64.0);
        QVERIFY(w->View->VertMax > 0);
    }

    void zoomKeepsThePlaceInView()
    {
        QPointer<Tfm_repo> w = openReport(1000);
        TViewControl *v = w->View;
        v->SetZoom(2);
        v->HorzPos = 10;
        v->VertPos = 100;
        v->SetZoom(4);
        // Positions are in pixels, so doubling the zoom doubles them to keep the same place in
        // view: 10 becomes 20 and 100 becomes 200.
        QCOMPARE(v->HorzPos, 20);
        QCOMPARE(v->VertPos, 200);
        // Zooming out from the very end stays within the new range.
        v->HorzPos = v->HorzMax;
        v->VertPos = v->VertMax;
        v->SetZoom(1);
        QVERIFY(v->HorzPos >= 0 && v->HorzPos <= v->HorzMax);
        // A view standing at the very end stays at the end of the smaller range.
        QCOMPARE(v->VertPos, v->VertMax);
    }

    void longViewsUseCoarserScrollBarUnits()
    {
        QPointer<Tfm_repo> w = openReport(100);
        TViewControl *v = w->View;
        QVERIFY(v->VertMax < 30000);
        QCOMPARE(v->VertDivisor, 1);
        QCOMPARE(w->VSCrollBar->maximum(), v->VertMax);
        QPointer<Tfm_repo> big = openReport(20000);
        v = big->View;
        // From 30000 on, one step of the bar stands for two units of the view, so the bar's
        // maximum is half of VertMax.
        QVERIFY(v->VertMax >= 30000);
        QCOMPARE(v->VertDivisor, 2);
        QCOMPARE(big->VSCrollBar->maximum(), v->VertMax / 2);
    }

    void thumbScrollsOnReleaseArrowAtOnce()
    {
        QPointer<Tfm_repo> w = openReport(500);
        TViewControl *v = w->View;
        QScrollBar *bar = w->VSCrollBar;
        // While the thumb is held, the bar's value changes but the view stays at 0; the release
        // takes over the 300. An arrow step has no release to wait for and moves the view at once.
        bar->setSliderDown(true);
        bar->setValue(300);
        QCOMPARE(v->VertPos, 0);
        bar->setSliderDown(false);
        QCOMPARE(v->VertPos, 300);
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(v->VertPos, 300 + bar->singleStep());
        QCOMPARE(bar->singleStep(), v->VertSmallStep);
        QVERIFY(v->JustScrolled);
        // repaint() paints only a visible window, and it is the painting that clears JustScrolled.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->View->repaint();
        QVERIFY(!v->JustScrolled);
    }

    void resizeGrowsTheViewAndKeepsTheBarsAtTheEdges()
    {
        QPointer<Tfm_repo> w = openReport(50);
        const QRect view = w->View->geometry();
        const QRect vbar = w->VSCrollBar->geometry();
        const QRect hbar = w->HScrollBar->geometry();
        w->resize(w->width() + 100, w->height() + 50);
        QCOMPARE(w->View->geometry(), view.adjusted(0, 0, 100, 50));
        // The left edge moves along with the right one, so the bar keeps its width and only grows
        // in height.
        QCOMPARE(w->VSCrollBar->geometry(), vbar.adjusted(100, 0, 100, 50));
        QCOMPARE(w->HScrollBar->geometry(), hbar.adjusted(0, 50, 100, 50));
        // right() is the last pixel inside the rectangle, hence the minus 1.
        QCOMPARE(w->VSCrollBar->geometry().right(), w->width() - 1);
    }

    void closingWhileAJobRunsAsksFirst()
    {
        QPointer<Tfm_repo> w = openReport(5);
        {
            // Answers the question with No. The block ends this recorder before the next one takes
            // over the messages.
            test::MessageRecorder no(mrNo);
            w->JobRunning = true;
            QVERIFY(!w->close());
            QVERIFY(w->isVisible());
            QCOMPARE(no.texts(), QStringList{QStringLiteral("Any job in window is being processed. Finishing it can "
                                                            "cause system unstability. Close?")});
            QCOMPARE(no.shown.front().type, mtWarning);
            QCOMPARE(no.shown.front().buttons, TMsgDlgButtons(mbYes | mbNo));
        }
        test::MessageRecorder none;
        w->JobRunning = false;
        QVERIFY(w->close());
        QVERIFY(none.shown.empty());
        // The deletion may wait for the event loop, so the check is repeated until the guarded
        // pointer turns null.
        QTRY_VERIFY(w.isNull()); // freed when closed
    }

    void badWidthsAndXmlReports()
    {
        // A zero width opens the viewer on the narrowest pitch.
        QPointer<Tfm_repo> w = openReport(10, 0);
        QVERIFY(w);
        // A width of 0 is raised to 2 characters, and at least one line must still fit on a page.
        // The repaint then runs the drawing once with these extreme values.
        QCOMPARE(w->Repo()->CharsPerLine, 2);
        QVERIFY(w->Repo()->LinesPerPage >= 1);
        w->View->repaint();
        QVERIFY(w->ExportHtmButton->isVisible());
        QCOMPARE(w->ExportButton->text(), QStringLiteral("Export TXT"));

        // A report without heading is an XML document: only the XML export.
        QPointer<Tfm_repo> xml = openReport(3, 80, false);
        QVERIFY(!xml->ExportHtmButton->isVisible());
        QCOMPARE(xml->ExportButton->text(), QStringLiteral("Export XML"));
        QCOMPARE(xml->ExportButton->toolTip(), QStringLiteral("Export to XML file"));
    }

    void exportButtonWritesTheShownReport()
    {
        QPointer<Tfm_repo> w = openReport(3);
        const QString target = m_folders->root() + QStringLiteral("/shown.txt");
        bool running = false;
        // Answers the file dialog with the target path. JobRunning is read in here because it is
        // set only during the export and is down again once click() returns.
        SetFileDialogRunner([&](const TFileDialogRequest &, QString &fileName) {
            running = w->JobRunning;
            fileName = target;
            return true;
        });
        w->ExportButton->click();
        // Removes the runner, which refers to local variables of this test.
        SetFileDialogRunner({});
        QVERIFY(running);
        QVERIFY(!w->JobRunning);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The first three bytes are cut off before decoding. The caption opens the text, and the
        // rows follow from index 4 after a line holding a single blank.
        const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"));
        QVERIFY(lines.at(0).startsWith(QStringLiteral("Viewer ")));
        QCOMPARE(lines.mid(3, 4), QStringList({" ", "Row 0", "Row 1", "Row 2"}));
    }
};

VESK_TEST(TestReportViewer)
#include "tst_ReportViewer.moc"
