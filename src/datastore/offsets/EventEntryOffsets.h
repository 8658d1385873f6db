#pragma once
// Byte offsets of the event settings record (kind 1): start numbers, the start
// draw, the competitor grid and the entry import and export layouts.
// The numbers only: most code includes datastore/fields/EventEntryFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
constexpr int StartNoLength = 3122;                             // 1..8 (also StartNoWidth)
constexpr int StartNoType = 3125;                               // 16-bit (also StartNoPerCompetitor)
constexpr int ImportColumnsFirst = 3350;                        // 14 bytes: positions 1..14
constexpr int ImportColumnsSecond = 3409;                       // 14 bytes: positions 15..28
// ImportColumns position 1..28.
constexpr int ImportColumns(int i) { return i <= 14 ? ImportColumnsFirst + i - 1 : ImportColumnsSecond + i - 15; }
constexpr int DrawGroups = 3572;                                // also StartGroupCount
constexpr int VisibleColumns = 3599;                            // 32-bit (also GridColumns)
constexpr int ImportLayoutName = 3604;                          // text 15
constexpr int ExportLayoutName = 3620;                          // text 15
} // namespace EventOffset

} // namespace vesk
