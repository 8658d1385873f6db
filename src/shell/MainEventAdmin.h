#pragma once
// Passes of the Event administration menu over all run records.

namespace vesk {

// Marks every run whose e-card is in the rental-cards list as lent; answers
// how many were marked (runs marked before count again).
int MarkRentalCards();
// Minutes and seconds of every run's start time become 0; the hundredths stay.
void ZeroStartTimes();

} // namespace vesk
