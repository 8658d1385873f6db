// The field offsets of ClubAddressFields.h, from the numbers of ClubAddressOffsets.h.
#include "datastore/fields/ClubAddressFields.h"
#include "datastore/offsets/ClubAddressOffsets.h"

namespace vesk {

namespace ClubField {
const int AddrName = ClubOffset::AddrName;
const int AddrStreet = ClubOffset::AddrStreet;
const int AddrTown = ClubOffset::AddrTown;
const int AddrZip = ClubOffset::AddrZip;
const int AddrCountry = ClubOffset::AddrCountry;
const int Email = ClubOffset::Email;
} // namespace ClubField

} // namespace vesk
