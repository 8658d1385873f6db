// The field offsets of TeamVariantFields.h, from the numbers of TeamVariantOffsets.h.
#include "datastore/fields/TeamVariantFields.h"
#include "datastore/offsets/TeamVariantOffsets.h"

namespace vesk {

namespace TeamVariantField {
const int ClassId = TeamVariantOffset::ClassId;
const int Stage = TeamVariantOffset::Stage;
const int TeamNo = TeamVariantOffset::TeamNo;
const int Variant = TeamVariantOffset::Variant;
} // namespace TeamVariantField

} // namespace vesk
