// The field offsets of ControlRouteFields.h, from the numbers of ControlRouteOffsets.h.
#include "datastore/fields/ControlRouteFields.h"
#include "datastore/offsets/ControlRouteOffsets.h"

namespace vesk {

namespace ControlField {
const int RouteType = ControlOffset::RouteType;
const int RouteLength = ControlOffset::RouteLength;
int DescColumn(int i) { return ControlOffset::DescColumn(i); }
const int UtmX = ControlOffset::UtmX;
const int UtmY = ControlOffset::UtmY;
} // namespace ControlField

} // namespace vesk
