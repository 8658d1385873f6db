#pragma once
// The road of every text list: a generator opens a report of a kind, adds
// lines with a little markup and closes it. Kind 1 shows the lines in a
// viewer, kind 2 prints them, kind 3 writes them to the report file at once,
// kind 0 drops them. The viewer and the printer belong to the window side,
// which fills the report-viewer hook at start-up.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace vesk {

using TReportKind = qint16;
constexpr TReportKind rkNone = 0;
constexpr TReportKind rkViewer = 1;
constexpr TReportKind rkPrint = 2;
constexpr TReportKind rkTextFile = 3;

// The file of kind 3; "report.txt" at start. A name without a folder lies in
// the per-user reports folder (ReportFilePath).
extern QString ReportFileName;
// Characters per line of the next viewer; EndReport sets it.
extern qint32 CharsPerLine;

// Where a report file name is read or written: a relative name lies in the
// per-user reports folder (made when missing), never in the program folder.
QString ReportFilePath(const QString &fileName);

// True while the report file of kind 3 is open.
bool ReportFileOpen();

// Opens a report; always true. Kind 3 opens ReportFileName emptied, written in
// the encoding given (a name the text converters know; empty means the
// configured 8-bit code page); a report file a failed generator left open is
// dropped first (CancelReport). Raises EInOutError with the file name and reason when the file
// cannot be opened or the encoding is unknown.
bool BeginReport(TReportKind Kind, int &Count, std::unique_ptr<QStringList> &Lines,
                 const QString &Encoding = QString());
// Kind 1 (and 2) append the line, an empty one as one blank; kind 3 writes it
// with CR LF. Raises EInOutError when the file is not open or a write fails.
void ReportLine(std::unique_ptr<QStringList> &Lines, const QString &Line, int &Count, TReportKind Kind);
void ReportLines(std::unique_ptr<QStringList> &Lines, const QStringList &Source, int &Count, TReportKind Kind);
// Kept for the generators that call it; adds nothing.
void ReportTitle(std::unique_ptr<QStringList> &Lines, int &Count, const QString &Text, int Width, TReportKind Kind);
// Drops the report file of kind 3 when one is open (a generator that failed):
// what it wrote goes, and the file of that name keeps the last good report.
void CancelReport();
// Widens the separators, then shows (1), prints (2) or closes the file (3).
// The list is released. Raises EInOutError when the file cannot be finished.
void EndReport(TReportKind Kind, std::unique_ptr<QStringList> &Lines, const QString &Caption, const QString &Title,
               int CharsPerLine, bool Header);

// Shows a text file (in the 8-bit code page) as a report of kind 1 or 2; a
// missing file gives the "File %s not found" box and nothing more.
void ViewTextFile(const QString &FileName, const QString &Caption, int CharsPerLine, TReportKind Kind);

// What EndReport hands to the window side for kinds 1 and 2.
struct TReportShow {
    TReportKind Kind = rkViewer;
    QStringList Lines;
    QString Caption;
    QString Title;
    int CharsPerLine = 0;
    bool Header = true;
};
using ReportViewerHook = std::function<void(const TReportShow &report)>;
// The window side puts in the real viewer and printer; an empty function
// restores the default, which keeps the last report in LastReportShown.
// Returns the hook replaced.
ReportViewerHook SetReportViewer(ReportViewerHook hook);
// The last report the default hook received (headless runs and tests).
const TReportShow &LastReportShown();

} // namespace vesk
