/*
 * Drives a serial port with a SportIdent station or an Emit reader and turns the received bytes
 * into a card readout. The port's signal only appends to ReceiveBuffer; a 500 ms timer looks at
 * the buffer and either reads the SportIdent card by request and reply or cuts finished Emit
 * frames out of it. Replies are awaited in a nested event loop, so other events run in the middle
 * of a read, and the flags m_inPoll, m_waiting and m_reporting keep the driver from entering
 * itself. The owner hears of a card through OnCardDetected and OnCardRead once SetPortActive has
 * opened the port.
 */
#include "epunch/ElPunObj.h"

#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "epunch/CardLog.h"
#include "epunch/EmitFrame.h"
#include "epunch/EpunchFiles.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "devices/DevicesPorts.h"
#include "foundation/FoundationPorts.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>

namespace vesk {

namespace {
// A count, not a flag: a read raises it in Poll and again in each Pause, and several drivers share
// it. Each rise needs its own fall, or AnyStationBusy would stay true.
int g_busyStations = 0; // in a poll or a wait
}

bool AnyStationBusy() { return g_busyStations > 0; }

// The base class gets no parent, so Qt will not delete the driver with its owner. The port is only
// prepared here; SetPortActive chooses the final line settings and opens it.
TElPunObj::TElPunObj(QObject *owner) : QObject(nullptr)
{
    Q_UNUSED(owner);
    m_clock.start();
    m_port.setBaudRate(4800);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    connect(&m_port, &QSerialPort::readyRead, this, &TElPunObj::MyReceive);
    connect(&m_port, &QSerialPort::errorOccurred, this, &TElPunObj::ComPortError);
    // Read here and not again in SetPortActive, so a changed setting does not reach a driver that
    // already exists.
    System = PunchingSystem() == 2 ? 1 : 0;
    PollTimer.setInterval(500);
    connect(&PollTimer, &QTimer::timeout, this, &TElPunObj::Poll);
    m_logRetry.setInterval(500);
    connect(&m_logRetry, &QTimer::timeout, this, [this] {
        // Flush returning true ends the retries; until then the held lines are tried every 500 ms,
        // whether the port is open or not.
        if (m_cardLog.Flush())
            m_logRetry.stop();
    });
    static const char *keys[4] = {"ReadTimeOut4800FW4", "ReadTimeOut38400FW4", "ReadTimeOut4800FW5",
                                  "ReadTimeOut38400FW5"};
    static const int defaults[4] = {15, 5, 12, 4};
    // The settings hold tenths of a second: the default 15 gives a step of 1.5 s.
    for (int i = 0; i < 4; ++i)
        ReadTimeOuts[i] = ReadAppIniInteger(QStringLiteral("SPORTident"), QLatin1String(keys[i]), defaults[i]) / 10.0;
}

TElPunObj::~TElPunObj()
{
    PollTimer.stop();
    if (m_port.isOpen())
        m_port.close();
}

int TElPunObj::PortNumber() const { return PortOfDeviceName(m_deviceName); }

bool TElPunObj::OpenPort()
{
    // PortNumber takes the number back out of m_deviceName, so the name must be set before this
    // call.
    m_port.setPortName(SerialDevicePath(PortNumber()));
    if (!m_port.open(QIODevice::ReadWrite)) {
        WriteLog(QStringLiteral("%1 (%2) not opened: %3").arg(m_deviceName, m_port.portName(), m_port.errorString()), 1);
        return false;
    }
    // The counts at opening are the baseline for CheckLineErrors, so errors from before are not
    // reported as new.
    m_haveCounts = DevicesPorts.ReadLineErrorCounts(int(m_port.handle()), m_counts);
    return true;
}

bool TElPunObj::SetPortActive(bool active, int port, int readerType)
{
    // Closing leaves m_logRetry running, so card-log lines still held can be written afterwards.
    if (!active) {
        PollTimer.stop();
        if (m_port.isOpen())
            m_port.close();
        ProtocolState = 0;
        return true;
    }
    m_deviceName = QStringLiteral("COM%1").arg(port <= 0 ? 1 : port);
    m_readerType = readerType;
    if (System == 1) {
        // Reader types 2 and 3 are both text readers and differ only in speed, 19200 and 115200
        // baud. A type below 0 counts as 0, and one above 3 takes the speed of 3.
        EmitReaderType = readerType <= 1 ? qMax(readerType, 0) : 2;
        static const int bauds[4] = {9600, 9600, 19200, 115200};
        m_port.setBaudRate(bauds[qBound(0, readerType, 3)]);
        m_port.setStopBits(readerType == 0 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    } else {
        m_port.setBaudRate(readerType == 1 ? 38400 : 4800);
        m_port.setStopBits(QSerialPort::OneStop);
    }
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    // QSerialPort refuses to open a port that is open already, and the name may now belong to
    // another device.
    if (m_port.isOpen())
        m_port.close();
    if (!OpenPort()) {
        // The logical port and the device behind it, so that the user knows
        // which setting to mend.
        MyMessageDlg(QString(),
                     QStringLiteral("Comport Error %1 %2 (%3): %4")
                         .arg(int(m_port.error()))
                         .arg(m_deviceName, SerialDevicePath(PortNumber()), m_port.errorString()),
                     mtError, mbOK);
        return false;
    }
    PollTimer.start();
    return true;
}

int TElPunObj::DetectStation()
{
    // An Emit reader sends its frames unasked and never answers the
    // SportIdent query: an open port is a working reader.
    if (System == 1) {
        ProtocolState = IsOpen() ? 1 : 0;
        return ProtocolState;
    }
    // Any answer at all counts as a base station. Poll returns at once while the wait runs, so it
    // cannot take the answer out of the buffer.
    SendText(QByteArray("\x02\x71\x03", 3));
    const QByteArray answer = WaitForReply(VeskConfig.SITimeSwitchOn / 10.0);
    ProtocolState = !answer.isEmpty() ? 4 : (OldBMS ? 2 : 0);
    return ProtocolState;
}

void TElPunObj::SendText(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return;
    if (LogLevel >= 3)
        WriteLog(QStringLiteral("%1 > %2").arg(m_deviceName, QString::fromLatin1(bytes.toHex(' ').toUpper())), 3);
    m_port.write(bytes);
    m_port.flush();
}

QByteArray TElPunObj::WaitForReply(double seconds)
{
    Pause(int(seconds * 1000));
    QByteArray out;
    // The swap hands over the bytes and empties the buffer in one step; what arrives later starts
    // the next reply.
    out.swap(ReceiveBuffer);
    return out;
}

void TElPunObj::Pause(int ms)
{
    // A nested wait of the same driver would take the buffer from the outer one.
    if (m_waiting) {
        WriteLog(QStringLiteral("%1: nested wait refused").arg(m_deviceName), 1);
        return;
    }
    m_waiting = true;
    ++g_busyStations;
    // The port's signals are served while this loop runs, and MyReceive fills ReceiveBuffer
    // meanwhile. Without the loop no reply would ever reach the buffer.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(qMax(ms, 0));
    loop.exec();
    --g_busyStations;
    m_waiting = false;
}

void TElPunObj::ChangeBuffer(int mode, int position, const QByteArray &text)
{
    switch (mode) {
    case 0:
        ReceiveBuffer.append(text);
        break;
    case 1:
        // Position 1 removes nothing and position 228 removes the first 227 bytes. A position past
        // the end empties the buffer, and one below 1 leaves it whole.
        ReceiveBuffer.remove(0, qBound(0, position - 1, int(ReceiveBuffer.size())));
        break;
    default:
        ReceiveBuffer.clear();
    }
}

void TElPunObj::MyReceive()
{
    const QByteArray bytes = m_port.readAll();
    if (bytes.isEmpty())
        return;
    if (LogLevel >= 3)
        WriteLog(QStringLiteral("%1 < %2").arg(m_deviceName, QString::fromLatin1(bytes.toHex(' ').toUpper())), 3);
    // Nothing is decoded here: the signal may come in the middle of a wait, and the bytes then
    // belong to the running read.
    ChangeBuffer(0, 0, bytes);
}

void TElPunObj::Fire(const std::function<void(TElPunObj &)> &event)
{
    if (!event)
        return;
    // What the owner does with a card (show it, look it up: a server that
    // went away) must not stop the station: the card is in its log already.
    try {
        // A standard exception ends in this method and the caller goes on: a failing
        // OnCardDetected does not keep the card from being read.
        event(*this);
    } catch (const std::exception &e) {
        const QString text = m_deviceName + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
        WriteLog(text, 1);
        SetApplicationHint(text);
    }
}

QString TElPunObj::DumpFile(const QString &suffix) const
{
    // Suffix B is used for raw bytes as hex, suffix A for the text of an Emit text frame.
    return EpunchDumpFolder() + QLatin1Char('/') + GetCardLogFileName(LaneNo, PortNumber(), false, false) + suffix;
}

// Lines gather in memory during a read and FlushDump writes them in one go, so the dump file is
// not touched between two requests.
void TElPunObj::DumpHex(const QByteArray &bytes) { m_dumpLines += HexDumpLines(bytes); }

void TElPunObj::FlushDump()
{
    if (m_dumpLines.isEmpty())
        return;
    AppendLinesBestEffort(DumpFile(QStringLiteral("B")), m_dumpLines);
    m_dumpLines.clear();
}

void TElPunObj::WriteReadoutToLog(int system)
{
    // The card was acknowledged: a line that cannot be written now is kept
    // and written again, never dropped and never asked about in the poll.
    if (!m_cardLog.Write(LaneNo, PortNumber(), system, Readout))
        m_logRetry.start();
}

// ---- line errors -------------------------------------------------------------

void TElPunObj::CheckLineErrors()
{
    if (!m_port.isOpen() || m_reporting)
        return;
    TLineErrorCounts now;
    if (!DevicesPorts.ReadLineErrorCounts(int(m_port.handle()), now))
        return;
    // The new counts are stored before the report, because ComPortLineError reopens the port and
    // OpenPort then takes a fresh baseline, which a later store would overwrite. Without an
    // earlier reading the counts only become the baseline.
    const TLineErrorCounts before = m_counts;
    const bool had = m_haveCounts;
    m_counts = now;
    m_haveCounts = true;
    if (had)
        if (const unsigned bits = LineErrorBits(before, now))
            ComPortLineError(bits);
}

void TElPunObj::ComPortLineError(unsigned bits)
{
    // While this flag is set, CheckLineErrors and ComPortError return at once, so errors raised by
    // closing and reopening the port do not start a second report inside this one.
    m_reporting = true;
    // Taken before the loop stops the timer. During a poll the timer is stopped already, and the
    // scope guard in Poll starts it again instead of this method.
    const bool polling = PollTimer.isActive() || m_inPoll;
    for (int bit = 0; bit < 11; ++bit) {
        // Each set bit is reported by itself, with its own close and reopen: bits 0x05 give texts
        // 0 and 2. A reopening that fails ends the loop, and the remaining bits are not reported.
        if (!(bits & (1u << bit)))
            continue;
        const QString text = LineErrorText(bit);
        PollTimer.stop();
        if (m_port.isOpen())
            m_port.close();
        WriteLog(m_deviceName + QLatin1Char(' ') + text, 1);
        AppendLinesBestEffort(EpunchDumpFolder() + QStringLiteral("/ComPortErr.log"),
                              {JournalStamp(FoundationPorts.ClockNow()) + QLatin1Char(' ') + text});
        MyMessageDlg(QString(), text + QLatin1Char(' ') + GetLangText(QStringLiteral("Zkuste to znovu"), QStringLiteral("Try it again")),
                     mtError, mbOK);
        if (!OpenPort()) {
            MyMessageDlg(QString(), QStringLiteral("Comport Error %1: %2").arg(int(m_port.error())).arg(m_port.errorString()),
                         mtError, mbOK);
            break;
        }
    }
    if (polling && m_port.isOpen() && !m_inPoll)
        PollTimer.start();
    m_reporting = false;
}

void TElPunObj::ComPortError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || m_reporting)
        return;
    if (error == QSerialPort::UnsupportedOperationError) {
        // A line setting the device does not know (a pty, for one) is no fault of the data.
        WriteLog(QStringLiteral("%1: %2").arg(m_deviceName, m_port.errorString()), 2);
        m_port.clearError();
        return;
    }
    // An error met while opening is shown by the method that called OpenPort, so a port that is
    // not open is passed over here.
    if (!m_port.isOpen())
        return;
    // Failures of the device take the same path as line errors: leIO becomes a single bit, and the
    // port is closed and reopened.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError || error == QSerialPort::WriteError) {
        m_port.clearError();
        ComPortLineError(1u << leIO);
        return;
    }
    // The text uses the port's error string, so it is built before clearError.
    const QString text = QStringLiteral("Comport Error %1: %2").arg(int(error)).arg(m_port.errorString());
    m_port.clearError();
    WriteLog(m_deviceName + QLatin1Char(' ') + text, 1);
    MyMessageDlg(QString(), text, mtError, mbOK);
}

// ---- the poll ----------------------------------------------------------------

void TElPunObj::Poll()
{
    // A poll during a read or a wait would take the reply that the running read expects.
    if (m_inPoll || m_waiting || !m_port.isOpen())
        return;
    CheckLineErrors();
    // CheckLineErrors may have closed the port, so it is tested again. Fewer than three bytes
    // match none of the messages looked for and stay for a later poll.
    if (!m_port.isOpen() || ReceiveBuffer.size() < 3)
        return;
    m_inPoll = true;
    ++g_busyStations;
    PollTimer.stop();
    // The station is polled on whatever a read met.
    const auto again = qScopeGuard([this] {
        // Runs on every way out, also on an exception. The timer starts only if the port is open,
        // since a line error during the read may have closed it for good.
        --g_busyStations;
        m_inPoll = false;
        if (m_port.isOpen())
            PollTimer.start();
    });
    if (System == 1)
        PollEmit();
    else
        PollSportIdent();
}

// Tells from the buffer whether a card was put in and how to read it: state 4 for the base
// messages, which give no card number here, and state 5 for the extended ones, which do. The
// buffer is not changed, and kind and state are set only when the result is true.
bool TElPunObj::TestCardInserted(int &kind, int &state, qint32 &cardNo) const
{
    const QByteArray &b = ReceiveBuffer;
    if (b.size() < 4)
        return false;
    cardNo = 0;
    if (b.endsWith(QByteArray("\x02\x46\x49\x03", 4))) {
        kind = ckSI5;
        state = 4;
        return true;
    }
    if (b.contains(QByteArray("\x02\x66", 2))) {
        kind = ckSI6;
        state = 4;
        return true;
    }
    static const struct {
        char cmd;
        int kind;
    } ext[3] = {{char(0xE5), ckSI5}, {char(0xE6), ckSI6}, {char(0xE8), ckSI8}};
    for (const auto &e : ext) {
        const QByteArray head{QByteArray(1, STX) + e.cmd + char(0x06)};
        for (int at = b.indexOf(head); at >= 0; at = b.indexOf(head, at + 1)) {
            // The CRC ends at index at + 10, so eleven bytes are needed from the head on. With
            // fewer, neither this head nor a later one can be checked.
            if (b.size() < at + 11)
                break;
            // CRC over command, length, station and card number (8 bytes).
            if (SiCrc(b, at + 2, 8) != SiWordAt(b, at + 10))
                continue;
            kind = e.kind;
            state = 5;
            // Of the four card-number bytes the first, b[at + 5], is left out of the number.
            cardNo = qint32(SiWord3(quint8(b[at + 6]), quint8(b[at + 7]), quint8(b[at + 8])));
            return true;
        }
    }
    return false;
}

void TElPunObj::PollSportIdent()
{
    int kind = 0, state = 0;
    qint32 frameCard = 0;
    if (TestCardInserted(kind, state, frameCard)) {
        CardKind = kind;
        ProtocolState = state;
        m_frameCardNo = frameCard;
        DumpHex(ReceiveBuffer);
        FlushDump();
        // The buffer must be empty before ReadCard, or the first WaitForReply would return the
        // card message as part of the reply.
        ReceiveBuffer.clear();
        // At detection the owner sees the number from the message, or 0 from a base station; the
        // read then replaces it with its own result.
        Readout.CardNo = frameCard;
        Fire(OnCardDetected);
        QElapsedTimer read;
        read.start();
        QCoreApplication::processEvents();
        Readout.CardNo = ReadCard();
        if (Readout.CardNo > 0 && WriteCardLog)
            WriteReadoutToLog(sysSportIdent);
        ReadDuration = read.elapsed() / 1000.0;
        // Fires for a failed read too, with CardNo -1. The log line comes before it, so trouble in
        // the owner's handler cannot cost the card its entry.
        Fire(OnCardRead);
    }
    const QByteArray &b = ReceiveBuffer;
    // Tested after the read as well, because the card may be taken out while it runs and its
    // removal message then lies in the buffer already.
    if ((b.size() >= 4 && b.endsWith(QByteArray("\x02\x46\x4F\x03", 4)))
        || b.startsWith(QByteArray("\x02\xE7\x06", 3))) {
        DumpHex(b);
        FlushDump();
        CardKind = 0;
        ReceiveBuffer.clear();
    }
    // Ten or more bytes that form no known message are dumped and dropped; a shorter rest stays,
    // as it may be the start of one.
    if (ReceiveBuffer.size() >= 10) {
        DumpHex(ReceiveBuffer);
        FlushDump();
        ReceiveBuffer.clear();
    }
}

// Reads the card in the way ProtocolState and CardKind ask for, then decodes CardMemory into
// Readout. Both must be set beforehand; a state other than 4 or 5 gives -1 without asking the
// station. A failed read skips the decoding, so Readout may still hold an earlier card's punches
// and the number must be looked at first.
qint32 TElPunObj::ReadCard()
{
    const bool dump = WriteCardLog && !NotBinLog;
    // Cleared first so that no byte of the last card is decoded with this one.
    CardMemory.Clear();
    // Set before the read, because the page loops pass it to SiPagesToRead.
    HeaderOffset = SiHeaderOffset(ProtocolState, CardKind);
    bool ok = false;
    if (ProtocolState == 5)
        ok = ReadSIStreamFromUnitFW5(dump);
    else if (ProtocolState == 4)
        ok = ReadSiBase(dump);
    if (dump)
        FlushDump();
    m_dumpLines.clear();
    if (LogLevel >= 3) {
        QString line = FoundationPorts.ClockNow().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")).leftJustified(19, QLatin1Char(' '), true)
            + QLatin1Char(' ');
        for (int r = 1; r <= 128; ++r)
            line += QString::number(r) + QLatin1Char(':') + QString::number(CardMemory.Rows[0][r]).leftJustified(3) + QLatin1Char(' ');
        AppendLinesBestEffort(EpunchDumpFolder() + QStringLiteral("/VESK-COMPORT%1.LOG").arg(PortNumber()), {line});
    }
    if (!ok)
        return -1;
    QList<quint32> raw;
    DecodeCardData(CardMemory, CardKind, HeaderOffset, SiDecodeContextOfStage(), Readout, &raw);
    if (LogLevel >= 3)
        WriteReadDiagnostics(raw);
    return Readout.CardNo;
}

void TElPunObj::WriteReadDiagnostics(const QList<quint32> &raw)
{
    RewriteLinesBestEffort(EpunchDumpFolder() + QStringLiteral("/el_punch%1.txt").arg(PortNumber()),
                           ElPunchDiagnosticLines(CardKind, Readout, raw));
    QStringList rows;
    for (int b = 0; b < 8; ++b) {
        rows << QStringLiteral("block:%1-------------------------------").arg(b + 1);
        for (int r = 1; r <= CardMemoryRows; ++r) {
            const quint8 v = CardMemory.Rows[b][r];
            rows << QStringLiteral("%1 %2   %3  %4").arg(r, 6).arg(r - 2, 3).arg(v, 3).arg(v >= 32 ? QChar(v) : QChar(' '));
        }
    }
    RewriteLinesBestEffort(EpunchDumpFolder() + QStringLiteral("/el_punch1-%1.log").arg(PortNumber()), rows);
}

// Reads page by page from a base station: sends the command, feeds what arrives to the page until
// it ends or time runs out, and asks for the next page only when the one before is good. ACK goes
// out only after a complete read.
bool TElPunObj::ReadSiBase(bool dump)
{
    QElapsedTimer total;
    total.start();
    const qint64 limit = CardKind == ckSI5 ? 6000 : 10000;
    // The setting is in tenths of a second: 30 gives 3000 ms for a page.
    const qint64 pageTimeout = VeskConfig.SITimeOutPage * 100;
    const double step = m_port.baudRate() == 38400 ? ReadTimeOuts[1] : ReadTimeOuts[0];
    const QList<int> blocks = SiPageBlocks(CardKind, 0);
    int pages = CardKind == ckSI5 ? 1 : 7;
    // Indexed by block number, not by reading order; blocks[p] leads from the order to the block.
    std::array<bool, 8> good{};
    for (int p = 0; p < pages; ++p) {
        const int block = blocks[p];
        if (p > 0 && !good[blocks[p - 1]])
            return false;
        if (total.elapsed() >= limit)
            return false;
        const QByteArray cmd = CardKind == ckSI5 ? QByteArray("\xFF\x02\x02\x31\x03", 5)
                                                 : QByteArray("\xFF\x02\x02\x61\x10", 5) + char(block) + ETX;
        SendText(cmd);
        if (dump)
            DumpHex(cmd);
        TSiBasePage page(CardKind, block);
        QElapsedTimer pageTime;
        pageTime.start();
        // Time is checked only between waits, so a page can overrun its limit by about one step.
        // The port test ends the loop when a line error has closed the port.
        while (!page.Ended() && pageTime.elapsed() < pageTimeout && total.elapsed() < limit && m_port.isOpen()) {
            const QByteArray data = WaitForReply(step);
            if (data.isEmpty())
                continue;
            if (dump)
                DumpHex(data);
            page.Feed(data, CardMemory);
        }
        good[block] = page.Good(CardMemory);
        // Seven is only the starting value: the count depends on what the card memory holds, so
        // the loop's bound is set anew after each page.
        if (CardKind == ckSI6)
            pages = SiPagesToRead(CardKind, 0, CardMemory, HeaderOffset);
    }
    // The loop tested each earlier page before asking for the next, but nothing follows the last
    // page, so it is tested here.
    if (!good[0] || !good[blocks[pages - 1]])
        return false;
    SendText(QByteArray(1, ACK));
    if (dump)
        DumpHex(QByteArray(1, ACK));
    return true;
}

// Reads through the extended protocol: pages as in ReadSiBase, but in an order that depends on the
// card series, with CRC-framed commands and up to three attempts.
bool TElPunObj::ReadSIStreamFromUnitFW5(bool dump)
{
    WriteLog(QStringLiteral("ReadSIStreamFromUnitFW5(): "), 2);
    QElapsedTimer total;
    total.start();
    const qint64 limit = CardKind == ckSI5 ? 6000 : 10000;
    const qint64 pageTimeout = VeskConfig.SITimeOutPage * 100;
    const double step = m_port.baudRate() == 38400 ? ReadTimeOuts[3] : ReadTimeOuts[2];
    // The number from the card message picks the series, since the card memory is still empty. The
    // qMax keeps a negative number from turning into a huge unsigned one.
    const int series = GetSiCardType(quint32(qMax(m_frameCardNo, 0)));
    const QList<int> blocks = SiPageBlocks(CardKind, series);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // The limit is checked only before an attempt; a running one is not cut.
        if (total.elapsed() >= limit)
            break;
        WriteLog(QStringLiteral("  Attempt: %1").arg(attempt), 2);
        // Each attempt starts with no good page, so it asks for the pages again from the first.
        std::array<bool, 8> good{};
        int pages = CardKind == ckSI5 ? 1 : CardKind == ckSI6 ? 7 : 2;
        for (int p = 0; p < pages; ++p) {
            const int block = blocks[p];
            WriteLog(QStringLiteral("  Reading page (in order): %1").arg(p + 1), 3);
            if (p > 0 && !good[blocks[p - 1]]) {
                WriteLog(QStringLiteral("  Previous page not read: %1").arg(blocks[p - 1] + 1), 1);
                // This ends the whole read, not just the attempt, so another attempt follows only
                // when the last page asked for was the bad one.
                return false;
            }
            WriteLog(QStringLiteral("  Page (number): %1").arg(block + 1), 3);
            QByteArray cmd;
            if (CardKind == ckSI5) {
                cmd = QByteArray("\x02\xB1\x00\xB1\x00\x03", 6);
            } else {
                QByteArray body;
                body.append(char(CardKind == ckSI6 ? 0xE1 : 0xEF)).append(char(0x01)).append(char(block));
                // The CRC covers the command, the length byte 1 and the block number; STX and ETX
                // stand outside it.
                cmd = QByteArray(1, STX) + body + SiWordToText(SiCrc(body, 1, 3)) + ETX;
            }
            SendText(cmd);
            if (dump)
                DumpHex(cmd);
            TSiExtendedPage page(CardKind, block);
            QElapsedTimer pageTime;
            pageTime.start();
            while (!page.Complete() && pageTime.elapsed() < pageTimeout && m_port.isOpen()) {
                const QByteArray data = WaitForReply(step);
                if (data.isEmpty())
                    continue;
                if (dump)
                    DumpHex(data);
                page.Feed(data, CardMemory);
            }
            good[block] = page.Good(CardMemory);
            // Found anew after each page, because the memory read so far may change how many pages
            // are needed.
            pages = SiPagesToRead(CardKind, series, CardMemory, HeaderOffset);
            WriteLog(QStringLiteral("  Number of pages to be read: %1").arg(pages), 3);
        }
        if (good[0] && good[blocks[pages - 1]]) {
            SendText(QByteArray(1, ACK));
            if (dump)
                DumpHex(QByteArray(1, ACK));
            WriteLog(QStringLiteral("  Read completed:"), 2);
            return true;
        }
        // One digit for each block, in block order: 11000000 says that blocks 0 and 1 are good.
        QString flags;
        for (bool g : good)
            flags += g ? QLatin1Char('1') : QLatin1Char('0');
        WriteLog(QStringLiteral("  Read failed. Blocks: ") + flags, 2);
    }
    return false;
}

// ---- Emit ------------------------------------------------------------------------

void TElPunObj::PollEmit()
{
    const TEmitOptions opt = EmitOptionsNow();
    // Frames that lay in the buffer when the poll began, each judged by that
    // moment; what arrives meanwhile waits for the next poll.
    int pending = int(ReceiveBuffer.size());
    const qint64 polled = m_clock.elapsed();
    while (pending > 0) {
        const TEmitCut cut = FindEmitFrame(ReceiveBuffer.left(pending), EmitReaderType, opt);
        if (cut.kind == TEmitCut::None)
            break;
        const QByteArray frame = ReceiveBuffer.mid(cut.start, cut.end - cut.start);
        if (cut.start > 0)
            WriteLog(QStringLiteral("%1 Emit: %2 bytes before the frame skipped").arg(m_deviceName).arg(cut.start), 2);
        if (cut.kind == TEmitCut::Status) {
            WriteLog(QStringLiteral("%1 Emit status message %2").arg(m_deviceName, QString::fromLatin1(frame.toHex(' ').toUpper())), 3);
        } else if (WriteCardLog) {
            AppendLinesBestEffort(DumpFile(QStringLiteral("B")), HexDumpLines(ReceiveBuffer.left(cut.end)));
        }
        // The bytes after the frame stay: they may hold the next card.
        ChangeBuffer(1, cut.end + 1);
        pending -= cut.end;
        if (cut.kind != TEmitCut::Status)
            TakeEmitFrame(frame, cut.kind, opt, polled);
    }
    EmitTrimBuffer(ReceiveBuffer, EmitReaderType);
}

void TElPunObj::TakeEmitFrame(const QByteArray &frame, TEmitCut::Kind kind, const TEmitOptions &opt, qint64 tick)
{
    Fire(OnCardDetected);
    QElapsedTimer read;
    read.start();
    QCoreApplication::processEvents();
    Readout.ReadClock = GetClockTime();
    // The decoders write only what they find in the frame, so the punches of the last card must go
    // first. ReadClock, set just before, is left alone.
    InitReadoutRecord(Readout);
    bool accepted;
    if (kind == TEmitCut::Text) {
        if (WriteCardLog)
            AppendLinesBestEffort(DumpFile(QStringLiteral("A")), {TextDumpLine(frame)});
        accepted = ParseEmitTextFrame(frame, opt, Readout, [this] { Fire(OnCardRead); });
    } else {
        accepted = DecodeEmitFrame(frame, EmitReaderType, opt, Readout);
    }
    if (!accepted) {
        WriteLog(QStringLiteral("%1 Emit frame dropped").arg(m_deviceName), 1);
        return;
    }
    if (Readout.CardNo <= 0)
        return;
    // Measured from the start of the poll, so the pauses spent on other frames of the same poll do
    // not count as time between two reads. A LastCardTick of -1 means that no card was taken yet.
    if (Readout.CardNo == LastCardNo && LastCardTick >= 0 && tick - LastCardTick < VeskConfig.SITimeOutPage * 100) {
        // The reader repeats a card while it lies there. No pause: a run of
        // repeats must not outlast the window and come back as a new read.
        Readout.CardNo = 0;
        ReadDuration = read.elapsed() / 1000.0;
        Fire(OnCardRead);
        return;
    }
    // Logged before the shift, so the line gets the clocks as they were decoded.
    if (WriteCardLog)
        WriteReadoutToLog(sysEmit);
    const TCardLogContext ctx = CardLogContextNow();
    // The reference uses CheckClock as decoded, so it must be found before ShiftEmitTimes
    // overwrites that clock. A zero time of 10:30 adds 630 minutes.
    const double start = AddTimes(EmitReferenceTime(Readout.ReadClock, Readout.CheckClock, Readout.CardNo, ctx),
                                  ctx.Zero.hour * 60 + ctx.Zero.minute);
    ShiftEmitTimes(Readout, start);
    LastCardNo = Readout.CardNo;
    LastCardTick = tick;
    // Bytes that arrive during the pause are only collected, since m_inPoll and m_waiting both
    // keep a new poll out.
    Pause(500);
    ReadDuration = read.elapsed() / 1000.0;
    Fire(OnCardRead);
}

} // namespace vesk
