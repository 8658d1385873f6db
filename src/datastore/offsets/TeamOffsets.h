#pragma once
// Byte offsets of the team record (kind 17, 56 bytes);
// offsets count from the record start, the five-byte header included.
// The numbers only: most code includes datastore/fields/TeamFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace TeamOffset {
constexpr int Stage = 5;        // 16-bit
constexpr int ClassId = 7;      // 16-bit
constexpr int ClubId = 9;       // 16-bit
constexpr int NoInClass = 11;   // 16-bit signed
constexpr int Name = 13;        // text 22
constexpr int TeamNo = 36;      // 32-bit signed
constexpr int VariantNo = 40;   // 32-bit signed
constexpr int NotCompeting = 44; // boolean
constexpr int FeeType = 53;     // 16-bit signed
constexpr int FinishedLegs = 55; // byte
} // namespace TeamOffset

} // namespace vesk
