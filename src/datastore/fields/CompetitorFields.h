#pragma once
// Field offsets of the competitor record (kind 12, 186 bytes): its number, name,
// nation and club. The other fields have headers of their own
// (Competitor*Fields.h); offsets count from the record start, the five-byte
// header included.
// The names are defined in CompetitorFields.cpp from the numbers of
// datastore/offsets/CompetitorOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace CompetitorField {
extern const int Id;          // 16-bit, copy of the record number
extern const int Name;        // text 40
extern const int NatCode;    // text 10
extern const int ClubId;     // 16-bit
} // namespace CompetitorField

} // namespace vesk
