// The field offsets of EventEntryFields.h, from the numbers of EventEntryOffsets.h.
#include "datastore/fields/EventEntryFields.h"
#include "datastore/offsets/EventEntryOffsets.h"

namespace vesk {

namespace EventField {
const int StartNoLength = EventOffset::StartNoLength;
const int StartNoType = EventOffset::StartNoType;
const int ImportColumnsFirst = EventOffset::ImportColumnsFirst;
const int ImportColumnsSecond = EventOffset::ImportColumnsSecond;
int ImportColumns(int i) { return EventOffset::ImportColumns(i); }
const int DrawGroups = EventOffset::DrawGroups;
const int VisibleColumns = EventOffset::VisibleColumns;
const int ImportLayoutName = EventOffset::ImportLayoutName;
const int ExportLayoutName = EventOffset::ExportLayoutName;
} // namespace EventField

} // namespace vesk
