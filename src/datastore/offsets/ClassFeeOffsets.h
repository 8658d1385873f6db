#pragma once
// Byte offsets of the class record (kind 4): the entry fees and the card rent.
// The numbers only: most code includes datastore/fields/ClassFeeFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ClassOffset {
constexpr int Fee(int t, int n) { return 143 + 40 * t + 4 * n; }   // float, fee type t 1..4, n 1..10
constexpr int CardRentalFee = 347;                                 // float
} // namespace ClassOffset

} // namespace vesk
