// The field offsets of ClassFields.h, from the numbers of ClassOffsets.h.
#include "datastore/fields/ClassFields.h"
#include "datastore/offsets/ClassOffsets.h"

namespace vesk {

namespace ClassField {
const int StageSet = ClassOffset::StageSet;
const int Name = ClassOffset::Name;
int CourseId(int s) { return ClassOffset::CourseId(s); }
const int CompetitorCount = ClassOffset::CompetitorCount;
} // namespace ClassField

} // namespace vesk
