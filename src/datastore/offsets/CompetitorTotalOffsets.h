#pragma once
// Byte offsets of the competitor record (kind 12): the totals over the stages,
// not transferred.

namespace vesk {

namespace CompetitorField {
constexpr int TotalTime = 92;  // packed time, not transferred
constexpr int TotalPlace = 100; // 32-bit, not transferred
constexpr int StageValues = 104; // eleven 16-bit values, not transferred
} // namespace CompetitorField

} // namespace vesk
