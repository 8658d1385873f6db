#pragma once
// Field offsets of the event settings record (kind 1): entry fees, card rent and
// the fee items.
// The names are defined in EventFeeFields.cpp from the numbers of
// datastore/offsets/EventFeeOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
int FeeNames(int p);         // text 20 (also FeeItemNames)
int FeeAmounts(int p);        // float (also FeeItemPrices)
extern const int FeeCount;                                  // also FeeItemCount
extern const int CardRentPerClass;
extern const int CardRentPerStage;
extern const int CardRentFee;                               // float
extern const int TimeFeeType;
extern const int DefaultFeeType;                            // 1 early, 2 normal, 3 late, 4 in place
extern const int EntryFeeEarly;                             // float
extern const int EntryFeeNormal;
extern const int EntryFeeLate;
extern const int EntryFeeInPlace;
extern const int MultiStageFeeMode;
} // namespace EventField

} // namespace vesk
