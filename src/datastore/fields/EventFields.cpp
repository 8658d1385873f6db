// The field offsets of EventFields.h, from the numbers of EventOffsets.h.
#include "datastore/fields/EventFields.h"
#include "datastore/offsets/EventOffsets.h"

namespace vesk {

namespace EventField {
// Defines the offsets of the event's own settings and of its stages as symbols other files link
// to. The included header's extern declarations matter: without them a namespace-level const would
// stay local to this file.
const int EventName = EventOffset::EventName;
// The day is at this offset, the month 2 bytes on, the year 4.
int StageDates(int s) { return EventOffset::StageDates(s); }
int StageRelay(int s) { return EventOffset::StageRelay(s); }
const int StagePlaces = EventOffset::StagePlaces;
const int StageCourseSetters = EventOffset::StageCourseSetters;
int StageClockTime(int s, int p) { return EventOffset::StageClockTime(s, p); }
int StageZeroHour(int s) { return EventOffset::StageZeroHour(s); }
int StageZeroMinute(int s) { return EventOffset::StageZeroMinute(s); }
int StageZeroSecond(int s) { return EventOffset::StageZeroSecond(s); }
const int SavedStage = EventOffset::SavedStage;
const int StageCount = EventOffset::StageCount;
const int EventKind = EventOffset::EventKind;
const int CreatedByVersion = EventOffset::CreatedByVersion;
const int SaveReserved = EventOffset::SaveReserved;
} // namespace EventField

} // namespace vesk
