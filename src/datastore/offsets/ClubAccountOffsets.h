#pragma once
// Byte offsets of the club record (kind 11): the account (fees, payments,
// counts).
// The numbers only: most code includes datastore/fields/ClubAccountFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ClubOffset {
constexpr int Payment = 63;    // double
constexpr int Paid = 71;       // double
constexpr int EntryFee = 79;   // double
constexpr int CardFee = 87;    // double
constexpr int CardCount = 95;  // 16-bit
constexpr int Penalty = 97;    // double
constexpr int EntryCount = 105; // 32-bit
constexpr int FeeCount(int i) { return 222 + 4 * (i - 1); } // 32-bit, i = 1..10
} // namespace ClubOffset

} // namespace vesk
