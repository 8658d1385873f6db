#pragma once
// The punching-station driver: one object per serial port with a SportIdent
// station or an Emit reader. It collects what the port receives, looks at it
// every 500 ms, reads an inserted SportIdent card or decodes the frame an
// Emit reader sent, fills Readout, appends the card-log line and tells its
// owner. Everything runs on the GUI thread; waits keep events flowing.
// A driver must not be destroyed from within its own events.
#include "devices/ComPorts.h"
#include "epunch/CardLog.h"
#include "epunch/EmitFrame.h"
#include "epunch/SiCard.h"
#include "results/CardReadout.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <array>
#include <functional>

namespace vesk {

class TElPunObj : public QObject {
    Q_OBJECT
public:
    // The owner argument is not used: whoever creates the driver frees it.
    explicit TElPunObj(QObject *owner = nullptr);
    ~TElPunObj() override;

    // Opens (or closes) logical port `port` (0 or less is COM1) with the line
    // settings of the system and reader type. False when the port did not open.
    bool SetPortActive(bool active, int port, int readerType);
    // 4 when the station answered the query, else 2 with [Options] OldBMS, else 0.
    // An Emit reader is not asked: 1 while its port is open, else 0.
    int DetectStation();
    QString GetDeviceName() const { return m_deviceName; }
    // The logical port number, as file names carry it.
    int PortNumber() const;
    void SendText(const QByteArray &bytes);
    // Waits the full time with events flowing, then takes the whole buffer.
    QByteArray WaitForReply(double seconds);
    // 0 appends text, 1 keeps the bytes from 1-based position on, 2 empties.
    void ChangeBuffer(int mode, int position, const QByteArray &text = QByteArray());
    // Reads the inserted SportIdent card; its number, or -1.
    qint32 ReadCard();
    // One look at the buffer (the timer runs it every 500 ms).
    void Poll();
    bool IsOpen() const { return m_port.isOpen(); }
    // Card-log lines of this station that could not be written yet: they
    // are written again every poll, also after the port was closed.
    const TCardLogWriter &CardLog() const { return m_cardLog; }

    QByteArray ReceiveBuffer;
    QTimer PollTimer;
    int System = 0;         // 0 SportIdent, 1 Emit
    int EmitReaderType = 0; // 0, 1, or 2 for text readers
    int ProtocolState = 0;  // 0 unknown, 1 Emit reader, 2 old station, 4 base, 5 extended
    int CardKind = 0;
    TCardMemory CardMemory;
    int HeaderOffset = 0;
    TCardReadout Readout;
    // Seconds: base 4800, base 38400, extended 4800, extended 38400.
    std::array<double, 4> ReadTimeOuts{1.5, 0.5, 1.2, 0.4};
    int LaneNo = 1;
    bool WriteCardLog = true;
    qint32 LastCardNo = 0;
    qint64 LastCardTick = -1;
    double ReadDuration = 0;
    std::function<void(TElPunObj &)> OnCardDetected;
    std::function<void(TElPunObj &)> OnCardRead;

private:
    void MyReceive();
    void ComPortError(QSerialPort::SerialPortError error);
    void CheckLineErrors();
    void ComPortLineError(unsigned bits);
    bool OpenPort();
    void PollSportIdent();
    void PollEmit();
    void TakeEmitFrame(const QByteArray &frame, TEmitCut::Kind kind, const TEmitOptions &opt, qint64 tick);
    bool ReadSiBase(bool dump);
    bool ReadSIStreamFromUnitFW5(bool dump);
    void Pause(int ms);
    void Fire(const std::function<void(TElPunObj &)> &event);
    QString DumpFile(const QString &suffix) const;
    void DumpHex(const QByteArray &bytes);
    void FlushDump();
    void WriteReadDiagnostics(const QList<quint32> &raw);
    bool TestCardInserted(int &kind, int &state, qint32 &cardNo) const;

    void WriteReadoutToLog(int system);

    QSerialPort m_port;
    TCardLogWriter m_cardLog;
    // Runs while card-log lines are held.
    QTimer m_logRetry;
    QString m_deviceName;
    int m_readerType = 0;
    bool m_inPoll = false;
    bool m_waiting = false;
    bool m_reporting = false;
    qint32 m_frameCardNo = 0;
    TLineErrorCounts m_counts;
    bool m_haveCounts = false;
    QStringList m_dumpLines;
    QElapsedTimer m_clock;
};

// A station of some driver is reading a card or waiting for its answer:
// work that may wait for the event's server waits for its end instead of
// running inside the station's wait.
bool AnyStationBusy();

} // namespace vesk
