#pragma once
// Byte offsets of the course record (kind 3, 3610 bytes): its stage, name, relay
// legs and branches. The other fields have headers of their own
// (Course*Offsets.h); offsets count from the record start, the five-byte header
// included.
// The numbers only: most code includes datastore/fields/CourseFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.
#include "datastore/fields/CourseFields.h"

namespace vesk {

namespace CourseOffset {
constexpr int MaxPosition = CourseField::MaxPosition;
constexpr int MaxBranches = CourseField::MaxBranches;
constexpr int Stage = 5;                 // 16-bit
constexpr int Legs = 7;                  // relay legs, 1 = not a relay
constexpr int Branches = 8;              // 1..5
constexpr int Name = 17;                 // text 30
} // namespace CourseOffset

} // namespace vesk
