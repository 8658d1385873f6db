#pragma once
// Field offsets of the class record (kind 4): printing of the lists (groups,
// templates, copies, award places).
// The names are defined in ClassReportFields.cpp from the numbers of
// datastore/offsets/ClassReportOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ClassField {
int ResultsPrinted(int s);           // boolean
extern const int PrintGroup;                                   // 16-bit
extern const int PrintGroupOrder;                              // 16-bit (also NoInPrintGroup)
extern const int StartListTemplate;                            // text 20
extern const int StartListTotalTemplate;
extern const int ResultsTemplate;
extern const int ResultsTotalTemplate;
extern const int PressCopies;                                  // 16-bit (also PressPlaces)
extern const int AwardCertificates;                            // 16-bit (also PrizePlaces)
extern const int RelayStartListTemplate;                       // text 20
extern const int DefaultText;                                  // text 20
extern const int RelayResultsTemplate;                         // text 20
} // namespace ClassField

} // namespace vesk
