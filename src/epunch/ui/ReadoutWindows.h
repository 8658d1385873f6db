#pragma once

namespace vesk {

// The windows the card readout asks through: the competitor of an unknown
// card and the choice among the runs of one card.
void InstallReadoutWindows();

} // namespace vesk
