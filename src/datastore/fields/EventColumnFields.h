#pragma once
// Field offsets of the event settings record (kind 1): how many characters of
// names, classes, clubs and nations the lists show.
// The names are defined in EventColumnFields.cpp from the numbers of
// datastore/offsets/EventColumnOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
extern const int EventClassLength;                          // also ClassNameWidth
extern const int EventClubShortNameLength;                  // also ClubNameWidth
extern const int EventNatCodeLength;                        // also NatCodeWidth
extern const int EventNameLength;                           // also NameWidth
} // namespace EventField

} // namespace vesk
