#pragma once
// Punches of SportIdent radio controls: the frames a radio station passes to
// a serial port (firmware 2, 4 and 5 formats), the radio file another
// system writes, and punches typed by hand. Every punch becomes a split of
// the run that uses the card and is relayed to the application server.
#include "foundation/TimeUtils.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <functional>

namespace vesk {

// Bytes a frame may hold; the 40th stored byte drops the frame.
constexpr int RadioFrameMax = 40;

// One decoded radio frame.
struct TRadioPunch {
    bool Good = false;      // checksum or CRC holds and the frame is long enough
    bool ValidTime = false; // PTH is no F9-FE
    int Code = 0;
    qint32 CardNo = 0;
    double RaceTime = 0;    // minutes.seconds from the zero time
    QString Line;           // code (3), card (9), blank, race time (6.2)
};

// Collects frame bytes of one firmware; fed byte by byte.
class TRadioFrameBuffer {
public:
    enum TResult { frNone, frComplete, frOverflow };
    TResult Feed(quint8 byte, int firmware);
    void Reset();
    const QByteArray &Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    bool m_stx = false;
    bool m_etx = false;
    bool m_dle = false;
};

// Decodes a complete frame of the firmware (2, 4 or 5) with the stage's zero
// time and the 24-hour reading of afternoon bits.
TRadioPunch DecodeRadioFrame(const QByteArray &frame, int firmware, const TClockTime &zero, bool reading24h);

// Firmware from the setting "SIRadioVersion" (0 automatic, 1..3 for 2, 4, 5)
// and what was received so far: 0 while undecided.
int RadioFirmware(int setting, const QByteArray &received);

// Stores a punch of the card at the control as the split of the run of the
// current stage that uses the card, and relays it. Skipped when there is no
// run, no course, no such control on the course or no start time of the
// run; Failed, with the cause, when the split could not be stored (the
// punch is then to be kept and stored again).
enum class TRadioStore { Stored, Skipped, Failed };
TRadioStore StoreRadioSplit(qint32 cardNo, int code, double raceTime, QString *cause = nullptr);

// Whether the card's readout of the current stage is already stored: its
// splits then come from the card, not from the radio.
bool RadioCardReadOut(qint32 cardNo);

// A line of "vesk-radio.log" in the user folder (date and time, 20 wide).
void WriteRadioLog(const QString &text);
// Lines of a debug level are written only while the debug log has that level.
void WriteRadioLog(const QString &text, int level);

// The file the radio file's read offset is kept in.
QString RadioOffsetFileName();

// A line of the radio file: card 1-8, code 11-13, time from 15 ("hh:mm:ss"
// or "No time"), each trimmed.
struct TRacomLine {
    qint32 CardNo = 0;
    int Code = 0;
    QString TimeText;
};
TRacomLine ParseRacomLine(const QString &line);

class TRadioReader : public QObject {
    Q_OBJECT
public:
    explicit TRadioReader(QObject *parent = nullptr);
    ~TRadioReader() override;

    // Opens the station-1 port at the baud rate (closes it for !active).
    bool SetPortActive(bool active, int baud = 4800, bool dtr = false);
    bool PortOpen() const { return m_port.isOpen(); }
    // Bytes of the port, as the port's receive event hands them on.
    void HandleBytes(const QByteArray &chunk);
    // Takes the firmware setting again (0 until data settle it).
    void RefreshFirmware();
    int Firmware() const { return m_firmware; }

    // The radio file poll (every second while on).
    void SetFileActive(bool active);
    bool FileActive() const { return m_fileTimer.isActive(); }
    // One poll of the radio file: the complete lines after the offset.
    void PollFile();
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &path) { m_fileName = path; }
    qint64 FileOffset() const { return m_offset; }

    // A punch typed by hand: the race time as minutes.seconds.
    void ManualPunch(qint32 cardNo, int code, double raceTime);
    // Punches of the port and typed by hand that could not be stored yet:
    // they are stored again every second, in the order they came.
    int HeldPunches() const { return int(m_held.size()); }
    // What the reader cannot do now (empty when all is well).
    QString Trouble() const { return m_trouble; }

signals:
    void ListLine(const QString &line);
    // The trouble changed: the window's status line shows it, so the
    // timers never wait for a click.
    void Status(const QString &text);
    // Frame seen (yellow) and handled (green).
    void FrameBusy(bool busy);
    void FirmwareChanged(int firmware);
    // The port was closed after an error of the device.
    void PortClosed();

private:
    struct THeldPunch {
        qint32 CardNo = 0;
        int Code = 0;
        double RaceTime = 0;
        bool FromPort = false; // a port punch is not stored once the card was read out
    };
    void OnReadyRead();
    void HandleFrame();
    // Stores the punch behind any held ones; false when it is held.
    bool StorePunch(const THeldPunch &punch);
    void StoreHeld();
    // Sets the trouble of the file (or of the held punches) and tells a change once.
    void SetTrouble(QString &slot, const QString &text);

    QSerialPort m_port;
    QTimer m_fileTimer;
    TRadioFrameBuffer m_frame;
    QByteArray m_received;
    QByteArray m_pending; // bytes that came before the firmware was known
    int m_setting = 0;
    int m_firmware = 0;
    QString m_fileName;
    qint64 m_offset = 0;
    bool m_offsetUnsaved = false;
    int m_ticks = 0;
    // The file line whose split failed last: listed once, not every tick.
    qint64 m_failedOffset = -1;
    QList<THeldPunch> m_held;
    QTimer m_heldTimer;
    QString m_fileTrouble;
    QString m_heldTrouble;
    QString m_trouble;
};

} // namespace vesk
