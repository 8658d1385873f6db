#pragma once
// Byte offsets of the competitor record (kind 12): licence, start number,
// ranking, fees and the IOF and user fields.
// The numbers only: most code includes datastore/fields/CompetitorEntryFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace CompetitorOffset {
constexpr int Licence = 59;    // 32-bit signed
constexpr int Flag63 = 63;     // byte, not transferred, 1 in a new record
constexpr int StartNo = 83;    // text 8
constexpr int Ranking = 130;   // 16-bit
constexpr int RankPoints = 132; // double
constexpr int StartFee = 140;  // double, not transferred
constexpr int FeeType = 148;   // 16-bit
constexpr int Iof = 160;       // text 10
constexpr int User1 = 171;     // text 10
} // namespace CompetitorOffset

} // namespace vesk
