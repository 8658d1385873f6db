// The field offsets of CompetitorTotalFields.h, from the numbers of CompetitorTotalOffsets.h.
#include "datastore/fields/CompetitorTotalFields.h"
#include "datastore/offsets/CompetitorTotalOffsets.h"

namespace vesk {

namespace CompetitorField {
const int TotalTime = CompetitorOffset::TotalTime;
const int TotalPlace = CompetitorOffset::TotalPlace;
const int StageValues = CompetitorOffset::StageValues;
} // namespace CompetitorField

} // namespace vesk
