#pragma once
// Field offsets of the event settings record (kind 1): the headers and columns
// of the lists and the result exports.
// The names are defined in EventReportFields.cpp from the numbers of
// datastore/offsets/EventReportOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
extern const int ReportShowDate;
extern const int ReportShowDayOfWeek;
extern const int ReportShowPlace;
extern const int ReportShowStageNo;
extern const int ReportShowClub;
extern const int ReportStageTitle;                          // text 10
int ColumnPositions(int k);   // 16-bit, k = 0..12
extern const int CourseListShowCodes;                       // 16-bit
extern const int SplitsSideBySide;                          // also SplitTimesBeside
extern const int RankingCoefficient;                        // hundredths
extern const int OrganizerClub;                             // text 30
extern const int FinalResults;                              // boolean, set by the report dialogs
extern const int UseReportTemplate;                         // boolean, set by the report dialogs
extern const int FirstNameFirst;                            // boolean
} // namespace EventField

} // namespace vesk
