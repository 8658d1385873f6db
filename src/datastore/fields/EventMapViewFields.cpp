// The field offsets of EventMapViewFields.h, from the numbers of EventMapViewOffsets.h.
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/offsets/EventMapViewOffsets.h"

namespace vesk {

namespace EventField {
// Supplies the map window's offsets: plain constants for settings held once, functions for those
// held per stage, which hand the stage number on unchecked.
const int MapLockControls = EventOffset::MapLockControls;
int StageLocked(int s) { return EventOffset::StageLocked(s); }
const int ShowAllControls = EventOffset::ShowAllControls;
const int ShowCodes = EventOffset::ShowCodes;
int StageZoom(int s) { return EventOffset::StageZoom(s); }
int StageScrollX(int s) { return EventOffset::StageScrollX(s); }
int StageScrollY(int s) { return EventOffset::StageScrollY(s); }
// Stages 1 and 3 together are stored as 2 + 8 = 10.
const int BackgroundStages = EventOffset::BackgroundStages;
const int DimmedMap = EventOffset::DimmedMap;
} // namespace EventField

} // namespace vesk
