#pragma once
// Emit card frames built for tests: reader type 0 (as on the line, XOR DF)
// and type 1 (MTR card message), with the card's head sum and the transfer
// sum as the readers make them.
#include "epunch/EmitFrame.h"

#include <QByteArray>
#include <QList>
#include <QPair>

namespace vesk::test {

using TEmitRecords = QList<QPair<int, int>>; // (code, seconds)

inline void PutEmitRecords(QByteArray &f, int at, const TEmitRecords &records)
{
    for (int i = 0; i < records.size(); ++i) {
        f[at + 3 * i] = char(records[i].first);
        f[at + 1 + 3 * i] = char(records[i].second & 0xFF);
        f[at + 2 + 3 * i] = char(records[i].second >> 8);
    }
}

// The card's head (0-based positions): number least significant byte first,
// production week 27 and year 14, and its sum byte making the head sum 0;
// headDelta spoils that sum while the transfer sum stays right.
inline void PutEmitHead(QByteArray &f, int cardAt, int weekAt, int sumAt, int card, int headDelta)
{
    f[cardAt] = char(card & 0xFF);
    f[cardAt + 1] = char(card >> 8 & 0xFF);
    f[cardAt + 2] = char(card >> 16);
    f[weekAt] = 27;
    f[weekAt + 1] = 14;
    f[sumAt] = char(-EmitByteSum(f.mid(cardAt), sumAt - cardAt) + headDelta);
}

inline QByteArray EmitType0Frame(const TEmitRecords &records, int card = 12345, int headDelta = 0)
{
    QByteArray f(217, '\0');
    f[0] = f[1] = char(0xFF);
    PutEmitHead(f, 2, 6, 9, card, headDelta);
    PutEmitRecords(f, 10, records);
    f[216] = char(-EmitByteSum(f, 216));
    for (char &c : f)
        c = char(quint8(c) ^ 0xDF);
    return f;
}

// 26 head bytes, 50 records, 56 text bytes, the transfer sum and a 00.
inline QByteArray EmitType1Frame(const TEmitRecords &records, int card = 12345, int headDelta = 0)
{
    QByteArray f(234, '\0');
    f.replace(0, 6, QByteArray("\xFF\xFF\xFF\xFF\xE6M", 6));
    PutEmitHead(f, 20, 23, 25, card, headDelta);
    PutEmitRecords(f, 26, records);
    f.replace(176, 14, "Emit EPT V4.20");
    f[232] = char(EmitByteSum(f, 232));
    return f;
}

inline QByteArray EmitFrameOf(int type, const TEmitRecords &records, int card = 12345, int headDelta = 0)
{
    return type == 0 ? EmitType0Frame(records, card, headDelta) : EmitType1Frame(records, card, headDelta);
}

} // namespace vesk::test
