#pragma once
// Field offsets of the course record (kind 3): the points of each position and
// branch, their order, leg lines, labels and fork sections.
// The names are defined in CoursePositionFields.cpp from the numbers of
// datastore/offsets/CoursePositionOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace CourseField {
extern const int Positions;            // signed 16-bit: positions between start and finish
int Code(int p, int b);          // 16-bit point number
extern const int StartPlace;   // 16-bit: the start 1-10 at which the course begins
int Sequence(int p, int b);          // byte
int LegLine(int p, int b);     // 16-bit, 0 straight
extern const int PositionFlags;                                             // one byte per position
int LabelX(int p, int b);      // signed 16-bit
// Fork section s 1..30 on branch b: bit l set = relay leg l runs branch b.
// The same words as LabelX of position 71 - s.
int ForkLegMask(int s, int b);
int LabelY(int p, int b);      // signed 16-bit
int PositionByte(int p);
int SharedPosition(int p);  // 1 = all branches use branch 1's point
} // namespace CourseField

} // namespace vesk
