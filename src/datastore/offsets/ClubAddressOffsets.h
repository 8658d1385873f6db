#pragma once
// Byte offsets of the club record (kind 11): the postal address and e-mail.
// The numbers only: most code includes datastore/fields/ClubAddressFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ClubOffset {
constexpr int AddrName = 119;  // text 22
constexpr int AddrStreet = 142; // text 25
constexpr int AddrTown = 168;  // text 20
constexpr int AddrZip = 189;   // text 11
constexpr int AddrCountry = 201; // text 20
constexpr int Email = 262;     // text 35
} // namespace ClubOffset

} // namespace vesk
