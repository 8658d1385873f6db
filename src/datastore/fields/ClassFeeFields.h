#pragma once
// Field offsets of the class record (kind 4): the entry fees and the card rent.
// The names are defined in ClassFeeFields.cpp from the numbers of
// datastore/offsets/ClassFeeOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ClassField {
int Fee(int t, int n);   // float, fee type t 1..4, n 1..10
extern const int CardRentalFee;                                 // float
} // namespace ClassField

} // namespace vesk
