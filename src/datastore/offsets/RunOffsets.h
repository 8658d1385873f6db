#pragma once
// Byte offsets of the run record (kind 13, 91 bytes): whose run it is (competitor,
// class, stage, team and leg), its card and its times, which most of the program
// reads. The other fields have headers of their own (Run*Offsets.h); offsets count
// from the record start, the five-byte header included.
// The numbers only: most code includes datastore/fields/RunFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace RunOffset {
constexpr int CompetitorId = 5; // 16-bit
constexpr int Stage = 7;        // 16-bit
constexpr int ClassId = 9;      // 16-bit
constexpr int TeamId = 11;      // 16-bit
constexpr int Leg = 13;         // byte
constexpr int StartTime = 19;   // packed time
constexpr int FinishTime = 35;  // packed time
constexpr int RunTime = 39;     // packed time or state
constexpr int CardNo = 68;      // 32-bit signed
} // namespace RunOffset

} // namespace vesk
