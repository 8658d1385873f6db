#pragma once
// Byte offsets of the map line point record (kind 8) the record layer keys on;
// offsets count from the record start, the five-byte header included.
// The numbers only: most code includes datastore/fields/LinePointFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace LinePointOffset {
constexpr int Stage = 5;    // 16-bit
constexpr int LineNo = 7;   // 16-bit
constexpr int VertexNo = 9; // 16-bit
constexpr int X = 11;       // real6, map mm
constexpr int Y = 17;       // real6, map mm
} // namespace LinePointOffset

} // namespace vesk
