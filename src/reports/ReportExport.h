#pragma once
// Saving a shown report as a TXT, HTM or XML file (UTF-8 with a byte-order
// mark, CR LF lines), and the date text of the report pages.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vesk {

// 1 TXT (XML when the report has no heading), 2 HTM.
constexpr int efText = 1;
constexpr int efHtm = 2;

// What an export needs of the shown report.
struct TReportExport {
    const QStringList *Lines = nullptr;
    // Off: the lines are an XML document (no heading, no marks).
    bool HeaderFlag = true;
    QString Title1;
    int CharsPerLine = 80;
    // The viewer's caption.
    QString Caption;
};

// The current date (short format), a blank and the time (hours to seconds).
QString ReportDateTimeText(const QDateTime &now);

// &, < and > as HTML entities.
QString HtmlEscaped(const QString &text);

// The lines of the export file.
QStringList ReportExportLines(const TReportExport &report, int format, const QDateTime &now);
// Writes them; raises EInOutError when the file cannot be written.
void WriteReportExport(const QString &fileName, const TReportExport &report, int format, const QDateTime &now);
// Asks for the file ("Export to") and writes it; false when the dialog is cancelled.
bool ExportReportLines(const TReportExport &report, int format);

} // namespace vesk
