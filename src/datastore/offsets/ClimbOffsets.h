#pragma once
// Byte offsets of the climb record (kind 6, 15 bytes);
// offsets count from the record start, the five-byte header included.
// The numbers only: most code includes datastore/fields/ClimbFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ClimbOffset {
constexpr int Stage = 5;     // 16-bit
constexpr int FromCode = 7;  // signed 16-bit
constexpr int ToCode = 9;    // signed 16-bit
constexpr int Climb = 11;    // signed 16-bit metres
} // namespace ClimbOffset

} // namespace vesk
