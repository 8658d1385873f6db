#pragma once
// Lists of classes whose entries are teams: relay results with the legs,
// team results with each member's punches and the "Missing" note of the team
// log, and the start list of relay and team classes; in the fixed layout or
// by the class's column template.
#include "reportcore/ReportPipeline.h"

#include <QString>
#include <QStringList>

namespace vesk {

// Classes are names, listed in that order.
void RelayResultsReport(TReportKind Kind, const QStringList &Classes);
void TeamClassResultsReport(TReportKind Kind, const QStringList &Classes);
void RelayStartListReport(TReportKind Kind, const QStringList &Classes);
// The missing controls the team log notes for the team in TeamBuf; empty when
// the log or a line of the team is missing.
void TeamMissingControlsText(QString &Text);

} // namespace vesk
