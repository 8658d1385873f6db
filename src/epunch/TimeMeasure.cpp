/*
 * Receives finish times from a serial timer and keeps captured times in per-channel files that can
 * be followed from a saved offset. On the serial path, port bytes become text, a buffer cuts it
 * into lines at the device's line end, and each line is decoded by the field positions read from
 * the definition file. LoadDevices must run before ChooseDevice, which sets the positions and line
 * end that later lines are decoded with. On the file path, times are appended as text lines, and a
 * follower hands them one by one to a store function, moving its pointer only after a line is
 * dealt with.
 */
#include "epunch/TimeMeasure.h"

#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "devices/ComPorts.h"
#include "epunch/CardLog.h"
#include "epunch/EpunchFiles.h"
#include "foundation/DebugLog.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vesk {

namespace {

const QString DevicesFile = QStringLiteral("TimeMeasureDevices.cfg");

quint8 ByteSetting(const IniFile &ini, const QString &section, const char *key, int def)
{
    // Positions and lengths are bytes; a value beyond them cannot fit any
    // line and is held at the ends, so the line is refused as too short.
    return quint8(qBound(0, ini.ReadInteger(section, QLatin1String(key), def), 255));
}

// A field of the line: its text, or "" when the line has no such field.
// False when the line ends before the field does.
bool Field(const QString &line, int begin, int length, QString &text)
{
    // Positions count from 1, and a begin or length of 0 means the device has no such field. With
    // begin 3 and length 2 the text is characters 3 and 4, so the line must hold at least 3 - 1 +
    // 2 = 4 characters.
    text.clear();
    if (begin <= 0 || length <= 0)
        return true;
    if (begin - 1 + length > line.size())
        return false;
    text = line.mid(begin - 1, length);
    return true;
}

// Blanks around a number are allowed and an empty field counts 0.
bool FieldNumber(const QString &text, int &value)
{
    const QString t = text.trimmed();
    value = 0;
    if (t.isEmpty())
        return true;
    // Only the digits 0 to 9 pass, so a sign, a decimal point or a blank inside the number refuses
    // the field.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // Nine digits at most, 999999999, fit an int, so toInt cannot overflow below.
    if (t.size() > 9)
        return false;
    value = t.toInt();
    return true;
}

} // namespace

QString TimingDevicesFileName()
{
    // A file in the user folder takes precedence over the one in the program folder. When neither
    // has it, the user folder path is returned, and that is the path the error message names.
    for (const QString &folder : {UserFolder(), ProgramFolder()}) {
        const QString found = FindFileAnyCase(folder, DevicesFile);
        if (!found.isEmpty())
            return found;
    }
    return UserFolder() + QLatin1Char('/') + DevicesFile;
}

bool TimingDevicesFileExists() { return QFileInfo(TimingDevicesFileName()).isFile(); }

bool CheckTimingDevicesFile()
{
    if (TimingDevicesFileExists())
        return true;
    MyMessageDlg(QString(),
                 L("Definiční soubor %s nebyl nalezen.", "Definition file %s was not found.")
                     .replace(QStringLiteral("%s"), QDir::toNativeSeparators(TimingDevicesFileName())),
                 mtError, mbOK);
    return false;
}

QStringList TimingDeviceNames(const IniFile &ini) { return ini.ReadSections(); }

// Keys absent from the section take the defaults here. Since the begin positions default to 0, a
// field that the section does not place is read as empty and counts 0.
void ReadTimingDevice(const IniFile &ini, const QString &section, TTimingDevice &device)
{
    device.HoursBegin = ByteSetting(ini, section, "HoursBegin", 0);
    device.HoursLength = ByteSetting(ini, section, "HoursLength", 0);
    device.MinutesBegin = ByteSetting(ini, section, "MinutesBegin", 0);
    device.MinutesLength = ByteSetting(ini, section, "MinutesLength", 0);
    device.SecondsBegin = ByteSetting(ini, section, "SecondsBegin", 0);
    device.SecondsLength = ByteSetting(ini, section, "SecondsLength", 2);
    device.SecondsPartBegin = ByteSetting(ini, section, "SecondsPartBegin", 0);
    device.SecondsPartMaxLength = ByteSetting(ini, section, "SecondsPartMaxLength", 2);
    device.ChannelBegin = ByteSetting(ini, section, "ChannelBegin", 0);
    device.ChannelLength = ByteSetting(ini, section, "ChannelLength", 0);
    device.DayTime = ini.ReadBool(section, QStringLiteral("DayTime"), false);
    device.EndLineCR = ini.ReadBool(section, QStringLiteral("EndLineCR"), true);
    device.EndLineLF = ini.ReadBool(section, QStringLiteral("EndLineLF"), true);
    // The line end is built from the two switches and may hold two, one or no characters; with
    // both switches off it stays empty and TakeLine never finds a line.
    device.EndLine.clear();
    if (device.EndLineLF)
        device.EndLine += QLatin1Char('\n');
    if (device.EndLineCR)
        device.EndLine += QLatin1Char('\r');
}

// Each check returns early with Error set and Ok left unset, so a caller must look at Ok before
// using Time. A refused line may already carry its Channel.
TTimerReading DecodeTimerLine(const QString &line, const TTimingDevice &d)
{
    TTimerReading r;
    QString channel, hours, minutes, seconds, part;
    // The channel is cut to 10 characters because IsUsableChannelName refuses longer names.
    if (!Field(line, d.ChannelBegin, std::min<int>(d.ChannelLength, 10), channel)
        || !Field(line, d.HoursBegin, d.HoursLength, hours) || !Field(line, d.MinutesBegin, d.MinutesLength, minutes)
        || !Field(line, d.SecondsBegin, d.SecondsLength, seconds)
        || !Field(line, d.SecondsPartBegin, 2, part)) {
        r.Error = QStringLiteral("line too short for the fields of the device");
        return r;
    }
    int h = 0, m = 0, s = 0, hs = 0;
    if (!FieldNumber(hours, h) || !FieldNumber(minutes, m) || !FieldNumber(seconds, s) || !FieldNumber(part, hs)) {
        r.Error = QStringLiteral("a time field is not a number");
        return r;
    }
    // Minutes count on past 59 only when the line has no hours.
    if (s > 59 || (d.HoursBegin > 0 && d.HoursLength > 0 && m > 59)) {
        r.Error = QStringLiteral("seconds or minutes out of range");
        return r;
    }
    r.Channel = channel.trimmed();
    if (!IsUsableChannelName(r.Channel)) {
        r.Error = QStringLiteral("channel cannot name a file");
        return r;
    }
    // The time is in minutes.seconds form, with hours folded into the minutes. Hours 1, minutes 2,
    // seconds 3 and part 45 give 60 + 2 + 0.03 + 0.0045 = 62.0345.
    r.Time = double(h) * 60 + m + s / 100.0 + hs / 10000.0;
    r.Ok = true;
    return r;
}

void TTimerLineBuffer::SetLineEnd(const QString &lineEnd) { m_lineEnd = lineEnd; }

void TTimerLineBuffer::Append(const QString &text)
{
    m_pending += text;
    if (m_pending.size() <= MaxPending)
        return;
    // Keep the tail: a line end may still come for it.
    const qsizetype drop = m_pending.size() - MaxPending;
    WriteLog(QStringLiteral("Timer text without a line end dropped: %1 characters").arg(drop), 1);
    m_pending.remove(0, drop);
}

bool TTimerLineBuffer::TakeLine(QString &line)
{
    // An empty result with true is a blank line; only the return value tells whether a line was
    // found.
    line.clear();
    // A description without any line end recognises no line.
    if (m_lineEnd.isEmpty())
        return false;
    const qsizetype end = m_pending.indexOf(m_lineEnd);
    if (end < 0)
        return false;
    line = m_pending.left(end);
    // The line end is removed along with the line, so the next search starts at the first
    // character of the following line.
    m_pending.remove(0, end + m_lineEnd.size());
    return true;
}

// Rounds on whole hundredths of a second, which avoids binary fractions, and works on the absolute
// value so that negative times round symmetrically.
double RoundCapturedTime(double time, int rounding)
{
    const bool negative = time < 0;
    qint64 n = std::abs(qint64(TimeToHundredths(time)));
    const qint64 h = n % 100;
    qint64 rounded = h;
    switch (rounding) {
    case trCutHundredths:
        rounded = h / 10 * 10;
        break;
    // Rounds to tenths with a tie going to the even tenth: 45 hundredths become 40, 55 become 60.
    // With 96 the tenths reach 10 and rounded is 100, which the addition to n below carries into
    // the next second.
    case trRoundHundredths: {
        qint64 tenths = h / 10;
        const qint64 rest = h % 10;
        if (rest > 5 || (rest == 5 && tenths % 2 == 1))
            ++tenths;
        rounded = tenths * 10;
        break;
    }
    case trCutTenths:
        rounded = 0;
        break;
    // Rounds to whole seconds, a half going up: 49 hundredths become 0, while 50 become 100 and so
    // add a second.
    case trRoundTenths:
        rounded = h >= 50 ? 100 : 0;
        break;
    default:
        break;
    }
    n += rounded - h;
    // Rounding up can push n past the 32-bit range, so it is held at the maximum before the cast.
    const double x = HundredthsToTime(qint32(std::min<qint64>(n, std::numeric_limits<qint32>::max())));
    return negative ? -x : x;
}

QString TimesFileName(const QString &channel)
{
    return EventBasePath + QLatin1Char('_') + channel + QStringLiteral(".tdl");
}

QString TimesPointerFileName(const QString &channel)
{
    return EventBasePath + QLatin1Char('_') + channel + QStringLiteral(".tdc");
}

// The channel becomes part of a file name, so dots, path separators and non-ASCII letters are
// refused. An empty name is accepted, as a device without a channel field yields one.
bool IsUsableChannelName(const QString &channel)
{
    if (channel.size() > 10)
        return false;
    for (QChar c : channel)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))))
            return false;
    return true;
}

namespace {

// A journal line quietly, with the failure as "Cannot write to file ...: ...".
bool AppendTimeLine(const QString &fileName, const QString &line, QString *cause)
{
    // Without a cause the plain journal append does the work; with one, the failure text goes to
    // the caller.
    if (!cause)
        return AppendJournalLine(fileName, line);
    const QByteArray bytes = ToCodePage(line) + "\r\n";
    QString error;
    const bool ok = AppendJournalBytesQuietly(fileName, bytes, error);
    // The backup copy is written even when the main file failed, and its outcome does not change
    // the result.
    AppendJournalBackupCopy(fileName, bytes);
    if (!ok)
        *cause = FormatPercentS(L("Nelze zapsat do souboru %s: %s", "Cannot write to file %s: %s"), {fileName, error});
    return ok;
}

} // namespace

bool AppendTimesFileTime(const QString &channel, double time, QString *cause)
{
    // An unusable name fails without touching cause, so the caller may find no text there.
    if (!IsUsableChannelName(channel))
        return false;
    return AppendTimeLine(TimesFileName(channel), TimeToText(2, time), cause);
}

qint64 ReadTimesPointer(const QString &channel)
{
    if (!IsUsableChannelName(channel))
        return 0;
    return ReadCardLogPointer(TimesPointerFileName(channel));
}

bool WriteTimesPointer(const QString &channel, qint64 offset, QString *cause)
{
    if (!IsUsableChannelName(channel))
        return false;
    return WriteCardLogPointer(TimesPointerFileName(channel), offset, cause);
}

bool PeekTimesFileLine(const QString &channel, qint64 offset, QString &line, qint64 &consumed)
{
    line.clear();
    consumed = 0;
    if (!IsUsableChannelName(channel))
        return false;
    const QString file = TimesFileName(channel);
    // Nothing lies beyond the offset, which also covers a file that has become shorter than it.
    if (FileByteCount(file, true) <= offset)
        return false;
    // A line still being written (no line end yet) waits for the next look.
    return TakeCardLogLine(file, offset, line, consumed);
}

// Resumes from the pointer saved on disk, so lines taken in an earlier run are not offered again.
void TTimesFileFollower::SetChannel(const QString &channel)
{
    m_channel = channel;
    m_offset = ReadTimesPointer(channel);
    m_trouble.clear();
    m_pointerUnsaved = false;
}

// Takes at most one line per call. When store fails the offset stays put, and the next call offers
// the same line again. A line without a time is passed over as trNoTime, so it cannot block those
// behind it.
TTimesFileFollower::TResult TTimesFileFollower::Next(const std::function<bool(double, QString &)> &store, QString &line)
{
    qint64 consumed = 0;
    QString cause;
    if (!PeekTimesFileLine(m_channel, m_offset, line, consumed)) {
        // With no new line waiting, the time is used to save a pointer that failed to be written
        // earlier.
        if (m_pointerUnsaved && WriteTimesPointer(m_channel, m_offset, &cause)) {
            m_pointerUnsaved = false;
            m_trouble.clear();
        }
        return trNone;
    }
    // The pointer as it stands, written again: a disk that takes it now
    // takes the next one after the time is stored.
    if (!WriteTimesPointer(m_channel, m_offset, &cause)) {
        m_trouble = cause;
        return trFailed;
    }
    double time = 0;
    const bool hasTime = TimesFileLineTime(line, time);
    if (hasTime && !store(time, cause)) {
        m_trouble = cause;
        return trFailed;
    }
    // The offset in memory moves even if the write below fails, so this follower does not store
    // the same time twice.
    m_offset += consumed;
    m_trouble.clear();
    // Should this one fail after all, it is written again at the next look.
    m_pointerUnsaved = !WriteTimesPointer(m_channel, m_offset, &cause);
    if (m_pointerUnsaved)
        m_trouble = cause;
    return hasTime ? trTaken : trNoTime;
}

bool TimesFileLineTime(const QString &line, double &time)
{
    time = 0;
    TPackedTime p;
    if (line.trimmed().isEmpty() || !TextToPackedTime(line, p) || IsNoTime(p))
        return false;
    time = PackedTimeToReal(p);
    return true;
}

QString CapturedTimeLogLine(double time) { return FinishTimesLogLine(0, TimeToText(1, time)); }

bool AppendCapturedTimeLog(int lane, double time, QString *cause)
{
    return AppendTimeLine(GetFinishTimesLogFileName(lane), CapturedTimeLogLine(time), cause);
}

QString TimingRawLogFileName() { return UserFolder() + QStringLiteral("/TimeMeasureDevices.log"); }

void WriteTimingRawLog(const QString &received)
{
    // Character 2 marks where each received piece ended, since pieces need not match the timer's
    // lines.
    AppendLinesBestEffort(TimingRawLogFileName(), {received + QChar(0x02)});
}

// --- serial timer

TTimerPort::TTimerPort(QObject *parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &TTimerPort::ReadPending);
}

TTimerPort::~TTimerPort()
{
    // Disconnected first, so that closing the port cannot call back into an object being
    // destroyed.
    m_port.disconnect(this);
    if (m_port.isOpen())
        m_port.close();
}

bool TTimerPort::SetActive(bool on)
{
    m_error.clear();
    if (!on) {
        if (m_port.isOpen())
            m_port.close();
        return true;
    }
    // An open port is kept as it is; a changed port number takes effect only at the next opening.
    if (m_port.isOpen())
        return true;
    m_port.setPortName(SerialDevicePath(m_portNumber));
    if (!m_port.open(QIODevice::ReadOnly)) {
        m_error = m_port.errorString();
        WriteLog(QStringLiteral("Timer port %1 (%2) not opened: %3").arg(DeviceName(), m_port.portName(), m_error), 1);
        return false;
    }
    m_port.setBaudRate(2400);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

void TTimerPort::ReadPending()
{
    const QByteArray bytes = m_port.readAll();
    if (bytes.isEmpty())
        return;
    // Latin-1 turns each byte into exactly one character, so field positions count bytes and a
    // piece may end anywhere without spoiling the text.
    if (OnReceived)
        OnReceived(QString::fromLatin1(bytes));
}

} // namespace vesk

namespace vesk {

TTimerReader::TTimerReader(QObject *parent) : QObject(parent)
{
    m_port.OnReceived = [this](const QString &text) { Received(text); };
}

QStringList TTimerReader::LoadDevices()
{
    m_devices.reset();
    if (!TimingDevicesFileExists())
        return {};
    m_devices = std::make_unique<IniFile>(TimingDevicesFileName());
    return TimingDeviceNames(*m_devices);
}

void TTimerReader::ChooseDevice(const QString &name)
{
    m_device = TTimingDevice();
    if (m_devices && !name.isEmpty())
        ReadTimingDevice(*m_devices, name, m_device);
    m_buffer.SetLineEnd(m_device.EndLine);
    // Text left from the previous device must not be cut by the new line end and positions.
    m_buffer.Clear();
}

bool TTimerReader::SetReading(bool on, int portNumber)
{
    if (!on) {
        m_port.SetActive(false);
        m_port.SetPortNumber(portNumber);
        return true;
    }
    if (m_port.IsActive())
        return true;
    m_port.SetPortNumber(portNumber);
    // Drops a partial line left from before the port was closed, which would otherwise be joined
    // to the first new text.
    m_buffer.Clear();
    if (m_port.SetActive(true))
        return true;
    MyMessageDlg(QString(),
                 L("Port %s nelze otevřít: ", "Port %s cannot be opened: ").replace(QStringLiteral("%s"), m_port.DeviceName())
                     + m_port.Error(),
                 mtError, mbOK);
    return false;
}

// Text is appended before the m_receiving check, so a nested call only adds to the buffer and the
// outer loop takes those lines in order. OnLine also gets refused lines and has to check
// reading.Ok.
void TTimerReader::Received(const QString &text)
{
    if (OnText)
        OnText(text);
    m_buffer.Append(text);
    // A question shown for one line lets further text arrive: it waits here.
    if (m_receiving)
        return;
    m_receiving = true;
    QString line;
    while (m_buffer.TakeLine(line)) {
        const TTimerReading reading = DecodeTimerLine(line, m_device);
        if (!reading.Ok)
            WriteLog(QStringLiteral("Timer line refused (%1): %2").arg(reading.Error, line), 1);
        if (OnLine)
            OnLine(line, reading);
    }
    m_receiving = false;
}

} // namespace vesk
