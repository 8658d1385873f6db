/*
 * Captures finish times from a button, a timer on a serial port or a times file and passes them to
 * the finish queue window bound by a common ID. All sources meet in StoreCaptured, which adds the
 * rounded time to the queue and then writes the log. Serial times pass through a held list that is
 * retried on each timer tick, while file lines are read only once that list is empty. An ID of 0
 * means unbound; the constructor claims a waiting queue window and the destructor releases it.
 */
#include "epunch/ui/FinishTimes.h"

#include "datastore/PackedTime.h"
#include "epunch/ui/CilFrontaGrid.h"
#include "epunch/ui/FinishQueue.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace vesk {

namespace {

// Each window adds itself in its constructor and leaves in its destructor, so the list follows the
// windows that exist.
QList<QPointer<TFFinishTimes>> g_timingWindows;

const QString Section = QStringLiteral("MeasureTimes");

} // namespace

// Builds the controls, restores the saved choices, binds to a queue window and only then connects
// the signals and starts the timer. The final UpdateControls can start the reader, so the line
// callback has to be in place before it.
TFFinishTimes::TFFinishTimes(QWidget *parent) : TKWMForm(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FFinishTimes"));
    setWindowTitle(DesignedText("Měření cílových časů", "Finish times measuring"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    rgDevice = new TRadioGroup(this);
    rgDevice->setObjectName(QStringLiteral("rgDevice"));
    rgDevice->setTitle(DesignedText("Zařízení", "Device"));
    // The order matters: an item's index is used directly as the source constant, such as tsButton
    // or tsSerialTimer.
    rgDevice->SetItems({DesignedText("Tlačítko", "Button"), DesignedText("Časomíra - COM", "Timer - COM"),
                        DesignedText("Časomíra - soubor", "Timer - file")});
    btTime = new QPushButton(QStringLiteral("Zapsat čas"), this);
    btTime->setObjectName(QStringLiteral("btTime"));
    chbCOMET = new QCheckBox(DesignedText("Číst", "Read"), this);
    chbCOMET->setObjectName(QStringLiteral("chbCOMET"));
    chbCOMET->setChecked(true);
    seCOM = new QSpinBox(this);
    seCOM->setObjectName(QStringLiteral("seCOM"));
    seCOM->setRange(1, 8);
    edChanel = new QLineEdit(QStringLiteral("A"), this);
    edChanel->setObjectName(QStringLiteral("edChanel"));
    edChanel->setMaxLength(5);
    // The channel names the times file.
    edChanel->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9_-]{0,5}")), edChanel));
    cbDevices = new QComboBox(this);
    cbDevices->setObjectName(QStringLiteral("cbDevices"));
    cbRound = new QComboBox(this);
    cbRound->setObjectName(QStringLiteral("cbRound"));
    // The index is passed to RoundCapturedTime and saved as TimeType, so reordering the entries
    // would change the meaning of saved settings.
    cbRound->addItems({DesignedText("Setiny uřezat", "Cut hundredths"), DesignedText("Setiny zaokrouhlit", "Round hundredths"),
                       DesignedText("Desetiny uřezat", "Cut tenths"), DesignedText("Desetiny zaokrouhlit", "Round tenths")});
    lbTime = new QLabel(QStringLiteral("000.00"), this);
    lbTime->setObjectName(QStringLiteral("lbTime"));
    lbLastTime = new QLabel(QStringLiteral("000.00"), this);
    lbLastTime->setObjectName(QStringLiteral("lbLastTime"));
    for (QLabel *l : {lbTime, lbLastTime}) {
        QFont f = l->font();
        f.setPointSize(f.pointSize() + 4);
        f.setBold(true);
        l->setFont(f);
    }
    lbID = new QLabel(this);
    lbID->setObjectName(QStringLiteral("lbID"));
    lbxTimes = new QListWidget(this);
    lbxTimes->setObjectName(QStringLiteral("lbxTimes"));

    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    auto *grid = new QGridLayout(this);
    grid->addWidget(rgDevice, 0, 0, 3, 2);
    grid->addWidget(label(DesignedText("COM", "COM"), seCOM), 0, 2);
    grid->addWidget(seCOM, 0, 3);
    grid->addWidget(label(DesignedText("Kanál", "Channel"), edChanel), 1, 2);
    grid->addWidget(edChanel, 1, 3);
    grid->addWidget(chbCOMET, 2, 2, 1, 2);
    grid->addWidget(label(DesignedText("Zařízení", "Device"), cbDevices), 3, 0);
    grid->addWidget(cbDevices, 3, 1, 1, 3);
    grid->addWidget(cbRound, 4, 0, 1, 4);
    grid->addWidget(lbTime, 5, 0);
    grid->addWidget(lbLastTime, 5, 1);
    grid->addWidget(lbID, 5, 2, 1, 2);
    grid->addWidget(btTime, 6, 0, 1, 4);
    grid->addWidget(lbxTimes, 7, 0, 1, 4);
    HelpContext = 520;
    RememberPosition = true;
    TranslateCaptions = true;
    FormCreate();

    m_updating = true;
    rgDevice->SetItemIndex(tsButton);
    cbDevices->addItems(m_reader.LoadDevices());
    const int device = ReadAppIniInteger(Section, QStringLiteral("DeviceIndex"), 0);
    // A saved index that no longer fits falls back to the first device, or to -1 when there are
    // none. With 3 devices a saved 4 becomes 0.
    cbDevices->setCurrentIndex(device >= 0 && device < cbDevices->count() ? device : (cbDevices->count() ? 0 : -1));
    const int rounding = ReadAppIniInteger(Section, QStringLiteral("TimeType"), 0);
    cbRound->setCurrentIndex(rounding >= 0 && rounding < cbRound->count() ? rounding : 0);
    m_updating = false;
    // The signals are not connected yet, so the restored device and the channel are handed over by
    // explicit calls.
    DeviceChosen();
    m_follower.SetChannel(Channel());

    // A queue window waiting for a capture window is bound to this one.
    if (TFFinishQueue *queue = FindFinishQueueById(0)) {
        // The counter is raised first and both windows then get the same number: if it stood at 4,
        // both are now 5.
        ++NextQueueWindowId;
        queue->SetQueueId(NextQueueWindowId);
        SetQueueId(NextQueueWindowId);
    } else {
        SetQueueId(0);
    }
    g_timingWindows.append(this);

    m_reader.OnLine = [this](const QString &line, const TTimerReading &reading) { TimerLine(line, reading); };
    connect(rgDevice, &TRadioGroup::ItemClicked, this, &TFFinishTimes::SourceChosen);
    connect(chbCOMET, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(seCOM, &QSpinBox::valueChanged, this, [this] { UpdateControls(); });
    connect(cbDevices, &QComboBox::currentIndexChanged, this, [this] { DeviceChosen(); });
    connect(edChanel, &QLineEdit::textChanged, this, [this] { ChannelChanged(); });
    connect(btTime, &QPushButton::clicked, this, &TFFinishTimes::btTimeClick);
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TFFinishTimes::Timer1Timer);
    Timer1.start();
    UpdateControls();
}

// Sets the queue window's ID back to 0, so that the next capture window can find and claim it.
TFFinishTimes::~TFFinishTimes()
{
    Timer1.stop();
    g_timingWindows.removeAll(this);
    g_timingWindows.removeAll(nullptr);
    if (m_queueId != 0)
        if (TFFinishQueue *queue = FindFinishQueueById(m_queueId))
            queue->SetQueueId(0);
}

// Changes only this side of the binding; the caller has to give the queue window the same ID.
void TFFinishTimes::SetQueueId(int id)
{
    m_queueId = id;
    lbID->setText(QStringLiteral("ID:") + QString::number(id));
}

int TFFinishTimes::Source() const { return m_source; }

QString TFFinishTimes::Channel() const { return edChanel->text(); }

// Writes the accepted source back to the radio group, because a refused serial timer falls back to
// the button and the display must show that.
void TFFinishTimes::SourceChosen(int index)
{
    // A timer on the port needs its description.
    if (index == tsSerialTimer && !CheckTimingDevicesFile())
        index = tsButton;
    m_source = index;
    rgDevice->SetItemIndex(index);
    UpdateControls();
}

void TFFinishTimes::DeviceChosen()
{
    if (m_updating)
        return;
    m_reader.ChooseDevice(cbDevices->currentText());
}

void TFFinishTimes::ChannelChanged()
{
    m_follower.SetChannel(Channel());
}

// Brings the controls and the reader into line with the source and the read box. Port, device and
// channel are locked while the box is checked, so they cannot change under a running reader. The
// reader is asked to read only for the serial timer; with other sources this call stops it.
void TFFinishTimes::UpdateControls()
{
    if (m_updating)
        return;
    const bool reading = chbCOMET->isChecked();
    chbCOMET->setEnabled(m_source != tsButton);
    seCOM->setEnabled(!reading);
    cbDevices->setEnabled(!reading);
    edChanel->setEnabled(!reading);
    btTime->setText(m_source == tsButton ? L("Zapsat čas", "Write time") : L("Duplikovat čas", "Duplicate time"));
    if (!m_reader.SetReading(reading && m_source == tsSerialTimer, seCOM->value())) {
        // The port could not be read, so the box is cleared. The flag keeps the toggled signal
        // from re-entering here, and the explicit call afterwards refreshes the controls with
        // reading off.
        m_updating = true;
        chbCOMET->setChecked(false);
        m_updating = false;
        UpdateControls();
    }
}

void TFFinishTimes::AddListLine(const QString &text)
{
    lbxTimes->addItem(text);
    lbxTimes->setCurrentRow(lbxTimes->count() - 1);
}

// Receives each line of the serial timer. An unreadable one is listed with a question mark and
// goes no further.
void TFFinishTimes::TimerLine(const QString &line, const TTimerReading &reading)
{
    if (!reading.Ok) {
        AddListLine(line + QStringLiteral("  ?"));
        return;
    }
    AddListLine(line);
    if (!(m_queueId != 0 && FindFinishQueueById(m_queueId))) {
        CaptureTime(reading.Time); // refused with the warning
        return;
    }
    // The timer sends a time once: one not stored is held and stored later.
    const double rounded = RoundCapturedTime(reading.Time, cbRound->currentIndex());
    lbLastTime->setText(TimeToText(1, rounded).trimmed());
    // Keeps the unrounded time, so that a later duplicate is rounded by the choice valid then. The
    // held value, in contrast, is rounded on arrival.
    m_lastTime = reading.Time;
    m_held.append(rounded);
    StoreHeld();
}

// Shows and logs a trouble once, although the timer may report it every second. An empty text
// clears the memory, so the same trouble is told again if it returns.
void TFFinishTimes::ShowTrouble(const QString &text)
{
    if (text == m_trouble)
        return;
    m_trouble = text;
    if (text.isEmpty())
        return;
    WriteLog(QStringLiteral("TFFinishTimes: ") + text, 1);
    AddListLine(text);
}

// Expects a time already rounded. False means that the queue did not take the time and that cause
// says why, so the caller may try again; true means that it must not be stored a second time.
bool TFFinishTimes::StoreCaptured(double rounded, QString &cause)
{
    TFFinishQueue *queue = m_queueId != 0 ? FindFinishQueueById(m_queueId) : nullptr;
    if (!queue) {
        cause = L("Čas nebyl zpracován. Okno fronty není otevřeno.",
                  "The time has not been proceeded. Queue window is not opened.)");
        return false;
    }
    try {
        AddFinishQueueTime(queue, rounded);
    } catch (const std::exception &e) {
        cause = FormatPercentS(L("Čas %s nebyl uložen: %s", "The time %s was not stored: %s"),
                               {TimeToText(1, rounded).trimmed(), QString::fromUtf8(e.what())});
        return false;
    }
    // The row is stored: a log line that fails is told, the time stays taken.
    QString logCause;
    if (!AppendCapturedTimeLog(queue->Grid()->Rows().Lane(), rounded, &logCause))
        ShowTrouble(logCause);
    return true;
}

// Stores the held times oldest first and stops at the first failure, which keeps their order. With
// three held and the second failing, the first is removed, the message ends in (2) and both
// remaining times wait for the next try. An empty list counts as success.
bool TFFinishTimes::StoreHeld()
{
    while (!m_held.isEmpty()) {
        QString cause;
        if (!StoreCaptured(m_held.first(), cause)) {
            ShowTrouble(cause + QStringLiteral(" (") + QString::number(m_held.size()) + QLatin1Char(')'));
            return false;
        }
        m_held.removeFirst();
    }
    return true;
}

// Handles a single time at once, without holding it for a retry. A missing queue window is told in
// a dialog, other failures in the list.
bool TFFinishTimes::CaptureTime(double time)
{
    const double rounded = RoundCapturedTime(time, cbRound->currentIndex());
    lbLastTime->setText(TimeToText(1, rounded).trimmed());
    m_lastTime = time;
    if (!(m_queueId != 0 && FindFinishQueueById(m_queueId))) {
        MyMessageDlg(QString(),
                     L("Čas nebyl zpracován. Okno fronty není otevřeno.",
                       "The time has not been proceeded. Queue window is not opened.)"),
                     mtWarning, mbOK);
        return false;
    }
    QString cause;
    if (StoreCaptured(rounded, cause))
        return true;
    ShowTrouble(cause);
    return false;
}

void TFFinishTimes::btTimeClick()
{
    // With a timer as the source the button repeats the last time; otherwise it takes the current
    // race time.
    const double time = m_source != tsButton ? m_lastTime : GetRaceTime(true);
    AddListLine(TimeToText(2, time));
    CaptureTime(time);
}

void TFFinishTimes::Timer1Timer()
{
    // A question of this tick must not let the next tick in.
    Timer1.stop();
    lbTime->setText(RealToStrF(6, 2, GetRaceTime(false)));
    const bool bound = m_queueId != 0 && FindFinishQueueById(m_queueId);
    // The order of the conditions matters: held times go in before a further line is taken from
    // the file, and without a bound queue window neither is tried. Next is called once per tick,
    // so a long file is worked off gradually.
    if (bound && StoreHeld() && m_source == tsTimesFile && chbCOMET->isChecked()) {
        QString line;
        // The follower gets the storing step as a callback, which reports a refused time through
        // its result and cause.
        const TTimesFileFollower::TResult taken = m_follower.Next(
            [this](double time, QString &cause) {
                return StoreCaptured(RoundCapturedTime(time, cbRound->currentIndex()), cause);
            },
            line);
        if (taken == TTimesFileFollower::trTaken || taken == TTimesFileFollower::trNoTime) {
            AddListLine(line);
            double time = 0;
            // The line is parsed again because the callback leaves m_lastTime alone; a line
            // without a time is listed and logged but keeps the last time.
            if (TimesFileLineTime(line, time)) {
                m_lastTime = time;
                lbLastTime->setText(TimeToText(1, RoundCapturedTime(time, cbRound->currentIndex())).trimmed());
            } else {
                WriteLog(QStringLiteral("TFFinishTimes: no time in line of %1: %2").arg(TimesFileName(Channel()), line), 1);
            }
        }
        ShowTrouble(m_follower.Trouble());
    }
    Timer1.start();
}

// Stops the timer and the reader before the base class handles the close, so no time is captured
// during it. Having no device chosen is saved as index 0.
void TFFinishTimes::closeEvent(QCloseEvent *event)
{
    Timer1.stop();
    WriteAppIniInteger(Section, QStringLiteral("DeviceIndex"), cbDevices->currentIndex() < 0 ? 0 : cbDevices->currentIndex());
    WriteAppIniInteger(Section, QStringLiteral("TimeType"), cbRound->currentIndex());
    m_reader.SetReading(false, seCOM->value());
    TKWMForm::closeEvent(event);
}

// Opens a further window on each call, so several can run side by side. The window deletes itself
// on close, so callers should not delete it or keep a plain pointer.
TFFinishTimes *ShowFinishTimesWindow()
{
    auto *w = new TFFinishTimes(nullptr);
    w->show();
    return w;
}

// Looking for 0 gives the first window that is not bound to a queue window.
TFFinishTimes *FindFinishTimesWindow(int id)
{
    for (const QPointer<TFFinishTimes> &w : g_timingWindows)
        if (w && w->QueueId() == id)
            return w;
    return nullptr;
}

void SetFinishTimesId(TFFinishTimes *window, int id)
{
    if (window)
        window->SetQueueId(id);
}

// Returns the live list, not a copy: closing windows while looping over it changes it underneath
// the loop.
const QList<QPointer<TFFinishTimes>> &TimingWindowList() { return g_timingWindows; }

} // namespace vesk
