/*
 * Runs the ticket printing windows: one per ticket channel, and one that lists single runs and
 * prints their split tickets. File-level pointers remember the open windows, so the show functions
 * reuse an open window and create a new one after a close, which deletes the window. Run IDs enter
 * through PrintFinishTicket or AddSplitTicket, and on both paths printing goes through
 * PrintTicketBuffered. The waiting tickets are counted in TicketBufferCount, which a channel
 * window displays and uses to switch its controls. Both show functions install the ticket drawer
 * before a window can print.
 */
#include "epunch/ui/FinishTickets.h"

#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunFields.h"
#include "epunch/Tickets.h"
#include "epunch/ui/TicketDrawing.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "foundation/ui/SubWin.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

namespace vesk {

namespace {

// Indexed directly by channel, so slots 1 and 2 are used and slot 0 stays empty. The windows
// delete themselves on close; QPointer then turns null instead of dangling.
std::array<QPointer<TFFinishTickets>, 3> g_windows;
QPointer<TFPrintSplits> g_printSplits;
// An empty function means that the system's own printer list is used.
TPrinterNameSource g_printerNames;

// Folds every channel number into 1 or 2, so the result is a valid index for g_windows: 2 stays 2,
// while 0, 1 or 7 give 1.
int Ch(int channel) { return channel == 2 ? 2 : 1; }

QStringList PrinterNames() { return g_printerNames ? g_printerNames() : QPrinterInfo::availablePrinterNames(); }

// Returns a reference into the configuration, so the constructor reads and closeEvent writes the
// same setting for a channel.
QString &RememberedPrinter(int channel)
{
    return Ch(channel) == 1 ? VeskConfig.SplitTimesPrinterName1 : VeskConfig.SplitTimesPrinterName2;
}

} // namespace

// Swaps the source and hands back the previous one, so a caller can restore it later. Passing an
// empty function brings back the system's printers. Windows already open keep the list they were
// filled with.
TPrinterNameSource SetPrinterNameSource(TPrinterNameSource source)
{
    TPrinterNameSource old = std::move(g_printerNames);
    g_printerNames = std::move(source);
    return old;
}

// Fills the controls from the stored settings first and connects the signals last, so that loading
// the initial values does not write them back. The channel is normalised in the initialiser
// because the buffer count, the remembered printer and the window slot all depend on it.
TFFinishTickets::TFFinishTickets(int channel, QWidget *parent)
    : TKWMForm(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_channel(Ch(channel))
{
    setObjectName(QStringLiteral("FFinishTickets"));
    setWindowTitle(QStringLiteral("Tisk lístečků"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    cbPrinters = new QComboBox(this);
    cbPrinters->setObjectName(QStringLiteral("cbPrinters"));
    btDeleteBuffer = new QPushButton(QStringLiteral("Vymazat buffer"), this);
    btDeleteBuffer->setObjectName(QStringLiteral("btDeleteBuffer"));
    btPrintBuffer = new QPushButton(QStringLiteral("Tisk bufferu"), this);
    btPrintBuffer->setObjectName(QStringLiteral("btPrintBuffer"));
    chbPrintSplitTimes = new QCheckBox(QStringLiteral("Tisk mezičasů"), this);
    chbPrintSplitTimes->setObjectName(QStringLiteral("chbPrintSplitTimes"));
    chbPrintLogo = new QCheckBox(QStringLiteral("Tisk loga"), this);
    chbPrintLogo->setObjectName(QStringLiteral("chbPrintLogo"));
    lbPocetListku = new QLabel(DesignedText("Počet lístků", "Number of tickets"), this);
    lbPocetListku->setObjectName(QStringLiteral("lbPocetListku"));
    sePocetListku = new QSpinBox(this);
    sePocetListku->setObjectName(QStringLiteral("sePocetListku"));
    sePocetListku->setRange(1, 5);
    lbBuff = new QLabel(QStringLiteral("0"), this);
    lbBuff->setObjectName(QStringLiteral("lbBuff"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(cbPrinters, 0, 0, 1, 3);
    grid->addWidget(btPrintBuffer, 1, 0);
    grid->addWidget(btDeleteBuffer, 1, 1);
    grid->addWidget(lbBuff, 1, 2);
    grid->addWidget(chbPrintSplitTimes, 2, 0);
    grid->addWidget(chbPrintLogo, 2, 1);
    grid->addWidget(lbPocetListku, 3, 0);
    grid->addWidget(sePocetListku, 3, 1);
    HelpContext = 524;
    TranslateCaptions = true;
    FormCreate();

    chbPrintSplitTimes->setChecked(TicketSplitTimes());
    chbPrintLogo->setChecked(TicketPrintLogo);
    sePocetListku->setValue(TicketsPerPage());
    // The count is taken from the stored buffer, so tickets left from earlier are shown at once.
    TicketBufferCount[m_channel] = ReadTicketBuffer(m_channel);
    // Any printer kind other than the system one works through ports. They are opened for all
    // configured channels, and the page is reduced to a single ticket.
    if (TicketPrinterKindSetting() != tpkSystem) {
        for (int c = 1; c <= TicketPrinterCountSetting(); ++c)
            SetTicketPortActive(c, true);
        // Tells ClosePorts that this window opened the ports and has to close them.
        m_portsOpen = true;
        // The spin box is not connected yet, so the setting and the displayed value are both set
        // by hand.
        SetTicketsPerPage(1);
        sePocetListku->setValue(1);
    }
    const QString current = ProgramPrinter().printerName();
    cbPrinters->addItems(PrinterNames());
    // The program's current printer may be missing from the offered names; it is then put at the
    // top so that it can still be selected.
    if (cbPrinters->findText(current) < 0 && !current.isEmpty())
        cbPrinters->insertItem(0, current);
    cbPrinters->setCurrentIndex(cbPrinters->findText(current));
    // A remembered printer that vanished leaves the current one.
    const int remembered = cbPrinters->findText(RememberedPrinter(m_channel), Qt::MatchExactly);
    if (!RememberedPrinter(m_channel).isEmpty() && remembered >= 0)
        cbPrinters->setCurrentIndex(remembered);
    ShowCount();

    // The buffer is deleted only on an explicit Yes; closing the question in another way keeps the
    // tickets.
    connect(btDeleteBuffer, &QPushButton::clicked, this, [this] {
        if (MyMessageDlg(QString(), GetLangText(QStringLiteral("Vymazat buffer tisku?"), QStringLiteral("Delete print bufer?")),
                         mtWarning, mbYes | mbNo) != mrYes)
            return;
        DeleteTicketBuffer(m_channel);
        TicketBufferCount[m_channel] = 0;
        ShowCount();
    });
    connect(btPrintBuffer, &QPushButton::clicked, this, [this] {
        SelectChosenPrinter();
        PrintTicket(m_channel);
        ShowCount();
    });
    connect(chbPrintSplitTimes, &QCheckBox::toggled, this, [](bool on) { SetTicketSplitTimes(on); });
    connect(chbPrintLogo, &QCheckBox::toggled, this, [](bool on) { TicketPrintLogo = on; });
    connect(sePocetListku, &QSpinBox::valueChanged, this, [](int n) { SetTicketsPerPage(n); });
}

// Covers a window destroyed without an accepted close. The slot is cleared only if it still points
// here, so a newer window of the same channel would keep its entry.
TFFinishTickets::~TFFinishTickets()
{
    ClosePorts();
    if (g_windows[m_channel] == this)
        g_windows[m_channel] = nullptr;
}

// May run twice, from closeEvent and again from the destructor; the flag lets only the first call
// reach the ports.
void TFFinishTickets::ClosePorts()
{
    if (!m_portsOpen)
        return;
    m_portsOpen = false;
    for (int c = 1; c <= TicketPrinterCountSetting(); ++c)
        SetTicketPortActive(c, false);
}

// The base class decides first whether the window may close. Only an accepted close releases the
// ports and remembers the printer. A failed settings write is logged and does not stop the
// closing.
void TFFinishTickets::closeEvent(QCloseEvent *event)
{
    TKWMForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    ClosePorts();
    RememberedPrinter(m_channel) = cbPrinters->currentText();
    try {
        WriteVeskConfig();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Ticket window: settings not written: %1").arg(QString::fromLocal8Bit(e.what())), 0);
    }
}

// Moves the choice from the combo box to the shared program printer, just before printing. An
// empty name, the name already set or a name the system does not know leaves the printer
// unchanged.
void TFFinishTickets::SelectChosenPrinter()
{
    const QString name = cbPrinters->currentText();
    QPrinter &printer = ProgramPrinter();
    // A PDF file chosen in Printer setup takes the tickets until a printer
    // is chosen there again.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return;
    if (!name.isEmpty() && name != printer.printerName() && !QPrinterInfo::printerInfo(name).isNull())
        printer.setPrinterName(name);
}

void TFFinishTickets::PrintRunTicket(qint32 runId)
{
    SelectChosenPrinter();
    PrintTicketBuffered(m_channel, runId, true, false);
    ShowCount();
}

// Call this after each change of the buffer count, as it also refreshes the buttons that depend on
// it.
void TFFinishTickets::ShowCount()
{
    lbBuff->setText(QString::number(TicketBufferCount[m_channel]));
    UpdateButtons();
}

void TFFinishTickets::UpdateButtons()
{
    const int n = TicketBufferCount[m_channel];
    // Tickets kept by a failed print may outnumber a batch.
    btPrintBuffer->setEnabled(n >= 1);
    // The number of tickets per page can change only while the buffer is empty. With 2 tickets
    // waiting, printing is enabled and this box is locked.
    sePocetListku->setEnabled(n == 0);
}

// Null when no window of the channel is open.
TFFinishTickets *FinishTicketsWindow(int channel) { return g_windows[Ch(channel)]; }

// The slot is held by reference, so assigning the new window also registers it for
// FinishTicketsWindow and PrintFinishTicket.
TFFinishTickets *ShowFinishTickets(int channel)
{
    InstallTicketDrawer();
    QPointer<TFFinishTickets> &w = g_windows[Ch(channel)];
    if (!w)
        w = new TFFinishTickets(channel, QApplication::activeWindow());
    w->show();
    return w;
}

// Needs an open window of the channel, since that window supplies the printer choice. Without one
// the user is warned and the ticket is not buffered.
void PrintFinishTicket(int channel, qint32 runId)
{
    if (TFFinishTickets *w = FinishTicketsWindow(channel)) {
        w->PrintRunTicket(runId);
        return;
    }
    MyMessageDlg(QString(),
                 GetLangText(QStringLiteral("Dialog tisku mezičasových lístků není otevřen"),
                             QStringLiteral("Split-times tickets print dialog is not opened")),
                 mtWarning, mbOK);
}

// --- remote split tickets

TFPrintSplits::TFPrintSplits(QWidget *parent) : TKWMForm(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FPrintSplits"));
    setWindowTitle(QStringLiteral("Print splittimes"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFont(QFont(QStringLiteral("Courier New")));
    chbPrint = new QCheckBox(QStringLiteral("Print"), this);
    chbPrint->setObjectName(QStringLiteral("chbPrint"));
    chbPrint->setChecked(true);
    btPrintBuffer = new QPushButton(QStringLiteral("Print Buffer"), this);
    btPrintBuffer->setObjectName(QStringLiteral("btPrintBuffer"));
    btClose = new TBitBtn(bkClose, this);
    btClose->setObjectName(QStringLiteral("btClose"));
    edIdZav = new QLineEdit(QStringLiteral("0"), this);
    edIdZav->setObjectName(QStringLiteral("edIdZav"));
    sbIn = new QToolButton(this);
    sbIn->setObjectName(QStringLiteral("sbIn"));
    sbIn->setText(QStringLiteral("<"));
    sbOut = new QToolButton(this);
    sbOut->setObjectName(QStringLiteral("sbOut"));
    sbOut->setText(QStringLiteral(">"));
    auto *side = new QVBoxLayout;
    side->addWidget(chbPrint);
    side->addWidget(btPrintBuffer);
    auto *edit = new QHBoxLayout;
    edit->addWidget(sbIn);
    edit->addWidget(edIdZav);
    edit->addWidget(sbOut);
    side->addLayout(edit);
    side->addStretch(1);
    side->addWidget(btClose);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(side);
    FormCreate();
    // Centres the window over its parent. A parent centred at (500, 400) and a window of 300 by
    // 200, whose own centre is (149, 99), give the top left corner (351, 301).
    if (parent)
        move(parent->geometry().center() - rect().center());

    connect(btPrintBuffer, &QPushButton::clicked, this, [this] { Flush(); });
    // Adds a run by the ID text typed in the field. The lookup fills the shared run buffer, so the
    // run's ID is read from there while keepRun is still in scope. The second column shows the
    // typed text, whereas rows from AddSplitTicket show the competitor ID there.
    connect(sbIn, &QToolButton::clicked, this, [this] {
        const QString text = edIdZav->text().trimmed();
        TKeepBuffer keepRun(rkRun);
        if (LoadRunByIdText(CurrentStage, text))
            AddItem(GetRecordId(rkRun), text);
    });
    connect(sbOut, &QToolButton::clicked, this, [this] {
        // takeItem passes ownership to the caller, so the row must be deleted here. The current
        // row counts only if it is also selected.
        if (QListWidgetItem *item = ListBox1->currentItem(); item && item->isSelected())
            delete ListBox1->takeItem(ListBox1->row(item));
    });
}

TFPrintSplits::~TFPrintSplits()
{
    if (g_printSplits == this)
        g_printSplits = nullptr;
}

// Pads both columns to five characters: run 42 with second text 17 reads "   42   17".
void TFPrintSplits::AddItem(qint32 runId, const QString &second)
{
    auto *item = new QListWidgetItem(QString::number(runId).rightJustified(5) + second.rightJustified(5));
    // The run ID travels with the item, whatever its width.
    item->setData(Qt::UserRole, runId);
    ListBox1->addItem(item);
}

// Looks up the competitor for the row and adds it, then prints once enough rows wait. A competitor
// ID of -1 marks a run that was not found, was deleted or could not be read; the stored ID is
// unsigned, so it cannot collide with that.
void TFPrintSplits::AddSplitTicket(qint32 runId)
{
    // Called from the socket's read: a frame that arrives with no event open
    // (or names no run of it) is logged, not thrown back into the event loop.
    qint32 competitorId = -1;
    try {
        TKeepBuffer keepRun(rkRun);
        if (runId > 0 && LoadRecordInPlace(rkRun, runId) && !IsRecordDeleted(rkRun))
            competitorId = GetU16(RunBuf, RunField::CompetitorId);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Remote ticket: run %1 not read: %2").arg(runId).arg(QString::fromLocal8Bit(e.what())), 0);
    }
    if (competitorId < 0) {
        WriteLog(QStringLiteral("Remote ticket: run %1 is no run of the event").arg(runId), 0);
        return;
    }
    AddItem(runId, QString::number(competitorId));
    // With 3 tickets per page the first two rows just wait and the third starts a flush. With the
    // box unchecked, rows stay until the button is pressed.
    if (chbPrint->isChecked() && ListBox1->count() >= TicketsPerPage())
        Flush();
}

// Takes the oldest row off the list and prints it on channel 1. The unique_ptr frees the row,
// which the list no longer owns after takeItem. An empty list does nothing.
void TFPrintSplits::Flush()
{
    if (ListBox1->count() == 0)
        return;
    std::unique_ptr<QListWidgetItem> item(ListBox1->takeItem(0));
    const qint32 runId = item->data(Qt::UserRole).toInt();
    PrintTicketBuffered(1, runId, true, false);
    if (TicketsPerPage() > 1)
        PrintTicket(1);
}

TFPrintSplits *PrintSplitsWindow() { return g_printSplits; }

// Reuses the one open window; the pointer is null again after a close, so the next call builds a
// new one.
TFPrintSplits *ShowPrintSplitsWindow()
{
    InstallTicketDrawer();
    if (!g_printSplits)
        g_printSplits = new TFPrintSplits(QApplication::activeWindow());
    g_printSplits->show();
    return g_printSplits;
}

} // namespace vesk
