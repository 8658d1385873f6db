/*
 * Takes control punches that arrive by radio during the race and stores them as split times of the
 * run that holds the card. Bytes from the serial port are collected into frames and decoded, while
 * a text file is polled once a second for complete lines; both paths end in StoreRadioSplit. Its
 * answer steers what follows: a skipped punch is finished with, a failed one is tried again.
 * Punches from the port or typed by hand wait in a list in memory, whereas a failed file line
 * simply stays behind the saved file offset. Errors go to the logs and a status text, so polling
 * never waits for a click.
 */
#include "epunch/RadioReader.h"

#include "courses/CourseOfRun.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/RunFields.h"
#include "devices/ComPorts.h"
#include "epunch/CardLog.h"
#include "epunch/EpunchFiles.h"
#include "epunch/SiCard.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/WholeFiles.h"
#include "platform/IniFile.h"
#include "results/CardReadout.h"
#include "epunch/EpunchPorts.h"
#include "foundation/FoundationPorts.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <exception>
#include <cmath>

namespace vesk {

namespace {

// Every readout stores a finish row under this punch number.
constexpr int ReadoutFinishPunchNo = 99;
// Lines of the radio file taken in one poll, so a long backlog does not
// hold the window.
constexpr int MaxLinesPerPoll = 500;

QString Hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

// Positions count from 1, as in the frame layouts below; the caller checks the frame size first.
quint8 At(const QByteArray &frame, int position) { return quint8(frame[position - 1]); }

// Gives minutes.seconds, not decimal minutes: 3725 seconds become 62.05. The first division is a
// whole-number one.
double RadioSecondsToMinSec(quint32 seconds) { return seconds / 60 + (seconds % 60) / 100.0; }

// The punching code the station of a course point records.
int PunchingCode(int number)
{
    // The order matters: LoadControl fills ControlBuf, and only after it succeeded may the fields
    // be read. The call replaces whatever control the buffer held.
    if (IsControlCode(number) && LoadControl(CurrentStage, number) && !GetU8(ControlBuf, ControlField::SameECode))
        return GetU16(ControlBuf, ControlField::ECode);
    return number;
}

bool StoreRadioSplitOrThrow(qint32 cardNo, int code, double raceTime);

// Whether the card's readout is stored; no when that cannot be told now.
bool RadioCardReadOutOrNo(qint32 cardNo)
{
    // The answer only marks the listed line, so a failed lookup is logged and must not stop the
    // frame from being handled.
    try {
        return RadioCardReadOut(cardNo);
    } catch (const std::exception &e) {
        WriteRadioLog(QStringLiteral("Readout of card %1 not looked up: %2").arg(cardNo).arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
}

} // namespace

// Takes one byte and tells whether a frame is now complete or too long. After either answer the
// caller reads Bytes() and must call Reset before feeding on.
TRadioFrameBuffer::TResult TRadioFrameBuffer::Feed(quint8 byte, int firmware)
{
    if (firmware == 5) {
        // Fixed 19-byte frames without stuffing; a frame begins at an STX.
        if (m_bytes.isEmpty() && byte != quint8(STX))
            return frNone;
        m_bytes.append(char(byte));
        // An ETX value ends the frame only from the 19th byte on; a 03 as the seventh byte is
        // data.
        if (m_bytes.size() >= RadioFrameMax)
            return frOverflow;
        return byte == quint8(ETX) && m_bytes.size() > 18 ? frComplete : frNone;
    }
    // The byte after a DLE is taken as it is, so a value equal to STX, ETX or DLE can be part of
    // the data. The DLE itself is not kept.
    if (m_dle) {
        m_dle = false;
        if (m_stx && !m_etx)
            m_bytes.append(char(byte));
    } else if (byte == quint8(STX)) {
        // An unescaped STX always begins a frame: one without its ETX is lost.
        m_bytes = QByteArray(1, STX);
        m_stx = true;
        m_etx = false;
    } else if (!m_stx) {
        // Bytes before the first STX are the tail of a frame whose start was not seen.
        return frNone;
    } else if (byte == quint8(ETX)) {
        // The ETX is not stored here, unlike in the fixed frames, so positions in the decoder end
        // with the byte before it.
        m_etx = true;
        return frComplete;
    } else if (byte == quint8(DLE)) {
        m_dle = true;
    } else {
        m_bytes.append(char(byte));
    }
    return m_bytes.size() >= RadioFrameMax ? frOverflow : frNone;
}

// The flags go with the bytes: a DLE flag left standing would make the next STX count as data.
void TRadioFrameBuffer::Reset()
{
    m_bytes.clear();
    m_stx = m_etx = m_dle = false;
}

// Each layout is read only when the frame is long enough for its highest position. The race time
// is counted from the zero time of the stage.
TRadioPunch DecodeRadioFrame(const QByteArray &frame, int firmware, const TClockTime &zero, bool reading24h)
{
    TRadioPunch p;
    quint32 seconds = 0;
    quint8 pth = 0;
    bool twelveHour = false;
    if (firmware == 2 && frame.size() >= 8) {
        p.Code = At(frame, 3);
        p.CardNo = At(frame, 4) * 256 + At(frame, 5);
        pth = At(frame, 6);
        seconds = pth * 256u + At(frame, 7);
        // The checksum is the sum of positions 3 to 7 modulo 256: bytes 31, 1, 2, 3 and 4 need 41
        // at position 8.
        const int sum = At(frame, 3) + At(frame, 4) + At(frame, 5) + At(frame, 6) + At(frame, 7);
        p.Good = sum % 256 == At(frame, 8);
        // These frames carry no afternoon bit: the time is one of a 12-hour clock.
        twelveHour = true;
    } else if (firmware == 4 && frame.size() >= 10) {
        p.Code = At(frame, 4);
        p.CardNo = Si5CardNumber(At(frame, 5), At(frame, 6) * 256 + At(frame, 7));
        pth = At(frame, 9);
        seconds = DecodeSiPunchTime(At(frame, 3), pth, At(frame, 10), reading24h);
        p.Good = true;
    } else if (firmware == 5 && frame.size() >= 19) {
        p.Code = SiWord(At(frame, 4), At(frame, 5));
        p.CardNo = qint32(SiWord3(At(frame, 7), At(frame, 8), At(frame, 9)));
        pth = At(frame, 11);
        seconds = DecodeSiPunchTime(At(frame, 10), pth, At(frame, 12), reading24h);
        // The check value covers the fields from position 2 on and is compared with the word at
        // position 17, just before the closing ETX.
        p.Good = SiCrc(frame, 2, 15) == SiWordAt(frame, 17);
    }
    // High time bytes from F9 to FE also mark the time as invalid, even if seconds were computed
    // from them. Such a punch is still listed, but gives no split.
    p.ValidTime = !(pth >= 0xF9 && pth <= 0xFE) && seconds != SiNoTime;
    // The marker for no time must not reach the conversion, which would turn it into an ordinary
    // looking time.
    if (seconds == SiNoTime)
        p.RaceTime = NoPunchTime;
    else
        p.RaceTime = twelveHour ? DayTimeToRaceTime12h(zero, RadioSecondsToMinSec(seconds))
                                : DayTimeToRaceTime24h(zero, RadioSecondsToMinSec(seconds));
    p.Line = QStringLiteral("%1%2 %3").arg(p.Code, 3).arg(p.CardNo, 9).arg(p.RaceTime, 6, 'f', 2);
    return p;
}

// Settings 1 to 3 fix the frame layout. Anything else is automatic: 0, still unknown, until two
// bytes have arrived, then 5 when they are 02 D3 and otherwise 4. Layout 2 is therefore used only
// when it is set.
int RadioFirmware(int setting, const QByteArray &received)
{
    switch (setting) {
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 5;
    default:
        if (received.size() < 2)
            return 0;
        return received.startsWith(QByteArray("\x02\xD3", 2)) ? 5 : 4;
    }
}

bool RadioCardReadOut(qint32 cardNo)
{
    // Looks for the finish row that a readout stores, so no punches need to be loaded.
    return FindRecord(rkPunch, PunchKey(CurrentStage, cardNo, 0, ReadoutFinishPunchNo)) > 0;
}

// Skipped is final: no run for the card, no such control on its course, or no usable time. Failed
// means an exception, and the caller should try again. The cause may be null and is written only
// on failure.
TRadioStore StoreRadioSplit(qint32 cardNo, int code, double raceTime, QString *cause)
{
    // Called from the port's and the timer's events: a failure is handed
    // back for the punch to be kept, never raised into the event loop.
    try {
        return StoreRadioSplitOrThrow(cardNo, code, raceTime) ? TRadioStore::Stored : TRadioStore::Skipped;
    } catch (const std::exception &e) {
        if (cause)
            *cause = QString::fromUtf8(e.what());
        return TRadioStore::Failed;
    }
}

namespace {

bool StoreRadioSplitOrThrow(qint32 cardNo, int code, double raceTime)
{
    // Loads the run into RunBuf, from which the id and start time are taken next.
    if (cardNo <= 0 || !LoadRunByCard(CurrentStage, cardNo))
        return false;
    const qint32 runId = GetRecordId(rkRun);
    const double start = tablesupport::GetTime(RunBuf, RunField::StartTime);
    if (!LoadCourseOfRun() || CurrentCourse.Len <= 0)
        return false;
    // Positions as the readout numbers its splits: the start 0, the controls
    // 1..n in course order, the finish n + 1. The last one carrying the code wins.
    const int last = qMin(int(CurrentCourse.Len) + 1, CoursePositionCount - 1);
    // Only controls raise the counter; other course points get no position. With Len 4 and the
    // points start, 31, a point that is no control, 32, 33, finish, the positions are 0, 1, none,
    // 2, 3, 4.
    int controls = 0, found = -1;
    for (int p = 0; p <= last; ++p) {
        const int number = CurrentCourse.Codes[size_t(p)];
        int position = -1;
        if (p == 0)
            position = 0;
        else if (p == last)
            position = controls + 1;
        else if (IsControlCode(number) && controls < MaxCoursePositions)
            position = ++controls;
        if (position >= 0 && number > 0 && (number == code || PunchingCode(number) == code))
            found = position;
    }
    // A split is the time since the start, so without a start time there is nothing to store.
    if (found < 0 || start >= NoPunchTime || raceTime >= NoPunchTime)
        return false;
    // Times are minutes.seconds, so a plain subtraction would be wrong: 62.05 - 60.30 gives 1.75,
    // although 1:35 has passed.
    StoreSplitTime(CurrentStage, runId, found, SubtractTimes(raceTime, start), NoPunchTime);
    // Sent only after storing has succeeded, so a punch that failed and is tried again is not sent
    // twice. The sender is optional.
    if (EpunchPorts.RadioSplitSender)
        EpunchPorts.RadioSplitSender(runId, found, code);
    return true;
}

} // namespace

void WriteRadioLog(const QString &text)
{
    const QLocale locale;
    const QDateTime now = FoundationPorts.ClockNow();
    const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(now.time(), QLocale::LongFormat);
    // The stamp is padded to 20 characters but not cut, so a longer one moves the text to the
    // right.
    AppendLinesBestEffort(UserFolder() + QStringLiteral("/vesk-radio.log"),
                          {stamp.leftJustified(20) + text});
}

void WriteRadioLog(const QString &text, int level)
{
    if (LogLevelOn(level))
        WriteRadioLog(text);
}

// Derived from the card log's pointer file by replacing the last character but one with S, which
// keeps the two offsets in separate files: a name ending in "01" would end in "S1".
QString RadioOffsetFileName()
{
    QString name = GetCardLogPointerFileName(1, 1, true, true);
    if (name.size() >= 2)
        name[name.size() - 2] = QLatin1Char('S');
    return name;
}

// Reads fixed columns, counted from 0: card 0-7, code 10-12, time 14-23. A number that cannot be
// read becomes 0, and card 0 is skipped when storing. Trimming also removes the CR of a CR LF line
// end.
TRacomLine ParseRacomLine(const QString &line)
{
    TRacomLine r;
    r.CardNo = line.mid(0, 8).trimmed().toInt();
    r.Code = line.mid(10, 3).trimmed().toInt();
    r.TimeText = line.mid(14, 10).trimmed();
    return r;
}

// ---- the reader ----------------------------------------------------------------

TRadioReader::TRadioReader(QObject *parent) : QObject(parent)
{
    m_port.setBaudRate(4800);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    connect(&m_port, &QSerialPort::readyRead, this, &TRadioReader::OnReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // Clearing an error raises this signal again with NoError, which must not be reported.
        // Errors while the port is closed, such as a failed opening, are told by SetPortActive.
        if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError || e == QSerialPort::UnsupportedOperationError
            || !m_port.isOpen())
            return;
        // The text must be taken before clearError, which resets it.
        const QString text = QStringLiteral("Comport Error %1: %2").arg(int(e)).arg(m_port.errorString());
        m_port.clearError();
        WriteRadioLog(text);
        emit ListLine(text);
        // A station that went away gives no more data: the port is closed.
        if (e == QSerialPort::ResourceError) {
            m_port.close();
            emit PortClosed();
        }
    });
    // Both timers are only set up here: the file timer starts when the file is chosen as source,
    // the other one when a punch could not be stored.
    m_fileTimer.setInterval(1000);
    connect(&m_fileTimer, &QTimer::timeout, this, &TRadioReader::PollFile);
    m_heldTimer.setInterval(1000);
    connect(&m_heldTimer, &QTimer::timeout, this, &TRadioReader::StoreHeld);
    m_fileName = IniFile(UserIniPath()).ReadString(QStringLiteral("Options"), QStringLiteral("RacomSplitFile"), QString());
    WriteRadioLog(QStringLiteral("Data: "));
    RefreshFirmware();
    // Continues after the last line taken in an earlier session. A negative or unreadable number
    // counts as 0, which reads the file from its beginning.
    QFile f(RadioOffsetFileName());
    if (f.open(QIODevice::ReadOnly))
        m_offset = qMax<qint64>(0, QString::fromLatin1(f.readLine()).trimmed().toLongLong());
}

TRadioReader::~TRadioReader()
{
    m_fileTimer.stop();
    if (m_port.isOpen())
        m_port.close();
    m_received.clear();
}

void TRadioReader::RefreshFirmware()
{
    // Setting 0 leaves the firmware at 0 until HandleBytes has seen enough bytes.
    m_setting = std::clamp(int(VeskConfig.SIRadioVersion), 0, 3);
    m_firmware = RadioFirmware(m_setting, QByteArray());
    emit FirmwareChanged(m_firmware);
}

// Closes an open port first, so a call with active set also reopens it at a new speed. The result
// is false only when opening fails; punches still waiting to be stored are kept.
bool TRadioReader::SetPortActive(bool active, int baud, bool dtr)
{
    if (m_port.isOpen())
        m_port.close();
    if (!active)
        return true;
    RefreshFirmware();
    // Part of a frame from the time before must not be joined with the first bytes of the new
    // connection.
    m_frame.Reset();
    m_pending.clear();
    m_received.clear();
    const int port = qMax(1, int(GetU8(EventBuf, EventField::ReadoutPort1)));
    m_port.setPortName(SerialDevicePath(port));
    m_port.setBaudRate(baud);
    if (!m_port.open(QIODevice::ReadWrite)) {
        WriteRadioLog(QStringLiteral("COM%1 (%2) not opened: %3").arg(port).arg(m_port.portName(), m_port.errorString()));
        MyMessageDlg(QString(), QStringLiteral("Comport Error %1: %2").arg(int(m_port.error())).arg(m_port.errorString()),
                     mtError, mbOK);
        return false;
    }
    if (dtr)
        m_port.setDataTerminalReady(true);
    return true;
}

void TRadioReader::OnReadyRead() { HandleBytes(m_port.readAll()); }

// A chunk may hold part of a frame or several of them, so the state between calls lives in
// m_frame.
void TRadioReader::HandleBytes(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    // Raw bytes since the last frame, kept beside the frame buffer for recognising the firmware
    // and for the log entry of a bad frame.
    m_received.append(chunk);
    if (m_setting == 0 && m_received.size() > 1 && m_frame.Bytes().isEmpty()) {
        // Automatic: settled by the first bytes of a frame, so a chunk that
        // begins inside a frame does not switch it.
        const int fw = RadioFirmware(0, m_received);
        // An unknown firmware takes whatever is recognised; a known one changes only when the
        // bytes begin with STX.
        if (m_firmware == 0 || (m_received.startsWith(STX) && fw != m_firmware)) {
            m_firmware = fw;
            WriteRadioLog(Hex(m_received) + QStringLiteral("    ") + QString::number(fw));
            emit FirmwareChanged(m_firmware);
        }
    }
    // A single byte cannot settle the firmware. It is kept and fed with the next chunk: 02 alone
    // waits, then D3 arrives and both go through the frame buffer.
    if (m_firmware == 0) {
        m_pending.append(chunk);
        return;
    }
    const QByteArray bytes = m_pending + chunk;
    m_pending.clear();
    if (LogLevelOn(3))
        WriteRadioLog(QStringLiteral("data0: ") + QString::fromLatin1(bytes.toHex(' ')));
    for (char ch : bytes) {
        switch (m_frame.Feed(quint8(ch), m_firmware)) {
        case TRadioFrameBuffer::frOverflow:
            WriteRadioLog(QStringLiteral("Data: ") + Hex(m_frame.Bytes()));
            // The bytes collected are given up, and reading goes on at the next STX.
            m_frame.Reset();
            emit ListLine(QStringLiteral("Array overflow"));
            break;
        case TRadioFrameBuffer::frComplete:
            HandleFrame();
            break;
        case TRadioFrameBuffer::frNone:
            break;
        }
    }
    if (LogLevelOn(3))
        WriteRadioLog(QStringLiteral("data1: ") + QString::fromLatin1(m_frame.Bytes().toHex(' ')));
    // Without a complete frame the raw copy would keep growing.
    if (m_received.size() >= 20)
        m_received.clear();
}

// Decodes, stores and lists one complete frame. A frame that fails its check is listed and logged
// with its raw bytes, but never stored.
void TRadioReader::HandleFrame()
{
    emit FrameBusy(true);
    // Copies, because both buffers are cleared before the frame is handled.
    const QByteArray frame = m_frame.Bytes();
    const QByteArray received = m_received;
    m_frame.Reset();
    m_received.clear();
    WriteRadioLog(QStringLiteral("Data: ") + Hex(frame));
    // Read for each frame, so a change of the stage's zero time applies to the next punch.
    const TSiDecodeContext ctx = SiDecodeContextOfStage();
    const TRadioPunch p = DecodeRadioFrame(frame, m_firmware, ctx.Zero, ctx.Reading24h);
    WriteRadioLog(QStringLiteral("Window: ") + p.Line);
    if (p.Good) {
        // The last value marks the punch as coming from the port, which lets StoreHeld drop it if
        // the card is read out first.
        if (p.ValidTime && p.RaceTime < 500)
            StorePunch({p.CardNo, p.Code, p.RaceTime, true});
        // The mark at the line's end: 1 when the card's readout is already stored, 0 when it is
        // not or that could not be found out.
        const bool readOut = RadioCardReadOutOrNo(p.CardNo);
        const QString line = (p.ValidTime ? QString() : QStringLiteral("Err ")) + p.Line
            + (readOut ? QStringLiteral(" 1") : QStringLiteral(" 0"));
        emit ListLine(line);
        WriteRadioLog(line);
    } else {
        emit ListLine(QStringLiteral("CS Error ") + p.Line);
        WriteRadioLog(QStringLiteral("CS Error ") + p.Line + QLatin1Char(' ') + Hex(received));
    }
    emit FrameBusy(false);
}

// The timer starts even when the file is missing, so a file that appears later is picked up
// without choosing the source again.
void TRadioReader::SetFileActive(bool active)
{
    m_ticks = 0;
    SetTrouble(m_fileTrouble, QString());
    if (!active) {
        m_fileTimer.stop();
        return;
    }
    // Told once per choice of the source, when the user chooses it: the
    // poll itself only says it in the status line.
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        MyMessageDlg(QString(),
                     FillPercent(GetLangText(QStringLiteral("Soubor %s nebyl nalezen"), QStringLiteral("File %s not found")),
                                 {m_fileName}),
                     mtInformation, mbOK);
    m_fileTimer.start();
}

// The slot is the text of one source, file or waiting punches. An unchanged text returns at once,
// which keeps a trouble repeated every second out of the logs. The status joins both texts, and an
// empty one clears it.
void TRadioReader::SetTrouble(QString &slot, const QString &text)
{
    if (slot == text)
        return;
    slot = text;
    if (!text.isEmpty()) {
        WriteLog(text, 1);
        WriteRadioLog(text);
        emit ListLine(text);
    }
    QStringList all;
    for (const QString &t : {m_fileTrouble, m_heldTrouble})
        if (!t.isEmpty())
            all << t;
    const QString trouble = all.join(QStringLiteral("; "));
    if (trouble == m_trouble)
        return;
    m_trouble = trouble;
    emit Status(m_trouble);
}

void TRadioReader::PollFile()
{
    const bool wasOn = m_fileTimer.isActive();
    // Stopped while working, so the second until the next poll counts from the end of this one.
    m_fileTimer.stop();
    // Nothing here waits for a click: what fails is told in the status line
    // and the logs, once per change, and tried again at the next tick.
    QString trouble;
    const bool racomSize = ReadAppIniBool(QStringLiteral("Options"), QStringLiteral("RacomFileSize"), false);
    // A failed write is remembered and tried again at the next tick, even when no new line has
    // arrived.
    const auto saveOffset = [&] {
        QString error;
        m_offsetUnsaved = !WriteFileWhole(RadioOffsetFileName(), QByteArray::number(m_offset) + "\r\n", &error);
        if (m_offsetUnsaved)
            trouble = error;
    };
    if (m_offsetUnsaved)
        saveOffset();
    if (!m_fileName.isEmpty() && QFileInfo::exists(m_fileName)) {
        qint64 size = 0;
        try {
            size = FileByteCount(m_fileName, racomSize);
        } catch (const std::exception &e) {
            trouble = m_fileName + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
        if (size > m_offset) {
            // A line that keeps failing would otherwise write this entry at each tick.
            if (m_failedOffset != m_offset)
                WriteRadioLog(QStringLiteral("TFReadRadio.Timer1Timer 1 Size:%1 NewSize:%2").arg(m_offset).arg(size), 2);
            QFile f(m_fileName);
            QByteArray rest;
            if (f.open(QIODevice::ReadOnly) && f.seek(m_offset))
                rest = f.read(size - m_offset);
            else
                trouble = m_fileName + QStringLiteral(": ") + f.errorString();
            f.close();
            int from = 0;
            // Lines beyond the limit stay after the offset and are taken at the next tick.
            for (int n = 0; n < MaxLinesPerPoll; ++n) {
                // Only lines with their LF: the writer may still be adding to the last one.
                const int lf = rest.indexOf('\n', from);
                if (lf < 0)
                    break;
                const QByteArray line = rest.mid(from, lf - from);
                const TRacomLine r = ParseRacomLine(QString::fromLatin1(line));
                // A line read again after a failure was listed the first time.
                const bool again = m_failedOffset == m_offset;
                if (!again)
                    emit ListLine(QStringLiteral("%1 %2 %3").arg(r.Code).arg(r.CardNo).arg(r.TimeText));
                bool ok = false;
                const TSiDecodeContext ctx = SiDecodeContextOfStage();
                const double race = RacomTimeToRaceTime(r.TimeText, ctx.Zero, ok);
                // "No time" and a broken time give no split.
                QString cause;
                if (ok && race < NoPunchTime && StoreRadioSplit(r.CardNo, r.Code, race, &cause) == TRadioStore::Failed) {
                    // The line stays before the offset and is read again at the next tick.
                    m_failedOffset = m_offset;
                    trouble = FormatPercentS(L("Mezičas čipu %s na kontrole %s nebyl uložen, zůstává v souboru: %s",
                                               "The split of card %s at control %s was not stored, it stays in the file: %s"),
                                             {QString::number(r.CardNo), QString::number(r.Code), cause});
                    // Later lines wait too, so the splits are stored in file order and the offset
                    // never passes a line that failed.
                    break;
                }
                m_failedOffset = -1;
                from = lf + 1;
                // The offset counts the LF as well: at 100, a line of 25 bytes moves it to 126. It
                // moves only after storing, so a program that ends in between reads the line again
                // instead of losing it.
                m_offset += line.size() + 1;
                // The kept offset stays as it was when the new one cannot be
                // written: the split is stored, this window goes on from here.
                saveOffset();
                WriteRadioLog(QStringLiteral("TFreadRadio.Timer1Timer 1a Size:%1 NewSize:%1").arg(m_offset), 3);
                WriteRadioLog(QStringLiteral("TFReadRadio.Timer1Timer 2 CardNo:%1 %2 %3").arg(r.CardNo).arg(r.Code).arg(r.TimeText), 3);
            }
        }
    } else {
        trouble = FillPercent(GetLangText(QStringLiteral("Soubor %s nebyl nalezen"), QStringLiteral("File %s not found")),
                              {m_fileName});
    }
    // An empty text clears the trouble of an earlier tick.
    SetTrouble(m_fileTrouble, trouble);
    ++m_ticks;
    WriteRadioLog(QStringLiteral("TFReadRadio.Timer1Timer 6"), 3);
    if (wasOn)
        m_fileTimer.start();
    WriteRadioLog(QStringLiteral("TFReadRadio.Timer1Timer 7"), 3);
}

// The punch joins the end of the list and the whole list is tried at once. True means that nothing
// waits any more, not that a split was stored.
bool TRadioReader::StorePunch(const THeldPunch &punch)
{
    m_held.append(punch);
    StoreHeld();
    return m_held.isEmpty();
}

// Works from the oldest punch on and stops at the first failure, which starts the timer for
// another try. When the list is empty the timer stops and the trouble is cleared.
void TRadioReader::StoreHeld()
{
    while (!m_held.isEmpty()) {
        const THeldPunch &h = m_held.first();
        QString cause;
        // Stays Skipped when the card has been read out, so the punch is dropped. The lookup is
        // the one that throws: if it fails, the punch is held rather than judged without an
        // answer.
        TRadioStore result = TRadioStore::Skipped;
        try {
            // The card read out since gives its splits itself.
            if (!(h.FromPort && RadioCardReadOut(h.CardNo)))
                result = StoreRadioSplit(h.CardNo, h.Code, h.RaceTime, &cause);
        } catch (const std::exception &e) {
            result = TRadioStore::Failed;
            cause = QString::fromUtf8(e.what());
        }
        if (result == TRadioStore::Failed) {
            SetTrouble(m_heldTrouble,
                       FormatPercentS(L("Mezičas čipu %s na kontrole %s nebyl uložen: %s. Čekajících mezičasů: %s",
                                        "The split of card %s at control %s was not stored: %s. Splits waiting: %s"),
                                      {QString::number(h.CardNo), QString::number(h.Code), cause,
                                       QString::number(m_held.size())}));
            m_heldTimer.start();
            return;
        }
        // Stored and skipped punches both leave the list. This comes last because h refers to the
        // entry removed.
        m_held.removeFirst();
    }
    m_heldTimer.stop();
    SetTrouble(m_heldTrouble, QString());
}

// Uses the same list as the port, but is not marked as coming from it, so it is stored even when
// the card has already been read out.
void TRadioReader::ManualPunch(qint32 cardNo, int code, double raceTime)
{
    StorePunch({cardNo, code, raceTime, false});
}

} // namespace vesk
