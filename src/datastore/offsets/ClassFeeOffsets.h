#pragma once
// Byte offsets of the class record (kind 4): the entry fees and the card rent.

namespace vesk {

namespace ClassField {
constexpr int Fee(int t, int n) { return 143 + 40 * t + 4 * n; }   // float, fee type t 1..4, n 1..10
constexpr int CardRentalFee = 347;                                 // float
} // namespace ClassField

} // namespace vesk
