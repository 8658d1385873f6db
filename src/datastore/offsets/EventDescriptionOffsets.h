#pragma once
// Byte offsets of the event settings record (kind 1): the control description
// sheets and the control cards.
// The numbers only: most code includes datastore/fields/EventDescriptionFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
constexpr int BigCodes = 1575;                                  // boolean
constexpr int DescrBoxWidth = 1577;                             // real6, mm
constexpr int DescrBoxHeight = 1583;                            // real6, mm
constexpr int DescrEventName = 1591;                            // text 35
constexpr int DescrColorMode = 1637;                            // 0 black, 1 course colour
constexpr int DescrNarrowA = 1638;                              // boolean: column A 0.8 boxes wide
constexpr int DescrAllText = 1669;                              // boolean
constexpr int DescrColorSymbols = 1706;                         // boolean
constexpr int CardWidth = 2003;                                 // 16-bit, mm
constexpr int CardHeight = 2005;
constexpr int CardShowFlags = 2007;                             // bit 1 numbers, bit 2 codes
constexpr int CardVertOrientation = 2009;
constexpr int CardHorzOrientation = 2011;
constexpr int CardFieldsPerRow = 2013;                          // 16-bit, 2-20 (also CardRowCount)
constexpr int CardFields = 2015;                                // 16-bit, 6-50 (also CardBoxCount)
constexpr int CardPages = 2017;                                 // 0 both sides, 1 front, 2 back
constexpr int DescrShowYear = 2239;
constexpr int DescrShowDay = 2240;
constexpr int DescrDayOfWeek = 2241;
constexpr int DescrShowPlace = 2242;
constexpr int DescrShowStageNo = 2243;
constexpr int DescrStageTitle = 2255;                           // text 10
} // namespace EventOffset

} // namespace vesk
