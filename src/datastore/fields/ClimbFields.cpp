// The field offsets of ClimbFields.h, from the numbers of ClimbOffsets.h.
#include "datastore/fields/ClimbFields.h"
#include "datastore/offsets/ClimbOffsets.h"

namespace vesk {

namespace ClimbField {
const int Stage = ClimbOffset::Stage;
const int FromCode = ClimbOffset::FromCode;
const int ToCode = ClimbOffset::ToCode;
const int Climb = ClimbOffset::Climb;
} // namespace ClimbField

} // namespace vesk
