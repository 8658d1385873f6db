/*
 * Converts between double and the six-byte real, and builds and tests rectangles stored in that
 * form. Encoding splits the double with frexp, rounds it and packs exponent, fraction and sign;
 * decoding puts the same bits back together with ldexp. Both directions rely on the same bias and
 * fraction width.
 */
#include "Real48.h"

#include "Errors.h"

#include <cmath>

namespace vesk {

namespace {
constexpr int Bias = 129;
constexpr int FractionBits = 39;
constexpr quint64 FractionMask = (quint64(1) << FractionBits) - 1;
} // namespace

double Real48ToFloat(const Real48 &r)
{
    if (r[0] == 0)
        return 0.0;
    const quint32 word = quint32(r[2]) | quint32(r[3]) << 8 | quint32(r[4]) << 16 | quint32(r[5]) << 24;
    const quint64 fraction = quint64(r[1]) | quint64(word & 0x7FFFFFFFu) << 8;
    // 40 significant bits fit a double exactly.
    const double value = std::ldexp(double((quint64(1) << FractionBits) | fraction), int(r[0]) - Bias - FractionBits);
    return (word & 0x80000000u) ? -value : value;
}

Real48 FloatToReal48(double value)
{
    if (!std::isfinite(value))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    Real48 r{};
    if (value == 0.0)
        return r;
    const bool negative = std::signbit(value);
    int exponent = 0;
    const double m = std::frexp(std::fabs(value), &exponent); // m in [0.5, 1)
    // 53 significant bits, of which the top 40 are kept.
    quint64 mantissa = quint64(std::ldexp(m, 53));
    // Bit 12 is the highest of the 13 bits dropped, so it alone decides the rounding; it must be
    // read before the shift.
    const bool roundUp = (mantissa >> 12) & 1;
    mantissa >>= 13;
    if (roundUp)
        ++mantissa;
    int e = exponent - 1 + Bias;
    // Rounding up forty one-bits gives 2^40, which is halved with the exponent raised. The range
    // checks must follow, since a value just below 2^127 can overflow here.
    if (mantissa >> (FractionBits + 1)) { // carry out of the mantissa
        mantissa >>= 1;
        ++e;
    }
    if (e <= 0)
        return r;
    if (e > 255)
        throw EOverflow(QStringLiteral("Floating point overflow"));
    // The leading one is implied and masked off: 1.0 has e = 129 and fraction 0, giving the bytes
    // 81 00 00 00 00 00 in hex.
    const quint64 fraction = mantissa & FractionMask;
    const quint32 word = quint32(fraction >> 8) | (negative ? 0x80000000u : 0u);
    r[0] = quint8(e);
    r[1] = quint8(fraction & 0xFF);
    r[2] = quint8(word);
    r[3] = quint8(word >> 8);
    r[4] = quint8(word >> 16);
    r[5] = quint8(word >> 24);
    return r;
}

void SetRealRect(TRealRect &rect, double x1, double y1, double x2, double y2)
{
    rect.x1 = FloatToReal48(x1);
    rect.y1 = FloatToReal48(y1);
    rect.x2 = FloatToReal48(x2);
    rect.y2 = FloatToReal48(y2);
}

// Edges count as inside. Corners set from doubles are rounded while x and y are not, so a corner
// of 0.1 does not compare equal to 0.1.
bool PointInRealRect(const TRealRect &rect, double x, double y)
{
    return Real48ToFloat(rect.x1) <= x && x <= Real48ToFloat(rect.x2) && Real48ToFloat(rect.y1) <= y
        && y <= Real48ToFloat(rect.y2);
}

} // namespace vesk
