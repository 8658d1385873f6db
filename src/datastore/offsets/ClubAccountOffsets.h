#pragma once
// Byte offsets of the club record (kind 11): the account (fees, payments,
// counts).

namespace vesk {

namespace ClubField {
constexpr int Payment = 63;    // double
constexpr int Paid = 71;       // double
constexpr int EntryFee = 79;   // double
constexpr int CardFee = 87;    // double
constexpr int CardCount = 95;  // 16-bit
constexpr int Penalty = 97;    // double
constexpr int EntryCount = 105; // 32-bit
constexpr int FeeCount(int i) { return 222 + 4 * (i - 1); } // 32-bit, i = 1..10
} // namespace ClubField

} // namespace vesk
