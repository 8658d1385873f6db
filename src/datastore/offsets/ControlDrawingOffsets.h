#pragma once
// Byte offsets of the point object record (kind 2): how the point is drawn on
// the map (label, circle gaps, crossing angle, text, order).
// The numbers only: most code includes datastore/fields/ControlDrawingFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ControlOffset {
constexpr int LabelPlacement = 132;
constexpr int LabelDX = 133;               // signed 16-bit, 0.1 mm
constexpr int LabelDY = 135;               // signed 16-bit, 0.1 mm
constexpr int CircleGaps = 151;            // 32-bit, bit k-1 = sector k left out
constexpr int CrossingAngle = 155;         // signed 16-bit, 0.01 rad
constexpr int UseText = 157;               // boolean
constexpr int OutOfOrder = 164;            // boolean
} // namespace ControlOffset

} // namespace vesk
