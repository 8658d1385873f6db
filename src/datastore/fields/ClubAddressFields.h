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

// The width of the e-mail field. An address that fills it whole may have
// been cut when it was stored, so the club mail refuses such a field and
// the club form takes one character less.
constexpr int ClubEmailWidth = 35;
constexpr int ClubEmailTyped = ClubEmailWidth - 1;

} // namespace vesk
