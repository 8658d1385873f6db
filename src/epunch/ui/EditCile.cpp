/*
 * Runs the finish desk of one lane: it reads cards from up to two stations, shows the chosen run
 * with its result and place, and lets the operator write times, set result states and print
 * tickets. Timer1 drives the card reading by calling the lane desk's Tick, after which the grid is
 * brought in step with the queue rows. ShowRun fills the panel for a grid row or a typed id, and
 * the edit handlers end in it. The record buffers (RunBuf, ClassBuf, FinishQueueBuf, EventBuf) are
 * shared by all these steps, so a run is loaded again after any call that may have left another
 * one there.
 */
#include "epunch/ui/EditCile.h"

#include "datastore/ClassRecord.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/FinishTable.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "courses/CourseOfRun.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "datastore/fields/FinishQueueFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "entries/ui/EditMezZav.h"
#include "entries/ui/EditRazZav.h"
#include "entries/ui/PunchesEnter.h"
#include "foundation/LangPair.h"
#include "results/ClassRankLists.h"
#include "results/RunResult.h"
#include "epunch/ElPunObj.h"
#include "epunch/Tickets.h"
#include "epunch/ui/CilFrontaGrid.h"
#include "epunch/ui/DeskControls.h"
#include "epunch/ui/FinishQueue.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Desktop.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/ui/SubWin.h"
#include "epunch/EpunchNotifier.h"

#include <QScopeGuard>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// A QPointer, so it turns null by itself when the window, a local variable of OpenFinishWindow, is
// destroyed.
QPointer<TfEditCile> g_window;

namespace R = RunField;
using tablesupport::GetTime;

bool Punching() { return PunchingSystem() != 0; }

int Baud(int reader) { return EventBuf[reader == 1 ? EventField::ReadoutBaud1 : EventField::ReadoutBaud2]; }

// A style sheet set again polishes the widget anew even when it is the same:
// the labels set for every card take it only when it changes.
void Restyle(QWidget *w, const QString &sheet)
{
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
}

} // namespace

// The order of the steps matters. The grid comes before the desk, which is given the grid's rows;
// the desk and the drivers come before the first SetReaderActive, which uses both. Most change
// handlers are connected at the end, after the controls have their starting values, so that
// filling the controls from the settings does not run them.
TfEditCile::TfEditCile(QWidget *parent) : TKWMForm(parent), m_lane(std::max(1, FinishLane))
{
    FinishWindowOpen = true;
    setObjectName(QStringLiteral("FinishQueue"));
    HelpContext = 520;
    RememberPosition = true;
    WriteLog(QStringLiteral("TfEditCile.FormCreate 1"), 3);
    // A ticket printer that is not a system printer is driven through ports of its own: each is
    // opened here, and the batch size is set to one ticket.
    if (TicketPrinterKindSetting() != tpkSystem) {
        for (int c = 1; c <= TicketPrinterCountSetting(); ++c)
            SetTicketPortActive(c, true);
        SetTicketsPerPage(1);
    }
    WriteLog(QStringLiteral("TfEditCile.FormCreate 2"), 3);
    m_grid = new TCilFrontaGrid(m_lane, QueueFinish, this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->SetSubSeconds(StageUsesSubSeconds());
    WriteLog(QStringLiteral("TfEditCile.FormCreate 3"), 3);
    setWindowTitle(L("Cílová fronta", "Finish queue") + QStringLiteral(" - ") + L("Dráha", "Lane") + QStringLiteral(":")
                   + QString::number(m_lane));

    auto button = [this](const QString &text, const char *name) { return NewDeskButton(this, text, name); };
    auto check = [this](const QString &text, const char *name) { return NewDeskCheck(this, text, name); };
    auto label = [this](const QString &text, const char *name) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edZavodnik = edit("edZavodnik");
    lbNumber = label(QString(), "lbNumber");
    lbName = label(QString(), "lbName");
    lbResult = label(QString(), "lbResult");
    lbPlace = label(QString(), "lbPlace");
    lbPlace->setAutoFillBackground(true);
    edStart = edit("edStart");
    edFinish = edit("edFinish");
    edCheck = edit("edCheck");
    edCheck->setReadOnly(true);
    edMissing = edit("edMissing");
    edPoints = edit("edPoints");
    lbReturnCard = label(L("Vrátit čip", "Return card"), "lbReturnCard");
    lbLastTime = label(QString(), "lbLastTime");
    lbCount = label(QString(), "lbCount");
    lbTime = label(QString(), "lbTime");
    lbBuffer = label(QStringLiteral("0"), "lbBuffer");
    lbRacom = label(QStringLiteral("RACOM"), "lbRacom");
    lbRacom->setStyleSheet(QStringLiteral("color: red"));
    lbRacom->hide();
    lbWaiting = NewWaitingNotice(this);
    for (int r = 1; r <= 2; ++r) {
        // The translation table trims its cells: the blank is put in here.
        chbSI[size_t(r)] = check(L("Číst", "Read") + QLatin1Char(' ') + PunchingSystemName(PunchingSystem()),
                                 r == 1 ? "chbSI1" : "chbSI2");
        lbVersion[size_t(r)] = label(QStringLiteral("OFF"), r == 1 ? "lbVersion1" : "lbVersion2");
        lamp[size_t(r)] = label(QStringLiteral("  "), r == 1 ? "Lamp1" : "Lamp2");
        lamp[size_t(r)]->setAutoFillBackground(true);
    }
    sbReadQueue = new QToolButton(this);
    sbReadQueue->setObjectName(QStringLiteral("sbReadQueue"));
    sbReadQueue->setText(L("Číst data", "Read data"));
    sbReadQueue->setCheckable(true);
    sbReadQueue->setChecked(true);
    chbPrintResults = check(L("Tisk výsledku", "Print result"), "chbPrintResults");
    chbPrintSplitTimes = check(L("Tisk mezičasů", "Print splittimes"), "chbPrintSplitTimes");
    chbPrintLogo = check(L("Tisk loga", "Print logo"), "chbPrintLogo");
    chbStNO = check(L("St.č.", "St.No."), "chbStNO");
    chbStNO->setToolTip(L("Startovní číslo", "Start number"));
    chbServer = check(L("Připojit server", "Connect server"), "chbServer");
    sePocetListku = new QSpinBox(this);
    sePocetListku->setObjectName(QStringLiteral("sePocetListku"));
    sePocetListku->setRange(1, 5);
    cbPrinters = new QComboBox(this);
    cbPrinters->setObjectName(QStringLiteral("cbPrinters"));
    btAdd = button(L("&Přidat", "&Add"), "btAdd");
    btRecalc = button(L("Změnit záv.", "Change comp."), "btRecalc");
    btPrintBuffer = button(L("Tisk bufferu", "Print buffer"), "btPrintBuffer");
    btDeleteBuffer = button(L("Vymazat buffer", "Delete buffer"), "btDeleteBuffer");
    btPrint = button(L("Tisk papíru", "Print paper"), "btPrint");
    btTime = button(L("Zapsat čas", "Write time"), "btTime");
    btSplitTimes = button(L("Mezičasy", "Split times"), "btSplitTimes");
    btPunches = button(L("Ražení", "Punches"), "btPunches");
    btCard = button(QStringLiteral("C"), "btCard");
    const char *statusNames[] = {"", "btDisk", "btVzdal", "btPrumer", "btNestartoval", "btKlasifikovat"};
    const QString statusTexts[] = {QString(), L("Disk.", "Disq."), L("Vzdal", "DNF"), L("Průměr", "Aver."),
                                   L("Nestart.", "DNS"), L("Klasifikovat", "Calculate")};
    for (int c = 1; c <= 5; ++c)
        btStatus[size_t(c)] = button(statusTexts[c], statusNames[c]);

    auto *panel = new QGridLayout;
    panel->addWidget(label(L("Závodník", "Competitor"), "lbCompetitor"), 0, 0);
    panel->addWidget(edZavodnik, 0, 1);
    panel->addWidget(lbNumber, 0, 2);
    panel->addWidget(lbName, 0, 3, 1, 3);
    panel->addWidget(label(L("Start", "Start"), "lbStart"), 1, 0);
    panel->addWidget(edStart, 1, 1);
    panel->addWidget(label(L("Cíl", "Finish"), "lbFinish"), 1, 2);
    panel->addWidget(edFinish, 1, 3);
    panel->addWidget(label(L("Kontrola", "Check"), "lbCheck"), 1, 4);
    panel->addWidget(edCheck, 1, 5);
    panel->addWidget(label(L("Chybí", "Missing"), "lbMissing"), 2, 0);
    panel->addWidget(edMissing, 2, 1);
    panel->addWidget(label(L("Body", "Points"), "lbPoints"), 2, 2);
    panel->addWidget(edPoints, 2, 3);
    panel->addWidget(label(L("Výsledek", "Result"), "lbResultCaption"), 2, 4);
    panel->addWidget(lbResult, 2, 5);
    panel->addWidget(lbPlace, 2, 6);
    panel->addWidget(lbReturnCard, 0, 6);
    auto *statusRow = new QHBoxLayout;
    for (int c = 1; c <= 5; ++c)
        statusRow->addWidget(btStatus[size_t(c)]);
    statusRow->addWidget(btRecalc);
    statusRow->addWidget(btTime);
    statusRow->addWidget(btSplitTimes);
    statusRow->addWidget(btPunches);
    statusRow->addWidget(btCard);
    statusRow->addWidget(lbLastTime);
    statusRow->addWidget(lbCount);
    statusRow->addWidget(lbTime);
    auto *readers = new QHBoxLayout;
    for (int r = 1; r <= 2; ++r) {
        readers->addWidget(chbSI[size_t(r)]);
        readers->addWidget(lbVersion[size_t(r)]);
        readers->addWidget(lamp[size_t(r)]);
    }
    readers->addWidget(sbReadQueue);
    readers->addWidget(lbRacom);
    readers->addWidget(chbServer);
    readers->addWidget(chbStNO);
    readers->addWidget(btAdd);
    auto *print = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{chbPrintResults, chbPrintSplitTimes, chbPrintLogo, sePocetListku,
                                                       cbPrinters, btPrintBuffer, btDeleteBuffer, lbBuffer, btPrint})
        print->addWidget(w);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panel);
    layout->addLayout(statusRow);
    layout->addLayout(readers);
    layout->addLayout(print);
    layout->addWidget(lbWaiting);
    layout->addWidget(m_grid, 1);
    resize(760, 600);
    FormCreate();

    // Entry by start number is offered only when the current stage is not a relay.
    chbStNO->setVisible(EventBuf[EventField::StageRelay(CurrentStage)] == 0);
    chbPrintResults->setChecked(EventBuf[EventField::PrintResultTickets] != 0);
    chbPrintSplitTimes->setChecked(TicketSplitTimes());
    chbPrintLogo->setChecked(TicketPrintLogo);
    // Clamped to the range of the spin box: a setting of 0 shows as 1, one of 8 as 5.
    sePocetListku->setValue(std::clamp(TicketsPerPage(), 1, 5));
    cbPrinters->addItems(QPrinterInfo::availablePrinterNames());
    cbPrinters->setCurrentText(QPrinterInfo::defaultPrinterName());
    btRecalc->setEnabled(Punching());
    btCard->setVisible(!Punching());
    // Times are written by hand unless a punching system is in use and the event takes the finish
    // time from the card; both must hold for the button to be disabled.
    btTime->setEnabled(!(Punching() && EventBuf[EventField::ReadFinishFromCard] != 0));

    m_server = new TFinishServerLink(this);
    m_desk = std::make_unique<TFinishLaneDesk>(m_lane, m_grid->Rows());
    m_desk->Server = m_server;
    // The desk asks here for the port a reader has open; 0 stands for a driver that is missing or
    // closed.
    m_desk->DevicePort = [this](int reader) {
        const auto &driver = m_readers[size_t(reader)];
        return driver && driver->IsOpen() ? driver->PortNumber() : 0;
    };
    m_desk->OnReturnCard = [this](bool rented) {
        Restyle(lbReturnCard, rented ? QStringLiteral("background: red") : QStringLiteral("background: white"));
    };
    // The current grid row may be 0 or less when nothing is selected; the first row is shown then.
    m_desk->OnShowRun = [this] { ShowRun(QString::number(std::max(1, m_grid->Row())), true); };
    m_desk->OnWaitingChanged = [this](const TDeskWaiting &waiting) { ShowWaitingNotice(lbWaiting, waiting); };
    // Indexed from 1 like the check boxes and lamps. Three drivers are made, but only the first
    // two have a check box, a version label and a lamp.
    for (int r = 1; r <= 3; ++r) {
        m_readers[size_t(r)] = std::make_unique<TElPunObj>();
        m_readers[size_t(r)]->LaneNo = m_lane;
    }
    // The callbacks hold the label alone. Labels are children of the window and are deleted by the
    // QWidget destructor, after the drivers, which are members, have gone. Yellow means a card was
    // detected, green that it was read.
    for (int r = 1; r <= 2; ++r) {
        QLabel *l = lamp[size_t(r)];
        m_readers[size_t(r)]->OnCardDetected = [l](TElPunObj &) { Restyle(l, QStringLiteral("background: yellow")); };
        m_readers[size_t(r)]->OnCardRead = [l](TElPunObj &) { Restyle(l, QStringLiteral("background: green")); };
    }
    m_desk->CurrentReader = 1;

    // Only the interval is set here. UpdateReadTimer decides whether Timer1 runs, while Timer2
    // keeps the clock label going for as long as the window lives.
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, &TfEditCile::Timer1Timer);
    Timer2.setInterval(500);
    connect(&Timer2, &QTimer::timeout, this, [this] { lbTime->setText(RealToStrF(6, 2, GetRaceTime(false))); });
    Timer2.start();

    // Connected to clicked, which Qt sends for the user's action and not for setChecked. The code
    // below may therefore tick and untick the boxes without changing the stored reader flags, but
    // has to call SetReaderActive itself.
    for (int r = 1; r <= 2; ++r)
        connect(chbSI[size_t(r)], &QCheckBox::clicked, this, [this, r](bool on) {
            // Reader 1 has bit 1 and reader 2 has bit 2. With both on the flags are 3; switching
            // reader 1 off leaves 2, and the next window opens with reader 2 only.
            const quint8 bit = quint8(1 << (r - 1));
            EventBuf[EventField::ReaderFlags] = on ? (EventBuf[EventField::ReaderFlags] | bit)
                                                   : (EventBuf[EventField::ReaderFlags] & ~bit);
            SetReaderActive(on, r);
        });
    // Three cases: the other window has the readers, so the controls here are hidden; no punching
    // system is set, so reading is switched off altogether; otherwise the readers whose bits are
    // set in the event record are started.
    if (SportIdentWindowOpen) {
        for (int r = 1; r <= 2; ++r) {
            chbSI[size_t(r)]->setEnabled(false);
            SetReaderActive(false, r);
            chbSI[size_t(r)]->hide();
            lbVersion[size_t(r)]->hide();
            lamp[size_t(r)]->hide();
        }
    } else if (!Punching()) {
        for (int r = 1; r <= 2; ++r) {
            chbSI[size_t(r)]->setChecked(false);
            chbSI[size_t(r)]->setEnabled(false);
        }
        sbReadQueue->setChecked(false);
        sbReadQueue->setEnabled(false);
    } else {
        for (int r = 1; r <= 2; ++r)
            if (EventBuf[EventField::ReaderFlags] & (1 << (r - 1))) {
                chbSI[size_t(r)]->setChecked(true);
                SetReaderActive(true, r);
            }
    }
    // Comes after the cases above and overrides them: both readers are switched off and cannot be
    // ticked.
    if (RacomFileMode()) {
        lbRacom->show();
        for (int r = 1; r <= 2; ++r) {
            SetReaderActive(false, r);
            chbSI[size_t(r)]->setChecked(false);
            chbSI[size_t(r)]->setEnabled(false);
        }
        // Has to follow the loop, because SetReaderActive(false, 1) calls InitReaderPointer with
        // false for the same reader.
        m_desk->InitReaderPointer(true, 1);
    }
    WriteLog(QStringLiteral("TfEditCile.FormCreate 4"), 3);
    ProgressStop();
    WriteLog(QStringLiteral("TfEditCile.FormCreate 7"), 3);
    // Shows the first queue entry. The handler of edZavodnik is not connected yet, so filling the
    // field starts no second lookup.
    ShowRun(QStringLiteral("1"), true);
    // Tickets still kept in the buffer are counted at opening, so they can be printed or deleted
    // from here. Showing the count also runs UpdatePrintControls, which gives the desk its first
    // PrintResults value.
    TicketBufferCount[1] = ReadTicketBuffer(1);
    ShowBufferCount(TicketBufferCount[1]);
    connect(&EpunchNotifier(), &TEpunchNotifier::TicketBufferCountChanged, this,
            [this](int count) { ShowBufferCount(count); });
    m_grid->setFocus();
    WriteLog(QStringLiteral("TfEditCile.FormCreate 8"), 3);
    UpdateReadTimer();

    connect(sbReadQueue, &QToolButton::toggled, this, [this] { UpdateReadTimer(); });
    connect(chbPrintResults, &QCheckBox::toggled, this, [this](bool on) {
        EventBuf[EventField::PrintResultTickets] = on ? 1 : 0;
        UpdatePrintControls();
    });
    connect(chbPrintSplitTimes, &QCheckBox::toggled, this, [](bool on) { SetTicketSplitTimes(on); });
    connect(chbPrintLogo, &QCheckBox::toggled, this, [](bool on) { TicketPrintLogo = on; });
    connect(sePocetListku, &QSpinBox::valueChanged, this, [](int n) { SetTicketsPerPage(n); });
    // A number in the field means something else in the other mode, so the field is emptied. The
    // handler of the field ignores empty text, and the panel stays as it was.
    connect(chbStNO, &QCheckBox::toggled, this, [this](bool on) {
        edZavodnik->clear();
        m_grid->Rows().StartNoMode = on;
        m_grid->viewport()->update();
    });
    connect(edZavodnik, &QLineEdit::textChanged, this, [this](const QString &text) {
        // m_editLock is set while ShowRun itself writes the field. Without it that write would
        // call ShowRun again by id, which blanks the row number just shown.
        if (m_editLock || text.trimmed().isEmpty())
            return;
        // A start number is first turned into the competitor id of its run; one that is not found
        // is passed on as 0.
        if (chbStNO->isChecked()) {
            const bool found = FindRunByStartNo(CurrentStage, text.trimmed());
            ShowRun(QString::number(found ? GetU16(RunBuf, R::CompetitorId) : 0), false);
        } else {
            ShowRun(text.trimmed(), false);
        }
    });
    connect(chbServer, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_server->Open(VeskConfig.AppServerIP);
        else
            m_server->Close();
    });
    connect(m_server, &TFinishServerLink::Connected, this,
            [] { MyMessageDlg(QString(), L("Spojeno", "Connected"), mtInformation, mbOK); });
    // Unticking the box runs the toggled handler, which calls Close as well. When the user
    // unticked it, the box is already clear, setChecked changes nothing and the handler does not
    // run again.
    connect(m_server, &TFinishServerLink::Disconnected, this, [this] {
        chbServer->setChecked(false);
        MyMessageDlg(QString(), L("Odpojeno", "Disconnected"), mtInformation, mbOK);
    });
    connect(m_server, &TFinishServerLink::Error, this,
            [] { MyMessageDlg(QString(), L("Chyba spojení", "Connection error"), mtWarning, mbOK); });
    connect(btAdd, &QPushButton::clicked, this, [this] { m_grid->AddNewRow(); });
    connect(btRecalc, &QPushButton::clicked, this, &TfEditCile::btRecalcClick);
    connect(btTime, &QPushButton::clicked, this, &TfEditCile::btTimeClick);
    for (int c = 1; c <= 5; ++c)
        connect(btStatus[size_t(c)], &QPushButton::clicked, this, [this, c] { SetRunStatus(c); });
    // The count is read again after printing, because tickets that could not be printed may remain
    // in the buffer.
    connect(btPrintBuffer, &QPushButton::clicked, this, [this] {
        PrintTicket(1);
        ShowBufferCount(TicketBufferCount[1]);
    });
    connect(btDeleteBuffer, &QPushButton::clicked, this, [this] {
        if (MyMessageDlg(QString(), L("Vymazat buffer tisku?", "Delete print bufer?"), mtWarning, mbYes | mbNo) != mrYes)
            return;
        DeleteTicketBuffer(1);
        // Must be zeroed before ShowBufferCount: the buttons are enabled by this global count and
        // not by the number handed over.
        TicketBufferCount[1] = 0;
        ShowBufferCount(0);
    });
    // Works on the run named by the text of the entry field, not on the selected grid row.
    // LoadRunByIdText makes it the current run record, whose id is read straight after; the split
    // times and punches buttons do the same.
    connect(btPrint, &QPushButton::clicked, this, [this] {
        if (LoadRunByIdText(CurrentStage, edZavodnik->text().trimmed()))
            PrintTicketBuffered(1, GetRecordId(rkRun), true, false);
    });
    connect(btSplitTimes, &QPushButton::clicked, this, [this] {
        if (LoadRunByIdText(CurrentStage, edZavodnik->text().trimmed()))
            ShowRunSplitTimes(GetRecordId(rkRun));
    });
    connect(btPunches, &QPushButton::clicked, this, [this] {
        if (LoadRunByIdText(CurrentStage, edZavodnik->text().trimmed()))
            ShowRunPunches(GetRecordId(rkRun));
        else
            Beep();
    });
    connect(btCard, &QPushButton::clicked, this, &TfEditCile::btCardClick);
    // Qt counts rows from 0 and the queue rows from 1: a click on the top line arrives as 0 and
    // shows entry 1.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) {
        m_grid->ShowRowCompetitor(row + 1);
        ShowRun(QString::number(row + 1), true);
    });
}

TfEditCile::~TfEditCile()
{
    FinishWindowOpen = false;
}

// Hands over the texts as they stand in the panel, including what the user typed and has not
// stored.
TRunFields TfEditCile::Fields() const
{
    return {edZavodnik->text(), edStart->text(), edFinish->text(), edCheck->text(), edMissing->text(), edPoints->text()};
}

// Only the label follows count; the controls go by TicketBufferCount[1], so a caller that changes
// the buffer updates that first.
void TfEditCile::ShowBufferCount(int count)
{
    lbBuffer->setText(QString::number(count));
    UpdatePrintControls();
}

void TfEditCile::UpdatePrintControls()
{
    const bool print = chbPrintResults->isChecked();
    chbPrintSplitTimes->setEnabled(print);
    chbPrintLogo->setEnabled(print);
    // Tickets kept by a failed print may outnumber a batch.
    btPrintBuffer->setEnabled(TicketBufferCount[1] >= 1);
    // The batch size can be changed only while no ticket waits, so it stays the same for a batch
    // already begun.
    sePocetListku->setEnabled(TicketBufferCount[1] == 0);
    m_desk->PrintResults = print;
}

// Decides alone whether Timer1 runs, from the read button and the state of the drivers; call it
// after either has changed. Starting a timer that already runs begins a new wait of 500 ms.
void TfEditCile::UpdateReadTimer()
{
    bool run = sbReadQueue->isChecked();
    // In the Racom file mode, or while the other window has the readers, the button alone decides.
    // Otherwise one of readers 1 and 2 must also have a protocol state other than 0. The null test
    // is needed because closeEvent releases the drivers.
    if (!RacomFileMode() && !SportIdentWindowOpen) {
        bool active = false;
        for (int r = 1; r <= 2; ++r)
            active = active || (m_readers[size_t(r)] && m_readers[size_t(r)]->ProtocolState != 0);
        run = run && active;
    }
    if (run)
        Timer1.start();
    else
        Timer1.stop();
}

// Switches one reader on or off: it tells the desk, opens or closes the port, shows the outcome in
// the version label and lamp, and has the read timer decided anew. The drivers must exist, as the
// reference is taken without a test.
void TfEditCile::SetReaderActive(bool on, int reader)
{
    if (!chbSI[1]->isChecked() && !chbSI[2]->isChecked())
        Timer1.stop();
    m_desk->ReaderChecked[reader] = on;
    m_desk->InitReaderPointer(on, reader);
    TElPunObj &driver = *m_readers[size_t(reader)];
    QLabel *version = lbVersion[size_t(reader)];
    if (on) {
        const int port = m_desk->Reader(reader).Port;
        // Stays 0 when the port is not opened, so a reader without a usable port and a station
        // that does not answer take the same path below.
        int state = 0;
        // A reader without a port of its own (none set, or the other
        // reader's) stays closed.
        if (m_desk->ReaderUsed(reader) && driver.SetPortActive(true, port, Baud(reader)))
            state = driver.DetectStation();
        // Lower-case "off" is a reader that was switched on but found no station; upper-case "OFF"
        // is one that is switched off. States of 3 and above show as "New".
        version->setText(state <= 0   ? QStringLiteral("off")
                         : state == 1 ? PunchingSystemName(2)
                         : state == 2 ? QStringLiteral("Old")
                                      : QStringLiteral("New"));
        // Without a station the port is closed again and not held open for nothing.
        if (state < 1) {
            driver.SetPortActive(false, port, 0);
        } else {
            version->setStyleSheet(QStringLiteral("color: green"));
            lamp[size_t(reader)]->setStyleSheet(QStringLiteral("background: green"));
        }
    } else {
        version->setText(QStringLiteral("OFF"));
        version->setStyleSheet(QStringLiteral("color: red"));
        lamp[size_t(reader)]->setStyleSheet(QStringLiteral("background: red"));
        driver.SetPortActive(false, 1, 0);
    }
    // Opening, detecting or closing may have changed the driver's protocol state, on which the
    // timer depends.
    UpdateReadTimer();
}

void TfEditCile::Timer1Timer()
{
    // While it is stopped no second tick can start inside this one, even if the work below lets
    // events run. The guard starts it again on every way out, the early return included.
    Timer1.stop();
    // Reading goes on whatever the tick met: a card the server did not take
    // waits in its log for a later tick.
    const auto restart = qScopeGuard([this] {
        WriteLog(QStringLiteral("TfEditCile.Timer1Timer 6"), 3);
        UpdateReadTimer();
        WriteLog(QStringLiteral("TfEditCile.Timer1Timer 7"), 3);
    });
    // Not inside a station's read: a server that does not answer would stop it.
    if (AnyStationBusy())
        return;
    // The 0 leaves the current row where it is. The grid is not synchronised after a tick that
    // reports waiting.
    if (!m_desk->Tick().Waiting)
        m_grid->SyncRows(0);
}

// Fills the panel with one run. With byQueueRow the text is a position in this lane's queue,
// otherwise an id: "3" means the third entry in the first case and the run with id text 3 in the
// second. If the text cannot be parsed or no run is found, only the row number label has changed
// and the rest still shows the run before.
void TfEditCile::ShowRun(const QString &text, bool byQueueRow)
{
    lbNumber->setText(byQueueRow ? text : QString());
    int team = 0, leg = 0, number = 0;
    if (!ParseStartNoText(text, team, leg, number))
        return;
    bool found = false;
    if (byQueueRow) {
        // Each step needs the one before it: the entry must exist, must be bound to a run, and
        // that run must load. An entry with a time but no competitor has run id 0 and is not
        // shown.
        found = FindFinishQueueEntry(CurrentStage, m_lane, QueueFinish, number)
            && GetI32(FinishQueueBuf, FinishQueueField::RunId) > 0
            && LoadRecordInPlace(rkRun, GetI32(FinishQueueBuf, FinishQueueField::RunId));
    } else {
        found = LoadRunByIdText(CurrentStage, text);
    }
    if (!found)
        return;
    const qint32 runId = GetRecordId(rkRun);
    const int classId = GetU16(RunBuf, R::ClassId);
    // A run without a class gets an empty class record; otherwise the precision and the result
    // text would follow whichever class was loaded before.
    if (classId <= 0 || !LoadRecordInPlace(rkClass, classId))
        ClearRecord(rkClass);
    LoadRecordInPlace(rkRun, runId);
    const int precision = ClassBuf[ClassField::TimePrecision(CurrentStage)];
    lbResult->setText(RunResultText(RunBuf, ClassBuf, CurrentStage, false).trimmed());
    edFinish->setText(PackedTimeToTextTenths(ReadPackedTime(RunBuf, R::FinishTime), precision).trimmed());
    edStart->setText(PackedTimeToTextTenths(ReadPackedTime(RunBuf, R::StartTime), precision).trimmed());
    edCheck->setText(PackedTimeToText(ReadPackedTime(RunBuf, R::CheckTime)).trimmed());
    edMissing->setText(QString::number(GetI16(RunBuf, R::Mistakes)));
    edPoints->setText(QString::number(double(GetFloat(RunBuf, R::Points))));
    QString placeText, placeSheet;
    const int competitor = GetU16(RunBuf, R::CompetitorId);
    // A result state (mispunch, DNF, ...) stands in the class list but has no place.
    if (ReadPackedTime(RunBuf, R::RunTime).Minutes < FirstResultState && classId < 99) {
        // Second of 15 gives "(2/15)" on yellow, first is red, third is yellow and fourth has no
        // colour. With place 0 both texts stay empty, which wipes the place of the run shown
        // before.
        int place = 0, count = 0;
        GetPlaceInClass(classId, competitor, place, count);
        if (place > 0) {
            placeText = QStringLiteral("(%1/%2)").arg(place).arg(count);
            placeSheet = place == 1  ? QStringLiteral("background: red")
                       : place <= 3 ? QStringLiteral("background: yellow")
                                    : QString();
        }
        // The place lookup may leave another run in the buffer, so this one is brought back.
        LoadRecordInPlace(rkRun, runId);
    }
    lbPlace->setText(placeText);
    Restyle(lbPlace, placeSheet);
    if (competitor > 0 && LoadRecordInPlace(rkCompetitor, competitor)) {
        lbName->setText(GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed());
        // The field is written only when the run came from a grid row. Otherwise its text is what
        // the run was looked up by, and the user may still be typing in it.
        if (byQueueRow) {
            m_editLock = true;
            LoadRecordInPlace(rkRun, runId);
            const int teamId = GetU16(RunBuf, R::TeamId);
            // Written in the form in which it would be typed: the start number in that mode, else
            // team and leg for a team's run, else the competitor number.
            edZavodnik->setText(chbStNO->isChecked() ? RunStartNoText().trimmed()
                                : teamId > 0         ? TeamIdLegText(teamId, GetU8(RunBuf, R::Leg))
                                                     : QString::number(competitor));
            m_editLock = false;
        }
    }
}

void TfEditCile::SetRunStatus(int code)
{
    // The vesk:: prefix is needed: inside the class the bare name finds only this member function.
    // When the state was not set, the panel and the grid are left alone.
    if (!vesk::SetRunStatus(code, Fields(), m_lane))
        return;
    ShowRun(edZavodnik->text().trimmed(), false);
    // ShowRun has just loaded the run, so its id is current; the id lets other grid rows bound to
    // the same run be shown anew too.
    m_grid->RefreshRow(std::max(1, m_grid->Row()), GetRecordId(rkRun));
}

void TfEditCile::btTimeClick()
{
    // Taken before anything else, so that reading the settings does not delay the time. With a
    // folder for external times set, the queue gets its times from there and this one is only
    // shown as the last time.
    const double x = GetRaceTime(false);
    const TExternalTimesSettings ext = ExternalTimesSettings();
    if (!ext.Folder.isEmpty())
        ReadExternalTimes(m_grid->Rows(), ext);
    else
        WriteFinishTime(m_grid->Rows(), x);
    lbLastTime->setText(RealToStrF(6, 2, x));
    lbCount->setText(QString::number(m_grid->Rows().RowCount()));
    // Selects the last row and scrolls on as the queue grows.
    m_grid->SyncRows(m_grid->Rows().RowCount());
    Beep();
}

void TfEditCile::btRecalcClick()
{
    // The question may let the rows load again: show the row the entry is in
    // now, by its queue position.
    const int asked = std::max(1, m_grid->Row());
    // The result is the row the entry is in now, which may differ from the one asked; 0 or less
    // means there is none, and the row asked for is repainted instead.
    const int row = ChangeRowCompetitor(m_grid->Rows(), asked);
    // ShowRun looks an entry up by its stored position, so that is passed and not the grid row
    // number.
    if (row > 0 && m_grid->Rows().LoadRow(row))
        ShowRun(QString::number(GetU16(FinishQueueBuf, FinishQueueField::Position)), true);
    m_grid->RefreshRow(row > 0 ? row : asked);
}

// Enters the punches of a paper card by hand and stores the points. The course is found from the
// run loaded just before, and the run is loaded again after each step that may replace the shared
// buffer, since the write at the end stores whatever RunBuf then holds.
void TfEditCile::btCardClick()
{
    if (!LoadRunByIdText(CurrentStage, edZavodnik->text().trimmed()))
        return;
    const qint32 runId = GetRecordId(rkRun);
    if (!LoadCourseOfRun() || !LoadRecordInPlace(rkRun, runId))
        return;
    const double points = EnterPaperCardPunches(GetI32(RunBuf, R::CardNo), 0);
    // A negative result means there are no points to store, and the run stays as it was.
    if (points < 0 || !LoadRecordInPlace(rkRun, runId))
        return;
    const int classId = GetU16(RunBuf, R::ClassId);
    if (classId <= 0 || !LoadRecordInPlace(rkClass, classId))
        ClearRecord(rkClass);
    LoadRecordInPlace(rkRun, runId);
    // Without both times there is no run time to exceed the limit with.
    const double finish = GetTime(RunBuf, R::FinishTime);
    const double start = GetTime(RunBuf, R::StartTime);
    // NoPunchTime and above stand for a missing time.
    const bool timed = finish < NoPunchTime && start < NoPunchTime;
    const double penalty = timed ? ScoreOvertimePenalty(ClassBuf, SubtractTimes(finish, start)) : 0;
    // Points do not fall below zero: 12 points with a penalty of 5 give 7, with a penalty of 15
    // they give 0.
    SetFloat(RunBuf, R::Points, float(std::max(0.0, points - penalty)));
    WriteRecordInPlace(rkRun);
    ShowRun(edZavodnik->text().trimmed(), false);
    m_grid->RefreshRow(std::max(1, m_grid->Row()), runId);
}

void TfEditCile::closeEvent(QCloseEvent *event)
{
    // Stopped first, so that no tick runs while the drivers are being released.
    Timer1.stop();
    if (TicketPrinterKindSetting() != tpkSystem)
        SetTicketPortActive(1, false);
    for (auto &reader : m_readers)
        reader.reset();
    m_server->Close();
    TKWMForm::closeEvent(event);
}

TfEditCile *FinishWindow() { return g_window; }

// Runs the window as a modal dialog and returns when it is closed. A lane below 1 means no window
// is opened. The window lives on the stack, so pointers from FinishWindow() must not be kept
// beyond this call.
void OpenFinishWindow()
{
    if (FinishWindowLane(FinishQueueWindow() != nullptr) < 1)
        return;
    TfEditCile window(QApplication::activeWindow());
    g_window = &window;
    window.exec();
}

} // namespace vesk
