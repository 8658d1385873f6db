// The field offsets of ControlPunchFields.h, from the numbers of ControlPunchOffsets.h.
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/offsets/ControlPunchOffsets.h"

namespace vesk {

namespace ControlField {
const int PunchPattern = ControlOffset::PunchPattern;
const int SameECode = ControlOffset::SameECode;
const int ECode = ControlOffset::ECode;
const int Radio = ControlOffset::Radio;
} // namespace ControlField

} // namespace vesk
