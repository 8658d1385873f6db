#pragma once
// Byte offsets of the event settings record (kind 1): entry fees, card rent and
// the fee items.
// The numbers only: most code includes datastore/fields/EventFeeFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
constexpr int FeeNames(int p) { return 2832 + 21 * p; }         // text 20 (also FeeItemNames)
constexpr int FeeAmounts(int p) { return 3059 + 4 * p; }        // float (also FeeItemPrices)
constexpr int FeeCount = 3573;                                  // also FeeItemCount
constexpr int CardRentPerClass = 3574;
constexpr int CardRentPerStage = 3575;
constexpr int CardRentFee = 3576;                               // float
constexpr int TimeFeeType = 3580;
constexpr int DefaultFeeType = 3581;                            // 1 early, 2 normal, 3 late, 4 in place
constexpr int EntryFeeEarly = 3582;                             // float
constexpr int EntryFeeNormal = 3586;
constexpr int EntryFeeLate = 3590;
constexpr int EntryFeeInPlace = 3594;
constexpr int MultiStageFeeMode = 3598;
} // namespace EventOffset

} // namespace vesk
