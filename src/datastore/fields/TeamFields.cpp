// The field offsets of TeamFields.h, from the numbers of TeamOffsets.h.
#include "datastore/fields/TeamFields.h"
#include "datastore/offsets/TeamOffsets.h"

namespace vesk {

namespace TeamField {
const int Stage = TeamOffset::Stage;
const int ClassId = TeamOffset::ClassId;
const int ClubId = TeamOffset::ClubId;
const int NoInClass = TeamOffset::NoInClass;
const int Name = TeamOffset::Name;
const int TeamNo = TeamOffset::TeamNo;
const int VariantNo = TeamOffset::VariantNo;
const int NotCompeting = TeamOffset::NotCompeting;
const int FeeType = TeamOffset::FeeType;
const int FinishedLegs = TeamOffset::FinishedLegs;
} // namespace TeamField

} // namespace vesk
