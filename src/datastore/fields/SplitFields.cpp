// The field offsets of SplitFields.h, from the numbers of SplitOffsets.h.
#include "datastore/fields/SplitFields.h"
#include "datastore/offsets/SplitOffsets.h"

namespace vesk {

namespace SplitField {
const int Reserved = SplitOffset::Reserved;
const int RunId = SplitOffset::RunId;
const int ControlNo = SplitOffset::ControlNo;
const int AbsTime = SplitOffset::AbsTime;
const int SplitTime = SplitOffset::SplitTime;
} // namespace SplitField

} // namespace vesk
