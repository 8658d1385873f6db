#pragma once
// Byte offsets of the competitor record (kind 12): the totals over the stages,
// not transferred.
// The numbers only: most code includes datastore/fields/CompetitorTotalFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace CompetitorOffset {
constexpr int TotalTime = 92;  // packed time, not transferred
constexpr int TotalPlace = 100; // 32-bit, not transferred
constexpr int StageValues = 104; // eleven 16-bit values, not transferred
} // namespace CompetitorOffset

} // namespace vesk
