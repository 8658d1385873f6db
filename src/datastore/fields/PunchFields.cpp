// The field offsets of PunchFields.h, from the numbers of PunchOffsets.h.
#include "datastore/fields/PunchFields.h"
#include "datastore/offsets/PunchOffsets.h"

namespace vesk {

namespace PunchField {
const int Stage = PunchOffset::Stage;
const int CardNo = PunchOffset::CardNo;
const int CardUse = PunchOffset::CardUse;
const int PunchNo = PunchOffset::PunchNo;
const int Time = PunchOffset::Time;
const int ControlCode = PunchOffset::ControlCode;
} // namespace PunchField

} // namespace vesk
