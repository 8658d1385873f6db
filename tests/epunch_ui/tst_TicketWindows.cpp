/*
 * Tests the two windows that collect split-time tickets and print them in batches. The first works
 * on a channel's print buffer: PrintFinishTicket() adds a run, and the tickets leave by a full
 * page, by the print button or by deletion. The second keeps its own list of runs and prints the
 * oldest when a batch is full. Printing ends in a real PDF file through the shared
 * ProgramPrinter() for the first window, and in a recording drawer for the second. Printer,
 * drawer, printer names and settings are shared by the whole program, so the tests put them back.
 */
#include "../epunch/TicketFixture.h"
#include "MessageRecorder.h"
#include "TestMain.h"

#include "epunch/ui/FinishTickets.h"
#include "epunch/ui/TicketDrawing.h"
#include "foundation/VeskConfig.h"
#include "foundation/ui/SubWin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vesk;
using namespace vesk::test;

namespace {

// The program printer writes a PDF into the test's folder while it lives.
struct TPdfPrinter {
    // Where the PDF ends up, for the test to open after printing.
    QString Path;
    explicit TPdfPrinter(const QString &folder) : Path(folder + QStringLiteral("/tickets.pdf"))
    {
        ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
        ProgramPrinter().setOutputFileName(Path);
    }
    // The printer is one object for the whole program, so it gets its native format back when this
    // goes out of scope.
    ~TPdfPrinter()
    {
        ProgramPrinter().setOutputFileName(QString());
        ProgramPrinter().setOutputFormat(QPrinter::NativeFormat);
    }
};

// Gives the text of a PDF as pdftotext writes it to standard output. If the tool cannot start or
// takes longer than 30 seconds the result is empty, and the caller's search for words in it fails.
QString PdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    return p.waitForFinished(30000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// Printer setup as the user goes through it: "Print to File (PDF)" with a
// file name, then OK.
void ChoosePdfInPrinterSetup(const QString &file)
{
    // exec() below blocks, so the clicks must be queued first. The timer fires inside the dialog's
    // own event loop, when the dialog is the active modal widget.
    QTimer::singleShot(0, [file] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // These are the object names inside Qt's own print dialog, which offers no public access
        // to the two fields.
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(printers && name);
        const int pdf = printers->findText(QStringLiteral("Print to File (PDF)"));
        QVERIFY(pdf >= 0);
        printers->setCurrentIndex(pdf);
        name->setText(file);
        dialog->accept();
    });
    // The dialog edits ProgramPrinter() itself, so the accepted file name stays on it for the next
    // print.
    QPrintDialog dialog(&ProgramPrinter());
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    dialog.exec();
}

} // namespace

// The ticket print window of a channel: printer choice, buffer count, switches.
class TestFinishTicketsWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<TTicketEvent> m_ev;
    // The name source that init() replaced, given back in cleanup().
    TPrinterNameSource m_oldNames;

private slots:
    void init()
    {
        m_ev = std::make_unique<TTicketEvent>();
        // A fixed list of names makes the tests independent of the printers installed on the
        // computer.
        m_oldNames = SetPrinterNameSource([] { return QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}; });
        // Three per page lets two tickets wait in the buffer without being printed at once.
        SetTicketsPerPage(3);
    }
    void cleanup()
    {
        // Deleted directly, without waiting for a close to take effect, so no window is left when
        // the event goes.
        for (int c : {1, 2})
            if (TFFinishTickets *w = FinishTicketsWindow(c))
                delete w;
        SetPrinterNameSource(m_oldNames);
        VeskConfig.SplitTimesPrinterName1.clear();
        m_ev.reset();
    }

    // The channel's printer is picked from the settings when the window opens and written back
    // when it closes.
    void remembersPrinterOfChannel()
    {
        VeskConfig.SplitTimesPrinterName1 = QStringLiteral("Beta");
        QPointer<TFFinishTickets> w = ShowFinishTickets(1);
        QCOMPARE(w->cbPrinters->currentText(), QStringLiteral("Beta"));
        QCOMPARE(ShowFinishTickets(1), w.data());
        w->cbPrinters->setCurrentIndex(w->cbPrinters->findText(QStringLiteral("Alpha")));
        w->close();
        // The setting is checked after the window has gone, since it is the closing that has to
        // have stored it.
        QTRY_VERIFY(w.isNull());
        QCOMPARE(VeskConfig.SplitTimesPrinterName1, QStringLiteral("Alpha"));

        // A remembered printer that is gone leaves the current one.
        VeskConfig.SplitTimesPrinterName1 = QStringLiteral("Gone");
        TFFinishTickets *again = ShowFinishTickets(1);
        QVERIFY(again->cbPrinters->currentText() != QStringLiteral("Gone"));
    }

    // Follows the buffer of channel 1 through filling, a refused deletion, printing and a
    // confirmed deletion, with the label and buttons keeping step.
    void queueDeleteAndPrintToPdf()
    {
        TFFinishTickets *w = ShowFinishTickets(1);
        QCOMPARE(w->lbBuff->text(), QStringLiteral("0"));
        QVERIFY(!w->btPrintBuffer->isEnabled());
        QVERIFY(w->sePocetListku->isEnabled());

        PrintFinishTicket(1, m_ev->Run);
        PrintFinishTicket(1, m_ev->Run2);
        QCOMPARE(w->lbBuff->text(), QStringLiteral("2"));
        QVERIFY(w->btPrintBuffer->isEnabled());
        // The number of tickets per page is locked while tickets wait and can be changed when the
        // buffer is empty.
        QVERIFY(!w->sePocetListku->isEnabled());

        {
            MessageRecorder no(mrNo);
            w->btDeleteBuffer->click();
            QCOMPARE(no.texts(), QStringList{QStringLiteral("Delete print bufer?")});
        }
        // Answering No leaves both tickets where they were.
        QCOMPARE(TicketBufferCount[1], 2);

        TPdfPrinter pdf(m_ev->Folders->dataRoot());
        // The button prints what is waiting even if the page is not full: two tickets on a page
        // for three.
        w->btPrintBuffer->click();
        QCOMPARE(w->lbBuff->text(), QStringLiteral("0"));
        QCOMPARE(LastTicketSheet().Tickets, 2);
        QFile file(pdf.Path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        QVERIFY(file.size() > 1000);

        PrintFinishTicket(1, m_ev->Run);
        MessageRecorder yes(mrYes);
        w->btDeleteBuffer->click();
        // Confirmed deletion empties the count, the file on disk and the label together.
        QCOMPARE(TicketBufferCount[1], 0);
        QVERIFY(!QFile::exists(TicketBufferPath(1)));
        QCOMPARE(w->lbBuff->text(), QStringLiteral("0"));
    }

    // Without a printer a ticket is not lost: a message names the printer
    // and the reason, the ticket waits in the buffer, and a PDF file chosen
    // in Printer setup afterwards takes it.
    void failedPrintKeepsTheTicketForPdfFromPrinterSetup()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        // With one ticket per page, PrintFinishTicket() tries to print straight away instead of
        // waiting for more.
        SetTicketsPerPage(1);
        // What a computer without a printer gives the program, after a
        // start that failed there and left the printer marked active.
        ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
        // PDF output without a file name gives the painter nowhere to write, so begin() fails as
        // the check below expects.
        ProgramPrinter().setOutputFileName(QString());
        {
            QPainter painter;
            QVERIFY(!painter.begin(&ProgramPrinter()));
        }
        TFFinishTickets *w = ShowFinishTickets(1);
        {
            MessageRecorder shown;
            PrintFinishTicket(1, m_ev->Run);
            QCOMPARE(shown.texts(), QStringList{QStringLiteral("Tickets could not be printed on the printer (none): no "
                                                               "printer is installed or chosen. They stay in the print buffer.")});
            QCOMPARE(shown.shown[0].type, mtError);
        }
        // The ticket that could not be printed is still the first line of the buffer file, so it
        // can be printed later.
        QCOMPARE(ReadTicketBufferLine(1, 1), m_ev->Run);
        QCOMPARE(w->lbBuff->text(), QStringLiteral("1"));
        QVERIFY(w->btPrintBuffer->isEnabled());

        const QString pdf = m_ev->Folders->dataRoot() + QStringLiteral("/tickets.pdf");
        ChoosePdfInPrinterSetup(pdf);
        QCOMPARE(ProgramPrinter().outputFileName(), pdf);
        {
            // This recorder shows that the second try raises no message at all.
            MessageRecorder none;
            w->btPrintBuffer->click();
            QVERIFY(none.texts().isEmpty());
        }
        QCOMPARE(w->lbBuff->text(), QStringLiteral("0"));
        QVERIFY(!QFile::exists(TicketBufferPath(1)));
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Klub ABC")) && text.contains(QStringLiteral("ID:")), qPrintable(text));

        // A folder that does not exist is named as the reason.
        ProgramPrinter().setOutputFileName(m_ev->Folders->dataRoot() + QStringLiteral("/gone/t.pdf"));
        {
            MessageRecorder shown;
            PrintFinishTicket(1, m_ev->Run2);
            QCOMPARE(shown.texts().size(), 1);
            QVERIFY2(shown.texts()[0].contains(QStringLiteral("does not exist")), qPrintable(shown.texts()[0]));
        }
        QCOMPARE(ReadTicketBufferLine(1, 1), m_ev->Run2);
        // Set back by hand because this test changed the printer without TPdfPrinter.
        ProgramPrinter().setOutputFileName(QString());
        ProgramPrinter().setOutputFormat(QPrinter::NativeFormat);
    }

    // The switches act on program-wide settings at once, without closing the window. A channel
    // whose window is not open takes no tickets.
    void switchesAndClosedChannel()
    {
        TFFinishTickets *w = ShowFinishTickets(1);
        w->chbPrintSplitTimes->setChecked(false);
        QVERIFY(!TicketSplitTimes());
        // Set to the opposite of the present value, so the box really changes whatever the setting
        // was before.
        w->chbPrintLogo->setChecked(!TicketPrintLogo);
        QCOMPARE(TicketPrintLogo, w->chbPrintLogo->isChecked());
        w->sePocetListku->setValue(4);
        QCOMPARE(TicketsPerPage(), 4);
        TicketPrintLogo = false;

        MessageRecorder shown;
        PrintFinishTicket(2, m_ev->Run);
        // Channel 2 was not opened: the ticket is refused with a message and not buffered.
        QCOMPARE(shown.texts(), QStringList{QStringLiteral("Split-times tickets print dialog is not opened")});
        QCOMPARE(TicketBufferCount[2], 0);
    }
};

// The remote window prints tickets of finishes another computer read.
class TestPrintSplitsWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<TTicketEvent> m_ev;
    // Records the sheets in place of printing them, so a test can count sheets and tickets.
    TRecordingDrawer m_drawer;
    TTicketDrawer *m_oldDrawer = nullptr;

private slots:
    void init()
    {
        m_ev = std::make_unique<TTicketEvent>();
        // A fresh drawer drops the sheets recorded by the previous test.
        m_drawer = TRecordingDrawer();
    }
    void cleanup()
    {
        // The window goes before the drawer is put back, and both before the event.
        delete PrintSplitsWindow();
        SetTicketDrawer(m_oldDrawer);
        m_ev.reset();
    }

    // Three per page: the third finish prints the oldest one and two wait.
    void printsOldestWhenBatchIsFull()
    {
        SetTicketsPerPage(3);
        TFPrintSplits *w = ShowPrintSplitsWindow();
        // Returns the drawer that was in use, which cleanup() sets again.
        m_oldDrawer = SetTicketDrawer(&m_drawer);
        w->AddSplitTicket(m_ev->Run);
        w->AddSplitTicket(m_ev->Run2);
        QCOMPARE(w->ListBox1->count(), 2);
        QVERIFY(m_drawer.Sheets.isEmpty());
        w->AddSplitTicket(m_ev->Run);
        QCOMPARE(w->ListBox1->count(), 2);
        QCOMPARE(m_drawer.Sheets.size(), 1);
        // A full batch of three prints one ticket and not the whole list: the oldest run leaves,
        // and the second run moves up to the top.
        QCOMPARE(m_drawer.Sheets[0].Tickets, 1);
        QCOMPARE(w->ListBox1->item(0)->text().left(5).trimmed(), QString::number(m_ev->Run2));

        // A run that is not in the event adds nothing; "Print" off only collects.
        w->AddSplitTicket(99999);
        QCOMPARE(w->ListBox1->count(), 2);
        w->chbPrint->setChecked(false);
        w->AddSplitTicket(m_ev->Run2);
        QCOMPARE(w->ListBox1->count(), 3);
        // With "Print" off three tickets wait, though the batch is full. The button then prints
        // the oldest one, which makes the second sheet and leaves two.
        w->btPrintBuffer->click();
        QCOMPARE(w->ListBox1->count(), 2);
        QCOMPARE(m_drawer.Sheets.size(), 2);
    }

    // Tickets can be added by the competitor's number and taken out by selecting them in the list.
    void addAndRemoveByHand()
    {
        TFPrintSplits *w = ShowPrintSplitsWindow();
        m_oldDrawer = SetTicketDrawer(&m_drawer);
        w->edIdZav->setText(QString::number(m_ev->Comp));
        w->sbIn->click();
        QCOMPARE(w->ListBox1->count(), 1);
        // A row holds the run and then the competitor, each padded on the left to five characters.
        // The test above relies on this when it reads the first five.
        QCOMPARE(w->ListBox1->item(0)->text(),
                 QString::number(m_ev->Run).rightJustified(5) + QString::number(m_ev->Comp).rightJustified(5));
        w->edIdZav->setText(QStringLiteral("4711"));
        w->sbIn->click();
        // A number that belongs to no competitor adds no row.
        QCOMPARE(w->ListBox1->count(), 1);
        w->sbOut->click();
        // With no row selected the remove button leaves the list as it is.
        QCOMPARE(w->ListBox1->count(), 1);
        w->ListBox1->item(0)->setSelected(true);
        w->ListBox1->setCurrentRow(0);
        w->sbOut->click();
        QCOMPARE(w->ListBox1->count(), 0);
    }
};

VESK_TEST(TestFinishTicketsWindow)
VESK_TEST(TestPrintSplitsWindow)

#include "tst_TicketWindows.moc"
