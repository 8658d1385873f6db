// The field offsets of CourseListFields.h, from the numbers of CourseListOffsets.h.
#include "datastore/fields/CourseListFields.h"
#include "datastore/offsets/CourseListOffsets.h"

namespace vesk {

namespace CourseField {
const int ShownInList = CourseOffset::ShownInList;
const int ImportMark = CourseOffset::ImportMark;
const int FreeOrder = CourseOffset::FreeOrder;
const int ToolBarLock = CourseOffset::ToolBarLock;
const int DescriptionRows = CourseOffset::DescriptionRows;
} // namespace CourseField

} // namespace vesk
