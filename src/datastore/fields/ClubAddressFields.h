#pragma once
// Field offsets of the club record (kind 11): the postal address and e-mail.
// The names are defined in ClubAddressFields.cpp from the numbers of
// datastore/offsets/ClubAddressOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ClubField {
extern const int AddrName;  // text 22
extern const int AddrStreet; // text 25
extern const int AddrTown;  // text 20
extern const int AddrZip;   // text 11
extern const int AddrCountry; // text 20
extern const int Email;     // text 35
} // namespace ClubField

} // namespace vesk
