#pragma once
// Field offsets of the map line record (kind 7, 73 bytes);
// offsets count from the record start, the five-byte header included.
// The names are defined in LineFields.cpp from the numbers of
// datastore/offsets/LineOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace LineField {
extern const int LineNo;        // signed 16-bit; the record number at creation
extern const int Stage;         // 16-bit
extern const int DrawLine;      // 16-bit: 1 drawn on every device
extern const int LineType;     // 16-bit: 0 full, 1 dashed, 2 crossing, 3 none
extern const int AreaType;     // 16-bit: 1 hatching, 2 cross-hatching, 3 none
extern const int HatchAngle;   // 16-bit degrees 0..180
extern const int HatchSpacing; // real6, mm
extern const int PlotterPen;   // 16-bit, 0 no pen change
extern const int Length;       // real6, km
extern const int PointCount;   // signed 16-bit
extern const int Box;          // 4 x real6: x1 smallest x, y1 largest y, x2 largest x, y2 smallest y
extern const int DashLength;   // byte, 0.1 mm; 0 reads as 40
extern const int GapLength;    // byte, 0.1 mm; 0 reads as 20
extern const int RunnerId;     // 16-bit: competitor ID, or team number with a leg
extern const int RunnerLeg;    // byte
extern const int CommentId;    // 16-bit, 0 for map lines
extern const int RouteChoice;  // byte: 1 a comment's route choice
extern const int Reserved71;   // 16-bit, written 255
} // namespace LineField

} // namespace vesk
