// The field offsets of EventStationFields.h, from the numbers of EventStationOffsets.h.
#include "datastore/fields/EventStationFields.h"
#include "datastore/offsets/EventStationOffsets.h"

namespace vesk {

namespace EventField {
const int ReadoutPort1 = EventOffset::ReadoutPort1;
const int ReadoutPort2 = EventOffset::ReadoutPort2;
const int ReaderFlags = EventOffset::ReaderFlags;
const int ReadoutBaud2 = EventOffset::ReadoutBaud2;
const int ReadoutBaud1 = EventOffset::ReadoutBaud1;
const int ReadoutPort3 = EventOffset::ReadoutPort3;
const int ReadoutBaud3 = EventOffset::ReadoutBaud3;
const int ElPunchType = EventOffset::ElPunchType;
const int FinishControlCode = EventOffset::FinishControlCode;
} // namespace EventField

} // namespace vesk
