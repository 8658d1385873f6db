// The field offsets of EventDescriptionFields.h, from the numbers of EventDescriptionOffsets.h.
#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/offsets/EventDescriptionOffsets.h"

namespace vesk {

namespace EventField {
const int BigCodes = EventOffset::BigCodes;
const int DescrBoxWidth = EventOffset::DescrBoxWidth;
const int DescrBoxHeight = EventOffset::DescrBoxHeight;
const int DescrEventName = EventOffset::DescrEventName;
const int DescrColorMode = EventOffset::DescrColorMode;
// The width of column A follows from DescrBoxWidth: with boxes of 6 mm and this set, it is 0.8 x 6
// = 4.8 mm.
const int DescrNarrowA = EventOffset::DescrNarrowA;
const int DescrAllText = EventOffset::DescrAllText;
const int DescrColorSymbols = EventOffset::DescrColorSymbols;
const int CardWidth = EventOffset::CardWidth;
const int CardHeight = EventOffset::CardHeight;
// Both choices share one field, so switching one must keep the bit of the other.
const int CardShowFlags = EventOffset::CardShowFlags;
const int CardVertOrientation = EventOffset::CardVertOrientation;
const int CardHorzOrientation = EventOffset::CardHorzOrientation;
// Together with CardFields this gives the rows of a card: 50 fields at 20 per row take three rows,
// the last with 10.
const int CardFieldsPerRow = EventOffset::CardFieldsPerRow;
const int CardFields = EventOffset::CardFields;
// Here 0 means both sides, not none, so the field cannot be tested like a boolean.
const int CardPages = EventOffset::CardPages;
const int DescrShowYear = EventOffset::DescrShowYear;
const int DescrShowDay = EventOffset::DescrShowDay;
const int DescrDayOfWeek = EventOffset::DescrDayOfWeek;
const int DescrShowPlace = EventOffset::DescrShowPlace;
const int DescrShowStageNo = EventOffset::DescrShowStageNo;
const int DescrStageTitle = EventOffset::DescrStageTitle;
} // namespace EventField

} // namespace vesk
