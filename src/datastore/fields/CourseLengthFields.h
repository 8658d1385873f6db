#pragma once
// Field offsets of the course record (kind 3): length, climb and the number of
// controls with their limits, and the winning times.
// The names are defined in CourseLengthFields.cpp from the numbers of
// datastore/offsets/CourseLengthOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace CourseField {
extern const int Length;               // real6 km
extern const int LengthMin;
extern const int LengthMax;
extern const int Climb;                // 16-bit metres
extern const int ClimbMin;
extern const int ClimbMax;
extern const int ControlCount;         // 16-bit
extern const int ControlCountMin;      // byte
extern const int ControlCountMax;      // byte
extern const int WinnerTimeMin;      // 16-bit minutes
extern const int WinnerTimeMax;
extern const int WinnerPace;         // 16-bit, minutes per km x 100
} // namespace CourseField

} // namespace vesk
