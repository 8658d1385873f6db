#pragma once
// Byte offsets of the team variant record (kind 5, 27 bytes);
// offsets count from the record start, the five-byte header included.

namespace vesk {

namespace TeamVariantField {
constexpr int ClassId = 5;   // signed 16-bit
constexpr int Stage = 7;     // 16-bit
constexpr int TeamNo = 9;    // signed 16-bit
constexpr int Variant = 11;  // signed 32-bit
} // namespace TeamVariantField

} // namespace vesk
