// The field offsets of ControlDrawingFields.h, from the numbers of ControlDrawingOffsets.h.
#include "datastore/fields/ControlDrawingFields.h"
#include "datastore/offsets/ControlDrawingOffsets.h"

namespace vesk {

namespace ControlField {
const int LabelPlacement = ControlOffset::LabelPlacement;
const int LabelDX = ControlOffset::LabelDX;
const int LabelDY = ControlOffset::LabelDY;
const int CircleGaps = ControlOffset::CircleGaps;
const int CrossingAngle = ControlOffset::CrossingAngle;
const int UseText = ControlOffset::UseText;
const int OutOfOrder = ControlOffset::OutOfOrder;
} // namespace ControlField

} // namespace vesk
