#pragma once
// Numbered bits of flag words (bit 1 is the least significant; the shift count
// is taken modulo 32) and small number helpers.
#include <QString>
#include <QtGlobal>

namespace vesk {

// Sets the bit when value is 1, clears it for any other value.
void SetBitWord(quint16 &word, int bit, int value);
void SetBitSmall(qint16 &word, int bit, int value);
void SetBitByte(quint8 &word, int bit, int value);
void SetBitLong(qint32 &word, int bit, int value);
void SetBitLong(quint32 &word, int bit, int value);
bool IsBitSetWord(quint16 word, int bit);
bool IsBitSet(quint32 word, int bit);

int BoolToInt(bool b);
QString BoolToText(bool b);
// "1", "yes" or "true", trimmed and in any case.
bool TextToBool(const QString &text);
qint64 PowerOf2(int n);
// 32-bit product; wraps beyond 12!.
qint32 Factorial(int n);
// Radians from the positive x axis towards the positive y axis, 0 to 2 pi.
double VectorAngle(double dx, double dy);

} // namespace vesk
