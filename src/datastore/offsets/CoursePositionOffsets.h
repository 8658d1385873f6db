#pragma once
// Byte offsets of the course record (kind 3): the points of each position and
// branch, their order, leg lines, labels and fork sections.
// The numbers only: most code includes datastore/fields/CoursePositionFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace CourseOffset {
constexpr int Positions = 82;            // signed 16-bit: positions between start and finish
constexpr int Code(int p, int b) { return 84 + 10 * p + 2 * (b - 1); }          // 16-bit point number
constexpr int StartPlace = Code(0, 1);   // 16-bit: the start 1-10 at which the course begins
constexpr int Sequence(int p, int b) { return 804 + 5 * p + (b - 1); }          // byte
constexpr int LegLine(int p, int b) { return 1164 + 10 * p + 2 * (b - 1); }     // 16-bit, 0 straight
constexpr int PositionFlags = 1884;                                             // one byte per position
constexpr int LabelX(int p, int b) { return 1956 + 10 * p + 2 * (b - 1); }      // signed 16-bit
// Fork section s 1..30 on branch b: bit l set = relay leg l runs branch b.
// The same words as LabelX of position 71 - s.
constexpr int ForkLegMask(int s, int b) { return 1964 + 10 * (70 - s) + 2 * b; }
constexpr int LabelY(int p, int b) { return 2676 + 10 * p + 2 * (b - 1); }      // signed 16-bit
constexpr int PositionByte(int p) { return 3396 + p; }
constexpr int SharedPosition(int p) { return 3468 + p; }  // 1 = all branches use branch 1's point
} // namespace CourseOffset

} // namespace vesk
