#pragma once
// Card memories of the storage dumps in ../shared/data/epunch and the
// base-protocol answer a station gives for an SI5 card; shared by the tests
// and the benchmark.
#include "epunch/SiCard.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

namespace vesk::test {

// A storage dump ("0000: AA 29 ..."; "??" unread) as linear card memory.
inline QByteArray ReadCardStorage(const QString &path)
{
    QByteArray mem(1024, '\0');
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QByteArray();
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        const int colon = line.indexOf(QLatin1Char(':'));
        if (line.startsWith(QLatin1Char('#')) || colon < 0)
            continue;
        const int at = line.left(colon).toInt(nullptr, 16);
        const QStringList bytes = line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i < bytes.size() && at + i < mem.size(); ++i)
            mem[at + i] = bytes[i] == QStringLiteral("??") ? '\0' : char(bytes[i].toInt(nullptr, 16));
    }
    return mem;
}

// 02 31, the station number 1, the 128 card bytes and the checksum over
// the station number and the card bytes (bytes below 20 hex after DLE), ETX.
inline QByteArray StuffedSi5Answer(const QByteArray &card)
{
    QByteArray answer("\x02\x31\x10\x01", 4);
    quint32 sum = 0x01;
    for (char c : card) {
        if (quint8(c) < 0x20)
            answer.append(DLE);
        answer.append(c);
        sum += quint8(c);
    }
    if (quint8(sum) < 0x20)
        answer.append(DLE);
    answer.append(char(sum)).append(ETX);
    return answer;
}

// An extended-protocol answer from station 00 0B: STX, command, length,
// station, the block number (not for B1, the SI5 read), the 128 card bytes,
// the CRC over command to data, ETX.
inline QByteArray ExtendedAnswer(char command, int block, const QByteArray &card)
{
    QByteArray body;
    body.append(command).append(char(quint8(command) == 0xB1 ? 0x82 : 0x83)).append("\x00\x0B", 2);
    if (quint8(command) != 0xB1)
        body.append(char(block));
    body.append(card.left(128));
    return QByteArray(1, STX) + body + SiWordToText(SiCrc(body, 1, int(body.size()))) + ETX;
}

} // namespace vesk::test
