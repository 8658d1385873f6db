// The field offsets of CoursePositionFields.h, from the numbers of CoursePositionOffsets.h.
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/offsets/CoursePositionOffsets.h"

namespace vesk {

namespace CourseField {
const int Positions = CourseOffset::Positions;
// The CourseOffset qualifier is needed: a bare Code here would name this function, which would
// then call itself without end.
int Code(int p, int b) { return CourseOffset::Code(p, b); }
const int StartPlace = CourseOffset::StartPlace;
int Sequence(int p, int b) { return CourseOffset::Sequence(p, b); }
int LegLine(int p, int b) { return CourseOffset::LegLine(p, b); }
const int PositionFlags = CourseOffset::PositionFlags;
int LabelX(int p, int b) { return CourseOffset::LabelX(p, b); }
// Section 1 lies in the label words of position 70 and section 30 in those of position 41, so
// writing a mask replaces that label offset.
int ForkLegMask(int s, int b) { return CourseOffset::ForkLegMask(s, b); }
int LabelY(int p, int b) { return CourseOffset::LabelY(p, b); }
int PositionByte(int p) { return CourseOffset::PositionByte(p); }
// Where the flag is 1, branch 3 at position 7 takes its point from Code(7, 1), not Code(7, 3).
int SharedPosition(int p) { return CourseOffset::SharedPosition(p); }
} // namespace CourseField

} // namespace vesk
