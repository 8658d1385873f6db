#pragma once
// Byte offsets of the event settings record (kind 1): how controls and courses
// are drawn on the map.
// The numbers only: most code includes datastore/fields/EventCourseDrawingFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
constexpr int ControlCentreDot = 1830;                          // boolean
constexpr int DotAfter689 = 1831;                               // boolean
constexpr int FixedLabels = 1832;                               // 16-bit
constexpr int ControlLineGap = 1834;                            // real6, mm (control-connection distance)
constexpr int ControlFontHeight = 1840;                         // real6, mm
constexpr int CourseFontHeight = 1846;                          // real6, mm
constexpr int CourseCircleDiameter = 1852;                      // real6, mm
constexpr int ControlCircleDiameter = 1870;                     // real6, mm
constexpr int PlotterFontOrientation = 1876;                    // 16-bit: 0 horizontal, 1 vertical
constexpr int CourseLineWidth = 1881;                           // real6, mm
constexpr int CodeWithNumber = 2021;                            // boolean
constexpr int CourseColor = 2026;                               // red, green, blue, 0
constexpr int LettersForNumbers = 2030;                         // letters instead of numbers
constexpr int FirstControlCode = 2032;                          // 16-bit
constexpr int ScoreControlNumbers = 2266;                       // boolean (numbers in free-order courses)
} // namespace EventOffset

} // namespace vesk
