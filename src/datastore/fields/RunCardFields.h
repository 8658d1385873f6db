#pragma once
// Field offsets of the run record (kind 13): the check time and how the card is
// held (lent, which use of a card).
// The names are defined in RunCardFields.cpp from the numbers of
// datastore/offsets/RunCardOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace RunField {
extern const int CheckTime;   // packed time
extern const int CardLent;    // boolean
extern const int CardUse;     // byte
} // namespace RunField

} // namespace vesk
