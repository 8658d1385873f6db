// The field offsets of ControlFields.h, from the numbers of ControlOffsets.h.
#include "datastore/fields/ControlFields.h"
#include "datastore/offsets/ControlOffsets.h"

namespace vesk {

namespace ControlField {
const int Stage = ControlOffset::Stage;
const int ObjType = ControlOffset::ObjType;
const int Number = ControlOffset::Number;
const int X = ControlOffset::X;
const int Y = ControlOffset::Y;
const int Text = ControlOffset::Text;
const int Group = ControlOffset::Group;
const int StageSet = ControlOffset::StageSet;
const int Points = ControlOffset::Points;
} // namespace ControlField

} // namespace vesk
