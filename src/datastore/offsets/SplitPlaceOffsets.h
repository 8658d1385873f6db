#pragma once
// Byte offsets of the split record (kind 14): the places on the control and on
// the leg.
// The numbers only: most code includes datastore/fields/SplitPlaceFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace SplitOffset {
constexpr int PlaceOnControl = 19; // 32-bit signed
constexpr int PlaceOnLeg = 23;  // 32-bit signed
} // namespace SplitOffset

} // namespace vesk
