#pragma once
// Field offsets of the course record (kind 3, 3610 bytes): its stage, name, relay
// legs and branches. The other fields have headers of their own
// (Course*Fields.h); offsets count from the record start, the five-byte header
// included.
// The names are defined in CourseFields.cpp from the numbers of
// datastore/offsets/CourseOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace CourseField {
constexpr int MaxPosition = 71;
constexpr int MaxBranches = 5;
extern const int Stage;                 // 16-bit
extern const int Legs;                  // relay legs, 1 = not a relay
extern const int Branches;              // 1..5
extern const int Name;                 // text 30
} // namespace CourseField

} // namespace vesk
