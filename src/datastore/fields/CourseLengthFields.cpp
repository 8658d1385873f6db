// The field offsets of CourseLengthFields.h, from the numbers of CourseLengthOffsets.h.
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/offsets/CourseLengthOffsets.h"

namespace vesk {

namespace CourseField {
// The included header declares these names extern. Without it, a const at namespace scope would
// stay private to this file and the other files would fail to link.
const int Length = CourseOffset::Length;
const int LengthMin = CourseOffset::LengthMin;
const int LengthMax = CourseOffset::LengthMax;
const int Climb = CourseOffset::Climb;
const int ClimbMin = CourseOffset::ClimbMin;
const int ClimbMax = CourseOffset::ClimbMax;
const int ControlCount = CourseOffset::ControlCount;
const int ControlCountMin = CourseOffset::ControlCountMin;
const int ControlCountMax = CourseOffset::ControlCountMax;
const int WinnerTimeMin = CourseOffset::WinnerTimeMin;
const int WinnerTimeMax = CourseOffset::WinnerTimeMax;
// Hundredths of a minute, not seconds: 650 is 6.5 minutes per km, or 6:30.
const int WinnerPace = CourseOffset::WinnerPace;
} // namespace CourseField

} // namespace vesk
