#pragma once
// Results of the current stage in the Czech fixed-column and the Slovak
// "# "-headed layouts (the Swiss one is format 9 of ExportResultsIof). Both
// go through the report pipeline in the configured 8-bit code page.
#include "reportcore/ReportPipeline.h"

#include <QString>
#include <QStringList>

namespace vesk {

// The marker file that turns the Czech results export into totals; looked
// up in the working folder.
inline const QString TotalsExportMarker = QStringLiteral("dozu_export_celkovy.flag");

// controlPosition 0 lists results, any other the times at that control
// position (runs without a time there get no line). No classes: all.
void ExportResultsCzech(TReportKind kind, int controlPosition, const QStringList &classes);
void ExportResultsSlovak(TReportKind kind, int controlPosition, const QStringList &classes);

// The club short name as both layouts write it: a to z in upper case.
QString NationalClubText(const QString &shortName);

} // namespace vesk
