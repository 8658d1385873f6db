#pragma once
// Field offsets of the punch record (kind 15, 18 bytes);
// offsets count from the record start, the five-byte header included.
// The names are defined in PunchFields.cpp from the numbers of
// datastore/offsets/PunchOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace PunchField {
extern const int Stage;        // byte
extern const int CardNo;       // 32-bit signed
extern const int CardUse;     // byte
extern const int PunchNo;     // byte
extern const int Time;        // packed time
extern const int ControlCode; // 16-bit
} // namespace PunchField

} // namespace vesk
