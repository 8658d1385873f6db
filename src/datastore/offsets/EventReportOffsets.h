#pragma once
// Byte offsets of the event settings record (kind 1): the headers and columns
// of the lists and the result exports.
// The numbers only: most code includes datastore/fields/EventReportFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
constexpr int ReportShowDate = 2234;
constexpr int ReportShowDayOfWeek = 2235;
constexpr int ReportShowPlace = 2236;
constexpr int ReportShowStageNo = 2237;
constexpr int ReportShowClub = 2238;
constexpr int ReportStageTitle = 2244;                          // text 10
constexpr int ColumnPositions(int k) { return 2275 + 2 * k; }   // 16-bit, k = 0..12
constexpr int CourseListShowCodes = 3404;                       // 16-bit
constexpr int SplitsSideBySide = 3510;                          // also SplitTimesBeside
constexpr int RankingCoefficient = 3515;                        // hundredths
constexpr int OrganizerClub = 3517;                             // text 30
constexpr int FinalResults = 3637;                              // boolean, set by the report dialogs
constexpr int UseReportTemplate = 3655;                         // boolean, set by the report dialogs
constexpr int FirstNameFirst = 3662;                            // boolean
} // namespace EventOffset

} // namespace vesk
