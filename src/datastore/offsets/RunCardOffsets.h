#pragma once
// Byte offsets of the run record (kind 13): the check time and how the card is
// held (lent, which use of a card).
// The numbers only: most code includes datastore/fields/RunCardFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace RunOffset {
constexpr int CheckTime = 15;   // packed time
constexpr int CardLent = 72;    // boolean
constexpr int CardUse = 73;     // byte
} // namespace RunOffset

} // namespace vesk
