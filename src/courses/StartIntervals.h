#pragma once
// Two course-setting commands on the classes of the current stage: the check
// for start minutes at which classes sharing a first control start together,
// and the export of one text line per class with its course figures, start
// times and punch codes.
#include "reportcore/ReportPipeline.h"

#include <QString>

namespace vesk {

// Classes without a first control (31-599) take no part.
void CheckStartIntervals(TReportKind kind);
// Asks for the file and writes it; false when cancelled or not written (the
// error names the file, no part of it is left).
bool ExportClassesWithControls();
// The export written to fileName without asking.
bool WriteClassesWithControls(const QString &fileName);

} // namespace vesk
