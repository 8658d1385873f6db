/*
 * Sets and tests single bits through one shared mask, and adds small conversions, wrapping integer
 * products and a full-circle angle.
 */
#include "BitUtils.h"

#include <cmath>
#include <numbers>

namespace vesk {

namespace {
quint32 mask(int bit)
{
    // The masking keeps the shift within 0 to 31, as C++ requires: bit 1 gives 1, bit 33 gives 1
    // again.
    return quint32(1) << ((bit - 1) & 31);
}
template <class T>
void setBit(T &word, int bit, int value)
{
    // Widening a negative word copies its sign upwards, and the cast back drops those bits:
    // clearing bit 1 of -1 gives -2.
    const quint32 w = quint32(word);
    word = T(value == 1 ? (w | mask(bit)) : (w & ~mask(bit)));
}
} // namespace

void SetBitWord(quint16 &word, int bit, int value) { setBit(word, bit, value); }
void SetBitSmall(qint16 &word, int bit, int value) { setBit(word, bit, value); }
void SetBitByte(quint8 &word, int bit, int value) { setBit(word, bit, value); }
void SetBitLong(qint32 &word, int bit, int value) { setBit(word, bit, value); }
void SetBitLong(quint32 &word, int bit, int value) { setBit(word, bit, value); }

bool IsBitSetWord(quint16 word, int bit)
{
    return (quint32(word) & mask(bit)) != 0;
}

bool IsBitSet(quint32 word, int bit)
{
    return (word & mask(bit)) != 0;
}

int BoolToInt(bool b)
{
    return b ? 1 : 0;
}

QString BoolToText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

bool TextToBool(const QString &text)
{
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("yes") || t == QLatin1String("true");
}

qint64 PowerOf2(int n)
{
    // Unsigned, so 64 or more doublings wrap to 0; n below 1 gives 1.
    quint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 2;
    return qint64(p);
}

qint32 Factorial(int n)
{
    quint32 f = 1; // unsigned, so that overflow wraps as in 32 bits
    for (int i = 2; i <= n; ++i)
        f *= quint32(i);
    return qint32(f);
}

double VectorAngle(double dx, double dy)
{
    using std::numbers::pi;
    // Avoids dividing by zero; (0, 0) counts as pi / 2.
    if (dx == 0)
        return dy >= 0 ? pi / 2 : 3 * pi / 2;
    double angle = std::atan(dy / dx);
    // atan covers only the right half: (-1, -1) gives pi / 4, corrected to 5 pi / 4.
    if (dx < 0)
        angle += pi;
    else if (dy < 0)
        angle += 2 * pi;
    return angle;
}

} // namespace vesk
