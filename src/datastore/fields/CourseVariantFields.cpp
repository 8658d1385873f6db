// The field offsets of CourseVariantFields.h, from the numbers of CourseVariantOffsets.h.
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/offsets/CourseVariantOffsets.h"

namespace vesk {

namespace CourseField {
const int MapCount = CourseOffset::MapCount;
const int MarkedRoute = CourseOffset::MarkedRoute;
// Unlike MapCount this is 32 bits wide; its low 16 bits alone would turn 70000 into 4464.
const int VariantCount = CourseOffset::VariantCount;
// The index goes through unchanged, so the caller must keep it within 1..4.
int LoopExchange(int i) { return CourseOffset::LoopExchange(i); }
int LoopExchangeAfter(int i, int k) { return CourseOffset::LoopExchangeAfter(i, k); }
const int ExtraMaps = CourseOffset::ExtraMaps;
const int MapExchanges = CourseOffset::MapExchanges;
// One count with two meanings, so a reader must know whether the course has loops or forks before
// using it.
const int LoopPointCount = CourseOffset::LoopPointCount;
const int VariantVersion = CourseOffset::VariantVersion;
} // namespace CourseField

} // namespace vesk
