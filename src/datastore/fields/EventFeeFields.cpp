// The field offsets of EventFeeFields.h, from the numbers of EventFeeOffsets.h.
#include "datastore/fields/EventFeeFields.h"
#include "datastore/offsets/EventFeeOffsets.h"

namespace vesk {

namespace EventField {
// The name and the price of a fee item are found by the same p, so moving an item means moving
// both FeeNames(p) and FeeAmounts(p).
int FeeNames(int p) { return EventOffset::FeeNames(p); }
// The amounts are floats, while the sizes in mm of the same record are real6, so the two need
// different reads.
int FeeAmounts(int p) { return EventOffset::FeeAmounts(p); }
const int FeeCount = EventOffset::FeeCount;
const int CardRentPerClass = EventOffset::CardRentPerClass;
const int CardRentPerStage = EventOffset::CardRentPerStage;
const int CardRentFee = EventOffset::CardRentFee;
const int TimeFeeType = EventOffset::TimeFeeType;
// The values 1 to 4 follow the order of the four entry fees below: 3 stands for EntryFeeLate, and
// 0 for none of them.
const int DefaultFeeType = EventOffset::DefaultFeeType;
const int EntryFeeEarly = EventOffset::EntryFeeEarly;
const int EntryFeeNormal = EventOffset::EntryFeeNormal;
const int EntryFeeLate = EventOffset::EntryFeeLate;
const int EntryFeeInPlace = EventOffset::EntryFeeInPlace;
const int MultiStageFeeMode = EventOffset::MultiStageFeeMode;
} // namespace EventField

} // namespace vesk
