#pragma once
// Byte offsets of the class record (kind 4): printing of the lists (groups,
// templates, copies, award places).
// The numbers only: most code includes datastore/fields/ClassReportFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ClassOffset {
constexpr int ResultsPrinted(int s) { return 1096 + s; }           // boolean
constexpr int PrintGroup = 1117;                                   // 16-bit
constexpr int PrintGroupOrder = 1119;                              // 16-bit (also NoInPrintGroup)
constexpr int StartListTemplate = 1121;                            // text 20
constexpr int StartListTotalTemplate = 1142;
constexpr int ResultsTemplate = 1163;
constexpr int ResultsTotalTemplate = 1184;
constexpr int PressCopies = 1205;                                  // 16-bit (also PressPlaces)
constexpr int AwardCertificates = 1207;                            // 16-bit (also PrizePlaces)
constexpr int RelayStartListTemplate = 1211;                       // text 20
constexpr int DefaultText = 1232;                                  // text 20
constexpr int RelayResultsTemplate = 1253;                         // text 20
} // namespace ClassOffset

} // namespace vesk
