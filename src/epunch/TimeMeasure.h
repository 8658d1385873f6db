#pragma once
// Timing devices: their descriptions in "TimeMeasureDevices.cfg", the lines
// a timer sends over a serial port and their decoding into race times, the
// rounding of captured finish times, the times file of a timer channel with
// its read pointer, and the finish-times log lines of captured times.
#include "platform/IniFile.h"

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vesk {

// Where a capture window takes its times from.
constexpr int tsButton = 0;
constexpr int tsSerialTimer = 1;
constexpr int tsTimesFile = 2;

// Roundings of a captured time, in the order the windows offer them.
constexpr int trCutHundredths = 0;
constexpr int trRoundHundredths = 1;
constexpr int trCutTenths = 2;
constexpr int trRoundTenths = 3;

// One timer: 1-based character positions and lengths of the fields in one
// received line; a position of 0 means the line has no such field.
struct TTimingDevice {
    quint8 HoursBegin = 0;
    quint8 HoursLength = 0;
    quint8 MinutesBegin = 0;
    quint8 MinutesLength = 0;
    quint8 SecondsBegin = 0;
    quint8 SecondsLength = 2;
    quint8 SecondsPartBegin = 0;
    quint8 SecondsPartMaxLength = 2; // kept; the hundredths are always two characters
    quint8 ChannelBegin = 0;
    quint8 ChannelLength = 0;
    bool DayTime = false;
    bool EndLineCR = true;
    bool EndLineLF = true;
    // LF first, then CR (both give LF CR, the way these timers end a line).
    QString EndLine;
};

// The description file: the user's own in the configuration folder, else
// the one installed beside the program. When neither exists, the name in
// the configuration folder (where the user is to put it).
QString TimingDevicesFileName();
bool TimingDevicesFileExists();
// False, after the error "Definition file %s was not found.", when missing.
bool CheckTimingDevicesFile();
// The devices described (the sections of the file).
QStringList TimingDeviceNames(const IniFile &ini);
void ReadTimingDevice(const IniFile &ini, const QString &section, TTimingDevice &device);

// A decoded timer line.
struct TTimerReading {
    bool Ok = false;
    QString Channel;
    double Time = 0; // minutes.seconds with hundredths
    QString Error;   // why the line was refused
};
// Decodes one line (without its line end). A line too short for the fields
// of the description, a field that is not a number, seconds or minutes out
// of range, or a channel that cannot name a file are refused.
TTimerReading DecodeTimerLine(const QString &line, const TTimingDevice &device);

// The text received from a timer, cut into lines at the device's line end.
class TTimerLineBuffer {
public:
    void SetLineEnd(const QString &lineEnd);
    // Adds received text; text without a line end beyond MaxPending
    // characters is dropped (logged), so a silent or wrong device cannot
    // fill the memory.
    void Append(const QString &text);
    // The next complete line without its end; false when there is none.
    bool TakeLine(QString &line);
    void Clear() { m_pending.clear(); }
    const QString &Pending() const { return m_pending; }
    static constexpr qsizetype MaxPending = 4096;

private:
    QString m_lineEnd;
    QString m_pending;
};

// Rounds the hundredths of a minutes.seconds time; a carry moves on into the
// seconds and minutes.
double RoundCapturedTime(double time, int rounding);

// The channel's times file (event path + "_" + channel + ".tdl") and its
// read pointer (".tdc").
QString TimesFileName(const QString &channel);
QString TimesPointerFileName(const QString &channel);
// Letters, digits, "-" and "_" only, at most 10: a channel names a file.
bool IsUsableChannelName(const QString &channel);
// Appends the time (hundredths) as a line of the channel's times file; with
// cause a failure is handed to the caller only (no box).
bool AppendTimesFileTime(const QString &channel, double time, QString *cause = nullptr);
qint64 ReadTimesPointer(const QString &channel);
// False with the cause ("Cannot write to file ...: ...").
bool WriteTimesPointer(const QString &channel, qint64 offset, QString *cause = nullptr);
// The next complete line of the channel's times file at offset and its bytes
// with the line end; false while there is no complete line beyond it.
bool PeekTimesFileLine(const QString &channel, qint64 offset, QString &line, qint64 &consumed);
// A times-file line as a time; false for a line that holds no time.
bool TimesFileLineTime(const QString &line, double &time);

// Follows the times file of a channel one line at a time. A time is taken
// only when it was stored, and the pointer moves past its line only then.
// The pointer is written once before the time is stored as well: a pointer
// that cannot be written (a full disk) leaves the line in the file rather
// than storing a time that a restart would bring back a second time.
class TTimesFileFollower {
public:
    enum TResult { trNone, trTaken, trNoTime, trFailed };
    // Takes the channel and its pointer.
    void SetChannel(const QString &channel);
    QString Channel() const { return m_channel; }
    qint64 Offset() const { return m_offset; }
    // The next line: store gets its time and says whether the time was
    // stored (false with the cause); line is the line met.
    TResult Next(const std::function<bool(double time, QString &cause)> &store, QString &line);
    // Why the last line could not be taken; empty once one was.
    QString Trouble() const { return m_trouble; }

private:
    QString m_channel;
    qint64 m_offset = 0;
    bool m_pointerUnsaved = false;
    QString m_trouble;
};

// The finish-times log line of a captured time: number 0 and the time with tenths.
QString CapturedTimeLogLine(double time);
// Appends it to the lane's finish-times log; without cause a failure is
// reported as journals are, with cause it is handed to the caller only.
bool AppendCapturedTimeLog(int lane, double time, QString *cause = nullptr);

// At debug level 3 the raw text of the timer reader goes to this file, each
// received piece followed by the byte 02 as one line.
QString TimingRawLogFileName();
void WriteTimingRawLog(const QString &received);

// A timer on a logical serial port at 2400 baud, 8 data bits, no parity,
// one stop bit; every received piece is handed on as 8-bit text.
class TTimerPort : public QObject {
    Q_OBJECT
public:
    explicit TTimerPort(QObject *parent = nullptr);
    ~TTimerPort() override;
    int PortNumber() const { return m_portNumber; }
    QString DeviceName() const { return QStringLiteral("COM") + QString::number(m_portNumber); }
    // Taken when the port is opened next.
    void SetPortNumber(int port) { m_portNumber = port; }
    // False (with the reason in Error) when the port cannot be opened.
    bool SetActive(bool on);
    bool IsActive() const { return m_port.isOpen(); }
    QString Error() const { return m_error; }
    std::function<void(const QString &text)> OnReceived;

private:
    void ReadPending();
    QSerialPort m_port;
    int m_portNumber = 1;
    QString m_error;
};

// What both timer windows share: the descriptions, the chosen device, the
// port and its received text, decoded line by line.
class TTimerReader : public QObject {
    Q_OBJECT
public:
    explicit TTimerReader(QObject *parent = nullptr);
    // Reads "TimeMeasureDevices.cfg" when it exists; its device names.
    QStringList LoadDevices();
    // Reads the description of the named device (defaults for none) and
    // forgets text received so far.
    void ChooseDevice(const QString &name);
    const TTimingDevice &Device() const { return m_device; }
    TTimerPort &Port() { return m_port; }
    // Opens the port of that number, or closes it. False, after telling the
    // user, when it cannot be opened.
    bool SetReading(bool on, int portNumber);
    // Every complete line: its text and what it decodes to; a refused line
    // is logged before.
    std::function<void(const QString &line, const TTimerReading &reading)> OnLine;
    // The received text as it came, before it is cut into lines.
    std::function<void(const QString &text)> OnText;
    void Received(const QString &text);

private:
    TTimerPort m_port;
    TTimerLineBuffer m_buffer;
    TTimingDevice m_device;
    std::unique_ptr<IniFile> m_devices;
    bool m_receiving = false;
};

} // namespace vesk
