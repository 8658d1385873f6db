#pragma once
// Puts the card readout's punch check, result writer, class places, score
// penalty and change log into the hooks of the competitor windows.
namespace vesk {

void InstallResultServices();

} // namespace vesk
