#pragma once
// Byte offsets of the course record (kind 3): length, climb and the number of
// controls with their limits, and the winning times.
// The numbers only: most code includes datastore/fields/CourseLengthFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace CourseOffset {
constexpr int Length = 48;               // real6 km
constexpr int LengthMin = 54;
constexpr int LengthMax = 60;
constexpr int Climb = 72;                // 16-bit metres
constexpr int ClimbMin = 74;
constexpr int ClimbMax = 76;
constexpr int ControlCount = 78;         // 16-bit
constexpr int ControlCountMin = 80;      // byte
constexpr int ControlCountMax = 81;      // byte
constexpr int WinnerTimeMin = 3593;      // 16-bit minutes
constexpr int WinnerTimeMax = 3595;
constexpr int WinnerPace = 3597;         // 16-bit, minutes per km x 100
} // namespace CourseOffset

} // namespace vesk
