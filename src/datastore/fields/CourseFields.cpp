// The field offsets of CourseFields.h, from the numbers of CourseOffsets.h.
#include "datastore/fields/CourseFields.h"
#include "datastore/offsets/CourseOffsets.h"

namespace vesk {

namespace CourseField {
const int Stage = CourseOffset::Stage;
const int Legs = CourseOffset::Legs;
const int Branches = CourseOffset::Branches;
const int Name = CourseOffset::Name;
} // namespace CourseField

} // namespace vesk
