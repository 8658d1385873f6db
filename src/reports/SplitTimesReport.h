#pragma once
// Class results with split times: per runner the times since the start at
// every control with the places there, and the leg times with the places on
// the legs; free-order and score courses list the punches in card order.
#include "reportcore/ReportPipeline.h"

#include <QStringList>

namespace vesk {

// Classes are names, listed in that order.
void SplitTimesReport(TReportKind Kind, const QStringList &Classes);

} // namespace vesk
