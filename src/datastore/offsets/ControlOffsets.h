#pragma once
// Byte offsets of the point object record (kind 2, 167 bytes): its stage, kind,
// number, place, text, group, stages and points. The other fields have headers
// of their own (Control*Offsets.h); offsets count from the record start, the
// five-byte header included.
// The numbers only: most code includes datastore/fields/ControlFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ControlOffset {
constexpr int Stage = 5;                   // 16-bit, 1-10
constexpr int ObjType = 7;                 // TPointObjectType
constexpr int Number = 8;                  // 16-bit; the code of a control
constexpr int X = 10;                      // real6, map mm
constexpr int Y = 16;                      // real6, map mm
constexpr int Text = 22;                   // text 40
constexpr int Group = 63;
constexpr int StageSet = 161;              // 16-bit, bit s-1 = stage s
constexpr int Points = 163;
} // namespace ControlOffset

} // namespace vesk
