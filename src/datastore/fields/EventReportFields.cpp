// The field offsets of EventReportFields.h, from the numbers of EventReportOffsets.h.
#include "datastore/fields/EventReportFields.h"
#include "datastore/offsets/EventReportOffsets.h"

namespace vesk {

namespace EventField {
// Provides the positions of the list and export settings in the event record, as constants except
// for the column table, which is computed from an index.
const int ReportShowDate = EventOffset::ReportShowDate;
const int ReportShowDayOfWeek = EventOffset::ReportShowDayOfWeek;
const int ReportShowPlace = EventOffset::ReportShowPlace;
const int ReportShowStageNo = EventOffset::ReportShowStageNo;
const int ReportShowClub = EventOffset::ReportShowClub;
const int ReportStageTitle = EventOffset::ReportStageTitle;
// Thirteen 16-bit entries, 26 bytes in all; k is passed on unchecked, so callers keep it in 0..12.
int ColumnPositions(int k) { return EventOffset::ColumnPositions(k); }
const int CourseListShowCodes = EventOffset::CourseListShowCodes;
const int SplitsSideBySide = EventOffset::SplitsSideBySide;
// A stored 125 stands for 1.25.
const int RankingCoefficient = EventOffset::RankingCoefficient;
const int OrganizerClub = EventOffset::OrganizerClub;
const int FinalResults = EventOffset::FinalResults;
const int UseReportTemplate = EventOffset::UseReportTemplate;
const int FirstNameFirst = EventOffset::FirstNameFirst;
} // namespace EventField

} // namespace vesk
