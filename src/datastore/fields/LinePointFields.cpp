// The field offsets of LinePointFields.h, from the numbers of LinePointOffsets.h.
#include "datastore/fields/LinePointFields.h"
#include "datastore/offsets/LinePointOffsets.h"

namespace vesk {

namespace LinePointField {
const int Stage = LinePointOffset::Stage;
const int LineNo = LinePointOffset::LineNo;
const int VertexNo = LinePointOffset::VertexNo;
const int X = LinePointOffset::X;
const int Y = LinePointOffset::Y;
} // namespace LinePointField

} // namespace vesk
