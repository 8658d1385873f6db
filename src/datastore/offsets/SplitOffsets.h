#pragma once
// Byte offsets of the split record (kind 14, 27 bytes): the run, the control
// and the times. The places have a header of their own (SplitPlaceOffsets.h);
// offsets count from the record start, the five-byte header included.
// The numbers only: most code includes datastore/fields/SplitFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace SplitOffset {
constexpr int Reserved = 5;     // byte, never set
constexpr int RunId = 6;        // 32-bit signed
constexpr int ControlNo = 10;   // byte
constexpr int AbsTime = 11;     // packed time
constexpr int SplitTime = 15;   // packed time
} // namespace SplitOffset

} // namespace vesk
