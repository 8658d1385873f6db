#pragma once
// Field offsets of the course record (kind 3): maps, the marked route, variants,
// loops and map exchanges.
// The names are defined in CourseVariantFields.cpp from the numbers of
// datastore/offsets/CourseVariantOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace CourseField {
extern const int MapCount;           // 16-bit
extern const int MarkedRoute;        // 16-bit line number
extern const int VariantCount;       // 32-bit
int LoopExchange(int i);              // signed 16-bit, i 1..4
int LoopExchangeAfter(int i, int k);
extern const int ExtraMaps;          // 16-bit
extern const int MapExchanges;       // 16-bit
extern const int LoopPointCount;     // 16-bit: loop master points or fork sections
extern const int VariantVersion;     // 2 for new courses
} // namespace CourseField

} // namespace vesk
