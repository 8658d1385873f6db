#pragma once
// Field offsets of the event settings record (kind 1): how controls and courses
// are drawn on the map.
// The names are defined in EventCourseDrawingFields.cpp from the numbers of
// datastore/offsets/EventCourseDrawingOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
extern const int ControlCentreDot;                          // boolean
extern const int DotAfter689;                               // boolean
extern const int FixedLabels;                               // 16-bit
extern const int ControlLineGap;                            // real6, mm (control-connection distance)
extern const int ControlFontHeight;                         // real6, mm
extern const int CourseFontHeight;                          // real6, mm
extern const int CourseCircleDiameter;                      // real6, mm
extern const int ControlCircleDiameter;                     // real6, mm
extern const int PlotterFontOrientation;                    // 16-bit: 0 horizontal, 1 vertical
extern const int CourseLineWidth;                           // real6, mm
extern const int CodeWithNumber;                            // boolean
extern const int CourseColor;                               // red, green, blue, 0
extern const int LettersForNumbers;                         // letters instead of numbers
extern const int FirstControlCode;                          // 16-bit
extern const int ScoreControlNumbers;                       // boolean (numbers in free-order courses)
} // namespace EventField

} // namespace vesk
