#pragma once
// Field offsets of the team variant record (kind 5, 27 bytes);
// offsets count from the record start, the five-byte header included.
// The names are defined in TeamVariantFields.cpp from the numbers of
// datastore/offsets/TeamVariantOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace TeamVariantField {
extern const int ClassId;   // signed 16-bit
extern const int Stage;     // 16-bit
extern const int TeamNo;    // signed 16-bit
extern const int Variant;  // signed 32-bit
} // namespace TeamVariantField

} // namespace vesk
