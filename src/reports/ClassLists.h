#pragma once
// Class start lists and class results lists, for one stage or over the
// stages, per class or per print group, in the fixed layout or by the class's
// column template; and "results.csv" for the web results upload.
#include "reportcore/ReportPipeline.h"

#include <QString>
#include <QStringList>

namespace vesk {

// Ranking points in stage results of the "21" classes ([Options]
// RankingInResults, read at start-up).
extern bool RankingInResults;

// Total 0 CurrentStage, 1 over the stages; Results 0 start list, 1 results;
// ByGroups when Classes holds print-group numbers; Csv for "results.csv"
// (written in ISO-8859-1).
void ClassListReport(TReportKind Kind, int Total, int Results, int ByGroups, QStringList &Classes, bool Csv);

// The ranking coefficient of the event in per cent; values below 50 (0.50,
// the least allowed) are unset and become 100 in the settings in memory.
int RankingCoefficientPercent();

} // namespace vesk
