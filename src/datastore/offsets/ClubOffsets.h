#pragma once
// Byte offsets of the club record (kind 11, 319 bytes);
// offsets count from the record start, the five-byte header included.

namespace vesk {

namespace ClubField {
constexpr int ShortName = 7;   // text 10
constexpr int Name = 18;       // text 40
constexpr int Country = 59;    // text 3
constexpr int Payment = 63;    // double
constexpr int Paid = 71;       // double
constexpr int EntryFee = 79;   // double
constexpr int CardFee = 87;    // double
constexpr int CardCount = 95;  // 16-bit
constexpr int Penalty = 97;    // double
constexpr int EntryCount = 105; // 32-bit
constexpr int AddrName = 119;  // text 22
constexpr int AddrStreet = 142; // text 25
constexpr int AddrTown = 168;  // text 20
constexpr int AddrZip = 189;   // text 11
constexpr int AddrCountry = 201; // text 20
constexpr int FeeCount(int i) { return 222 + 4 * (i - 1); } // 32-bit, i = 1..10
constexpr int Email = 262;     // text 35
} // namespace ClubField

} // namespace vesk
