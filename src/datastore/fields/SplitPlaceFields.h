#pragma once
// Field offsets of the split record (kind 14): the places on the control and on
// the leg.
// The names are defined in SplitPlaceFields.cpp from the numbers of
// datastore/offsets/SplitPlaceOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace SplitField {
extern const int PlaceOnControl; // 32-bit signed
extern const int PlaceOnLeg;  // 32-bit signed
} // namespace SplitField

} // namespace vesk
