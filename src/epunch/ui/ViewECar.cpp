/*
 * Shows a small window that stays on top, reads cards from up to three stations and passes them on
 * to processing. Each station is a TElPunObj whose callbacks report its number to CardDetected and
 * CardRead. CardRead queues the cards and works through them one at a time: display, optional
 * processing and ticket, then the competitor's form. Ports, speeds and the stations to switch on
 * come from the event record in EventBuf, while RunBuf holds whichever run was loaded last.
 * Closing during processing is put off until the queue is empty.
 */
#include "epunch/ui/ViewECar.h"

#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/RunFields.h"
#include "entries/ui/Zavodnik.h"
#include "epunch/CardLog.h"
#include "epunch/ElPunObj.h"
#include "epunch/ReadoutDesks.h"
#include "epunch/ReadoutProcessing.h"
#include "epunch/Tickets.h"
#include "epunch/ui/FinishTickets.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "entries/EntriesPorts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace vesk {

namespace {

namespace E = EventField;

// Turns null by itself when the window is deleted on closing, so the next request creates a new
// one.
QPointer<TFViewECard> g_window;

bool RacomMode() { return ReadAppIniBool(QStringLiteral("Options"), QStringLiteral("RacomEPL"), false); }

// Positions in EventBuf, indexed by station number less one.
const int PortOffsets[3] = {E::ReadoutPort1, E::ReadoutPort2, E::ReadoutPort3};
const int BaudOffsets[3] = {E::ReadoutBaud1, E::ReadoutBaud2, E::ReadoutBaud3};

} // namespace

// Builds the controls at fixed positions, creates the stations, and only then switches on those
// marked in the event record, since SwitchStation needs both the station objects and the check
// boxes.
TFViewECard::TFViewECard(QWidget *parent) : TKWMForm(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FViewECard"));
    setAttribute(Qt::WA_DeleteOnClose);
    HelpContext = 523;
    const int system = PunchingSystem();
    const bool isEmit = system == 2;
    setWindowTitle(PunchingSystemName(system));
    // A shared flag that tells other code this window exists; the destructor lowers it.
    SportIdentWindowOpen = true;

    for (int i = 0; i < 3; ++i) {
        const int y = 5 + 23 * i;
        chbPort[i] = new QCheckBox(L("Stanice", "Station") + QStringLiteral(" %1").arg(i + 1), this);
        chbPort[i]->setObjectName(QStringLiteral("chbPort%1").arg(i + 1));
        chbPort[i]->setGeometry(5, y, 85, 20);
        ShapeSI[i] = new QFrame(this);
        ShapeSI[i]->setObjectName(QStringLiteral("ShapeSI%1").arg(i + 1));
        ShapeSI[i]->setFrameShape(QFrame::Box);
        ShapeSI[i]->setAutoFillBackground(true);
        ShapeSI[i]->setGeometry(92, y + 2, 16, 16);
        lbSI[i] = new QLabel(this);
        lbSI[i]->setObjectName(i == 1 ? QStringLiteral("lbSi2") : QStringLiteral("lbSI%1").arg(i + 1));
        lbSI[i]->setAutoFillBackground(true);
        lbSI[i]->setGeometry(112, y, 50, 20);
        edCardNo[i] = new QLineEdit(this);
        edCardNo[i]->setObjectName(i == 0 ? QStringLiteral("edCardNo1") : QStringLiteral("edcardNo%1").arg(i + 1));
        edCardNo[i]->setReadOnly(true);
        edCardNo[i]->setGeometry(167, y, 110, 20);
    }
    chbLog = new QCheckBox(QStringLiteral("Log"), this);
    chbLog->setObjectName(QStringLiteral("chbLog"));
    chbLog->setGeometry(5, 74, 50, 20);
    chbLog->setChecked(true);
    chbProcess = new QCheckBox(L("Zpracovat ihned", "Process immediately"), this);
    chbProcess->setObjectName(QStringLiteral("chbProcess"));
    chbProcess->setGeometry(57, 74, 115, 20);
    chbTickets = new QCheckBox(L("Tisk lístečků", "Print tickets"), this);
    chbTickets->setObjectName(QStringLiteral("chbTickets"));
    chbTickets->setGeometry(175, 74, 105, 20);
    // Tickets are printed from the run that processing returns, so this box is enabled only while
    // chbProcess is on.
    chbTickets->setEnabled(false);
    btDetails = new QPushButton(this);
    btDetails->setObjectName(QStringLiteral("btDetails"));
    btDetails->setAutoDefault(false);
    btDetails->setGeometry(5, 96, 80, 20);
    lbRacom = new QLabel(QStringLiteral("RACOM"), this);
    lbRacom->setObjectName(QStringLiteral("lbRacom"));
    lbRacom->setGeometry(100, 96, 60, 20);
    lbRacom->setVisible(false);

    lbSeznam = new QListWidget(this);
    lbSeznam->setObjectName(QStringLiteral("lbSeznam"));
    lbSeznam->setGeometry(5, 122, 95, 255);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFont(QFont(QStringLiteral("Courier New")));
    ListBox1->setGeometry(105, 122, 170, 255);
    auto label = [this](const char *name, int y) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(282, y, 195, 18);
        SetComponentTag(l, NoTranslateTag);
        return l;
    };
    lbNumber = label("lbNumber", 122);
    lbFirstName = label("lbFirstName", 142);
    lbSurname = label("lbSurname", 160);
    lbClub = label("lbClub", 178);
    lbCheck = label("lbCheck", 200);
    lbStart = label("lbStart", 224);
    lbFinish = label("lbFinish", 248);
    for (QLabel *l : {lbCheck, lbStart, lbFinish})
        l->setFixedWidth(85);
    auto edit = [this](const char *name, int y) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setGeometry(370, y, 105, 20);
        return e;
    };
    Edit1 = edit("Edit1", 199);
    Edit2 = edit("Edit2", 223);
    Edit3 = edit("Edit3", 247);
    rgTimeType = new TRadioGroup(this);
    rgTimeType->setObjectName(QStringLiteral("rgTimeType"));
    rgTimeType->setGeometry(282, 275, 195, 70);
    SetComponentTag(rgTimeType, NoTranslateTag);
    for (QWidget *w : std::initializer_list<QWidget *>{chbPort[0], chbPort[1], chbPort[2], btDetails})
        SetComponentTag(w, NoTranslateTag);

    // Texts.
    lbNumber->setText(L("Číslo průkazu", "Card number"));
    lbStart->setText(L("Start", "Start"));
    lbFinish->setText(L("Cíl", "Finish"));
    if (!isEmit) {
        lbCheck->setText(L("Kontrola", "Check"));
        rgTimeType->SetItems({L("Čas v čipu", "Time in card"), L("Cílový čas", "Finish time")});
    } else {
        lbCheck->setText(L("Čas vyčtení", "Readout time"));
        rgTimeType->SetItems({L("Cílový čas", "Finish time"), L("Čas v čipu", "Time in card")});
    }
    lbCheck->setVisible(!isEmit);
    Edit1->setVisible(!isEmit);
    rgTimeType->SetItemIndex(0);

    for (int i = 0; i < 3; ++i) {
        m_stations[size_t(i)] = std::make_unique<TElPunObj>();
        TElPunObj &s = *m_stations[size_t(i)];
        s.LaneNo = 1;
        s.WriteCardLog = true;
        // The station number is copied into the callback, counted from 1 like the n of the other
        // methods.
        s.OnCardDetected = [this, n = i + 1](TElPunObj &) { CardDetected(n); };
        s.OnCardRead = [this, n = i + 1](TElPunObj &) { CardRead(n); };
    }

    const int flags = GetU8(EventBuf, E::ReaderFlags);
    if (system == 0) {
        for (int i = 0; i < 2; ++i) {
            chbPort[i]->setChecked(false);
            chbPort[i]->setEnabled(false);
        }
    } else {
        // Bit 0 stands for station 1 and bit 1 for station 2, so a value of 3 turns on both.
        // Station 3 starts off whatever the flags hold.
        chbPort[0]->setChecked(flags & 1);
        chbPort[1]->setChecked(flags & 2);
    }
    chbPort[2]->setChecked(false);
    for (int n = 1; n <= 3; ++n)
        ShowIndicator(n, false, 0);
    // Called directly because setting a check box in code does not emit clicked, the signal that
    // the port boxes react to.
    SwitchStation(1, chbPort[0]->isChecked());
    SwitchStation(2, chbPort[1]->isChecked());

    chbProcess->setEnabled(GetU8(EventBuf, E::ReadoutQueueAction) == 2);
    if (RacomMode()) {
        lbRacom->setVisible(true);
        for (QCheckBox *c : {chbLog, chbProcess}) {
            c->setChecked(false);
            c->setEnabled(false);
        }
        // Has to be set on the stations themselves: the toggled handler of chbLog is not connected
        // yet, and SwitchStation has already copied the earlier ticked state.
        for (auto &s : m_stations)
            s->WriteCardLog = false;
    }

    for (int i = 0; i < 3; ++i) {
        // Uses clicked and not toggled, so only the user's own action changes the reader flags.
        // Station 3 is bit value 4: switching it on turns flags of 1 into 5 and leaves the other
        // stations' bits alone.
        connect(chbPort[i], &QCheckBox::clicked, this, [this, i](bool on) {
            const quint8 bit = quint8(1 << i);
            const quint8 now = GetU8(EventBuf, E::ReaderFlags);
            SetU8(EventBuf, E::ReaderFlags, on ? quint8(now | bit) : quint8(now & ~bit));
            SwitchStation(i + 1, on);
        });
    }
    connect(chbLog, &QCheckBox::toggled, this, [this](bool on) {
        for (auto &s : m_stations)
            s->WriteCardLog = on;
    });
    connect(chbProcess, &QCheckBox::toggled, this, [this](bool on) {
        chbTickets->setEnabled(on);
        // The tick is removed as well, so that tickets do not come back unnoticed when processing
        // is switched on again.
        if (!on)
            chbTickets->setChecked(false);
    });
    connect(rgTimeType, &TRadioGroup::ItemClicked, this, [this] { ShowCard(); });
    connect(lbSeznam, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ShowRunOfCard(item->text().toInt()); });
    connect(btDetails, &QPushButton::clicked, this, [this] { ToggleDetails(); });
    // Its controls are placed by hand: without a fixed size policy a layout
    // it is docked into would give it no height.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // This call flips m_details, so the window opens in the opposite state to the member's
    // starting value, with its size and button text already matching.
    ToggleDetails();
    FormCreate();
}

TFViewECard::~TFViewECard()
{
    SportIdentWindowOpen = false;
    // All three stations are told to close, whether or not they were open.
    for (int n = 1; n <= 3; ++n) {
        m_stations[size_t(n - 1)]->SetPortActive(false, GetU8(EventBuf, PortOffsets[n - 1]),
                                                 GetU8(EventBuf, BaudOffsets[n - 1]));
    }
}

// The colour shows because the frame fills its own background with the palette's Window role.
void TFViewECard::SetShape(int n, const QColor &color)
{
    QPalette pal = ShapeSI[size_t(n - 1)]->palette();
    pal.setColor(QPalette::Window, color);
    ShapeSI[size_t(n - 1)]->setPalette(pal);
}

// A station that is off is white and empty. One that is on shows a red OFF when detected is 0 and
// a green ON for any other value. System 2 is not asked for detection, so there it shows a grey
// "--". Callers also pass on with 0 to mark a station that could not be started.
void TFViewECard::ShowIndicator(int n, bool on, int detected)
{
    QLabel *l = lbSI[size_t(n - 1)];
    QPalette pal = l->palette();
    QColor color;
    if (!on || PunchingSystem() == 2) {
        l->setText(on ? QStringLiteral("--") : QString());
        color = on ? QColor(Qt::gray) : QColor(Qt::white);
    } else if (detected == 0) {
        l->setText(QStringLiteral("OFF"));
        color = Qt::red;
    } else {
        l->setText(QStringLiteral("ON"));
        color = Qt::green;
    }
    pal.setColor(QPalette::Window, color);
    l->setPalette(pal);
    SetShape(n, color);
}

// Opens or closes one station with the port and speed now in EventBuf, and shows the result in its
// indicator. It can be called again at any time to apply changed settings.
void TFViewECard::SwitchStation(int n, bool on)
{
    TElPunObj &s = Station(n);
    s.WriteCardLog = chbLog->isChecked();
    const int port = GetU8(EventBuf, PortOffsets[n - 1]);
    const int baud = GetU8(EventBuf, BaudOffsets[n - 1]);
    if (on) {
        // A station without a port, or on the device of a station already
        // on, stays closed: the same card would be logged twice.
        QString reason;
        if (port <= 0)
            reason = QStringLiteral("no port is set");
        // Compares device paths and not port numbers, as what matters is whether both lead to the
        // same device. Only stations that are open now count, and the search ends at the first
        // clash.
        for (int other = 1; other <= 3 && reason.isEmpty(); ++other)
            if (other != n && Station(other).IsOpen() && SerialDevicePath(Station(other).PortNumber()) == SerialDevicePath(port))
                reason = QStringLiteral("station %1 uses its port COM%2").arg(other).arg(port);
        if (!reason.isEmpty()) {
            WriteLog(QStringLiteral("SPORTident window: station %1 not started: %2").arg(n).arg(reason), 1);
            // Also closes the station's own port, in case it was still open from an earlier
            // setting.
            s.SetPortActive(false, port, baud);
            ShowIndicator(n, true, 0);
            return;
        }
    }
    int detected = 0;
    if (!s.SetPortActive(on, port, baud)) {
        ShowIndicator(n, true, 0);
        return;
    }
    // The station can be asked only once its port is open.
    if (on && PunchingSystem() != 2)
        detected = s.DetectStation();
    ShowIndicator(n, on, detected);
}

// Yellow means that a card is being read. The label is emptied here and later gets the reading
// time from CardRead.
void TFViewECard::CardDetected(int n)
{
    SetShape(n, Qt::yellow);
    lbSI[size_t(n - 1)]->clear();
}

// Takes over a finished reading. A message box or other dialog opened during processing runs the
// event loop, so this method can be entered again for another card. The inner call then only adds
// its card to the queue and returns, and the outer loop handles it afterwards. If card B arrives
// while the message for card A is open, B is processed after A and not in the middle of it.
void TFViewECard::CardRead(int n)
{
    TElPunObj &s = Station(n);
    if (s.Readout.CardNo <= 0)
        return;
    // The reading is copied because the station object goes on to the next card while this one may
    // still be waiting.
    m_pending.push_back(TPendingCard{n, s.CardKind, s.ReadDuration, s.Readout});
    if (m_busy)
        return;
    m_busy = true;
    while (!m_pending.empty()) {
        // Copied, not referenced, since pop_front destroys the element.
        const TPendingCard card = m_pending.front();
        m_pending.pop_front();
        m_lastStation = card.Station;
        m_lastKind = card.Kind;
        m_last = card.Readout;
        m_haveCard = true;
        ShowCard();
        const qint32 cardNo = card.Readout.CardNo;
        // With both boxes off the card would pass without a trace beyond this window, so the user
        // is told.
        if (!chbLog->isChecked() && !chbProcess->isChecked())
            MyMessageDlg(QString(),
                         L("E-průkaz %s nebyl zpracován", "E-card %s was not processed")
                             .replace(QStringLiteral("%s"), QString::number(cardNo)),
                         mtWarning, mbOK);
        lbSeznam->addItem(QString::number(cardNo));
        lbSeznam->setCurrentRow(lbSeznam->count() - 1);
        if (chbProcess->isChecked()) {
            // The finish time from the card counts only if the event is set that way; otherwise
            // NoPunchTime is passed in its place.
            const double finish = GetU8(EventBuf, E::ReadFinishFromCard) ? card.Readout.Finish.Time : NoPunchTime;
            const int use = SelectCompetitorForCard(cardNo);
            const qint32 run = ProcessCardReadout(cardNo, use, nullptr, finish, 1, card.Readout);
            // FinishLogLine works from RunBuf, so the run must be loaded first. With no run
            // number, or a failed load, both the log line and the ticket are left out.
            if (run > 0 && LoadRecordInPlace(rkRun, run)) {
                FinishLogLine(RunBuf, 1);
                if (chbTickets->isChecked())
                    PrintFinishTicket(TicketChannelForLane(card.Station), run);
            }
        }
        // Comes after processing, so the form shows the run with this card's result already in it.
        ShowRunOfCard(cardNo);
        // A reading of 1.5 seconds is shown as "1.50s".
        lbSI[size_t(card.Station - 1)]->setText(QStringLiteral("%1s").arg(card.Duration, 4, 'f', 2));
        SetShape(card.Station, Qt::green);
    }
    // Must be cleared before close(), or closeEvent would put the closing off once more and nobody
    // would ask again.
    m_busy = false;
    if (m_closePending)
        close();
}

// Does nothing when the competitor form is missing, the number is not positive or the stage has no
// run with this card. The load is tested last, so RunBuf stays untouched in the first two cases.
// List items reach it through toInt(), which gives 0 for text that is not a number.
void TFViewECard::ShowRunOfCard(qint32 cardNo)
{
    TFZavodnik *form = CompetitorForm();
    if (!form || cardNo <= 0 || !LoadRunByCard(CurrentStage, cardNo))
        return;
    form->ShowCompetitor(TeamLegText(GetU16(RunBuf, RunField::TeamId), GetU16(RunBuf, RunField::CompetitorId)),
                         false);
}

// Draws from the copy in m_last, so changing the time type needs no new reading. Before the first
// card there is nothing to show.
void TFViewECard::ShowCard()
{
    if (!m_haveCard)
        return;
    const TCardReadout &r = m_last;
    const bool raceTimes = rgTimeType->ItemIndex() == 1;
    // Each punch exists as a race time in the punch itself and as a clock value kept beside it;
    // the radio group decides which is printed.
    auto timeText = [raceTimes](const TCardPunch &p, const TClockTime &clock) {
        return raceTimes ? RealTimeOrBlankText(p.Time) : ClockToLogText(clock);
    };
    Edit1->setText(timeText(r.Check, r.CheckClock));
    Edit2->setText(timeText(r.Start, r.StartClock));
    Edit3->setText(timeText(r.Finish, r.FinishClock));
    lbFirstName->setText(r.CardText2);
    lbSurname->setText(r.CardText1);
    lbClub->setText(r.CardText3);
    // Owner data is shown only for card kinds above 5 or for system 2. ToggleDetails repeats this
    // rule, and the two must agree.
    const bool owner = m_details && (m_lastKind > 5 || PunchingSystem() == 2);
    for (QLabel *l : {lbFirstName, lbSurname, lbClub})
        l->setVisible(owner);
    ListBox1->clear();
    // The count comes from the card, so it is limited before it is used as an index. Punches are
    // numbered from 1.
    const int count = qBound(0, r.PunchCount, MaxCardPunches);
    for (int i = 1; i <= count; ++i) {
        const TCardPunch &p = r.Punches[size_t(i)];
        // Empty entries are skipped but keep their number: codes 31, 0 and 33 are listed as 1 and
        // 3.
        if (p.Code <= 0)
            continue;
        ListBox1->addItem(QStringLiteral("%1:%2 ").arg(i, 3).arg(p.Code, 3) + timeText(p, r.PunchClocks[size_t(i)]));
    }
    if (m_lastStation >= 1 && m_lastStation <= 3) {
        edCardNo[size_t(m_lastStation - 1)]->setText(QString::number(r.CardNo));
        SetShape(m_lastStation, Qt::green);
    }
}

void TFViewECard::ToggleDetails()
{
    // Flipped first, because sizeHint and the visibility rules below read it.
    m_details = !m_details;
    for (QWidget *w : std::initializer_list<QWidget *>{ListBox1, lbSeznam, rgTimeType, lbCheck, lbStart, lbFinish,
                                                       Edit1, Edit2, Edit3, lbNumber})
        w->setVisible(m_details);
    const bool isEmit = PunchingSystem() == 2;
    // Must follow the loop above, which has just shown these two for every system.
    lbCheck->setVisible(m_details && !isEmit);
    Edit1->setVisible(m_details && !isEmit);
    const bool owner = m_details && (m_lastKind > 5 || isEmit);
    for (QLabel *l : {lbFirstName, lbSurname, lbClub})
        l->setVisible(owner);
    resize(sizeHint());
    // Tells a layout that the window may be docked into that the size hint has changed.
    updateGeometry();
    btDetails->setText(m_details ? QStringLiteral("<< ") + L("Méně", "Less") : L("Více", "More") + QStringLiteral(" >>"));
}

// The short size ends just below the row of the details button, which reaches down to 116.
QSize TFViewECard::sizeHint() const { return m_details ? QSize(487, 410) : QSize(285, 120); }

void TFViewECard::closeEvent(QCloseEvent *event)
{
    // A card in processing still uses the stations: the window goes when it
    // is done.
    if (m_busy) {
        m_closePending = true;
        // The window vanishes at once for the user; CardRead calls close() again when its queue is
        // empty.
        hide();
        event->ignore();
        return;
    }
    TKWMForm::closeEvent(event);
}

// Returns null when the finish queue window is open, so callers have to check the result. An
// existing window is brought to the front instead of creating a second one, which would compete
// for the same ports.
TFViewECard *ShowSportIdentWindow()
{
    if (FinishWindowOpen) {
        MyMessageDlg(QString(), L("Nejprve zavřete okno cílové fronty", "Close finish queue window first"), mtWarning,
                     mbOK);
        return nullptr;
    }
    if (!g_window)
        g_window = new TFViewECard();
    g_window->show();
    g_window->raise();
    return g_window;
}

// Null when the window is not open.
TFViewECard *SportIdentWindow() { return g_window; }

void InstallCardWindows()
{
    // Gives the entries module a way to print a ticket through this function object. It always
    // uses channel 1, while CardRead derives the channel from the station.
    EntriesPorts.PrintCompetitorTicket = [](qint32 runId) { PrintFinishTicket(1, runId); };
}

} // namespace vesk
