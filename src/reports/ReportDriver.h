#pragma once
// Runs a list generator without a window: the self-test road, on which every
// report goes to a text file, read back here for checking.
#include "reportcore/ReportPipeline.h"

#include <QStringList>
#include <functional>

namespace vesk {

// Calls generator(3) in self-test mode with ReportFileName set to fileName
// and returns the file's lines (CR LF split, decoded from encoding, empty
// for the configured code page). Self-test mode and ReportFileName are put
// back afterwards, also when the generator throws; a report file the
// generator left open is closed.
QStringList RunReportToFile(const QString &fileName, const std::function<void(TReportKind kind)> &generator,
                            const QString &encoding = QString());

} // namespace vesk
