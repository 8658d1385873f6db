#pragma once
// Printing the views to PDF and reading the PDF back with poppler's tools.
#include "reports/ui/ReportPrinter.h"
#include "reports/ui/View_Con.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace vesk::test {

inline bool havePdfTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

inline QString runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfText(const QString &path)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

inline int pdfPages(const QString &path)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runTool(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Sends the program's printer to a PDF file at 300 dpi on A4.
inline void printToPdf(const QString &path)
{
    QPrinter &p = ProgramPrinter();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(path);
    p.setResolution(300);
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPrintRange(QPrinter::AllPages);
}

// A printer that reports no page size and no resolution.
class ZeroPrinter {
public:
    ZeroPrinter() { m_old = SetPrinterPageSource([] { return TPrinterPage{}; }); }
    ~ZeroPrinter() { SetPrinterPageSource(m_old); }

private:
    PrinterPageSource m_old;
};

} // namespace vesk::test
