// The field offsets of ClassFeeFields.h, from the numbers of ClassFeeOffsets.h.
#include "datastore/fields/ClassFeeFields.h"
#include "datastore/offsets/ClassFeeOffsets.h"

namespace vesk {

namespace ClassField {
int Fee(int t, int n) { return ClassOffset::Fee(t, n); }
const int CardRentalFee = ClassOffset::CardRentalFee;
} // namespace ClassField

} // namespace vesk
