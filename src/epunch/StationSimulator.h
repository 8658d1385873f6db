#pragma once
// A SportIdent station of the base protocol imitated on a serial port, so
// the card reading can be tried without stations: it announces inserted
// cards, answers the station query, serves SI5 and SI6 card memory built
// from a text file of punches, requests data when it gets a card-inserted
// message and sends radio-style autosend punches.
#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <array>
#include <optional>

namespace vesk {

// Punches a card of the data file may hold.
constexpr int SimMaxPunches = 64;

struct TSimPunch {
    int Code = 0;
    double Time = 32000.0; // race time minutes.seconds; 32000 no time
};

// One line of "data.epl": card, check, start and finish, punches 1..64.
struct TSimCard {
    qint32 CardNo = 0;
    double Check = 32000.0;
    double Start = 32000.0;
    double Finish = 32000.0;
    int PunchCount = 0; // the last slot with a code
    std::array<TSimPunch, SimMaxPunches + 1> Punches{};
};

// One line of "dataauto.txt": time 1-6, code 8-10, card 11-17.
struct TSimAutoPunch {
    double Time = 32000.0;
    int Code = 0;
    qint32 CardNo = 0;
};

struct TSimStart {
    int Hour = 0;
    int Minute = 0;
};

TSimCard ParseSimCardLine(const QString &line, const TSimStart &start);
TSimAutoPunch ParseSimAutoLine(const QString &line, const TSimStart &start);

// A race time as the card keeps it: 12-hour seconds (EE EE for no time),
// afternoon when the time of day reaches noon.
struct TSimCardTime {
    quint16 Value = 0xEEEE;
    bool Afternoon = false;
    bool NoTime = true;
};
TSimCardTime SimCardTime(double raceTime, const TSimStart &start);

// The 128-byte images; card null keeps the fixed bytes only.
QByteArray SimSi5Image(const TSimCard *card, const TSimStart &start);
QByteArray SimSi6Block(int block, const TSimCard *card, const TSimStart &start);
// Every byte below 20 hex preceded by DLE.
QByteArray SimStuff(const QByteArray &bytes);
// The answers as sent: head, stuffed image and checksum, ETX.
QByteArray SimSi5Answer(const QByteArray &image);
QByteArray SimSi6Answer(int block, const QByteArray &image);
QByteArray SimAutosendFrame(qint32 cardNo, int code, double raceTime, const TSimStart &start);

// What the received text asks for, examined in the responder's order.
struct TSimRequest {
    enum TKind { None, Version, Card5In, Card6In, Si5Data, Si6Block, Drop } Kind = None;
    int Block = 0;
};
TSimRequest SimExamine(const QByteArray &received);

// "label: 2.113.3." (bytes as decimal numbers).
QString SimFrameLog(const QString &label, const QByteArray &bytes);

class TStationSimulator : public QObject {
    Q_OBJECT
public:
    explicit TStationSimulator(QObject *parent = nullptr);
    ~TStationSimulator() override;

    QSerialPort &Port() { return m_port; }
    bool OpenPort(const QString &device);
    void ClosePort();

    TSimStart Start;
    // The folder of "data.epl" and "dataauto.txt" (the current folder).
    QString DataFolder;
    // Opens the data file of the current mode; false with an error box when missing.
    bool OpenDataFile();
    void SetAutosendMode(bool on);
    bool AutosendMode() const { return m_autosend; }
    QString DataFileName() const;

    void SetActive(bool on);
    bool Active() const { return m_responder.isActive(); }
    // Repeat every seconds (2-9); cardType 0 "Version 5", 1 "Version 6/7", 2 "Mix".
    void SetRepeat(bool on, int seconds, int cardType);

    void SendVersionQuery();
    void SendCard5Inserted();
    void SendCard6Inserted();
    void SendAutosend(qint32 cardNo, int code, double raceTime);
    void SendText(const QString &text);

    // One look of the responder at the received text.
    void Respond();
    void RepeatTick();

    qint64 ReadBytes = 0;
    qint64 WriteBytes = 0;
    int CardsServed = 0;

signals:
    void Received(const QByteArray &bytes);
    void Status(const QString &text);
    void Log(const QString &line);
    void CountersChanged();

private:
    void OnReadyRead();
    void Send(const QString &label, const QByteArray &bytes);
    std::optional<QString> NextDataLine();

    QSerialPort m_port;
    QTimer m_responder;
    QTimer m_repeat;
    QByteArray m_received;
    QFile m_data;
    bool m_autosend = false;
    int m_cardType = 2;
    TSimCard m_block0Card;
    bool m_haveBlock0Card = false;
};

} // namespace vesk
