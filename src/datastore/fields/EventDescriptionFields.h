#pragma once
// Field offsets of the event settings record (kind 1): the control description
// sheets and the control cards.
// The names are defined in EventDescriptionFields.cpp from the numbers of
// datastore/offsets/EventDescriptionOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
extern const int BigCodes;                                  // boolean
extern const int DescrBoxWidth;                             // real6, mm
extern const int DescrBoxHeight;                            // real6, mm
extern const int DescrEventName;                            // text 35
extern const int DescrColorMode;                            // 0 black, 1 course colour
extern const int DescrNarrowA;                              // boolean: column A 0.8 boxes wide
extern const int DescrAllText;                              // boolean
extern const int DescrColorSymbols;                         // boolean
extern const int CardWidth;                                 // 16-bit, mm
extern const int CardHeight;
extern const int CardShowFlags;                             // bit 1 numbers, bit 2 codes
extern const int CardVertOrientation;
extern const int CardHorzOrientation;
extern const int CardFieldsPerRow;                          // 16-bit, 2-20 (also CardRowCount)
extern const int CardFields;                                // 16-bit, 6-50 (also CardBoxCount)
extern const int CardPages;                                 // 0 both sides, 1 front, 2 back
extern const int DescrShowYear;
extern const int DescrShowDay;
extern const int DescrDayOfWeek;
extern const int DescrShowPlace;
extern const int DescrShowStageNo;
extern const int DescrStageTitle;                           // text 10
} // namespace EventField

} // namespace vesk
