#include "../maps/MapJobFixture.h"
#include "FixtureEvent.h"
#include "ScopedPort.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"

#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/ui/SubWin.h"
#include "maps/MapOutputDevice.h"
#include "maps/MapOutputJobs.h"
#include "maps/MapsPorts.h"
#include "maps/ui/MapPreview.h"
#include "maps/ui/MapPrintDlg.h"
#include "maps/ui/PrintAbort.h"
#include "maps/ui/PrintControlsDlg.h"
#include "maps/ui/PrintWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace vesk;

namespace {

double printWindow(int field) { return GetReal(EventBuf, field); }

// The order is left, top, right, bottom, and Y grows upwards, so top is the larger number: (50,
// 400, 250, 100) is 200 wide and 300 high.
void setPrintWindow(double l, double t, double r, double b)
{
    SetReal(EventBuf, EventField::PrintWindowX1, l);
    SetReal(EventBuf, EventField::PrintWindowY1, t);
    SetReal(EventBuf, EventField::PrintWindowX2, r);
    SetReal(EventBuf, EventField::PrintWindowY2, b);
}

// Answers the next modal window with its button of that text.
void answerModal(const QString &button, int *shown = nullptr)
{
    // Must be queued before the call that opens the window, since that call returns only after the
    // window closes. The closure runs inside the modal event loop, or does nothing if no modal
    // window is up by then.
    QTimer::singleShot(0, [button, shown] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Counted before the button is looked for, so a window without a matching button still
        // counts as shown, but stays open.
        if (shown)
            ++*shown;
        for (QPushButton *b : modal->findChildren<QPushButton *>())
            if (b->text() == button) {
                b->click();
                return;
            }
    });
}

// Compares whole QRgb values including alpha, so the image should be in an opaque format such as
// RGB32, where pixel() reports the full alpha that qRgb() also sets.
bool hasColour(const QImage &image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

} // namespace

// The print window, map print, print selection and preview windows.
class TestMapPrintDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestFolders> folders;
    // Built inside the folder above, so it has to be released before that folder goes.
    std::unique_ptr<test::TFixtureEvent> ev;
    test::TTemplateWindow window;

private slots:
    void init()
    {
        folders = std::make_unique<test::TestFolders>();
        ev = std::make_unique<test::TFixtureEvent>(folders->root());
        // The program's shared printer object is changed in place. PDF output keeps tests off real
        // printers, and the fixed page without margins gives the sheet counts below a known basis.
        QPrinter &printer = ProgramPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folders->root() + QStringLiteral("/printer.pdf"));
        printer.setPageSize(QPageSize(QSizeF(190, 277), QPageSize::Millimeter));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        SetReal(EventBuf, EventField::StageMapScale(1), 15);
        SetReal(EventBuf, EventField::PrintZoom, 1);
        SetU16(EventBuf, EventField::PrintOverlapX, 10);
        SetU16(EventBuf, EventField::PrintOverlapY, 10);
        SetU16(EventBuf, EventField::BmpResolution, 300);
        // A new value drops the template and refresh count left by the previous test. MapForm is a
        // plain pointer to this member, which is why cleanup sets it back to null.
        window = test::TTemplateWindow();
        MapForm = &window;
        // The last chosen output item is kept in a global between dialogs; without the reset, a
        // test would start from the choice its predecessor made.
        MapPrintOutputItem = 0;
    }
    void cleanup()
    {
        MapForm = nullptr;
        if (PrintControlsDlg) {
            // The lock callback may capture a local of the test that has just ended, as in
            // selectionDialog, so it is dropped before the deletion can call it.
            PrintControlsDlg->SetPrintLocked = nullptr;
            delete PrintControlsDlg.data();
        }
        // Windows waiting on deleteLater are destroyed here, while the event and its folder still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ev.reset();
        folders.reset();
    }

    void printWindowDialog()
    {
        setPrintWindow(50, 400, 250, 100);
        {
            TPrintWindow dialog;
            QCOMPARE(dialog.msTop->text(), QStringLiteral("400.00"));
            QCOMPARE(dialog.msLeft->text(), QStringLiteral("50.00"));
            // Height is top minus bottom, 400 - 100 = 300; width is right minus left, 250 - 50 =
            // 200.
            QCOMPARE(dialog.msHeight->text(), QStringLiteral("300.00"));
            QCOMPARE(dialog.msWidth->text(), QStringLiteral("200.00"));
            QVERIFY(!dialog.msTop->isEnabled());
            // Setting the index is followed by an explicit signal, which stands in for the user's
            // click and unlocks the four fields.
            dialog.rg1->SetItemIndex(2);
            emit dialog.rg1->ItemClicked(2);
            QVERIFY(dialog.msTop->isEnabled() && dialog.msWidth->isEnabled());
        }
        // a window of no extent at the typed corner
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<TPrintWindow *>(QApplication::activeModalWidget());
            dialog->rg1->SetItemIndex(2);
            emit dialog->rg1->ItemClicked(2);
            dialog->msTop->setValue(120);
            dialog->msLeft->setValue(30);
            dialog->msWidth->setValue(0);
            dialog->msHeight->setValue(0);
            dialog->OKBtn->click();
        });
        // The result is the chosen item's index plus one, so item 2 gives 3, while 0 is kept for
        // Cancel. The right edge is 30 + 0 and the lower edge 120 - 0, so both corners coincide.
        QCOMPARE(ShowPrintWindowDialog(), 3);
        QCOMPARE(printWindow(EventField::PrintWindowX1), 30.0);
        QCOMPARE(printWindow(EventField::PrintWindowY1), 120.0);
        QCOMPARE(printWindow(EventField::PrintWindowX2), 30.0);
        QCOMPARE(printWindow(EventField::PrintWindowY2), 120.0);
        // Cancel stores nothing, whatever was typed
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<TPrintWindow *>(QApplication::activeModalWidget());
            dialog->rg1->SetItemIndex(2);
            dialog->msTop->setValue(999);
            dialog->CancelBtn->click();
        });
        QCOMPARE(ShowPrintWindowDialog(), 0);
        QCOMPARE(printWindow(EventField::PrintWindowY1), 120.0);
        // the other choices store nothing here
        answerModal(QStringLiteral("OK"));
        // OK without touching the choice gives 1, the first item.
        QCOMPARE(ShowPrintWindowDialog(), 1);
    }

    void mapPrintDialog()
    {
        setPrintWindow(0, 300, 400, 0);
        // Built directly rather than through ShowMapPrintDialog, so no modal loop runs and the
        // widgets can be set and read line by line.
        TTiskMapDlg dialog(1, false);
        // the page comes as 190.14 mm: overlaps up to 95
        QCOMPARE(dialog.seOverX->maximum(), MaxOverlap(dialog.PageWidth));
        // The spin box clamps 100 to its maximum, which has to stay below half a page.
        dialog.seOverX->setValue(100);
        QVERIFY(dialog.seOverX->value() < dialog.PageWidth / 2);
        dialog.seOverX->setValue(10);
        // Two pages of 190.14 mm sharing 10 mm cover only 370.28 mm of the 400 mm window, so a
        // third sheet is needed across.
        QCOMPARE(dialog.Sheets.SheetsX, 3);
        QVERIFY(dialog.seOverX->isEnabled());
        QVERIFY(!dialog.chbOnePage->isEnabled());
        // scale: 1:10000 at 1:15000 is zoom 1.50; 1:100 is ignored
        dialog.cbScale->setEditText(QStringLiteral("10000"));
        QCOMPARE(dialog.Zoom, 1.5);
        QCOMPARE(dialog.meZoom->text(), QStringLiteral(" 1.50"));
        dialog.cbScale->setEditText(QStringLiteral("100"));
        QCOMPARE(dialog.Zoom, 1.5);
        QCOMPARE(printWindow(EventField::PrintZoom), 1.5);
        // Back to the map's own scale, and so to zoom 1, so that the sizes below are again
        // millimetres on paper.
        dialog.cbScale->setEditText(QStringLiteral("15000"));
        // To paper size: the window 1 mm inside the sheets
        const TMapRect printed = dialog.Sheets.Printed;
        // The printed area was copied beforehand because the click changes the print window from
        // which the sheets are worked out. Inside means plus 1 at the left but also plus 1 at the
        // bottom, as Y grows upwards.
        dialog.btPaperSize->click();
        QCOMPARE(printWindow(EventField::PrintWindowX1), printed.Left + 1);
        QCOMPARE(printWindow(EventField::PrintWindowY2), printed.Bottom + 1);
        // BMP size at 300 dpi of 254 x 254 mm
        setPrintWindow(0, 254, 254, 0);
        dialog.rgOutput->SetItemIndex(2);
        // The window was written straight to EventBuf, so the dialog has to be told to work out
        // its figures again.
        dialog.Recompute();
        // 254 mm is 10 inches, or 3000 pixels at 300 dpi. 3000 x 3000 pixels at 4 bytes each make
        // 36,000,000 bytes, shown in units of 1000.
        QCOMPARE(dialog.lbSizeBMP->text(), QStringLiteral("36000kB"));
        QVERIFY(!dialog.btPaperSize->isEnabled());
        // one page: no overlaps
        setPrintWindow(0, 276, 190, 0);
        dialog.rgOutput->SetItemIndex(0);
        dialog.Recompute();
        QVERIFY(!dialog.seOverX->isEnabled() && !dialog.seOverY->isEnabled());
        dialog.rgOutput->SetItemIndex(1);
        dialog.Recompute();
        QVERIFY(!dialog.cbScale->isEnabled());
    }

    // The two size buttons move the print window that the map draws: the
    // map is drawn again at once, not left with the old frame until F5.
    void sizeButtonsRedrawTheMap()
    {
        setPrintWindow(0, 300, 400, 0);
        window.path = QStringLiteral("t.bmp");
        window.picture = QImage(100, 50, QImage::Format_RGB32);
        TTiskMapDlg dialog(1, false);
        QVERIFY(dialog.btMapSize->isEnabled() && dialog.btPaperSize->isEnabled());
        // Each click must refresh exactly once. Paper size comes last, so the check after the loop
        // reads the window which that button stored.
        for (QPushButton *size : {dialog.btMapSize, dialog.btPaperSize}) {
            const int before = window.refreshed;
            size->click();
            QCOMPARE(window.refreshed, before + 1);
        }
        QCOMPARE(printWindow(EventField::PrintWindowX2), dialog.Sheets.Printed.Right - 1);
    }

    void mapPrintDialogResults()
    {
        // Zero is none of the kinds that the items below produce, so any write by the cancelled
        // dialog would show.
        SetU16(EventBuf, EventField::MapOutputKind, 0);
        // wizard buttons; Cancel keeps the overlaps, not the output kind
        QStringList buttons;
        QTimer::singleShot(0, [&buttons] {
            auto *dialog = qobject_cast<TTiskMapDlg *>(QApplication::activeModalWidget());
            buttons << dialog->OKBtn->text() << dialog->CancelBtn->text();
            dialog->seOverY->setValue(7);
            // Picks another output as well, so that the unchanged kind after Cancel proves
            // something.
            dialog->rgOutput->SetItemIndex(3);
            dialog->CancelBtn->click();
        });
        QVERIFY(!ShowMapPrintDialog(2, true).ok);
        QCOMPARE(buttons, (QStringList{"Finish", "<< Back"}));
        QCOMPARE(GetU16(EventBuf, EventField::PrintOverlapY), quint16(7));
        QCOMPARE(GetU16(EventBuf, EventField::MapOutputKind), quint16(0));
        // Indexed by the position in the output group: item 0 stores kind 3, item 1 kind 1, item 2
        // kind 4 and item 3 kind 2. The item and the kind are separate numbers and are kept
        // separately.
        const int kinds[] = {3, 1, 4, 2};
        for (int item = 0; item < 4; ++item) {
            QTimer::singleShot(0, [item] {
                auto *dialog = qobject_cast<TTiskMapDlg *>(QApplication::activeModalWidget());
                dialog->rgOutput->SetItemIndex(item);
                dialog->OKBtn->click();
            });
            const TMapPrintChoice choice = ShowMapPrintDialog(2, false);
            QVERIFY(choice.ok);
            QCOMPARE(choice.outputKind, kinds[item]);
            QCOMPARE(GetU16(EventBuf, EventField::MapOutputKind), quint16(kinds[item]));
            QCOMPARE(MapPrintOutputItem, item);
        }
    }

    void selectionDialog()
    {
        ev->AddPoint(1, 10, 10);
        ev->AddPoint(31, 20, 20);
        ev->AddPoint(21, 40, 10);
        const qint32 relay = test::TCourseBuilder(QStringLiteral("Relay"), 2).Codes({1, 31, 21}).Variants(1).Append();
        const qint32 h21 = ev->AddClass(QStringLiteral("H21"), relay);
        // With a count of 2 the class gets two numbered children in the tree, each holding its
        // legs.
        ev->EditClass(h21, [](quint8 *cls) { SetU16(cls, ClassField::CompetitorCount, 2); });
        setPrintWindow(0, 100, 100, 0);
        QStringList locks;
        ShowPrintControlsDialog(2, [&](bool locked) { locks << (locked ? "locked" : "free"); });
        TPrintControlsDlg *dialog = PrintControlsDlg;
        QVERIFY(dialog);
        // While the window is open a second request reuses it and leaves the first callback in
        // place, so neither "second" nor another "locked" is recorded.
        ShowPrintControlsDialog(2, [&](bool) { locks << "second"; });
        QCOMPARE(PrintControlsDlg.data(), dialog);
        QCOMPARE(locks, QStringList{"locked"});
        QVERIFY(dialog->btPreview->isVisibleTo(dialog) && !dialog->btOptimClasses->isVisibleTo(dialog));
        QCOMPARE(dialog->btPrint->text(), QStringLiteral("Next >>"));
        QVERIFY(!dialog->btPrint->isEnabled());

        // double-clicking the class with teams opens it instead of moving it
        QTreeWidgetItem *cls = dialog->SrcList->topLevelItem(0)->child(0);
        QCOMPARE(cls->text(0), QStringLiteral("H21"));
        QVERIFY(!cls->isExpanded());
        // Item rectangles are in viewport coordinates, so the mouse events go to the viewport and
        // not to the tree itself.
        const QPoint at = dialog->SrcList->visualItemRect(cls).center();
        QTest::mouseClick(dialog->SrcList->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dialog->SrcList->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(cls->isExpanded());
        QCOMPARE(dialog->DstList->count(), 0);
        // a leg moves
        dialog->MoveItem(cls->child(1)->child(0));
        // The stored name is the path through the tree, class\team\leg: child 1 is team 2 and its
        // child 0 is leg 1.
        QCOMPARE(dialog->List.Items, QStringList{QStringLiteral("H21\\2\\1")});
        QVERIFY(dialog->btPrint->isEnabled());

        // the first Print asks as a wizard and prints only when confirmed
        test::TPicturePrinter printer;
        // Pages land in the local printer, which is declared first so that it outlives the port
        // handing out its address.
        test::TScopedPort printerPort(MapsPorts.MapPrinter, [&] { return &printer; });
        int asked = 0;
        answerModal(QStringLiteral("<< Back"), &asked);
        // Going back from the setup window prints nothing and leaves the button at "Next >>", so
        // the next click asks again. Only after "Finish" does the button change and print
        // directly.
        dialog->btPrintClick();
        QCOMPARE(asked, 1);
        QVERIFY(printer.pages.empty());
        QCOMPARE(dialog->btPrint->text(), QStringLiteral("Next >>"));
        answerModal(QStringLiteral("Finish"), &asked);
        dialog->btPrintClick();
        QCOMPARE(asked, 2);
        QCOMPARE(int(printer.pages.size()), 1);
        QCOMPARE(dialog->btPrint->text(), QStringLiteral("Finish"));
        QVERIFY(dialog->btSetup->isEnabled());
        // later Prints do not ask
        answerModal(QStringLiteral("<< Back"), &asked);
        dialog->btPrintClick();
        // Runs the queued answer while no modal window is open, which uses it up. Otherwise the
        // unchanged count would prove little, and the answer could hit a later window.
        QApplication::processEvents();
        QCOMPARE(asked, 2);
        QCOMPARE(int(printer.pages.size()), 2);

        dialog->close();
        QCOMPARE(locks, (QStringList{"locked", "free"}));
        QVERIFY(!dialog->isVisible());
        // a new one opens for the next command; Escape frees the commands too
        locks.clear();
        ShowPrintControlsDialog(1, [&](bool locked) { locks << (locked ? "locked" : "free"); });
        QVERIFY(PrintControlsDlg.data() != dialog && PrintControlsDlg->isVisible());
        QTest::keyClick(PrintControlsDlg.data(), Qt::Key_Escape);
        QVERIFY(!PrintControlsDlg->isVisible());
        QCOMPARE(locks, (QStringList{"locked", "free"}));
    }

    void selectionModes()
    {
        // Mode 2, the map printing one, is covered by selectionDialog.
        for (int mode : {1, 3}) {
            TPrintControlsDlg dialog(mode);
            QCOMPARE(dialog.btPrint->text(), QStringLiteral("Finish"));
            QCOMPARE(dialog.btOptimClasses->isVisibleTo(&dialog), mode == 1);
            QCOMPARE(dialog.ContList->isVisibleTo(&dialog), mode == 1);
            QVERIFY(!dialog.btSetup->isVisibleTo(&dialog));
            // Both ports write to the same list, so comparing it with a single entry also shows
            // that the other port was not called.
            QStringList printed;
            test::TScopedPort descriptions(MapsPorts.ShowDescriptions, [&](int m, const QStringList &items, bool perClass) {
                printed << QString::number(m) + items.join(',') + (perClass ? "+" : "-");
            });
            test::TScopedPort cards(MapsPorts.ShowPunchCardsForList, [&](const QStringList &items) { printed << items.join(','); });
            dialog.btAllControls->click();
            dialog.btPrintClick();
            QCOMPARE(printed, QStringList{mode == 1 ? "9All-controls+" : "All-controls"});
        }
    }

    void preview()
    {
        window.SetTemplate(100, 100, qRgb(0, 128, 0), 1.0);
        ev->AddPoint(31, 50, 50);
        struct TCase {
            double left;
            bool withMap;
            bool template_;
        } cases[] = {{0, true, true}, {0, false, false}, {200, true, false}};
        // The first two cases differ only in the map flag. The third asks for the map but looks at
        // X from 200 to 500, beyond both the template and the control at (50, 50), so neither
        // colour may appear.
        for (const TCase &c : cases) {
            setPrintWindow(c.left, 200, c.left + 300, 0);
            Tfm_Preview *form = ShowMapPreview({QStringLiteral("Control 31")}, c.withMap);
            TPreview *view = form->Preview();
            QCOMPARE(view->GetNumPages(), 1);
            QCOMPARE(view->BodyWidth, 300.0);
            QCOMPARE(view->BodyHeight, 200.0);
            QVERIFY(!form->btPrint->isVisible());
            const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(hasColour(shown, qRgb(0, 128, 0)), c.template_);
            // the control over it, where the window holds it
            QCOMPARE(hasColour(shown, qRgb(255, 0, 255)), c.left == 0);
            form->close();
        }
        // Previewing must leave the global output device on the screen, or later drawing would go
        // by the wrong device.
        QCOMPARE(MapOutputDevice, qint16(odScreen));
    }

    void abortWindow()
    {
        test::TPicturePrinter printer;
        test::TScopedPort printerPort(MapsPorts.MapPrinter, [&] { return &printer; });
        ShowPrintAbort(true);
        QVERIFY(FPrintAbort);
        TFPrintAbort *first = FPrintAbort;
        // A second call while the window is up keeps the same window and does not raise the abort
        // flag.
        ShowPrintAbort(false);
        QCOMPARE(FPrintAbort.data(), first);
        QVERIFY(!PrintAborted);
        FPrintAbort->BitBtn1->click();
        QVERIFY(PrintAborted);
        // The guarded pointer is already empty after the click, so the window must not be used
        // beyond this point.
        QVERIFY(!FPrintAbort);
        // The flag is global and would otherwise still read as aborted in whatever runs next.
        PrintAborted = false;
    }
};

VESK_TEST(TestMapPrintDialogs)
#include "tst_MapPrintDialogs.moc"
