#pragma once
// Byte offsets of the event settings record (kind 1): the course setting rules
// (lengths and climbs, code checks, distances from the start to the map).
// The numbers only: most code includes datastore/fields/EventCourseSettingFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
constexpr int StartToMapDistance(int i) { return 1393 + 6 * i; } // real6, km, start point i 1..10
constexpr int AutoClimb = 1523;                                 // 16-bit
constexpr int AutoLength = 1525;                                // 16-bit
constexpr int CheckCodeDuplicity = 1527;                        // 16-bit
constexpr int ContourInterval = 2267;                           // metres
} // namespace EventOffset

} // namespace vesk
