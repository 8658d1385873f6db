#pragma once
// Byte offsets of the point object record (kind 2): the description columns,
// the route from the point and its UTM place.
// The numbers only: most code includes datastore/fields/ControlRouteFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ControlOffset {
constexpr int RouteType = 64;              // 0 no route, 1-9 the route from this point
constexpr int RouteLength = 65;            // signed 16-bit metres
constexpr int DescColumn(int i) { return 68 + 8 * (i - 1); } // text 7, i 1..8
constexpr int UtmX = 137;                  // 32-bit metres
constexpr int UtmY = 141;                  // 32-bit metres
} // namespace ControlOffset

} // namespace vesk
