// A course setter who prints from the single items of Course setting > Print:
// the program started as main() starts it, the IOF XML course example
// imported, a class given a course, a filled symbol given to a control, the
// printer set to a PDF file; the descriptions of a course and the control
// card of a class printed and read back through Ghostscript, as a printer
// driver reads them. Then the event saved, only the print window and a
// comment changed, File > Exit, and both found after the next start.
#include "GridTyping.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "UserDriver.h"
#include "../support/ViewFixture.h"
#include "courses/Kontroly.h"
#include "courses/ui/EKategor.h"
#include "courses/ui/Seznam.h"
#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "descriptions/PiktoEditor.h"
#include "descriptions/ui/DescriptionWindows.h"
#include "descriptions/ui/Pikt_edi.h"
#include "descriptions/ui/PunchCardWindows.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "maps/MapComments.h"
#include "maps/ui/CommentWindows.h"
#include "maps/ui/MapForm.h"
#include "maps/ui/PrintWindow.h"
#include "reports/ui/ViewForm.h"
#include "shell/MainForm.h"
#include "shell/OptApp.h"
#include "shell/OptEvent.h"
#include "shell/SingleInstance.h"
#include "shell/StartUp.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <memory>

using namespace vesk;
using namespace vesk::test;

// Drives one program run through the slots in the order they are declared, which is how Qt Test
// calls them, so each slot builds on the event, symbol or file the earlier ones left behind. Modal
// dialogs go through WithModal: its first callable opens the dialog, its second works the window
// that comes up, and the result tells whether one appeared. Message boxes and file choices are
// answered through m_prompts, and those answers are queued before the command that asks for them.
// Printing passes from printerToPdf to a viewer's Print button, and the resulting PDF is rendered
// and measured. m_eventPath carries the saved event's path across the restart to the last slot.
class TestCourseSetterSheets : public TScenario {
    Q_OBJECT

    QString m_eventPath;

    // File > Printer setup: "Print to File (PDF)" into `pdf`.
    void printerToPdf(const QString &pdf)
    {
        // The file name is set here once for the program's printer; printViewer later just
        // confirms its dialog. A slot that wants its own PDF therefore has to call this first,
        // with the same path it then gives to printViewer.
        const bool shown = WithModal([this] { run("FilePrintSetupItem"); }, [pdf](QWidget *w) {
            auto *dialog = qobject_cast<QPrintDialog *>(w);
            QVERIFY2(dialog, qPrintable(w->metaObject()->className()));
            QComboBox *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            QVERIFY(printers);
            // findText gives -1 when the entry is absent, and the check below stops there instead
            // of clearing the selection with that index.
            const int toFile = printers->findText(QStringLiteral("Print to File (PDF)"));
            QVERIFY2(toFile >= 0, "the printer setup offers no \"Print to File (PDF)\"");
            printers->setCurrentIndex(toFile);
            QLineEdit *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            QVERIFY(file);
            file->setText(pdf);
            dialog->accept();
        });
        QVERIFY2(shown, "File > Printer setup opened no dialog");
    }
    // The viewer's Print button and the print dialog confirmed.
    void printViewer(Tfm_view *viewer, const QString &pdf)
    {
        // A PDF left by an earlier print would satisfy the size check at the end at once, so it is
        // removed before printing.
        QFile::remove(pdf);
        const bool asked = WithModal([viewer] { QTest::mouseClick(viewer->btPrint, Qt::LeftButton); }, [](QWidget *w) {
            auto *dialog = qobject_cast<QPrintDialog *>(w);
            QVERIFY2(dialog, qPrintable(w->metaObject()->className()));
            dialog->accept();
        });
        QVERIFY2(asked, "Print showed no print dialog");
        // The file may be filled after the dialog has closed, so its size is polled for up to ten
        // seconds; an existing but empty file does not count as printed.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pdf).size() > 0, 10000);
    }
    // Used for the first start and for the restart. It puts a new TSingleInstance and a new main
    // window into the fixture's members, so the old window has to be closed before a second call.
    void startProgram()
    {
        m_instance = std::make_unique<TSingleInstance>();
        // The result is ignored because a start without a dialog is fine too. If the program
        // options come up, they are confirmed with their button; a window of another type is left
        // alone by the handler.
        WithModal([this] { m_form = StartProgram(QString(), *m_instance); }, [](QWidget *w) {
            if (auto *options = qobject_cast<TFOptApp *>(w))
                QTest::mouseClick(options->BitBtn1, Qt::LeftButton);
        });
        QVERIFY2(m_form, "the start-up ended without a main window");
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips all the slots of the class, so both needs, the course
        // example and Ghostscript, are checked before the run is opened.
        if (CourseExample().isEmpty() || !QFile::exists(CourseExample()))
            QSKIP("../shared/data/iof is not present");
        if (!haveGhostscript())
            QSKIP("gs is not installed");
        openRun();
    }
    void cleanupTestCase()
    {
        closeRun();
    }

    void newEventWithCoursesAndAClass()
    {
        // Start-up questions containing these words are answered with No. They are registered
        // before startProgram because the boxes can appear while it is still running.
        for (const char *q : {"template data", "template map", "image", "archives", "template report", "archive formats"})
            m_prompts->Allow(QString::fromLatin1(q), mrNo);
        startProgram();
        const bool shown = WithModal([this] { run("FileNewItem"); }, [](QWidget *w) {
            auto *options = qobject_cast<TFOptEvent *>(w);
            QVERIFY2(options, qPrintable(w->metaObject()->className()));
            QTest::mouseClick(options->btOK, Qt::LeftButton);
        });
        QVERIFY2(shown, "File > New event opened no event options");
        m_prompts->Allow(QStringLiteral("Continue?"), mrYes);
        m_prompts->FileAnswer(CourseExample());
        run("IOFXML3");
        QVERIFY(RecordCount(rkCourse) >= 2);

        run("Classes1");
        auto *editor = TopLevel<TfEditKateg>();
        QVERIFY2(editor, "Course setting > Classes opened no classes editor");
        QTest::mouseClick(editor->BitBtnAdd, Qt::LeftButton);
        // Column 1 of the first row takes the class name and column 2 of the same row its course.
        // The card slot later picks this class by the name H21.
        Type(editor->Grid, 1, 1, QStringLiteral("H21"));
        QVERIFY2(WithModal([&] { ClickCell(editor->Grid, 2, 1); }, Pick(QStringLiteral("A"))),
                 "clicking the Course cell opened no course list");
        // The count is taken after the editor is closed, so it tests what reached the class
        // records and not what the grid shows.
        editor->close();
        QCOMPARE(RecordCount(rkClass), 1);
    }

    // Course setting > Edit IOF descriptions: the lake, a filled symbol, in
    // column D of control 31.
    void lakeGivenToControl31()
    {
        const bool shown = WithModal([this] { run("Piktogramy1"); }, [](QWidget *w) {
            auto *editor = qobject_cast<Tfm_PikEdi *>(w);
            QVERIFY2(editor, qPrintable(w->metaObject()->className()));
            // indexOf counts from 0 and gives -1 for a missing control, so p is a position from 1,
            // and 0 means that control 31 is not listed.
            const int p = int(editor->SeznKont->Objects.indexOf(31)) + 1;
            QVERIFY(p >= 1);
            editor->ScrollListTo(p);
            // The list may be scrolled, so the click needs the visible row. With p = 7 and
            // ScrollPos = 4 the row is 3, and y is two pitches plus 5 pixels, just inside that
            // row.
            const int row = p - editor->SeznKont->ScrollPos;
            const QPoint inD(int(editor->SeznKont->Geometry.ColumnStart(4)) + 5, (row - 1) * PikEdiPitch + 5);
            QTest::mouseClick(editor->SeznKont, Qt::LeftButton, {}, inD);
            const int i = int(editor->GroupSymbols(editor->SeznPikt->Group).indexOf(QStringLiteral("3.1")));
            QVERIFY2(i >= 0, "column D offers no lake");
            // The palette has eight symbols to a row. For i = 19 the symbol is in row 2, column 3,
            // both from 0; the scroll bar may stop short of row 2, so the visible row is worked
            // out from the actual ScrollPos. If that is 1, the click goes to row 1 of the view.
            editor->ScrollBar2->setValue(i / 8);
            const int shownRow = i / 8 - editor->SeznPikt->ScrollPos;
            const QPoint cell((i % 8) * PikEdiPitch + 5, shownRow * PikEdiPitch + 5);
            // The two clicks on the same cell together give the symbol to the slot selected in the
            // list.
            QTest::mouseClick(editor->SeznPikt, Qt::LeftButton, {}, cell);
            QTest::mouseClick(editor->SeznPikt, Qt::LeftButton, {}, cell);
            QTest::mouseClick(editor->btClose, Qt::LeftButton);
        });
        QVERIFY2(shown, "Course setting > Edit IOF descriptions opened no editor");
        QCOMPARE(DescriptionSlot(31, dsD), QStringLiteral("3.1"));
    }

    // Course setting > Print > IOF descriptions for course: course A to the
    // PDF printer; Ghostscript keeps the lake of control 31.
    void courseDescriptionsPrinted()
    {
        const QString pdf = m_folders->root() + QStringLiteral("/descriptions.pdf");
        printerToPdf(pdf);
        QVERIFY2(WithModal([this] { run("Piktogramytrati1"); }, Pick(QStringLiteral("A"))),
                 "IOF descriptions for course asked for no course");
        Tfm_pikto *viewer = OpenViewer<Tfm_pikto>();
        QVERIFY2(viewer, "IOF descriptions for course opened no viewer");
        QVERIFY(viewer->Pikto()->Rows.RowCount() > 4);
        printViewer(viewer, pdf);
        const int dpi = 150;
        // W is in millimetres and becomes pixels at the rendering resolution: W = 6 gives 0.9 * 6
        // / 25.4 * 150, about 32 pixels. It is read before the viewer is closed, since the pointer
        // may not be used afterwards.
        const double box = 0.9 * viewer->Pikto()->Geometry.W / 25.4 * dpi;
        CloseWindow(viewer->Frame());
        const QImage page = ghostscriptPage(pdf, dpi);
        QVERIFY2(!page.isNull(), "Ghostscript read no page");
        // The lake's ellipse, alone of what is printed, is a filled area
        // inside the 0.9 W box of its cell.
        QRect lake;
        // Two pixels of slack allow for rounding at the edges, and the lower bound drops small
        // blots such as parts of letters. For a box of 32, areas wider than 16 and at most 34
        // pixels each way pass; if several do, the last one is kept.
        for (const QRect &area : solidDarkBoxes(page, 3))
            if (area.width() <= box + 2 && area.height() <= box + 2 && area.width() > box / 2)
                lake = area;
        QVERIFY2(!lake.isEmpty(), "the printed sheet lost its symbols");
        // A filled ellipse covers about 0.785 of its bounding box, so 0.7 leaves room for rough
        // edges while a mere outline fails. A 30 by 20 box needs 420 dark pixels of its 600.
        QVERIFY(darkPixels(page, lake) >= 0.7 * lake.width() * lake.height());
    }

    // Course setting > Print > Punching card: class H21 to the PDF printer;
    // the card's grid comes through Ghostscript.
    void punchingCardPrinted()
    {
        const QString pdf = m_folders->root() + QStringLiteral("/card.pdf");
        printerToPdf(pdf);
        // Boxes from this index on belong to the card command, so earlier messages do not disturb
        // the check for unplanned ones.
        const size_t mark = m_prompts->Boxes.size();
        QVERIFY2(WithModal([this] { run("Punchingcard1"); }, Pick(QStringLiteral("H21"))),
                 "Punching card asked for no class");
        QVERIFY2(m_prompts->Unplanned(mark).isEmpty(), qPrintable(m_prompts->Unplanned(mark)));
        Tfm_punch *viewer = OpenViewer<Tfm_punch>();
        QVERIFY2(viewer, "Punching card opened no card viewer");
        QCOMPARE(viewer->Cards()->Mode, int(cmClass));
        printViewer(viewer, pdf);
        CloseWindow(viewer->Frame());
        const QImage page = ghostscriptPage(pdf, 100);
        QVERIFY2(!page.isNull(), "Ghostscript read no page");
        QVERIFY2(darkPixels(page, page.rect()) > 500, "the printed card is blank");
        // Reads the PDF's text and not its pixels, so the field numbers have to be printed as
        // characters.
        QVERIFY2(pdfText(pdf).contains(QStringLiteral("1")), "the card shows no field numbers");
    }

    // The event saved; then only the print window (File > Print window) and
    // an entry of the comment change; File > Exit asks to save them.
    void printWindowAndCommentChangedThenExit()
    {
        // The command switches the map to placing comments; a dialog may or may not appear on the
        // way, so the handler is empty and the result unused.
        WithModal([this] { run("Addlocationbasedcomment1"); }, [](QWidget *) {});
        TMapForm *map = MapWindowForm();
        QVERIFY(map);
        const QPoint p(120, 120);
        // Press and release are sent straight to the viewport. The press reports the left button
        // as held and the release reports none, as a real click does.
        const auto click = [map](QPoint at) {
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent e(type, QPointF(at), map->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(map->viewport(), &e);
            }
        };
        QVERIFY2(WithModal([&] { click(p); }, [](QWidget *w) {
                     auto *form = qobject_cast<TCommentForm *>(w);
                     QVERIFY2(form, qPrintable(w->metaObject()->className()));
                     QTest::keyClicks(form->memComment, QStringLiteral("Water here"));
                     form->btOK->click();
                 }),
                 "a click on the map opened no comment form");
        QCOMPARE(MapCommentsManager().Count(), 1);

        // The path is given without an extension; the saved file is looked for with EventFileExt
        // added.
        m_eventPath = GetDataFolder() + QStringLiteral("/Sheets");
        m_prompts->EventFileAnswer(m_eventPath);
        run("FileSaveItem");
        QVERIFY(QFileInfo::exists(m_eventPath + EventFileExt));
        // The event has to be unmodified here, so that the question at exit can come only from the
        // two changes that follow.
        QVERIFY(!DataModified);

        QVERIFY2(WithModal([this] { run("FilePrintItem"); }, [](QWidget *w) {
                     auto *dialog = qobject_cast<TPrintWindow *>(w);
                     QVERIFY2(dialog, qPrintable(w->metaObject()->className()));
                     ClickRadio(dialog->rg1, 2);
                     // Left 20 and width 180 put the right edge at 200, the value expected as
                     // PrintWindowX2 after the restart.
                     dialog->msLeft->setValue(20);
                     dialog->msTop->setValue(300);
                     dialog->msWidth->setValue(180);
                     dialog->msHeight->setValue(250);
                     QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
                 }),
                 "File > Print window opened no dialog");

        run("Comments1");
        auto *list = TopLevel<TCommentListForm>();
        QVERIFY2(list, "Course consulting > Comments opened no list");
        // Rows without a comment give null from RowComment, so the first row that has one is
        // taken; row stays -1 if there is none.
        int row = -1;
        for (int r = 0; r < list->sgComments->rowCount() && row < 0; ++r)
            if (list->RowComment(r))
                row = r;
        QVERIFY(row >= 0);
        // The grid's signal is emitted directly in place of a mouse double click. The text typed
        // into the form is expected to become a second entry of the same comment, not to replace
        // the first.
        QVERIFY2(WithModal([&] { emit list->sgComments->cellDoubleClicked(row, 1); }, [](QWidget *w) {
                     auto *form = qobject_cast<TCommentForm *>(w);
                     QVERIFY2(form, qPrintable(w->metaObject()->className()));
                     QTest::keyClicks(form->memComment, QStringLiteral("Bridge is gone"));
                     form->btOK->click();
                 }),
                 "a double click in the comment list opened no form");
        CloseWindow(list);

        // The answer is queued before the exit command because the question is asked while that
        // command runs; Yes is what writes both changes to the file.
        m_prompts->Expect(QStringLiteral("Save data before closing?"), mrYes);
        const size_t mark = m_prompts->Boxes.size();
        run("FileExitItem");
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->isVisible(), 5000);
        QVERIFY2(m_prompts->Unplanned(mark).isEmpty(), qPrintable(m_prompts->Unplanned(mark)));
        // The window is handed over to be closed, and startProgram fills m_form again in the next
        // slot.
        CloseProgram(std::move(m_form));
    }

    // The next start opens the event with both changes.
    void bothFoundAfterReopening()
    {
        startProgram();
        // Both paths are made absolute, so a different way of writing the same path does not fail
        // the comparison.
        QCOMPARE(QFileInfo(EventBasePath).absoluteFilePath(), QFileInfo(m_eventPath).absoluteFilePath());
        QCOMPARE(GetReal(EventBuf, EventField::PrintWindowX1), 20.0);
        QCOMPARE(GetReal(EventBuf, EventField::PrintWindowX2), 200.0);
        QCOMPARE(MapCommentsManager().Count(), 1);
        QStringList texts;
        // The entries are compared in order, the saved text first and the one added after the save
        // second, under a comment count that is still 1.
        for (const RCommentIteration &entry : MapCommentsManager().At(0).Iterations)
            texts << entry.Text;
        QCOMPARE(texts, QStringList({"Water here", "Bridge is gone"}));
    }
};

VESK_TEST(TestCourseSetterSheets)
#include "tst_CourseSetterSheets.moc"
