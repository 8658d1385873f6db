#pragma once
// Field offsets of the event settings record (kind 1): the course setting rules
// (lengths and climbs, code checks, distances from the start to the map).
// The names are defined in EventCourseSettingFields.cpp from the numbers of
// datastore/offsets/EventCourseSettingOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
int StartToMapDistance(int i); // real6, km, start point i 1..10
extern const int AutoClimb;                                 // 16-bit
extern const int AutoLength;                                // 16-bit
extern const int CheckCodeDuplicity;                        // 16-bit
extern const int ContourInterval;                           // metres
} // namespace EventField

} // namespace vesk
