/*
 * Tests the analysis windows: options, split table, runner selection, chart, leg comparison and
 * faces, and the printing of a window as an image. Two runners with fixed splits feed them, so
 * texts, places and colours in the grids can be worked out by hand. Modal dialogs are served by
 * onDialog, which has to be called before the action that opens the dialog. The selected runners
 * and the configuration are globals shared by the windows, which is why several tests check that a
 * selection survives a redraw, and why cleanup resets both.
 */
#include "../analysis/AnalysisFixture.h"
#include "FullDisk.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "ScopedPort.h"
#include "analysis/RunSelection.h"
#include "analysis/ui/AnalChar.h"
#include "analysis/ui/AnalFaces.h"
#include "analysis/ui/AnalOptions.h"
#include "analysis/ui/AnalTable.h"
#include "analysis/ui/AnalysisWidgets.h"
#include "analysis/ui/SelectRunners.h"
#include "datastore/fields/CourseListFields.h"
#include "foundation/ScopeGuard.h"
#include "foundation/VeskConfig.h"
#include "foundation/ui/SubWin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace vesk;

class TestAnalysisWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TAnalysisFixture> m_fx;

    // Runs fn on the modal dialog of that class once it is shown.
    template <typename T>
    static void onDialog(std::function<void(T *)> fn)
    {
        // The zero timer fires on the next turn of an event loop, which is the dialog's own once
        // it runs modally. If another dialog or none is up, the cast yields null and the check
        // fails.
        QTimer::singleShot(0, [fn] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Left open (a failed check, or nothing pressed): cancelled.
            TScopeGuard close([dialog] {
                // A dialog that fn closed with OK is hidden by now and keeps its result; rejecting
                // matters for one still open, whose loop would otherwise hold the test for good.
                if (dialog->isVisible())
                    dialog->reject();
            });
            fn(dialog);
        });
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::TAnalysisFixture>();
        const qint32 anna = m_fx->Runner(QStringLiteral("Anna"), m_fx->h21, 30.00);
        const qint32 bert = m_fx->Runner(QStringLiteral("Bert"), m_fx->h21, 31.00);
        // Each group holds the time at the control, the leg time, the passing place and the place
        // on the leg. Places are given here, not worked out; the chart test reads them back as 1,
        // 2, 1, 1 for Anna's legs.
        m_fx->Splits(anna, {{{8.00, 8.00, 1, 1}}, {{12.00, 4.00, 1, 2}}, {{20.00, 8.00, 1, 1}}, {{30.00, 10.00, 1, 1}}});
        // Times are minutes and seconds: 9.00 plus 2.30 gives 11.30. On that leg Anna's 4.00 is
        // 240 s against 150 s, a loss of 90 / 150 = 60 %, on which the table and leg tests rely.
        m_fx->Splits(bert, {{{9.00, 9.00, 2, 2}}, {{11.30, 2.30, 2, 1}}, {{21.00, 9.30, 2, 2}}, {{31.00, 10.00, 2, 1}}});
        ReadVeskConfig1();
    }
    void cleanup()
    {
        // The faces window is held in a global, so it is closed here in case a test ended before
        // doing so.
        CloseFaces();
        AnalRunList.Clear();
        VeskConfig = TVeskConfig();
        m_fx.reset();
    }

    // A window printed into a PDF file that could not be written whole is
    // named as failed, not taken as printed.
    void printingOnAFullDisk()
    {
        test::TFullDisk disk(m_fx->folders->root() + QStringLiteral("/full"));
        QPrinter &printer = ProgramPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(disk.Folder() + QStringLiteral("/table.pdf"));
        QWidget window;
        window.resize(400, 300);
        test::MessageRecorder boxes;
        // With room on the disk the same window prints without a message, so the failure further
        // down is due to the full disk.
        QVERIFY(PrintWindowImage(&window));
        QVERIFY(boxes.shown.empty());
        printer.setOutputFileName(disk.Folder() + QStringLiteral("/again.pdf"));
        QVERIFY(disk.Fill());
        const bool printed = PrintWindowImage(&window);
        // The space is given back before the checks, since a failed one leaves the test at once;
        // the result is kept in a variable for that reason.
        disk.Free();
        QVERIFY(!printed);
        QCOMPARE(boxes.shown.size(), size_t(1));
        QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("Printing failed (PDF ")) &&
                     boxes.texts().first().contains(QStringLiteral("was not written whole")),
                 qPrintable(boxes.texts().first()));
    }

    void optionsShowAndStoreTheSettings()
    {
        TFAnalOptions form;
        // The spin boxes are numbered from 2, so box i pairs with values[i - 2]: box 3 holds 25,
        // the small mistake, and box 13 holds 35, the focus delay in hundredths.
        const QList<int> values{5, 25, 50, 100, 2, 3, 4, 5, 6, 1, 5, 35};
        for (int i = 2; i <= 13; ++i)
            QCOMPARE(form.SpinEdit[size_t(i)]->value(), values[i - 2]);
        QCOMPARE(TFAnalOptions::ShapeColor(form.Shape[1]), QColor(0, 128, 0));
        QCOMPARE(TFAnalOptions::ShapeColor(form.Shape[7]), QColor(0, 0, 255));
        test::TScopedPort chooser(TFAnalOptions::ColorChooser,
                                  [](const QColor &, QWidget *) { return std::optional<QColor>(QColor(1, 2, 3)); });
        form.Button[1]->click();
        // An empty optional stands for a cancelled colour dialog; AnimRouteColor1 is still 0 after
        // storing.
        TFAnalOptions::ColorChooser = [](const QColor &, QWidget *) { return std::optional<QColor>(); };
        form.Button[6]->click(); // cancelled: the colour stays
        form.SpinEdit[2]->setValue(-7);
        form.SpinEdit[13]->setValue(40);
        form.StoreOptions();
        // Colours are stored with red in the lowest byte: 1 + 2 * 256 + 3 * 65536 = 197121.
        QCOMPARE(VeskConfig.ColorBestSplittime, 1 | 2 << 8 | 3 << 16);
        QCOMPARE(VeskConfig.AnimRouteColor1, 0);
        QCOMPARE(VeskConfig.ValueGoodSplittime, -7);
        // The delay has two units: 40 in the spin box and the ini file, 0.40 in the configuration.
        QCOMPARE(VeskConfig.AnimChangeFocusDelay, 0.40);
        QCOMPARE(TMyIniFile().ReadInteger("Analysis", "ColorBestSplittime", 0), 1 | 2 << 8 | 3 << 16);
        QCOMPARE(TMyIniFile().ReadInteger("Analysis", "AnimChangeFocusDelay", 0), 40);
        // Values left alone are written too; the default 0 would show that the key is lacking.
        QCOMPARE(TMyIniFile().ReadInteger("Analysis", "ValueSmallMistake", 0), 25);
    }

    void optionsCancelChangesNothing()
    {
        onDialog<TFAnalOptions>([](TFAnalOptions *d) {
            QCOMPARE(d->PageControl1->currentWidget(), d->TabSheet2);
            // Nothing is pressed after the change, so onDialog's guard cancels the dialog and the
            // 99 must be dropped.
            d->SpinEdit[3]->setValue(99);
        });
        ExecAnalysisOptions(2);
        QCOMPARE(VeskConfig.ValueSmallMistake, 25);
        // -1 comes back when the key does not exist, so this also rules out that the old 25 was
        // written.
        QCOMPARE(TMyIniFile().ReadInteger("Analysis", "ValueSmallMistake", -1), -1);
    }

    void tableShowsTheFirstClass()
    {
        TAnalTable w;
        QCOMPARE(w.cbClass->currentText(), QStringLiteral("H21"));
        QTableWidget *g = w.StringGrid2;
        // One heading row and two rows for each runner, the time at the control above the leg
        // time: Anna has rows 1 and 2, Bert 3 and 4. The legs begin at column 3.
        QCOMPARE(g->rowCount(), 5);
        QCOMPARE(g->columnCount(), 7);
        QCOMPARE(g->item(1, 1)->text(), QStringLiteral("Anna"));
        QCOMPARE(g->item(3, 3)->text(), QStringLiteral("  9.00/2"));
        QCOMPARE(g->item(0, 6)->text(), QStringLiteral("Finish"));
        // Anna lost 60 % on the second leg: a mistake in both her rows.
        QCOMPARE(g->item(1, 4)->background().color(), QColor(255, 96, 96));
        QCOMPARE(g->item(2, 4)->background().color(), QColor(255, 96, 96));
        QCOMPARE(g->item(3, 4)->background().color(), QColor(0, 128, 0));
        // Neither time group ticked: places cannot be shown.
        w.chbAccTim->click();
        // Each time group takes one row per runner, so unticking them one after the other leaves 3
        // rows and then just the heading.
        QCOMPARE(g->rowCount(), 3);
        QVERIFY(w.chbPlaces->isEnabled());
        w.chbSplTim->click();
        QVERIFY(!w.chbPlaces->isEnabled());
        QCOMPARE(g->rowCount(), 1);
        w.chbSplTim->click();
        QVERIFY(w.chbPlaces->isEnabled());
        w.chbHodiny->click();
        // With only the leg times ticked, row 1 is Anna's: 4.00 on the second leg, place 2, now
        // written with hours.
        QCOMPARE(g->item(1, 4)->text(), QStringLiteral("0:04:00/2"));
    }

    void tableRefusesAFreeOrderClass()
    {
        const qint32 course = test::TCourseBuilder(QStringLiteral("F")).Codes({1, 51, 52, 21}).Byte(CourseField::FreeOrder, 1).Append();
        // The class must exist before the window is made, or findText could not find it in the
        // list.
        m_fx->event->SetClassCourse(m_fx->Class(QStringLiteral("Open")), 1, course);
        TAnalTable w;
        test::MessageRecorder shown;
        w.cbClass->setCurrentIndex(w.cbClass->findText(QStringLiteral("Open")));
        QCOMPARE(shown.shown.size(), size_t(1));
        // The refused choice is taken back: the box returns to the former class and its table
        // stays as it was.
        QCOMPARE(w.cbClass->currentText(), QStringLiteral("H21"));
        QCOMPARE(w.StringGrid2->rowCount(), 5);
    }

    void tableRunnerSelectionAndCsv()
    {
        TAnalTable w;
        onDialog<TFSelectRunners>([](TFSelectRunners *d) {
            // The class is fixed by the table, so the dialog may pick runners but not switch the
            // class.
            QVERIFY(!d->cbClass->isEnabled());
            QCOMPARE(d->ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
            QCOMPARE(d->ListBox1->count(), 2);
            d->ListBox1->item(1)->setSelected(true);
            d->btOK->click();
        });
        w.btSelRun->click();
        // The heading and Bert's two rows.
        QCOMPARE(w.StringGrid2->rowCount(), 3);
        QCOMPARE(w.StringGrid2->item(1, 1)->text(), QStringLiteral("Bert"));

        const QString folder = m_fx->folders->root() + QStringLiteral("/csv");
        QDir().mkpath(folder);
        const FolderChooser old = SetFolderChooser([folder](const QString &, const QString &) { return folder; });
        TScopeGuard restore([old] { SetFolderChooser(old); });
        w.btCSV->click();
        QFile file(folder + QStringLiteral("/H21.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count("\r\n"), 2);
        // The selection stays shown.
        w.chbAver->click();
        // The average adds one row to the three; the redraw must not refill the list with the
        // whole class.
        QCOMPARE(w.StringGrid2->rowCount(), 4);
        QCOMPARE(w.StringGrid2->item(1, 1)->text(), QStringLiteral("Bert"));
        // So do the web pages, which work through every class.
        w.Button1->click();
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/index.htm")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/H21.htm")));
        // Switching the average off draws the table anew, which would show Anna in row 1 had the
        // export left its own runners in the list.
        w.chbAver->click();
        QCOMPARE(w.StringGrid2->rowCount(), 3);
        QCOMPARE(w.StringGrid2->item(1, 1)->text(), QStringLiteral("Bert"));
    }

    void choosingNobodyEmptiesTheList()
    {
        FillAnalysisRunList(QStringLiteral("H21"), true);
        // OK with no one marked is a valid choice and not a cancel: SelectRunners returns true,
        // and the list filled above ends up empty.
        onDialog<TFSelectRunners>([](TFSelectRunners *d) { d->btOK->click(); });
        QVERIFY(SelectRunners(QStringLiteral("H21"), true, true));
        TSelectedRun run;
        QVERIFY(!GetSelectedRun(run));
    }

    // More than ten runners: the first ten until a selection, and again
    // after the series type changes.
    void chartShowsTheFirstTen()
    {
        // With Anna and Bert this makes twelve runners. The new ones finish from 40.00 on, behind
        // both, and have no splits.
        for (int i = 0; i < 10; ++i)
            m_fx->Runner(QStringLiteral("Runner %1").arg(i), m_fx->h21, 40.00 + i);
        TFAnalChart w;
        QCOMPARE(w.Chart1->Title(), QStringLiteral("Passing places"));
        QCOMPARE(int(w.Chart1->Series().size()), 10);
        QCOMPARE(w.Chart1->Series()[0].Title, QStringLiteral(" 30.00 Anna"));
        // Bert's passing places, the third number of each of his groups in init.
        QCOMPARE(w.Chart1->Series()[1].Values, (QVector<double>{2, 2, 2, 2}));
        onDialog<TFSelectRunners>([](TFSelectRunners *d) {
            d->ListBox1->selectAll();
            d->btOK->click();
        });
        w.btSelRun->click();
        QCOMPARE(int(w.Chart1->Series().size()), 12);
        w.cbType->setCurrentIndex(1);
        QCOMPARE(int(w.Chart1->Series().size()), 10);
        QVERIFY(!w.SpinEdit1->isEnabled());
        w.rgSplits->SetItemIndex(1);
        // The signal is emitted by hand after the index is set, as the chart has to be told of the
        // click before its title and values are compared.
        emit w.rgSplits->ItemClicked(1);
        QCOMPARE(w.Chart1->Title(), QStringLiteral("Splittimes places"));
        QCOMPARE(w.Chart1->Series()[0].Values, (QVector<double>{1, 2, 1, 1}));
        w.chbAver->click();
        QVERIFY(!w.rgSplits->isEnabled());
        QCOMPARE(w.Chart1->Title(), QStringLiteral("Average per km"));
        // Anna's legs of 8.00, 4.00, 8.00 and 10.00 give these averages for lengths of 1, 0.5, 1
        // and 2 km: 4.00 / 0.5 = 8.00 and 10.00 / 2 = 5.00.
        QCOMPARE(w.Chart1->Series()[0].Values, (QVector<double>{8.00, 8.00, 8.00, 5.00}));
        // Grabbing forces a paint, so the drawing code runs although the window is not shown.
        QVERIFY(!w.Chart1->grab().isNull());
    }

    void legComparisonWindow()
    {
        auto *w = new TFAnalLegs;
        // Closes the window on each way out, a failed check included.
        TScopeGuard close([w] { w->close(); });
        QVERIFY(!w->cbClasses->isEnabled());
        w->chbAllClasses->click();
        QVERIFY(w->cbClasses->isEnabled());
        w->seCont1->setValue(51);
        w->seCont2->setValue(52);
        w->btDo->click();
        // This grid has no heading row: row 0 is the fastest on the leg, Bert with 2.30, and row 1
        // is Anna with her loss against him.
        QCOMPARE(w->StringGrid1->rowCount(), 2);
        QCOMPARE(w->StringGrid1->item(0, 5)->text().trimmed(), QStringLiteral("Bert"));
        QCOMPARE(w->StringGrid1->item(1, 3)->text(), QStringLiteral("+60%"));
        QCOMPARE(w->StringGrid1->item(1, 2)->background().color(), QColor(255, 96, 96));
        QCOMPARE(w->StringGrid1->item(0, 2)->background().color(), QColor(0, 128, 0));
        test::MessageRecorder shown;
        w->seCont2->setValue(99);
        w->btDo->click();
        QCOMPARE(shown.texts(), QStringList{QStringLiteral("Control 99 not found")});
        // An unknown control gives a message and leaves the former result standing.
        QCOMPARE(w->StringGrid1->rowCount(), 2);
    }

    void facesWithMissingAndBrokenPictures()
    {
        const QDir images(GetImagesFolder());
        QVERIFY(images.mkpath(QStringLiteral(".")));
        QFile broken(images.filePath(QStringLiteral("Anna.bmp")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        // Closed before the faces are shown, so that the text is on disk and a file that is no
        // picture gets read.
        broken.close();
        ShowFace(1, QStringLiteral("Anna"), QStringLiteral("OLG"));
        ShowFace(2, QStringLiteral("Nobody"), QStringLiteral("CZE"));
        ShowFace(9, QStringLiteral("Nobody"), QStringLiteral("CZE"));
        QVERIFY(FAnalFaces);
        QCOMPARE(FAnalFaces->Bar[2]->text(), QStringLiteral("CZE"));
        // The unreadable file leaves the photo empty, and the window still comes up with its
        // captions.
        QVERIFY(FAnalFaces->Photo[1]->pixmap().isNull());
        CloseFaces();
        // The window may go away later than CloseFaces returns, so the check turns the event loop
        // until the pointer is null.
        QTRY_VERIFY(!FAnalFaces);
    }
};

VESK_TEST(TestAnalysisWindows)
#include "tst_AnalysisWindows.moc"
