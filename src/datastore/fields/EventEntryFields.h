#pragma once
// Field offsets of the event settings record (kind 1): start numbers, the start
// draw, the competitor grid and the entry import and export layouts.
// The names are defined in EventEntryFields.cpp from the numbers of
// datastore/offsets/EventEntryOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
extern const int StartNoLength;                             // 1..8 (also StartNoWidth)
extern const int StartNoType;                               // 16-bit (also StartNoPerCompetitor)
extern const int ImportColumnsFirst;                        // 14 bytes: positions 1..14
extern const int ImportColumnsSecond;                       // 14 bytes: positions 15..28
// ImportColumns position 1..28.
int ImportColumns(int i);
extern const int DrawGroups;                                // also StartGroupCount
extern const int VisibleColumns;                            // 32-bit (also GridColumns)
extern const int ImportLayoutName;                          // text 15
extern const int ExportLayoutName;                          // text 15
} // namespace EventField

} // namespace vesk
