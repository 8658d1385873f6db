#pragma once
// Field offsets of the competitor record (kind 12): licence, start number,
// ranking, fees and the IOF and user fields.
// The names are defined in CompetitorEntryFields.cpp from the numbers of
// datastore/offsets/CompetitorEntryOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace CompetitorField {
extern const int Licence;    // 32-bit signed
extern const int Flag63;     // byte, not transferred, 1 in a new record
extern const int StartNo;    // text 8
extern const int Ranking;   // 16-bit
extern const int RankPoints; // double
extern const int StartFee;  // double, not transferred
extern const int FeeType;   // 16-bit
extern const int Iof;       // text 10
extern const int User1;     // text 10
} // namespace CompetitorField

} // namespace vesk
