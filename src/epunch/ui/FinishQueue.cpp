/*
 * Builds the queue window of a finish or start lane and the tools dialog that reworks a range of
 * its rows. In finish mode a timer lets the desk object take card reads into the grid's rows, and
 * the grid is then brought up to date with them; in start mode there is no desk and the timer
 * stays stopped. Other windows, such as the competitor form and the ticket windows, are docked
 * into the upper panel and must be detached again before this window goes. A finish-times window
 * is tied to a queue by a shared number, where 0 means not tied.
 */
#include "epunch/ui/FinishQueue.h"

#include "datastore/ClassRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "epunch/FinishDesk.h"
#include "epunch/ReadoutCommands.h"
#include "epunch/ui/CilFrontaGrid.h"
#include "epunch/ui/DeskControls.h"
#include "entries/ui/Zavodnik.h"
#include "epunch/ui/FinishTickets.h"
#include "epunch/ui/FinishTimes.h"
#include "epunch/ui/ViewECar.h"
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "foundation/DebugLog.h"
#include "epunch/EpunchPorts.h"
#include "epunch/ElPunObj.h"

#include <QScopeGuard>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

// Last number given to a bound pair of queue and finish-times windows. It is raised before use, so
// the first pair gets 1 and 0 stays free for "not bound".
int NextQueueWindowId = 0;

namespace {

// The windows delete themselves on close. QPointer then turns null by itself, which is how the
// Show functions below know that a new window has to be built.
QPointer<TFFinishQueue> g_finishQueue;
QPointer<TFFinishQueue> g_startQueue;
QList<QPointer<TFFinishQueue>> g_queueWindows;

bool Punching() { return PunchingSystem() != 0; }

} // namespace

// The order matters: controls and grid first, then the saved settings, then the desk, and the
// signal connections last. Setting a check box here therefore doesn't run its handler or write
// back to the event record.
TFFinishQueue::TFFinishQueue(int mode, QWidget *parent)
    : TKWMForm(parent, Qt::Window), m_mode(mode)
{
    setObjectName(QStringLiteral("FFinishQueue"));
    setWindowTitle(mode == QueueModeStart ? L("Startovní fronta", "Start queue") : L("Cílová fronta", "Finish queue"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    UpperPanel = new QWidget(this);
    UpperPanel->setObjectName(QStringLiteral("UpperPanel"));
    m_upperLayout = new QGridLayout(UpperPanel);
    m_upperLayout->setContentsMargins(0, 0, 0, 0);

    auto tool = [this](const QString &text, const char *name) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(true);
        return b;
    };
    auto button = [this](const QString &text, const char *name) { return NewDeskButton(this, text, name); };
    auto check = [this](const QString &text, const char *name) { return NewDeskCheck(this, text, name); };
    sbReadQueue = tool(L("Číst data", "Read data"), "sbReadQueue");
    chbPrint = check(L("Tisk lístečků", "Print tickets"), "chbPrint");
    chbAskMultiple = check(L("Vybrat opak. průkaz", "Select repeated card"), "chbAskMultiple");
    chbAskMultiple->setToolTip(L("Vybrat závodníka pokud stejný průkaz používá více závodníků",
                                 "Select the competitor when several competitors use the same card"));
    chbStNo = check(L("St.Č.", "St.No."), "chbStNo");
    sbSoundNumber = tool(QStringLiteral("123 (<"), "sbSoundNumber");
    sbSoundNumber->setToolTip(L("Vyslov číslo e-průkazu", "Speak the e-card number"));
    lbReturnCard = new QLabel(QStringLiteral("    "), this);
    lbReturnCard->setObjectName(QStringLiteral("lbReturnCard"));
    lbReturnCard->setAutoFillBackground(true);
    lbRacom = new QLabel(QStringLiteral("RACOM"), this);
    lbRacom->setObjectName(QStringLiteral("lbRacom"));
    lbRacom->setStyleSheet(QStringLiteral("color: red"));
    lbRacom->hide();
    lbWaiting = NewWaitingNotice(this);
    lbId = new QLabel(this);
    lbId->setObjectName(QStringLiteral("lbId"));
    btTools = button(L("Pomůcky", "Tools"), "btTools");
    btAdd = button(L("&Přidat", "&Add"), "btAdd");
    btRecalc = button(L("Změnit záv.", "Change comp."), "btRecalc");
    btFind = button(L("Hledat", "Find"), "btFind");
    btFindNext = button(L("Hledat další", "Find next"), "btFindNext");
    btFindNext->setEnabled(false);

    const int lane = 1;
    m_grid = new TCilFrontaGrid(lane, mode == QueueModeStart ? QueueStart : QueueFinish, this);
    m_grid->setObjectName(QStringLiteral("Grid"));

    auto *bar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{sbReadQueue, chbPrint, chbAskMultiple, lbReturnCard, lbRacom,
                                                       btTools, btAdd, btRecalc, btFind, btFindNext, chbStNo,
                                                       sbSoundNumber, lbId})
        bar->addWidget(w);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(UpperPanel);
    layout->addLayout(bar);
    layout->addWidget(lbWaiting);
    layout->addWidget(m_grid, 1);
    resize(760, 560);
    HelpContext = 522;
    RememberPosition = true;
    FormCreate();

    // A finish-times window waiting for a queue is bound to this one.
    if (TFFinishTimes *times = FindFinishTimesWindow(0)) {
        ++NextQueueWindowId;
        SetQueueId(NextQueueWindowId);
        SetFinishTimesId(times, NextQueueWindowId);
        DockWindow(times);
    }
    g_queueWindows.append(this);

    if (mode == QueueModeStart) {
        sbReadQueue->setChecked(false);
        sbReadQueue->hide();
        chbPrint->hide();
        chbAskMultiple->hide();
        lbReturnCard->hide();
        btRecalc->hide();
    } else if (RacomFileMode()) {
        lbRacom->show();
    }
    chbPrint->setChecked(EventBuf[EventField::PrintResultTickets] != 0);
    chbAskMultiple->setChecked(EventBuf[EventField::AskMultipleCards] != 0);
    btTools->setEnabled(m_grid->Rows().RowCount() > 0);
    // Without a punching system there is nothing to read, so the button is switched off as well as
    // disabled; UpdateTimer looks at its checked state and keeps the timer stopped.
    if (!Punching()) {
        sbReadQueue->setChecked(false);
        sbReadQueue->setEnabled(false);
        btRecalc->setEnabled(false);
    }
    // Set by hand because the toggled handler isn't connected yet. The mode is part of the
    // condition since the hidden check box of a start queue still takes its value from the event
    // record.
    m_grid->Rows().PrintTickets = chbPrint->isChecked() && mode == QueueModeFinish;
    m_grid->Rows().OnPrintTicket = [](int channel, qint32 runId) { PrintFinishTicket(channel, runId); };
    // Only a finish queue gets a desk, so later code has to test m_desk before using it. The desk
    // works on the grid's own rows, which is why the grid must exist by now.
    if (mode == QueueModeFinish) {
        m_desk = std::make_unique<TFinishQueueDesk>(m_grid->Rows());
        for (int r = 1; r <= 3; ++r)
            m_desk->InitReaderPointer(true, r);
        m_desk->OnReturnCard = [this](bool rented) {
            lbReturnCard->setStyleSheet(rented ? QStringLiteral("background: red") : QStringLiteral("background: white"));
        };
        m_desk->OnWaitingChanged = [this](const TDeskWaiting &waiting) { ShowWaitingNotice(lbWaiting, waiting); };
    }
    m_grid->SetSubSeconds(StageUsesSubSeconds());
    const int interval = ReadAppIniInteger(QStringLiteral("Options"), QStringLiteral("FinishQueueInterval"), 1000);
    // The interval from the ini file is held to at least 300 ms: a setting of 100 gives 300, a
    // missing one gives 1000.
    Timer1.setInterval(std::max(300, interval));
    connect(&Timer1, &QTimer::timeout, this, &TFFinishQueue::Timer1Timer);
    sbSoundNumber->setChecked(VeskConfig.PlaySoundNumber);
    PaintReadButton();

    // Runs for changes made by code too, so btToolsClick can pause and resume reading just by
    // setting the button.
    connect(sbReadQueue, &QToolButton::toggled, this, [this] {
        PaintReadButton();
        UpdateTimer();
    });
    connect(chbPrint, &QCheckBox::toggled, this, [this](bool on) {
        EventBuf[EventField::PrintResultTickets] = on ? 1 : 0;
        m_grid->Rows().PrintTickets = on && m_mode == QueueModeFinish;
        if (m_desk)
            m_desk->PrintTickets = m_grid->Rows().PrintTickets;
    });
    // Gives the desk its starting value; the handler above only passes on later changes.
    if (m_desk)
        m_desk->PrintTickets = m_grid->Rows().PrintTickets;
    connect(chbAskMultiple, &QCheckBox::toggled, this,
            [](bool on) { EventBuf[EventField::AskMultipleCards] = on ? 1 : 0; });
    // The flag on its own draws nothing, hence the explicit repaint of the visible cells.
    connect(chbStNo, &QCheckBox::toggled, this, [this](bool on) {
        m_grid->Rows().StartNoMode = on;
        m_grid->viewport()->update();
    });
    connect(sbSoundNumber, &QToolButton::toggled, this, [](bool on) { VeskConfig.PlaySoundNumber = on; });
    connect(btAdd, &QPushButton::clicked, this, [this] {
        m_grid->AddNewRow();
        btTools->setEnabled(true);
    });
    connect(btTools, &QPushButton::clicked, this, &TFFinishQueue::btToolsClick);
    connect(btRecalc, &QPushButton::clicked, this, &TFFinishQueue::btRecalcClick);
    connect(btFind, &QPushButton::clicked, this, &TFFinishQueue::btFindClick);
    connect(btFindNext, &QPushButton::clicked, this, &TFFinishQueue::btFindNextClick);
    // Qt counts table rows from 0 while the grid's own row methods count from 1, so a click on the
    // top row asks for row 1.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) { m_grid->ShowRowCompetitor(row + 1); });
    UpdateTimer();
    m_grid->setFocus();
}

// Takes the window out of the list together with entries that have already turned null. A bound
// finish-times window that still exists goes back to id 0, so the next queue window to open can
// pick it up.
TFFinishQueue::~TFFinishQueue()
{
    g_queueWindows.removeAll(this);
    g_queueWindows.removeAll(nullptr);
    if (m_queueId != 0)
        if (TFFinishTimes *times = FindFinishTimesWindow(m_queueId))
            SetFinishTimesId(times, 0);
}

void TFFinishQueue::SetQueueId(int id)
{
    m_queueId = id;
    lbId->setText(id ? QStringLiteral("ID:") + QString::number(id) : QString());
}

// A null window or one already docked here is ignored, so a second call doesn't move it to another
// cell. The list kept in m_docked is what closeEvent uses to detach the windows.
void TFFinishQueue::DockWindow(QWidget *window, int row, int column, int rowSpan)
{
    if (!window || m_docked.contains(window))
        return;
    window->setParent(UpperPanel, Qt::Widget);
    m_upperLayout->addWidget(window, row, column, rowSpan, 1, Qt::AlignLeft | Qt::AlignTop);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    window->show();
    m_docked.append(window);
}

// Takes the next free column on the right, but at least column 3. With an empty panel the window
// lands in column 3; once that is filled columnCount() is 4 and the next one goes to column 4.
void TFFinishQueue::DockWindow(QWidget *window)
{
    // Columns 0-2 belong to the competitor form, the SPORTident window and
    // the ticket windows.
    DockWindow(window, 0, std::max(3, m_upperLayout->columnCount()));
}

void TFFinishQueue::PaintReadButton()
{
    sbReadQueue->setStyleSheet(sbReadQueue->isChecked() ? QStringLiteral("color: green") : QStringLiteral("color: red"));
}

// The one place that decides whether the timer runs. Starting a running timer begins its interval
// anew.
void TFFinishQueue::UpdateTimer()
{
    if (m_mode == QueueModeFinish && sbReadQueue->isChecked())
        Timer1.start();
    else
        Timer1.stop();
}

// The timer is stopped for the length of the tick, so a slow tick or one that runs an event loop
// isn't entered a second time. The next interval counts from the end of the work.
void TFFinishQueue::Timer1Timer()
{
    Timer1.stop();
    // Reading goes on whatever the tick met (see TfEditCile::Timer1Timer).
    const auto restart = qScopeGuard([this] {
        WriteLog(QStringLiteral("TfEditCile.Timer1Timer 6"), 3);
        UpdateTimer();
        WriteLog(QStringLiteral("TfEditCile.Timer1Timer 7"), 3);
    });
    // Not inside a station's read: a server that does not answer would stop it.
    if (m_desk && !AnyStationBusy()) {
        const TDeskTick tick = m_desk->Tick();
        // The grid is synchronised only when a reader gave something that was not left waiting. A
        // tick with Reader 0 leaves the grid alone.
        if (tick.Reader > 0 && !tick.Waiting) {
            m_grid->SyncRows(0);
            btTools->setEnabled(m_grid->Rows().RowCount() > 0);
        }
    }
}

// Reading is paused while the dialog is open, so this window's ticks don't change the rows whose
// range is being chosen. The grid is reloaded only if the tool reports success, and the button
// then returns to its former state.
void TFFinishQueue::btToolsClick()
{
    const bool wasReading = sbReadQueue->isChecked();
    sbReadQueue->setChecked(false);
    Timer1.stop();
    if (ShowFinishQueueTools(m_mode, 1, std::max(1, m_grid->Row()), m_grid->Rows().RowCount()))
        m_grid->LoadRows();
    sbReadQueue->setChecked(wasReading);
    UpdateTimer();
}

// ChangeRowCompetitor may return a row other than the one asked for. If row 5 was asked and it
// returns 7, row 7 is shown and refreshed; with 0 the asked row is used.
void TFFinishQueue::btRecalcClick()
{
    const int asked = std::max(1, m_grid->Row());
    const int row = ChangeRowCompetitor(m_grid->Rows(), asked);
    m_grid->ShowRowCompetitor(row > 0 ? row : asked);
    m_grid->RefreshRow(row > 0 ? row : asked);
}

// Cancelling or entering nothing keeps the previous search text. The text is stored before the
// search, so "Find next" uses the new one even if this search finds nothing; that button is
// enabled by the first hit and stays so.
void TFFinishQueue::btFindClick()
{
    QString text;
    if (!MyInputQuery(L("Hledat text", "Find text"), L("Text", "Text"), text) || text.isEmpty())
        return;
    m_grid->LastSearchText = text;
    if (m_grid->FindText(text, true)) {
        m_grid->GotoCell(2, m_grid->LastFoundRow);
        btFindNext->setEnabled(true);
        m_grid->setFocus();
    }
}

void TFFinishQueue::btFindNextClick()
{
    if (m_grid->FindText(m_grid->LastSearchText, false)) {
        m_grid->GotoCell(2, m_grid->LastFoundRow);
        m_grid->setFocus();
    }
}

// Docked windows are children of the panel and would be destroyed with it, so each is made a
// top-level window again and closed on its own first.
void TFFinishQueue::closeEvent(QCloseEvent *event)
{
    Timer1.stop();
    WriteVeskConfig();
    // The entries are guarded pointers; a window that was deleted in the meantime reads as null
    // and is skipped.
    for (const QPointer<QWidget> &w : m_docked) {
        if (!w)
            continue;
        w->setParent(nullptr, Qt::Window);
        w->setGeometry(0, 0, 100, 100);
        // Turned off before closing so that the makeshift 100 by 100 geometry isn't remembered as
        // the form's position.
        if (auto *form = qobject_cast<TKWMForm *>(w.data()))
            form->RememberPosition = false;
        w->close();
    }
    m_docked.clear();
    TKWMForm::closeEvent(event);
}

TFFinishQueue *FinishQueueWindow() { return g_finishQueue; }
TFFinishQueue *StartQueueWindow() { return g_startQueue; }
const QList<QPointer<TFFinishQueue>> &QueueWindowList() { return g_queueWindows; }

// Meant for numbers of bound windows. Several windows can have id 0 at once, and asking for 0
// gives the first of them.
TFFinishQueue *FindFinishQueueById(int id)
{
    for (const QPointer<TFFinishQueue> &w : g_queueWindows)
        if (w && w->QueueId() == id)
            return w;
    return nullptr;
}

// A null window is ignored, so the result of a lookup can be passed straight in. The tools are
// enabled because the queue now has a row.
void AddFinishQueueTime(TFFinishQueue *window, double time)
{
    if (!window)
        return;
    window->Grid()->AddQueueRow(0, time);
    window->btTools->setEnabled(true);
}

// Keeps a single finish queue: an open one is only brought to the front, without docking anything
// again.
TFFinishQueue *ShowFinishQueue()
{
    if (g_finishQueue) {
        g_finishQueue->show();
        g_finishQueue->raise();
        return g_finishQueue;
    }
    auto *w = new TFFinishQueue(QueueModeFinish, nullptr);
    // Stored before the docking below, so that FinishQueueWindow() already answers while the other
    // windows are being opened.
    g_finishQueue = w;
    // The competitor form on the left, the SPORTident window beside it, the
    // first ticket window below that and the second to its right.
    if (EpunchPorts.ShowCompetitorForm)
        w->DockWindow(EpunchPorts.ShowCompetitorForm(), 0, 0, 2);
    if (EpunchPorts.ShowSportIdentWindow)
        w->DockWindow(EpunchPorts.ShowSportIdentWindow(), 0, 1);
    // The panel has room for two ticket windows. A printer count of 3 gives channels 1 and 2 in
    // columns 1 and 2 of the second row; a count of 0 gives none.
    const int printers = std::min(2, int(EventBuf[EventField::TicketPrinterCount]));
    for (int channel = 1; channel <= printers; ++channel)
        w->DockWindow(ShowFinishTickets(channel), 1, channel);
    w->show();
    return w;
}

// Works like ShowFinishQueue, but docks only the competitor form.
TFFinishQueue *ShowStartQueue()
{
    if (g_startQueue) {
        g_startQueue->show();
        g_startQueue->raise();
        return g_startQueue;
    }
    auto *w = new TFFinishQueue(QueueModeStart, nullptr);
    g_startQueue = w;
    if (EpunchPorts.ShowCompetitorForm)
        w->DockWindow(EpunchPorts.ShowCompetitorForm(), 0, 0, 2);
    w->show();
    return w;
}

// --- tools

namespace {

// Asks for an action, a row range and, for a shift, the direction and the kind of data. The dialog
// itself changes nothing; Run reads the controls after it was accepted and starts the tool.
class TFFinihsQueueTools : public TKWMForm {
public:
    TFFinihsQueueTools(int mode, int from, int to, QWidget *parent) : TKWMForm(parent), m_mode(mode), m_rows(to)
    {
        setObjectName(QStringLiteral("FFinihsQueueTools"));
        setWindowTitle(L("Nástroje fronty", "Queue tools"));
        auto *actions = new QGroupBox(L("Akce", "Action"), this);
        rbPrint = new QRadioButton(L("Tisk lístečků", "Print tickets"), actions);
        rbRecalc = new QRadioButton(L("Přepočet časů", "Recalculate times"), actions);
        rbShift = new QRadioButton(L("Posun údajů", "Shift data"), actions);
        auto *al = new QVBoxLayout(actions);
        al->addWidget(rbPrint);
        al->addWidget(rbRecalc);
        al->addWidget(rbShift);
        // A start queue offers no ticket printing, so the hidden choice must not be the preset
        // one; recalculation is preset instead.
        if (mode == QueueModeStart)
            rbPrint->hide();
        (mode == QueueModeStart ? rbRecalc : rbPrint)->setChecked(true);
        seFrom = new QSpinBox(this);
        seTo = new QSpinBox(this);
        // Keeps the range valid for an empty queue too: 0 rows give 1 to 1, 250 rows give 1 to
        // 250. The limits are set before the values because a spin box clamps what it is given.
        for (QSpinBox *s : {seFrom, seTo})
            s->setRange(1, std::max(1, std::min(100000, to)));
        seFrom->setValue(from);
        seTo->setValue(to);
        rbForward = new QRadioButton(L("Dopředu (+1)", "Forward (+1)"), this);
        rbBackward = new QRadioButton(L("Dozadu (-1)", "Backward (-1)"), this);
        rbTime = new QRadioButton(L("Čas", "Time"), this);
        rbCompetitor = new QRadioButton(L("Závodník", "Competitor"), this);
        // Radio buttons with the same parent exclude each other. The two groups split these four
        // into independent pairs, so direction and item can be chosen separately.
        auto *direction = new QButtonGroup(this);
        direction->addButton(rbForward);
        direction->addButton(rbBackward);
        auto *item = new QButtonGroup(this);
        item->addButton(rbTime);
        item->addButton(rbCompetitor);
        rbForward->setChecked(true);
        rbTime->setChecked(true);
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        auto *grid = new QGridLayout(this);
        grid->addWidget(actions, 0, 0, 3, 1);
        grid->addWidget(new QLabel(L("Od", "From"), this), 0, 1);
        grid->addWidget(seFrom, 0, 2);
        grid->addWidget(new QLabel(L("Do", "To"), this), 1, 1);
        grid->addWidget(seTo, 1, 2);
        grid->addWidget(rbForward, 3, 0);
        grid->addWidget(rbBackward, 4, 0);
        grid->addWidget(rbTime, 3, 1);
        grid->addWidget(rbCompetitor, 4, 1);
        grid->addWidget(box, 5, 0, 1, 3);
        connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Keeps From at or below To by moving To. With From 8 and To 5, To becomes 8; lowering To
        // under From puts it back to From. The change fires the handler once more, but the
        // condition is then false and it ends.
        for (QSpinBox *s : {seFrom, seTo})
            connect(s, &QSpinBox::valueChanged, this, [this] {
                if (seFrom->value() > seTo->value())
                    seTo->setValue(seFrom->value());
            });
        for (QRadioButton *r : {rbPrint, rbRecalc, rbShift})
            connect(r, &QRadioButton::toggled, this, [this] { EnableShift(); });
        // The preset action was checked before the connections were made, so the first state has
        // to be set by hand.
        EnableShift();
        FormCreate();
    }

    // Direction and item are passed for every action, though their buttons can be changed only
    // while the shift is chosen.
    bool Run()
    {
        const int action = rbPrint->isChecked() ? QueueToolPrint : rbRecalc->isChecked() ? QueueToolRecalc : QueueToolShift;
        return RunQueueTool(m_mode == QueueModeStart ? QueueStart : QueueFinish, action, seFrom->value(), seTo->value(),
                            rbForward->isChecked() ? 1 : -1, rbTime->isChecked() ? ShiftTime : ShiftRun, m_rows);
    }

    QRadioButton *rbPrint, *rbRecalc, *rbShift, *rbForward, *rbBackward, *rbTime, *rbCompetitor;
    QSpinBox *seFrom, *seTo;

private:
    void EnableShift()
    {
        for (QRadioButton *r : {rbForward, rbBackward, rbTime, rbCompetitor})
            r->setEnabled(rbShift->isChecked());
    }
    int m_mode;
    // Row count of the queue when the dialog was opened, handed to the tool beside the chosen
    // range.
    int m_rows;
};

} // namespace

// If set, it is called instead of exec() and gets the dialog to fill in. It must return
// QDialog::Accepted for the tool to run.
std::function<int(QDialog *)> QueueToolsRunner;

// True only if the dialog was accepted and the tool itself returned true, which tells the caller
// to reload its rows. After a cancel Run isn't called at all.
bool ShowFinishQueueTools(int mode, int lane, int from, int to)
{
    Q_UNUSED(lane);
    TFFinihsQueueTools dialog(mode, from, to, nullptr);
    const int result = QueueToolsRunner ? QueueToolsRunner(&dialog) : dialog.exec();
    return result == QDialog::Accepted && dialog.Run();
}

} // namespace vesk
