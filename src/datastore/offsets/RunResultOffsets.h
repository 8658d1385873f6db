#pragma once
// Byte offsets of the run record (kind 13): the result of the run and of the
// stages so far (places, points, mistakes).
// The numbers only: most code includes datastore/fields/RunResultFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace RunOffset {
constexpr int Runs = 14;        // boolean
constexpr int TotalTime = 43;   // packed time or total state
constexpr int Place = 47;       // 32-bit signed
constexpr int TotalPlace = 51;  // 32-bit signed
constexpr int PunchCount = 55;  // byte
constexpr int NotCompeting = 74; // boolean
constexpr int Points = 79;      // single float
constexpr int TotalPoints = 83; // single float
constexpr int Mistakes = 87;    // 16-bit signed
constexpr int TotalMistakes = 89; // 16-bit signed
} // namespace RunOffset

} // namespace vesk
