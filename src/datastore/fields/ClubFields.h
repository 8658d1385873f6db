#pragma once
// Field offsets of the club record (kind 11, 319 bytes): its names and country.
// The account and the address have headers of their own (Club*Fields.h);
// offsets count from the record start, the five-byte header included.
// The names are defined in ClubFields.cpp from the numbers of
// datastore/offsets/ClubOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ClubField {
extern const int ShortName;   // text 10
extern const int Name;       // text 40
extern const int Country;    // text 3
} // namespace ClubField

} // namespace vesk
