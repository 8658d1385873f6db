#pragma once
// Field offsets of the point object record (kind 2): how the point is drawn on
// the map (label, circle gaps, crossing angle, text, order).
// The names are defined in ControlDrawingFields.cpp from the numbers of
// datastore/offsets/ControlDrawingOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ControlField {
extern const int LabelPlacement;
extern const int LabelDX;               // signed 16-bit, 0.1 mm
extern const int LabelDY;               // signed 16-bit, 0.1 mm
extern const int CircleGaps;            // 32-bit, bit k-1 = sector k left out
extern const int CrossingAngle;         // signed 16-bit, 0.01 rad
extern const int UseText;               // boolean
extern const int OutOfOrder;            // boolean
} // namespace ControlField

} // namespace vesk
