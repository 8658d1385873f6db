#pragma once
// Byte offsets of the point object record (kind 2): the punch code, the pin
// pattern and the radio control.
// The numbers only: most code includes datastore/fields/ControlPunchFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ControlOffset {
constexpr int PunchPattern = 147;          // text 3
constexpr int SameECode = 158;             // boolean
constexpr int ECode = 159;                 // 16-bit
constexpr int Radio = 165;                 // boolean
} // namespace ControlOffset

} // namespace vesk
