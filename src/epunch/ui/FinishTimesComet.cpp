/*
 * Takes text from a serial timer, decodes it through the reader and puts decoded times into the
 * times file of their channel. The reader's line callback leads to TimerLine, then to WriteTime,
 * which queues the time in m_held, and on to WriteHeld, which empties that queue into the file. A
 * one-second timer repeats WriteHeld while the file refuses. The tick box, port number and device
 * reach the reader through UpdatePort and DeviceChosen, and m_updating keeps changes made by the
 * code itself from acting like the user's.
 */
#include "epunch/ui/FinishTimesComet.h"

#include "datastore/PackedTime.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSpinBox>

namespace vesk {

namespace {

QPointer<TFFinishTimesComet> g_cometWindow;

} // namespace

TFFinishTimesComet::TFFinishTimesComet(QWidget *parent) : TKWMForm(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FFinishTimesComet"));
    setWindowTitle(DesignedText("COMET", "COMET"));
    setModal(false);
    chbCOMET = new QCheckBox(DesignedText("Číst", "Read"), this);
    chbCOMET->setObjectName(QStringLiteral("chbCOMET"));
    chbCOMET->setChecked(true);
    seCOM = new QSpinBox(this);
    seCOM->setObjectName(QStringLiteral("seCOM"));
    seCOM->setRange(1, 8);
    cbDevices = new QComboBox(this);
    cbDevices->setObjectName(QStringLiteral("cbDevices"));
    lbTime = new QLabel(QStringLiteral("---.--"), this);
    lbTime->setObjectName(QStringLiteral("lbTime"));
    lbPreviousTime = new QLabel(QStringLiteral("---.--"), this);
    lbPreviousTime->setObjectName(QStringLiteral("lbPreviousTime"));
    QFont big = lbTime->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lbTime->setFont(big);
    lbxTimes = new QListWidget(this);
    lbxTimes->setObjectName(QStringLiteral("lbxTimes"));

    auto *comLabel = new QLabel(DesignedText("COM", "COM"), this);
    comLabel->setBuddy(seCOM);
    auto *deviceLabel = new QLabel(DesignedText("Zařízení", "Device"), this);
    deviceLabel->setBuddy(cbDevices);
    auto *grid = new QGridLayout(this);
    grid->addWidget(chbCOMET, 0, 0);
    grid->addWidget(comLabel, 0, 1);
    grid->addWidget(seCOM, 0, 2);
    grid->addWidget(deviceLabel, 1, 0);
    grid->addWidget(cbDevices, 1, 1, 1, 2);
    grid->addWidget(lbTime, 2, 0, 1, 3);
    grid->addWidget(lbPreviousTime, 3, 0, 1, 3);
    grid->addWidget(lbxTimes, 4, 0, 1, 3);
    HelpContext = 520;
    RememberPosition = true;
    TranslateCaptions = true;
    FormCreate();

    m_updating = true;
    cbDevices->addItems(m_reader.LoadDevices());
    cbDevices->setCurrentIndex(cbDevices->count() ? 0 : -1);
    m_updating = false;
    // The combo's signal is not connected yet, so the first device is chosen by this call; with
    // m_updating still set it would return at once.
    DeviceChosen();

    m_reader.OnText = [](const QString &text) {
        if (LogLevel == 3)
            WriteTimingRawLog(text);
    };
    m_reader.OnLine = [this](const QString &line, const TTimerReading &reading) { TimerLine(line, reading); };
    connect(chbCOMET, &QCheckBox::toggled, this, [this] { UpdatePort(); });
    connect(seCOM, &QSpinBox::valueChanged, this, [this] { UpdatePort(); });
    connect(cbDevices, &QComboBox::currentIndexChanged, this, [this] { DeviceChosen(); });
    m_heldRetry.setInterval(1000);
    connect(&m_heldRetry, &QTimer::timeout, this, [this] {
        if (WriteHeld())
            m_heldRetry.stop();
    });
    // The box was ticked before its signal was connected, so it is this call that starts the
    // reading.
    UpdatePort();
}

TFFinishTimesComet::~TFFinishTimesComet() { m_reader.SetReading(false, seCOM->value()); }

void TFFinishTimesComet::DeviceChosen()
{
    if (m_updating)
        return;
    m_reader.ChooseDevice(cbDevices->currentText());
}

void TFFinishTimesComet::UpdatePort()
{
    if (m_updating)
        return;
    const bool reading = chbCOMET->isChecked();
    seCOM->setEnabled(!reading);
    cbDevices->setEnabled(!reading);
    // When reading cannot start, the box is unticked with m_updating set, so its signal does
    // nothing, and a second pass with reading false enables the port and device fields again.
    if (!m_reader.SetReading(reading, seCOM->value())) {
        m_updating = true;
        chbCOMET->setChecked(false);
        m_updating = false;
        UpdatePort();
    }
}

void TFFinishTimesComet::TimerLine(const QString &line, const TTimerReading &reading)
{
    // A line that does not decode is only listed, marked with a question mark, and nothing goes to
    // a times file.
    if (reading.Ok) {
        WriteLog(QStringLiteral("TFFinishTimesComet.ComPort1RxChar1:") + line, 3);
        WriteTime(reading.Channel, reading.Time);
        WriteLog(QStringLiteral("TFFinishTimesComet.ComPort1RxChar2:") + line, 3);
        lbxTimes->addItem(line);
    } else {
        lbxTimes->addItem(line + QStringLiteral("  ?"));
    }
    lbxTimes->setCurrentRow(lbxTimes->count() - 1);
}

void TFFinishTimesComet::WriteTime(const QString &channel, double time)
{
    const QString text = TimeToText(2, time);
    lbPreviousTime->setText(lbTime->text());
    lbTime->setText(channel + QLatin1Char(' ') + text);
    // The new time joins the end of the queue before any writing, so it cannot overtake older
    // times still waiting.
    m_held.append({channel, time});
    if (!WriteHeld())
        m_heldRetry.start();
    WriteLog(QStringLiteral("TFFinishTimesComet.WriteTime1:") + RealToStrF(10, 4, time), 3);
    WriteLog(QStringLiteral("TFFinishTimesComet.WriteTime2:") + text, 3);
}

bool TFFinishTimesComet::WriteHeld()
{
    while (!m_held.isEmpty()) {
        QString cause;
        // The loop stops at the first time refused with a cause, which keeps the order; a false
        // with an empty cause does not hold the queue.
        if (!AppendTimesFileTime(m_held.first().first, m_held.first().second, &cause) && !cause.isEmpty()) {
            const QString trouble = cause + QStringLiteral(" (") + QString::number(m_held.size()) + QLatin1Char(')');
            // The text carries the queue length, so with two times held the retries repeat "(2)"
            // silently, and a third time makes it "(3)" and gives a new line.
            if (trouble != m_trouble) {
                m_trouble = trouble;
                WriteLog(QStringLiteral("TFFinishTimesComet: ") + trouble, 1);
                lbxTimes->addItem(trouble);
                lbxTimes->setCurrentRow(lbxTimes->count() - 1);
            }
            return false;
        }
        m_held.removeFirst();
    }
    // Forgetting the trouble lets the same text be reported again if it comes back later.
    m_trouble.clear();
    return true;
}

TFFinishTimesComet *ShowTimingDeviceWindow()
{
    if (!CheckTimingDevicesFile())
        return nullptr;
    if (!g_cometWindow) {
        g_cometWindow = new TFFinishTimesComet(nullptr);
        // The window has no parent to free it, so it is deleted at aboutToQuit, while the
        // application object still exists.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, g_cometWindow, [] { FreeTimingDeviceWindow(); });
    }
    g_cometWindow->show();
    g_cometWindow->raise();
    return g_cometWindow;
}

TFFinishTimesComet *TimingDeviceWindow() { return g_cometWindow; }

void FreeTimingDeviceWindow() { delete g_cometWindow.data(); }

} // namespace vesk
