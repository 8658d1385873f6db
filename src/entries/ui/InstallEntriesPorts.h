#pragma once

namespace vesk {

// What the entry windows give the floors below: the club form and the
// runner choice.
void InstallEntriesPorts();

} // namespace vesk
