// The field offsets of ClassCourseFields.h, from the numbers of ClassCourseOffsets.h.
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/offsets/ClassCourseOffsets.h"

namespace vesk {

namespace ClassField {
const int TeamVariantCount = ClassOffset::TeamVariantCount;
int EmitFlag(int s) { return ClassOffset::EmitFlag(s); }
int TextDescriptions(int s) { return ClassOffset::TextDescriptions(s); }
int TeamKind(int s) { return ClassOffset::TeamKind(s); }
// The stage s and leg i are passed on as given, with no range check here.
int CombinedCourse(int s, int i) { return ClassOffset::CombinedCourse(s, i); }
int CombinedSourceLeg(int s, int i) { return ClassOffset::CombinedSourceLeg(s, i); }
// Read this count before the two offsets above: at 0 the combined legs do not apply.
int CombinedCount(int s) { return ClassOffset::CombinedCount(s); }
// Omitted legs 3 and 5 are stored as 3, 5, 0 at j = 1, 2, 3.
int OmittedLeg(int s, int j) { return ClassOffset::OmittedLeg(s, j); }
int VariantsDrawn(int s) { return ClassOffset::VariantsDrawn(s); }
int MapCount(int s) { return ClassOffset::MapCount(s); }
} // namespace ClassField

} // namespace vesk
