// The field offsets of SplitPlaceFields.h, from the numbers of SplitPlaceOffsets.h.
#include "datastore/fields/SplitPlaceFields.h"
#include "datastore/offsets/SplitPlaceOffsets.h"

namespace vesk {

namespace SplitField {
const int PlaceOnControl = SplitOffset::PlaceOnControl;
const int PlaceOnLeg = SplitOffset::PlaceOnLeg;
} // namespace SplitField

} // namespace vesk
