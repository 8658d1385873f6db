// The field offsets of RunCardFields.h, from the numbers of RunCardOffsets.h.
#include "datastore/fields/RunCardFields.h"
#include "datastore/offsets/RunCardOffsets.h"

namespace vesk {

namespace RunField {
const int CheckTime = RunOffset::CheckTime;
const int CardLent = RunOffset::CardLent;
const int CardUse = RunOffset::CardUse;
} // namespace RunField

} // namespace vesk
