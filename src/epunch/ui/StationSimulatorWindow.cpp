/*
 * Lays out a form around a TStationSimulator and wires the two together with Qt signals. Buttons
 * and check boxes call the simulator, while its Received, Log, Status and CountersChanged signals
 * fill the memos and labels. TogglePort copies the line settings into the serial port, opens it
 * and starts a timer that polls the modem lines; the next call closes the port and stops the
 * timer. The open state is not stored here: the methods that need it ask the simulator's port, and
 * the button text and enabled controls follow from the answer.
 */
#include "epunch/ui/StationSimulatorWindow.h"

#include "devices/ComPorts.h"
#include "epunch/StationSimulator.h"
#include "devices/DevicesPorts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

namespace {

const char *const HowToUse[] = {
    "1. Connect two computers by a serial cable.",
    "2. Run this simulator on the first computer and the event software on the second one.",
    "3. Open the port.",
    "4. Start the card reading on the second computer.",
    "5. Send a card inserted message or switch the repeat on.",
    "",
    " DATA.EPL for normal mode.",
    " STRUCTURE: Day, time, SI card number, check time, start time, finish time, 1.control code, 1. control time, 2. ...",
    " DATAAUTO.TXT for AUTOSEND mode. Keep columns size! STRUCTURE: Time, Control code, SI card No",
};

QPushButton *Button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    return b;
}

} // namespace

// Widgets get their starting values before any signal is connected, so those values do not reach
// the simulator by themselves. That is why the end of the constructor calls SetActive(true) and
// fills the counters, the modem line and the enabled states by hand.
TFormComPort::TFormComPort(QWidget *parent) : TKWMForm(parent), m_sim(new TStationSimulator(this))
{
    setObjectName(QStringLiteral("FormComPort"));
    setWindowTitle(QStringLiteral("Simulator of SPORTident® equipment 1.05 - https://www.sportident.com"));

    auto *help = new QGroupBox(QStringLiteral("How to use it"), this);
    auto *helpLayout = new QVBoxLayout(help);
    QStringList lines;
    for (const char *l : HowToUse)
        lines << QString::fromLatin1(l);
    helpLayout->addWidget(new QLabel(lines.join(QLatin1Char('\n')), help));
    helpLayout->addWidget(new QLabel(QStringLiteral("SI stations version 3 and 4 and SI cards version 5,6,7 are supported"), help));

    auto *line = new QGridLayout;
    cbPort = new QComboBox(this);
    for (int i = 1; i <= 16; ++i)
        cbPort->addItem(i <= 9 ? QStringLiteral("COM%1").arg(i) : QStringLiteral("\\\\.\\COM%1").arg(i), i);
    cbSpeed = new QComboBox(this);
    cbSpeed->addItems({QStringLiteral("Default"), "110", "300", "600", "1200", "2400", "4800", "9600", "10400", "14400",
                       "19200", "28800", "38400", "56000", "57600", "115200", "128000", "256000"});
    cbSpeed->setCurrentText(QStringLiteral("4800"));
    cbDataBits = new QComboBox(this);
    cbDataBits->addItems({QStringLiteral("Default"), "4", "5", "6", "7", "8"});
    cbDataBits->setCurrentText(QStringLiteral("8"));
    cbStopBits = new QComboBox(this);
    cbStopBits->addItems({QStringLiteral("Default"), "1", "1.5", "2"});
    cbStopBits->setCurrentText(QStringLiteral("1"));
    cbParity = new QComboBox(this);
    cbParity->addItems({QStringLiteral("Default"), "None", "Odd", "Even", "Mark", "Space"});
    cbParity->setCurrentText(QStringLiteral("None"));
    btPort = Button(QStringLiteral("&Open port"), this);
    line->addWidget(cbPort, 0, 0);
    line->addWidget(cbSpeed, 0, 1);
    line->addWidget(cbDataBits, 0, 2);
    line->addWidget(cbStopBits, 0, 3);
    line->addWidget(cbParity, 0, 4);
    line->addWidget(btPort, 0, 5);

    auto *send = new QGridLayout;
    btVersion = Button(QStringLiteral("Send: What version?"), this);
    btCard5 = Button(QStringLiteral("Send: Card 5 inserted."), this);
    btCard6 = Button(QStringLiteral("Send: Card 6/7 inserted"), this);
    btAutosend = Button(QStringLiteral("Send: Card in autosend"), this);
    btSendText = Button(QStringLiteral("&Send text:"), this);
    edText = new QLineEdit(this);
    send->addWidget(btVersion, 0, 0);
    send->addWidget(btCard5, 0, 1);
    send->addWidget(btCard6, 0, 2);
    send->addWidget(btAutosend, 0, 3);
    send->addWidget(btSendText, 1, 0);
    send->addWidget(edText, 1, 1, 1, 3);

    auto *modes = new QHBoxLayout;
    chbActive = new QCheckBox(QStringLiteral("Simulator active"), this);
    chbActive->setChecked(true);
    CheckBox2 = new QCheckBox(QStringLiteral("Repeat after"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    seRepeat = new QSpinBox(this);
    seRepeat->setRange(2, 9);
    seRepeat->setValue(4);
    chbAutosend = new QCheckBox(QStringLiteral("Autosend mode"), this);
    rgCardType = new TRadioGroup(this);
    rgCardType->setTitle(QStringLiteral("Type of cards"));
    rgCardType->SetItems({QStringLiteral("Version 5"), QStringLiteral("Version 6/7"), QStringLiteral("Mix")});
    // Index 2 is "Mix". UpdateRepeat hands the bare index to the simulator, so reordering the
    // items would change what it receives.
    rgCardType->SetItemIndex(2);
    modes->addWidget(chbActive);
    modes->addWidget(CheckBox2);
    modes->addWidget(seRepeat);
    modes->addWidget(chbAutosend);
    modes->addWidget(rgCardType);

    mmReceived = new QPlainTextEdit(this);
    mmReceived->setReadOnly(true);
    mmSent = new QPlainTextEdit(this);
    mmSent->setReadOnly(true);
    auto *memos = new QHBoxLayout;
    memos->addWidget(mmReceived);
    memos->addWidget(mmSent);

    lbStatus = new QLabel(this);
    lbLogFile = new QLabel(QStringLiteral("LOG FILE: data.epl"), this);
    lbRead = new QLabel(this);
    lbWrite = new QLabel(this);
    lbModem = new QLabel(this);
    auto *status = new QHBoxLayout;
    for (QLabel *l : {lbRead, lbWrite, lbModem, lbStatus, lbLogFile})
        status->addWidget(l);

    auto *main = new QVBoxLayout(this);
    main->addWidget(help);
    main->addLayout(line);
    main->addLayout(send);
    main->addLayout(modes);
    // The stretch of 1 gives the memos the spare height when the window grows.
    main->addLayout(memos, 1);
    main->addLayout(status);
    resize(760, 560);

    // Only prepared here. TogglePort starts it after a successful open and stops it on close.
    m_modemTimer = new QTimer(this);
    m_modemTimer->setInterval(500);
    connect(m_modemTimer, &QTimer::timeout, this, &TFormComPort::ShowModemLines);

    connect(btPort, &QPushButton::clicked, this, &TFormComPort::TogglePort);
    connect(btVersion, &QPushButton::clicked, m_sim, &TStationSimulator::SendVersionQuery);
    connect(btCard5, &QPushButton::clicked, m_sim, &TStationSimulator::SendCard5Inserted);
    connect(btCard6, &QPushButton::clicked, m_sim, &TStationSimulator::SendCard6Inserted);
    // Every click sends the same three fixed values; nothing is taken from the form.
    connect(btAutosend, &QPushButton::clicked, this, [this] { m_sim->SendAutosend(4101, 31, 123.45); });
    connect(btSendText, &QPushButton::clicked, this, [this] { m_sim->SendText(edText->text()); });
    connect(chbActive, &QCheckBox::toggled, m_sim, &TStationSimulator::SetActive);
    connect(CheckBox2, &QCheckBox::toggled, this, &TFormComPort::UpdateRepeat);
    connect(seRepeat, &QSpinBox::valueChanged, this, &TFormComPort::UpdateRepeat);
    connect(rgCardType, &TRadioGroup::ItemClicked, this, &TFormComPort::UpdateRepeat);
    // The data file name depends on the mode, so it is asked for after SetAutosendMode and not
    // before.
    connect(chbAutosend, &QCheckBox::toggled, this, [this](bool on) {
        m_sim->SetAutosendMode(on);
        lbLogFile->setText(QStringLiteral("LOG FILE: ") + m_sim->DataFileName());
    });
    connect(m_sim, &TStationSimulator::Received, this,
            [this](const QByteArray &bytes) { mmReceived->appendPlainText(QString::fromLatin1(bytes)); });
    connect(m_sim, &TStationSimulator::Log, mmSent, &QPlainTextEdit::appendPlainText);
    connect(m_sim, &TStationSimulator::Status, lbStatus, &QLabel::setText);
    connect(m_sim, &TStationSimulator::CountersChanged, this, &TFormComPort::ShowCounters);
    // NoError and UnsupportedOperationError are dropped so that they do not overwrite the last
    // useful message in the status label.
    connect(&m_sim->Port(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError && e != QSerialPort::UnsupportedOperationError)
            lbStatus->setText(QStringLiteral("Error %1: %2").arg(int(e)).arg(m_sim->Port().errorString()));
    });

    m_sim->OpenDataFile();
    m_sim->SetActive(true);
    ShowCounters();
    ShowModemLines();
    EnableControls();
    FormCreate();
}

TFormComPort::~TFormComPort() = default;

// Values out of range are clamped, not refused: 25:75 becomes 23:59, and negative numbers become
// 0.
void TFormComPort::SetStartTime(int hour, int minute) { m_sim->Start = {qBound(0, hour, 23), qBound(0, minute, 59)}; }

// Runs while the port is still closed; QSerialPort keeps the settings and applies them on opening.
// Index 0, "Default", skips the setter, so the port object keeps the value it already has.
void TFormComPort::ApplyLineSettings()
{
    QSerialPort &p = m_sim->Port();
    if (cbSpeed->currentIndex() > 0)
        p.setBaudRate(cbSpeed->currentText().toInt());
    // Indexed by the position in cbDataBits, so the table and the combo items must stay in step.
    // "8" is item 5 and gives Data8. QSerialPort has no four-bit setting, and "4" gives Data5.
    // Entry 0 only fills the place of "Default" and is not read.
    static const QSerialPort::DataBits bits[] = {QSerialPort::Data8, QSerialPort::Data5, QSerialPort::Data5,
                                                 QSerialPort::Data6, QSerialPort::Data7, QSerialPort::Data8};
    if (cbDataBits->currentIndex() > 0)
        p.setDataBits(bits[cbDataBits->currentIndex()]);
    // Same scheme for cbStopBits: "1.5" is item 2 and gives OneAndHalfStop.
    static const QSerialPort::StopBits stops[] = {QSerialPort::OneStop, QSerialPort::OneStop,
                                                  QSerialPort::OneAndHalfStop, QSerialPort::TwoStop};
    if (cbStopBits->currentIndex() > 0)
        p.setStopBits(stops[cbStopBits->currentIndex()]);
    // Same scheme for cbParity: "Even" is item 3 and gives EvenParity.
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    if (cbParity->currentIndex() > 0)
        p.setParity(parities[cbParity->currentIndex()]);
}

void TFormComPort::TogglePort()
{
    if (m_sim->Port().isOpen()) {
        m_sim->ClosePort();
        m_modemTimer->stop();
    } else {
        ApplyLineSettings();
        // Error counts kept from an earlier opening must not be compared with those of the port
        // opened now, so the next reading starts a new baseline.
        m_haveCounts = false;
        if (m_sim->OpenPort(SerialDevicePath(cbPort->currentData().toInt())))
            m_modemTimer->start();
    }
    // The port is asked again instead of assuming success. After a failed open the button still
    // says "Open port", the selectors stay enabled and the timer stays off.
    btPort->setText(m_sim->Port().isOpen() ? QStringLiteral("&Close port") : QStringLiteral("&Open port"));
    EnableControls();
    // Updates the label at once instead of after the first 500 ms tick. On closing it also removes
    // the On/Off states, as the timer no longer runs.
    ShowModemLines();
}

// The sending and mode controls work only with an open port, the line settings only with a closed
// one, because ApplyLineSettings runs just before opening.
void TFormComPort::EnableControls()
{
    const bool open = m_sim->Port().isOpen();
    for (QWidget *w : std::initializer_list<QWidget *>{btVersion, btCard5, btCard6, btAutosend, btSendText, edText,
                                                       mmReceived, chbActive, CheckBox2, chbAutosend, seRepeat})
        w->setEnabled(open);
    for (QWidget *w : std::initializer_list<QWidget *>{cbPort, cbSpeed, cbDataBits, cbStopBits, cbParity})
        w->setEnabled(!open);
}

void TFormComPort::ShowCounters()
{
    lbRead->setText(QStringLiteral("Read bytes: %1").arg(m_sim->ReadBytes));
    lbWrite->setText(QStringLiteral("Write bytes: %1").arg(m_sim->WriteBytes));
}

// Called by the timer and by TogglePort. With a closed port the pins are not read and only the
// signal names are shown.
void TFormComPort::ShowModemLines()
{
    QSerialPort &p = m_sim->Port();
    const bool open = p.isOpen();
    const QSerialPort::PinoutSignals s = open ? p.pinoutSignals() : QSerialPort::NoSignal;
    auto state = [&](const char *name, QSerialPort::PinoutSignal bit) {
        return QString::fromLatin1(name) + (open ? ((s & bit) ? QStringLiteral(": On") : QStringLiteral(": Off")) : QString());
    };
    lbModem->setText(QStringList({state("CTS", QSerialPort::ClearToSendSignal), state("DSR", QSerialPort::DataSetReadySignal),
                                  state("Ring", QSerialPort::RingIndicatorSignal),
                                  state("RLSD", QSerialPort::DataCarrierDetectSignal)})
                         .join(QStringLiteral("  ")));
    // Line errors, where the device counts them.
    TLineErrorCounts now;
    // Without an open port, or when the counts cannot be read, the old baseline stays as it is.
    if (!open || !DevicesPorts.ReadLineErrorCounts(int(p.handle()), now))
        return;
    // The first successful reading after opening only sets the baseline; later ones are compared
    // with the one before.
    if (m_haveCounts)
        if (const unsigned bits = LineErrorBits(m_counts, now))
            for (int bit = 0; bit < 11; ++bit)
                if (bits & (1u << bit))
                    lbStatus->setText(LineErrorText(bit).remove(QStringLiteral("ComPort - ")));
    m_counts = now;
    m_haveCounts = true;
}

// Three signals with different arguments end here, so the state is read from the widgets and
// always passed as a complete set.
void TFormComPort::UpdateRepeat()
{
    m_sim->SetRepeat(CheckBox2->isChecked(), seRepeat->value(), rgCardType->ItemIndex());
}

// The form lives on the stack and exec() blocks until it is closed. The start time has to be set
// before exec(), as nothing after it runs while the window is open.
void ShowSiSimulator(int hour, int minute, QWidget *parent)
{
    TFormComPort form(parent);
    form.SetStartTime(hour, minute);
    form.exec();
}

} // namespace vesk
