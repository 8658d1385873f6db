#pragma once
// A SportIdent readout station in extended mode at the far end of a socat pty
// pair: it answers the program's wake-up, announces an inserted SI5 or SI6
// card, hands over the card's pages the program asks for and reports the card
// taken out after the program's acknowledgement. The card memories are built
// here from the card layouts, byte by byte, not by the program's decoder.
#include "../epunch/SocatPair.h"
#include "epunch/SiCard.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace vesk::test {

// STX, command, length, data, check sum over command to data, ETX.
inline QByteArray StationFrame(quint8 command, const QByteArray &data)
{
    QByteArray body;
    body.append(char(command)).append(char(data.size())).append(data);
    const quint16 crc = SiCrc(body, 1, int(body.size()));
    return QByteArray(1, '\x02') + body + char(crc >> 8) + char(crc & 0xFF) + '\x03';
}

// A punch or a card time: its clock time of day (hours, minutes, seconds).
struct TStationTime {
    int Hour = -1; // -1: no time
    int Minute = 0;
    int Second = 0;
    int DaySeconds() const { return Hour * 3600 + Minute * 60 + Second; }
};
struct TStationPunch {
    int Code;
    TStationTime Time;
};

struct TStationCard {
    int Kind = 5; // 5 or 6
    qint32 Number = 0;
    TStationTime Check, Start, Finish;
    QList<TStationPunch> Punches;
    QByteArray Memory; // 128 bytes (SI5) or 8 blocks of 128 (SI6)
};

namespace station_detail {
// A 12-hour time of an SI5 card, EE EE for none.
inline void PutSi5Time(QByteArray &m, int at, const TStationTime &t)
{
    const int s = t.Hour < 0 ? 0xEEEE : t.DaySeconds() % 43200;
    m[at] = char(s >> 8);
    m[at + 1] = char(s & 0xFF);
}
// A record of an SI6 card: day byte (bit 0 afternoon), code, 12-hour seconds.
inline void PutSi6Record(QByteArray &m, int at, int code, const TStationTime &t)
{
    if (t.Hour < 0) {
        for (int k = 0; k < 4; ++k)
            m[at + k] = char(0xEE);
        return;
    }
    const int day = t.DaySeconds();
    m[at] = char((day >= 43200 ? 1 : 0) | ((code >> 8) & 0x03) << 6);
    m[at + 1] = char(code & 0xFF);
    m[at + 2] = char((day % 43200) >> 8);
    m[at + 3] = char((day % 43200) & 0xFF);
}
} // namespace station_detail

// An SI5 card: number (series * 100000 + low word), check, start, finish and
// up to 30 punches with their times.
inline TStationCard Si5Card(qint32 number, const TStationTime &check, const TStationTime &start,
                            const TStationTime &finish, const QList<TStationPunch> &punches)
{
    using namespace station_detail;
    TStationCard c{5, number, check, start, finish, punches, QByteArray(128, '\0')};
    QByteArray &m = c.Memory;
    const int series = number / 100000, low = number % 100000;
    m[4] = char(low >> 8);
    m[5] = char(low & 0xFF);
    m[6] = char(series);
    PutSi5Time(m, 0x13, start);
    PutSi5Time(m, 0x15, finish);
    m[0x17] = char(punches.size() + 1);
    PutSi5Time(m, 0x19, check);
    for (int i = 0; i < punches.size(); ++i) {
        const int at = 0x21 + 16 * (i / 5) + 3 * (i % 5);
        m[at] = char(punches[i].Code);
        PutSi5Time(m, at + 1, punches[i].Time);
    }
    return c;
}

// An SI6 card: the number in bytes 0B-0D, the punch count in 12, finish,
// start and check records at 14, 18 and 1C, the first 32 punches in block 6.
inline TStationCard Si6Card(qint32 number, const TStationTime &check, const TStationTime &start,
                            const TStationTime &finish, const QList<TStationPunch> &punches)
{
    using namespace station_detail;
    TStationCard c{6, number, check, start, finish, punches, QByteArray(8 * 128, char(0xEE))};
    QByteArray &m = c.Memory;
    for (int k = 0; k < 0x30; ++k)
        m[k] = 0;
    for (int k = 0x30; k < 0x80; ++k)
        m[k] = ' ';
    m[0x0B] = char((number >> 16) & 0xFF);
    m[0x0C] = char((number >> 8) & 0xFF);
    m[0x0D] = char(number & 0xFF);
    m[0x12] = char(punches.size());
    PutSi6Record(m, 0x14, 0, finish);
    PutSi6Record(m, 0x18, 0, start);
    PutSi6Record(m, 0x1C, 0, check);
    for (int i = 0; i < punches.size() && i < 32; ++i)
        PutSi6Record(m, 6 * 128 + 4 * i, punches[i].Code, punches[i].Time);
    return c;
}

class TScriptedStation : public QObject {
public:
    // Starts socat; the program's COM port is end A, this station end B.
    explicit TScriptedStation(const QString &folder) : m_cable(folder)
    {
        m_port.setPortName(m_cable.B);
        if (!m_cable.Ready() || !m_port.open(QIODevice::ReadWrite))
            return;
        connect(&m_port, &QSerialPort::readyRead, this, [this] { received(); });
        m_ready = true;
    }
    ~TScriptedStation() override { m_port.close(); }
    TScriptedStation(const TScriptedStation &) = delete;
    TScriptedStation &operator=(const TScriptedStation &) = delete;

    bool Ready() const { return m_ready; }
    // The device the program opens as its COM port.
    QString ProgramEnd() const { return m_cable.A; }

    // Puts the card into the station: the program reads it from here on.
    void Insert(const TStationCard &card)
    {
        m_card = card;
        m_inserted = true;
        m_acknowledged = false;
        const quint8 command = card.Kind == 5 ? 0xE5 : 0xE6;
        QByteArray data = Station();
        const int series = card.Kind == 5 ? card.Number / 100000 : 0;
        const qint32 shown = card.Kind == 5 ? (series << 16 | (card.Number % 100000)) : card.Number;
        data.append('\0').append(char((shown >> 16) & 0xFF)).append(char((shown >> 8) & 0xFF)).append(char(shown & 0xFF));
        send(StationFrame(command, data));
    }
    // The program acknowledged the last card it read.
    bool Acknowledged() const { return m_acknowledged; }
    // Every command the program sent, in hex, for failure messages.
    QString Traffic() const { return QString::fromLatin1(m_traffic.toHex(' ')); }

private:
    static QByteArray Station() { return QByteArray("\x00\x0A", 2); }
    void send(const QByteArray &bytes)
    {
        m_port.write(bytes);
        m_port.flush();
    }
    void received()
    {
        const QByteArray bytes = m_port.readAll();
        m_traffic += bytes;
        m_pending += bytes;
        for (;;) {
            if (m_pending.startsWith('\x06')) {
                m_pending.remove(0, 1);
                if (m_inserted) {
                    m_acknowledged = true;
                    m_inserted = false;
                    send(StationFrame(0xE7, Station() + QByteArray(4, '\0')));
                }
                continue;
            }
            // The wake-up of the base protocol gets an answer, as a station in
            // extended mode gives one.
            if (m_pending.startsWith(QByteArray("\x02\x71\x03", 3))) {
                m_pending.remove(0, 3);
                send(QByteArray("\x02\x71\x03", 3));
                continue;
            }
            const int stx = int(m_pending.indexOf('\x02'));
            if (stx < 0) {
                m_pending.clear();
                return;
            }
            m_pending.remove(0, stx);
            if (m_pending.size() < 3)
                return;
            const int length = quint8(m_pending[2]);
            if (m_pending.size() < 3 + length + 3)
                return;
            const quint8 command = quint8(m_pending[1]);
            const QByteArray data = m_pending.mid(3, length);
            m_pending.remove(0, 3 + length + 3);
            answer(command, data);
        }
    }
    void answer(quint8 command, const QByteArray &data)
    {
        if (!m_inserted)
            return;
        if (command == 0xB1 && m_card.Kind == 5) {
            send(StationFrame(0xB1, Station() + m_card.Memory.left(128)));
        } else if (command == 0xE1 && m_card.Kind == 6 && data.size() == 1) {
            const int block = quint8(data[0]);
            if (block > 7)
                return;
            send(StationFrame(0xE1, Station() + char(block) + m_card.Memory.mid(128 * block, 128)));
        }
    }

    TSocatPair m_cable;
    QSerialPort m_port;
    bool m_ready = false;
    QByteArray m_pending;
    QByteArray m_traffic;
    TStationCard m_card;
    bool m_inserted = false;
    bool m_acknowledged = false;
};

} // namespace vesk::test
