// The field offsets of CompetitorFields.h, from the numbers of CompetitorOffsets.h.
#include "datastore/fields/CompetitorFields.h"
#include "datastore/offsets/CompetitorOffsets.h"

namespace vesk {

namespace CompetitorField {
const int Id = CompetitorOffset::Id;
const int Name = CompetitorOffset::Name;
const int NatCode = CompetitorOffset::NatCode;
const int ClubId = CompetitorOffset::ClubId;
} // namespace CompetitorField

} // namespace vesk
