// The field offsets of EventReadoutFields.h, from the numbers of EventReadoutOffsets.h.
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/offsets/EventReadoutOffsets.h"

namespace vesk {

namespace EventField {
// Makes the readout settings' positions available at link time. Each constant is a plain int
// whatever the field holds, so the code that reads a field must pick the matching width and type
// itself.
const int QueueEditRecalc = EventOffset::QueueEditRecalc;
const int ReadoutQueueAction = EventOffset::ReadoutQueueAction;
const int AskMultipleCards = EventOffset::AskMultipleCards;
const int CheckTimeMinutes = EventOffset::CheckTimeMinutes;
const int StartTimeMinutes = EventOffset::StartTimeMinutes;
const int CheckCardCheckTime = EventOffset::CheckCardCheckTime;
const int CheckCardStartTime = EventOffset::CheckCardStartTime;
const int ReadStartFromCard = EventOffset::ReadStartFromCard;
const int ReadFinishFromCard = EventOffset::ReadFinishFromCard;
// One character of text, so it can hold a drive letter but not a path.
const int SiLogBackupDisk = EventOffset::SiLogBackupDisk;
const int LoopsAnyVariant = EventOffset::LoopsAnyVariant;
} // namespace EventField

} // namespace vesk
