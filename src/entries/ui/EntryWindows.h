#pragma once
// Hooks the entries windows into the lower floors at start-up: the club form
// behind EditClub (and so behind AddClub).
namespace vesk {

void InstallEntryWindows();

} // namespace vesk
