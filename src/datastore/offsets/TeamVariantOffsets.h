#pragma once
// Byte offsets of the team variant record (kind 5, 27 bytes);
// offsets count from the record start, the five-byte header included.
// The numbers only: most code includes datastore/fields/TeamVariantFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace TeamVariantOffset {
constexpr int ClassId = 5;   // signed 16-bit
constexpr int Stage = 7;     // 16-bit
constexpr int TeamNo = 9;    // signed 16-bit
constexpr int Variant = 11;  // signed 32-bit
} // namespace TeamVariantOffset

} // namespace vesk
