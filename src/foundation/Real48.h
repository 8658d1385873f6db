#pragma once
// The six-byte real of the typed record files: exponent byte (bias 129, 0 means
// zero), then a 39-bit fraction, the top bit of the last byte being the sign.
#include <QtGlobal>
#include <array>

namespace vesk {

using Real48 = std::array<quint8, 6>;

// A rectangle of four six-byte reals x1, y1, x2, y2 (24 bytes in a record).
struct TRealRect {
    Real48 x1{}, y1{}, x2{}, y2{};
};

double Real48ToFloat(const Real48 &r);
// Rounds half away from zero; magnitudes below 2^-128 give zero.
// Raises EOverflow for magnitudes of 2^127 and more, infinities and NaN.
Real48 FloatToReal48(double value);

void SetRealRect(TRealRect &rect, double x1, double y1, double x2, double y2);
// The rectangle is not normalised: x1 > x2 contains no point.
bool PointInRealRect(const TRealRect &rect, double x, double y);

} // namespace vesk
