#pragma once
// Field offsets of the course record (kind 3): the course list of the tool bar,
// the import mark, free order and the description rows.
// The names are defined in CourseListFields.cpp from the numbers of
// datastore/offsets/CourseListOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace CourseField {
extern const int ShownInList;        // boolean, ticked in the tool bar's course list
extern const int ImportMark;
extern const int FreeOrder;          // boolean
extern const int ToolBarLock;        // boolean
extern const int DescriptionRows;
} // namespace CourseField

} // namespace vesk
