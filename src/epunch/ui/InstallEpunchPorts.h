#pragma once

namespace vesk {

// What the card and finish windows give the floors below: the ticket of a
// competitor, the readout's questions and the windows the finish queue docks.
void InstallEpunchPorts();

} // namespace vesk
