#pragma once
// Byte offsets of the competitor record (kind 12, 186 bytes): its number, name,
// nation and club. The other fields have headers of their own
// (Competitor*Offsets.h); offsets count from the record start, the five-byte
// header included.
// The numbers only: most code includes datastore/fields/CompetitorFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace CompetitorOffset {
constexpr int Id = 5;          // 16-bit, copy of the record number
constexpr int Name = 7;        // text 40
constexpr int NatCode = 48;    // text 10
constexpr int ClubId = 66;     // 16-bit
} // namespace CompetitorOffset

} // namespace vesk
