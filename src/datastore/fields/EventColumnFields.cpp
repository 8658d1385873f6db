// The field offsets of EventColumnFields.h, from the numbers of EventColumnOffsets.h.
#include "datastore/fields/EventColumnFields.h"
#include "datastore/offsets/EventColumnOffsets.h"

namespace vesk {

namespace EventField {
const int EventClassLength = EventOffset::EventClassLength;
const int EventClubShortNameLength = EventOffset::EventClubShortNameLength;
const int EventNatCodeLength = EventOffset::EventNatCodeLength;
const int EventNameLength = EventOffset::EventNameLength;
} // namespace EventField

} // namespace vesk
