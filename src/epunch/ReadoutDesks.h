#pragma once
// The readout desks share the stations and the card logs and exclude each
// other: each marks itself open for the others to test.
namespace vesk {

// The finish window, from its creation to its destruction.
extern bool FinishWindowOpen;
// The SPORTident tool window, while it exists.
extern bool SportIdentWindowOpen;

} // namespace vesk
