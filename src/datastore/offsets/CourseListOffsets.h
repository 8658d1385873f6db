#pragma once
// Byte offsets of the course record (kind 3): the course list of the tool bar,
// the import mark, free order and the description rows.
// The numbers only: most code includes datastore/fields/CourseListFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace CourseOffset {
constexpr int ShownInList = 3588;        // boolean, ticked in the tool bar's course list
constexpr int ImportMark = 3589;
constexpr int FreeOrder = 3590;          // boolean
constexpr int ToolBarLock = 3591;        // boolean
constexpr int DescriptionRows = 3592;
} // namespace CourseOffset

} // namespace vesk
