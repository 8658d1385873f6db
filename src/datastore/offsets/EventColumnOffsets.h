#pragma once
// Byte offsets of the event settings record (kind 1): how many characters of
// names, classes, clubs and nations the lists show.
// The numbers only: most code includes datastore/fields/EventColumnFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
constexpr int EventClassLength = 3569;                          // also ClassNameWidth
constexpr int EventClubShortNameLength = 3570;                  // also ClubNameWidth
constexpr int EventNatCodeLength = 3571;                        // also NatCodeWidth
constexpr int EventNameLength = 3638;                           // also NameWidth
} // namespace EventOffset

} // namespace vesk
