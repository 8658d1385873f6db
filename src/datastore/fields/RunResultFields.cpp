// The field offsets of RunResultFields.h, from the numbers of RunResultOffsets.h.
#include "datastore/fields/RunResultFields.h"
#include "datastore/offsets/RunResultOffsets.h"

namespace vesk {

namespace RunField {
const int Runs = RunOffset::Runs;
const int TotalTime = RunOffset::TotalTime;
const int Place = RunOffset::Place;
const int TotalPlace = RunOffset::TotalPlace;
const int PunchCount = RunOffset::PunchCount;
const int NotCompeting = RunOffset::NotCompeting;
const int Points = RunOffset::Points;
const int TotalPoints = RunOffset::TotalPoints;
const int Mistakes = RunOffset::Mistakes;
const int TotalMistakes = RunOffset::TotalMistakes;
} // namespace RunField

} // namespace vesk
