// The field offsets of EventCourseDrawingFields.h, from the numbers of EventCourseDrawingOffsets.h.
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/offsets/EventCourseDrawingOffsets.h"

namespace vesk {

namespace EventField {
// Other files see only the extern declaration, so there these offsets cannot serve as case labels
// or array sizes; code that needs that includes the offsets header.
const int ControlCentreDot = EventOffset::ControlCentreDot;
const int DotAfter689 = EventOffset::DotAfter689;
const int FixedLabels = EventOffset::FixedLabels;
// A real6 is not a C++ float or double, so this and the other sizes in mm have to be converted
// when read or written.
const int ControlLineGap = EventOffset::ControlLineGap;
const int ControlFontHeight = EventOffset::ControlFontHeight;
const int CourseFontHeight = EventOffset::CourseFontHeight;
const int CourseCircleDiameter = EventOffset::CourseCircleDiameter;
const int ControlCircleDiameter = EventOffset::ControlCircleDiameter;
const int PlotterFontOrientation = EventOffset::PlotterFontOrientation;
const int CourseLineWidth = EventOffset::CourseLineWidth;
const int CodeWithNumber = EventOffset::CodeWithNumber;
// The offset of the red part; green, blue and a closing 0 follow, the order a Windows COLORREF has
// in memory.
const int CourseColor = EventOffset::CourseColor;
const int LettersForNumbers = EventOffset::LettersForNumbers;
const int FirstControlCode = EventOffset::FirstControlCode;
const int ScoreControlNumbers = EventOffset::ScoreControlNumbers;
} // namespace EventField

} // namespace vesk
