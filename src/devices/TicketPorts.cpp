/*
 * Opens the ticket printers' ports, sends tickets as bytes and reports whether they went out.
 * Windows open and close a channel through SetTicketPortActive, which counts its users; the send
 * routines build the bytes and pass them to WriteTicketPort, which picks the parallel or the
 * serial way. TicketPortReady must be set before a batch is sent. A serial failure or a declined
 * retry clears it, which stops the rest of the print, while TicketPrintCancelled is reset at the
 * start of each batch. Parallel output goes through replaceable hooks.
 */
#include "devices/TicketPorts.h"

#include "devices/ComPorts.h"
#include "devices/TicketSettings.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <array>
#include <memory>

#ifdef Q_OS_UNIX
#include <termios.h>
#endif

namespace vesk {

bool TicketPortReady = false;
bool TicketPrintCancelled = false;

namespace {

// State of one channel. Serial is created at the first serial opening and kept after closing, so
// it being set does not mean that the port is open.
struct TChannelPort {
    std::unique_ptr<QSerialPort> Serial;
    int Users = 0;   // open windows that asked for the port
    bool Lpt = false;
    QString Error;   // why the last write failed
};
std::array<TChannelPort, 3> g_ports;
TTicketReadyLine g_readyLine;

// Every channel number other than 2 shares slot 1, so no value can index outside the array.
int Index(int channel) { return channel == 2 ? 2 : 1; }

std::unique_ptr<QFile> g_lpt;

bool RawOpen(int connection)
{
    g_lpt = std::make_unique<QFile>(DevicePortPath(connection));
    if (g_lpt->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return true;
    WriteLog(QStringLiteral("Device port %1: %2").arg(g_lpt->fileName(), g_lpt->errorString()), 0);
    g_lpt.reset();
    return false;
}

qint64 RawWrite(int, const QByteArray &bytes)
{
    // The -1 can equal no byte count, so WriteTicketPort takes a closed device as a failed write.
    if (!g_lpt)
        return -1;
    const qint64 n = g_lpt->write(bytes);
    g_lpt->flush();
    return n;
}

void RawClose(int) { g_lpt.reset(); }

TDevicePortHooks g_device{RawOpen, RawWrite, RawClose};

// XON/XOFF on output only: the printer may stop us, we never stop it.
void SetOutputXonXoff(QSerialPort &port)
{
#ifdef Q_OS_UNIX
    const int fd = int(port.handle());
    termios t{};
    if (fd >= 0 && tcgetattr(fd, &t) == 0) {
        // IXON makes our output obey the printer's stop and start characters; clearing IXOFF keeps
        // us from sending them.
        t.c_iflag |= IXON;
        t.c_iflag &= ~tcflag_t(IXOFF);
        tcsetattr(fd, TCSANOW, &t);
    }
#else
    Q_UNUSED(port);
#endif
}

// The line settings are made before opening and QSerialPort applies them when it opens. The output
// flow control comes last because it changes the open handle directly, on top of the NoFlowControl
// setting.
bool OpenSerial(QSerialPort &port, int baud)
{
    port.setBaudRate(baud);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    // A pty has no modem lines; their failure is no reason to give up.
    port.setDataTerminalReady(true);
    port.setRequestToSend(true);
    // Drops an error left by the two modem line calls, so that it does not show up later as the
    // reason for a failed write.
    port.clearError();
    SetOutputXonXoff(port);
    return true;
}

QByteArray LineBytes(const QString &line) { return ToCodePage(RemoveDiacritics(line)); }

} // namespace

// The sequences with zero bytes are built by fromHex because a QByteArray made from a plain
// literal ends at the first zero. Kinds without a case of their own get an empty array, which
// SendTicketLines counts as success.
QByteArray TicketEndBytes(int kind)
{
    switch (kind) {
    case tpkTMU200:
        return QByteArray::fromHex("100a1d5642000000000d100a0d");
    case tpkCitizen:
        return QByteArray("\r\n\r\n\r\n\r\n\r\n") + QByteArray::fromHex("1b5000");
    case tpkSportident:
        return QByteArray("\r\n\r\n\r\n");
    default:
        return {};
    }
}

QByteArray TicketBoldOn() { return QByteArray::fromHex("1b57311b4830"); }
QByteArray TicketBoldOff() { return QByteArray::fromHex("1b57301b4830"); }

// Setting 4 gives "COM5". Setting 6, the parallel port, also falls to "COM1" here, so callers test
// for 6 before they use the serial name.
QString TicketPortDeviceName(int channel)
{
    const int setting = TicketPortSetting(channel);
    if (setting >= 0 && setting <= 4)
        return QStringLiteral("COM%1").arg(setting + 1);
    if (setting == 5)
        return TicketPortNameSetting(channel).trimmed();
    return QStringLiteral("COM1");
}

QString TicketPortDevicePath(int channel) { return SerialPortNameDevicePath(TicketPortDeviceName(channel)); }

QString SerialPortNameDevicePath(QString name)
{
    // A COM name goes through the user's port mapping, and the /dev/ test below does not apply to
    // the device found there.
    if (const int port = ComPortOfName(name); port > 0)
        return SerialDevicePath(port);
    if (name.startsWith(QLatin1String("\\\\.\\")))
        name = name.mid(4);
    // The event file names the device: only a device path is taken as one.
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(name));
    // The path is cleaned before this test, so "/dev/../tmp/x" has become "/tmp/x" and is refused.
    // A bare "ttyUSB0" is refused as well; the full path is needed.
    if (path.startsWith(QLatin1String("/dev/")))
        return path;
    return {};
}

// Calls must come in pairs, one closing for each opening. With two windows on a channel Users is
// 2; the first closing lowers it to 1 and returns, the second reaches 0 and closes the port. With
// the system printer nothing is counted or opened.
void SetTicketPortActive(int channel, bool open)
{
    const int kind = TicketPrinterKindSetting();
    if (kind == tpkSystem)
        return;
    SetTicketsPerPage(1);
    TChannelPort &cp = g_ports[Index(channel)];
    if (!open) {
        // A port stays open while another window that opened it still is.
        if (cp.Users > 0 && --cp.Users > 0)
            return;
        if (cp.Lpt) {
            WriteLog(QStringLiteral("Closing LPT1"), 0);
            CloseDevicePort(0);
            cp.Lpt = false;
            WriteLog(QStringLiteral("Closed LPT1"), 0);
        }
        if (cp.Serial)
            cp.Serial->close();
        return;
    }
    // Counted before the port is tried, so a window whose opening failed still has a matching
    // closing. The next opening call tries the port again, as it is not open yet.
    ++cp.Users;
    if (TicketPortSetting(channel) == 6) {
        if (cp.Lpt)
            return;
        WriteLog(QStringLiteral("Opening LPT1"), 0);
        cp.Lpt = OpenDevicePort(0);
        WriteLog(QStringLiteral("Opened LPT1"), 0);
        return;
    }
    if (cp.Serial && cp.Serial->isOpen())
        return;
    if (!cp.Serial)
        cp.Serial = std::make_unique<QSerialPort>();
    const QString path = TicketPortDevicePath(channel);
    bool ok = false;
    if (!path.isEmpty()) {
        cp.Serial->setPortName(path);
        ok = OpenSerial(*cp.Serial, kind == tpkSportident ? 4800 : 9600);
    }
    // An empty path ends here too, without an attempt to open: the user gets the same message as
    // for a port that refused.
    if (!ok) {
        WriteLog(QStringLiteral("Ticket port %1 (%2): %3").arg(TicketPortDeviceName(channel), path, cp.Serial->errorString()), 0);
        MyMessageDlg(QString(), GetLangText(QStringLiteral("Sériový port nebyl inicializován"),
                                            QStringLiteral("Serial port has not been initialized")),
                     mtError, mbOK);
    }
}

bool TicketPortIsOpen(int channel)
{
    const TChannelPort &cp = g_ports[Index(channel)];
    return cp.Lpt || (cp.Serial && cp.Serial->isOpen());
}

int TicketPortBaudRate(int channel)
{
    const TChannelPort &cp = g_ports[Index(channel)];
    return cp.Serial && cp.Serial->isOpen() ? cp.Serial->baudRate() : 0;
}

// Returns the former function so that the caller can put it back; setting an empty one returns to
// the port's own modem lines.
TTicketReadyLine SetTicketReadyLine(TTicketReadyLine line)
{
    TTicketReadyLine old = std::move(g_readyLine);
    g_readyLine = std::move(line);
    return old;
}

bool TicketPrinterReady(int channel)
{
    const bool cts = TicketPrinterKindSetting() == tpkSportident;
    // Asked before the port is looked at, so a replacement also answers for a channel that has no
    // open port.
    if (g_readyLine)
        return g_readyLine(channel, cts);
    const TChannelPort &cp = g_ports[Index(channel)];
    if (!cp.Serial || !cp.Serial->isOpen())
        return false;
    const auto lines = cp.Serial->pinoutSignals();
    return lines.testFlag(cts ? QSerialPort::ClearToSendSignal : QSerialPort::DataSetReadySignal);
}

QString TicketPortError(int channel) { return g_ports[Index(channel)].Error; }

// The parallel way depends on neither TicketPortReady nor the ready line. The serial way waits for
// the printer first, and its failures clear TicketPortReady so that later batches return at once.
bool WriteTicketPort(int channel, const QByteArray &bytes)
{
    TChannelPort &cp = g_ports[Index(channel)];
    cp.Error.clear();
    const QString notOpen = GetLangText(QStringLiteral("port není otevřen"), QStringLiteral("the port is not open"));
    if (TicketPortSetting(channel) == 6) {
        WriteLog(QStringLiteral("Writing: ") + QString::fromLatin1(bytes), 0);
        const bool ok = cp.Lpt && WriteDevicePort(0, bytes) == bytes.size();
        WriteLog(QStringLiteral("Written"), 0);
        if (!ok)
            cp.Error = cp.Lpt ? GetLangText(QStringLiteral("zápis se nezdařil"), QStringLiteral("the write failed")) : notOpen;
        return ok;
    }
    if (!TicketPortReady)
        return false;
    if (!cp.Serial || !cp.Serial->isOpen()) {
        // The rest of this print is not tried: nothing of it can go out.
        cp.Error = notOpen;
        TicketPortReady = false;
        return false;
    }
    bool ready = TicketPrinterReady(channel);
    // Up to ten waits of 0.1 s, about one second, pass before the user is asked, so a short pause
    // of the printer raises no question.
    for (int i = 0; i < 10 && !ready; ++i) {
        WaitSeconds(0.1);
        ready = TicketPrinterReady(channel);
    }
    // Each "Yes" reads the line once more and asks again if it is still not ready. "No" sets both
    // flags, which ends this loop and the print.
    while (!ready && !TicketPrintCancelled) {
        const int answer = MyMessageDlg(QString(),
                                        GetLangText(QStringLiteral("Tiskárna není připravena, zkusit znovu?"),
                                                    QStringLiteral("Printer not ready, try again?")),
                                        mtWarning, mbYes | mbNo);
        if (answer == mrYes) {
            ready = TicketPrinterReady(channel);
        } else {
            TicketPrintCancelled = true;
            TicketPortReady = false;
        }
    }
    // The port is checked again because the waiting and the dialog lie between the first check and
    // the write. After a "No" the error text stays empty, which tells a refusal by the user from a
    // lost port.
    if (!ready || !cp.Serial || !cp.Serial->isOpen()) {
        if (!TicketPrintCancelled)
            cp.Error = notOpen;
        return false;
    }
    // Out whole, or the ticket stays for the next print: a printer that went
    // away or stopped taking bytes is no printed ticket.
    bool written = cp.Serial->write(bytes) == bytes.size();
    // write() only puts the bytes in a buffer, so the ticket counts as sent when that buffer is
    // empty. The 3000 ms limit holds for each wait, not for the whole ticket: a slow printer may
    // take longer as long as bytes keep leaving.
    while (written && cp.Serial->bytesToWrite() > 0)
        written = cp.Serial->waitForBytesWritten(3000);
    if (!written) {
        // The text must be fetched before clearError, which resets it.
        cp.Error = cp.Serial->errorString();
        WriteLog(QStringLiteral("Ticket port %1: %2").arg(TicketPortDeviceName(channel), cp.Error), 0);
        cp.Serial->clearError();
        TicketPortReady = false;
    }
    return written;
}

// Sends init bytes, lines and end bytes in separate writes. A failure stops at that point and
// returns false, though earlier lines may already be printed.
bool SendTicketLines(int channel, const QStringList &lines, const QStringList &boldMarks, const QString &init)
{
    TicketPrintCancelled = false;
    if (!TicketPortReady)
        return false;
    const int kind = TicketPrinterKindSetting();
    if (!init.trimmed().isEmpty()) {
        QByteArray bytes;
        // The init string holds decimal numbers separated by spaces: "27 64" becomes the bytes 1B
        // 40. Only the low eight bits are kept, and a piece that is no number becomes 0.
        for (const QString &piece : init.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            bytes.append(char(piece.toInt() & 0xFF));
        if (!WriteTicketPort(channel, bytes))
            return false;
    }
    // Bold commands by line and character position (both from 1).
    QMultiMap<QPair<int, int>, bool> marks;
    if (kind == tpkSportident) {
        for (const QString &mark : boldMarks) {
            const QStringList p = mark.split(QLatin1Char('|'));
            if (p.size() == 3)
                marks.insert({p[0].toInt(), p[1].toInt()}, p[2] == QLatin1String("<b>"));
        }
    }
    auto boldAt = [&](int row, int col) {
        QByteArray out;
        const QList<bool> at = marks.values({row, col});
        for (auto it = at.crbegin(); it != at.crend(); ++it) // values() gives the newest first
            out += *it ? TicketBoldOn() : TicketBoldOff();
        return out;
    };
    for (int l = 0; l < lines.size(); ++l) {
        const QByteArray text = LineBytes(lines[l]);
        QByteArray out;
        // Positions count the bytes after code page conversion. For "ABC" with "1|2|<b>" and
        // "1|4|</b>" the output is A, bold on, B, C, bold off, line end.
        for (int p = 0; p < text.size(); ++p) {
            out += boldAt(l + 1, p + 1);
            out += text[p];
        }
        // A mark just behind the last character is met only here; without this a closing tag at
        // the line's end would be lost and bold would run on.
        out += boldAt(l + 1, int(text.size()) + 1);
        out += "\r\n";
        if (!WriteTicketPort(channel, out))
            return false;
    }
    return WriteTicketPort(channel, TicketEndBytes(kind)) || TicketEndBytes(kind).isEmpty();
}

// Everything goes out in one write, so the ready line is waited for once. With four footers the
// first three follow the lines after a blank line, then comes another blank line and the fourth;
// footers after the fifth are left out.
bool SendOldTicketLines(int channel, const QStringList &lines, const QStringList &footers)
{
    TicketPrintCancelled = false;
    if (!TicketPortReady)
        return false;
    QByteArray out;
    for (const QString &line : lines)
        out += LineBytes(line) + "\r\n";
    out += "\r\n";
    for (int j = 0; j < 3 && j < footers.size(); ++j)
        out += LineBytes(footers[j]) + "\r\n";
    out += "\r\n";
    for (int j = 3; j < 5 && j < footers.size(); ++j)
        out += LineBytes(footers[j]) + "\r\n";
    const int kind = TicketPrinterKindSetting();
    if (kind == tpkTMU200 || kind == tpkCitizen)
        out += TicketEndBytes(kind);
    return WriteTicketPort(channel, out);
}

// Open decides for the whole set: without it all three raw routines return. A set with Open needs
// Write and Close too, since they are called without a test and an empty std::function throws.
TDevicePortHooks SetDevicePortHooks(TDevicePortHooks hooks)
{
    TDevicePortHooks old = g_device;
    g_device = hooks.Open ? std::move(hooks) : TDevicePortHooks{RawOpen, RawWrite, RawClose};
    return old;
}

bool OpenDevicePort(int connection) { return g_device.Open(connection); }
qint64 WriteDevicePort(int connection, const QByteArray &bytes) { return g_device.Write(connection, bytes); }
void CloseDevicePort(int connection) { g_device.Close(connection); }

QString DevicePortPath(int connection)
{
    const QString key = QStringLiteral("LPT%1").arg(connection + 1);
    const QString set = IniFile(UserIniPath()).ReadString(QStringLiteral("Ports"), key, QString()).trimmed();
    if (!set.isEmpty())
        return QDir::fromNativeSeparators(set);
    // The USB path is used only if it exists at this moment; the last fallback is returned
    // untested, so a missing device shows up when it is opened.
    return QFile::exists(QStringLiteral("/dev/usb/lp%1").arg(connection)) ? QStringLiteral("/dev/usb/lp%1").arg(connection)
                                                                         : QStringLiteral("/dev/lp%1").arg(connection);
}

// Closes without regard to the user counts and sets them to 0, so the next opening starts a new
// count. Destroying the QSerialPort closes its device.
void CloseAllTicketPorts()
{
    for (TChannelPort &cp : g_ports) {
        if (cp.Lpt)
            CloseDevicePort(0);
        cp.Lpt = false;
        cp.Users = 0;
        cp.Serial.reset();
    }
}

} // namespace vesk
