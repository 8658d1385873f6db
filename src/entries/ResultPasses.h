#pragma once
// The result passes: places at the controls and on the legs of the current
// stage (into the splits), stage places, totals and total places (into the
// runs) and the last leg a relay team has reached.
#include <QtGlobal>

namespace vesk {

// Places by time from the start and by leg time at every control of the
// current stage, per class and control.
void CalculatePlaces();
// Mode 0: the individual runs of the current stage (pass 2, the total
// places, runs when Last is 2 or more); mode 1: relay legs First..Last. A
// Last of 0 asks for the last leg (relay) or is the current stage.
void CalculateStages(qint32 First, qint32 Last, quint8 Mode);

} // namespace vesk
