// The field offsets of EventCourseSettingFields.h, from the numbers of EventCourseSettingOffsets.h.
#include "datastore/fields/EventCourseSettingFields.h"
#include "datastore/offsets/EventCourseSettingOffsets.h"

namespace vesk {

namespace EventField {
int StartToMapDistance(int i) { return EventOffset::StartToMapDistance(i); }
const int AutoClimb = EventOffset::AutoClimb;
const int AutoLength = EventOffset::AutoLength;
const int CheckCodeDuplicity = EventOffset::CheckCodeDuplicity;
const int ContourInterval = EventOffset::ContourInterval;
} // namespace EventField

} // namespace vesk
