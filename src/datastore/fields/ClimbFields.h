#pragma once
// Field offsets of the climb record (kind 6, 15 bytes);
// offsets count from the record start, the five-byte header included.
// The names are defined in ClimbFields.cpp from the numbers of
// datastore/offsets/ClimbOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ClimbField {
extern const int Stage;     // 16-bit
extern const int FromCode;  // signed 16-bit
extern const int ToCode;    // signed 16-bit
extern const int Climb;    // signed 16-bit metres
} // namespace ClimbField

} // namespace vesk
