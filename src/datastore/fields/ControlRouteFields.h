#pragma once
// Field offsets of the point object record (kind 2): the description columns,
// the route from the point and its UTM place.
// The names are defined in ControlRouteFields.cpp from the numbers of
// datastore/offsets/ControlRouteOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ControlField {
extern const int RouteType;              // 0 no route, 1-9 the route from this point
extern const int RouteLength;            // signed 16-bit metres
int DescColumn(int i); // text 7, i 1..8
extern const int UtmX;                  // 32-bit metres
extern const int UtmY;                  // 32-bit metres
} // namespace ControlField

} // namespace vesk
