#pragma once
// Field offsets of the run record (kind 13): the result of the run and of the
// stages so far (places, points, mistakes).
// The names are defined in RunResultFields.cpp from the numbers of
// datastore/offsets/RunResultOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace RunField {
extern const int Runs;        // boolean
extern const int TotalTime;   // packed time or total state
extern const int Place;       // 32-bit signed
extern const int TotalPlace;  // 32-bit signed
extern const int PunchCount;  // byte
extern const int NotCompeting; // boolean
extern const int Points;      // single float
extern const int TotalPoints; // single float
extern const int Mistakes;    // 16-bit signed
extern const int TotalMistakes; // 16-bit signed
} // namespace RunField

} // namespace vesk
