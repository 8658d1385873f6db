#pragma once
// Field offsets of the team record (kind 17, 56 bytes);
// offsets count from the record start, the five-byte header included.
// The names are defined in TeamFields.cpp from the numbers of
// datastore/offsets/TeamOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace TeamField {
extern const int Stage;        // 16-bit
extern const int ClassId;      // 16-bit
extern const int ClubId;       // 16-bit
extern const int NoInClass;   // 16-bit signed
extern const int Name;        // text 22
extern const int TeamNo;      // 32-bit signed
extern const int VariantNo;   // 32-bit signed
extern const int NotCompeting; // boolean
extern const int FeeType;     // 16-bit signed
extern const int FinishedLegs; // byte
} // namespace TeamField

} // namespace vesk
