// The field offsets of LineFields.h, from the numbers of LineOffsets.h.
#include "datastore/fields/LineFields.h"
#include "datastore/offsets/LineOffsets.h"

namespace vesk {

namespace LineField {
// Names where a map line's style, extent and owner sit in its record. These are positions, not
// values: code adds one to the record start and reads the field there.
const int LineNo = LineOffset::LineNo;
const int Stage = LineOffset::Stage;
const int DrawLine = LineOffset::DrawLine;
const int LineType = LineOffset::LineType;
const int AreaType = LineOffset::AreaType;
const int HatchAngle = LineOffset::HatchAngle;
const int HatchSpacing = LineOffset::HatchSpacing;
const int PlotterPen = LineOffset::PlotterPen;
const int Length = LineOffset::Length;
const int PointCount = LineOffset::PointCount;
// Start of 24 bytes: x1, y1, x2, y2 at +0, +6, +12, +18.
const int Box = LineOffset::Box;
// A stored 25 means 2.5 mm.
const int DashLength = LineOffset::DashLength;
const int GapLength = LineOffset::GapLength;
// Look at RunnerLeg before using this as a competitor ID.
const int RunnerId = LineOffset::RunnerId;
const int RunnerLeg = LineOffset::RunnerLeg;
const int CommentId = LineOffset::CommentId;
const int RouteChoice = LineOffset::RouteChoice;
const int Reserved71 = LineOffset::Reserved71;
} // namespace LineField

} // namespace vesk
