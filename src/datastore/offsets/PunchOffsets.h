#pragma once
// Byte offsets of the punch record (kind 15, 18 bytes);
// offsets count from the record start, the five-byte header included.
// The numbers only: most code includes datastore/fields/PunchFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace PunchOffset {
constexpr int Stage = 5;        // byte
constexpr int CardNo = 6;       // 32-bit signed
constexpr int CardUse = 10;     // byte
constexpr int PunchNo = 11;     // byte
constexpr int Time = 12;        // packed time
constexpr int ControlCode = 16; // 16-bit
} // namespace PunchOffset

} // namespace vesk
