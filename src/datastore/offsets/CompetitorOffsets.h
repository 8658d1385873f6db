#pragma once
// Byte offsets of the competitor record (kind 12, 186 bytes);
// offsets count from the record start, the five-byte header included.

namespace vesk {

namespace CompetitorField {
constexpr int Id = 5;          // 16-bit, copy of the record number
constexpr int Name = 7;        // text 40
constexpr int NatCode = 48;    // text 10
constexpr int Licence = 59;    // 32-bit signed
constexpr int Flag63 = 63;     // byte, not transferred, 1 in a new record
constexpr int ClubId = 66;     // 16-bit
constexpr int StartNo = 83;    // text 8
constexpr int TotalTime = 92;  // packed time, not transferred
constexpr int TotalPlace = 100; // 32-bit, not transferred
constexpr int StageValues = 104; // eleven 16-bit values, not transferred
constexpr int Ranking = 130;   // 16-bit
constexpr int RankPoints = 132; // double
constexpr int StartFee = 140;  // double, not transferred
constexpr int FeeType = 148;   // 16-bit
constexpr int Iof = 160;       // text 10
constexpr int User1 = 171;     // text 10
} // namespace CompetitorField

} // namespace vesk
