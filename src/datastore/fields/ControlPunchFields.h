#pragma once
// Field offsets of the point object record (kind 2): the punch code, the pin
// pattern and the radio control.
// The names are defined in ControlPunchFields.cpp from the numbers of
// datastore/offsets/ControlPunchOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ControlField {
extern const int PunchPattern;          // text 3
extern const int SameECode;             // boolean
extern const int ECode;                 // 16-bit
extern const int Radio;                 // boolean
} // namespace ControlField

} // namespace vesk
