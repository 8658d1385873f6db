#pragma once
// Byte offsets of the split record (kind 14, 27 bytes);
// offsets count from the record start, the five-byte header included.

namespace vesk {

namespace SplitField {
constexpr int Reserved = 5;     // byte, never set
constexpr int RunId = 6;        // 32-bit signed
constexpr int ControlNo = 10;   // byte
constexpr int AbsTime = 11;     // packed time
constexpr int SplitTime = 15;   // packed time
constexpr int PlaceOnControl = 19; // 32-bit signed
constexpr int PlaceOnLeg = 23;  // 32-bit signed
} // namespace SplitField

} // namespace vesk
