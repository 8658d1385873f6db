#pragma once
// Byte offsets of the map line record (kind 7, 73 bytes);
// offsets count from the record start, the five-byte header included.
// The numbers only: most code includes datastore/fields/LineFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace LineOffset {
constexpr int LineNo = 5;        // signed 16-bit; the record number at creation
constexpr int Stage = 7;         // 16-bit
constexpr int DrawLine = 9;      // 16-bit: 1 drawn on every device
constexpr int LineType = 11;     // 16-bit: 0 full, 1 dashed, 2 crossing, 3 none
constexpr int AreaType = 13;     // 16-bit: 1 hatching, 2 cross-hatching, 3 none
constexpr int HatchAngle = 15;   // 16-bit degrees 0..180
constexpr int HatchSpacing = 17; // real6, mm
constexpr int PlotterPen = 23;   // 16-bit, 0 no pen change
constexpr int Length = 25;       // real6, km
constexpr int PointCount = 31;   // signed 16-bit
constexpr int Box = 33;          // 4 x real6: x1 smallest x, y1 largest y, x2 largest x, y2 smallest y
constexpr int DashLength = 57;   // byte, 0.1 mm; 0 reads as 40
constexpr int GapLength = 58;    // byte, 0.1 mm; 0 reads as 20
constexpr int RunnerId = 59;     // 16-bit: competitor ID, or team number with a leg
constexpr int RunnerLeg = 61;    // byte
constexpr int CommentId = 66;    // 16-bit, 0 for map lines
constexpr int RouteChoice = 68;  // byte: 1 a comment's route choice
constexpr int Reserved71 = 71;   // 16-bit, written 255
} // namespace LineOffset

} // namespace vesk
