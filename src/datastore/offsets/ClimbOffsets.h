#pragma once
// Byte offsets of the climb record (kind 6, 15 bytes);
// offsets count from the record start, the five-byte header included.

namespace vesk {

namespace ClimbField {
constexpr int Stage = 5;     // 16-bit
constexpr int FromCode = 7;  // signed 16-bit
constexpr int ToCode = 9;    // signed 16-bit
constexpr int Climb = 11;    // signed 16-bit metres
} // namespace ClimbField

} // namespace vesk
