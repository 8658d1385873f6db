#pragma once
// Field offsets of the competitor record (kind 12): the totals over the stages,
// not transferred.
// The names are defined in CompetitorTotalFields.cpp from the numbers of
// datastore/offsets/CompetitorTotalOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace CompetitorField {
extern const int TotalTime;  // packed time, not transferred
extern const int TotalPlace; // 32-bit, not transferred
extern const int StageValues; // eleven 16-bit values, not transferred
} // namespace CompetitorField

} // namespace vesk
