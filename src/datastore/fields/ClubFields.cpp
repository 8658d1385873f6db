// The field offsets of ClubFields.h, from the numbers of ClubOffsets.h.
#include "datastore/fields/ClubFields.h"
#include "datastore/offsets/ClubOffsets.h"

namespace vesk {

namespace ClubField {
const int ShortName = ClubOffset::ShortName;
const int Name = ClubOffset::Name;
const int Country = ClubOffset::Country;
} // namespace ClubField

} // namespace vesk
