#pragma once
// Byte offsets of the split record (kind 14): the places on the control and on
// the leg.

namespace vesk {

namespace SplitField {
constexpr int PlaceOnControl = 19; // 32-bit signed
constexpr int PlaceOnLeg = 23;  // 32-bit signed
} // namespace SplitField

} // namespace vesk
