#pragma once
// Field offsets of the split record (kind 14, 27 bytes): the run, the control
// and the times. The places have a header of their own (SplitPlaceFields.h);
// offsets count from the record start, the five-byte header included.
// The names are defined in SplitFields.cpp from the numbers of
// datastore/offsets/SplitOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace SplitField {
extern const int Reserved;     // byte, never set
extern const int RunId;        // 32-bit signed
extern const int ControlNo;   // byte
extern const int AbsTime;     // packed time
extern const int SplitTime;   // packed time
} // namespace SplitField

} // namespace vesk
