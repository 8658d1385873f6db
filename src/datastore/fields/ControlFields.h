#pragma once
// Field offsets of the point object record (kind 2, 167 bytes): its stage, kind,
// number, place, text, group, stages and points. The other fields have headers
// of their own (Control*Fields.h); offsets count from the record start, the
// five-byte header included.
// The names are defined in ControlFields.cpp from the numbers of
// datastore/offsets/ControlOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ControlField {
extern const int Stage;                   // 16-bit, 1-10
extern const int ObjType;                 // TPointObjectType
extern const int Number;                  // 16-bit; the code of a control
extern const int X;                      // real6, map mm
extern const int Y;                      // real6, map mm
extern const int Text;                   // text 40
extern const int Group;
extern const int StageSet;              // 16-bit, bit s-1 = stage s
extern const int Points;
} // namespace ControlField

} // namespace vesk
