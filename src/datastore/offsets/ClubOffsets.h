#pragma once
// Byte offsets of the club record (kind 11, 319 bytes): its names and country.
// The account and the address have headers of their own (Club*Offsets.h);
// offsets count from the record start, the five-byte header included.
// The numbers only: most code includes datastore/fields/ClubFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ClubOffset {
constexpr int ShortName = 7;   // text 10
constexpr int Name = 18;       // text 40
constexpr int Country = 59;    // text 3
} // namespace ClubOffset

} // namespace vesk
