#pragma once
// Printing the views to PDF and reading the PDF back with poppler's tools
// and Ghostscript.
#include "reports/ui/ReportPrinter.h"
#include "reports/ui/View_Con.h"

#include <QFile>
#include <QImage>
#include <QList>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <vector>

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

inline bool haveGhostscript() { return !QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty(); }

// Page n of a PDF as Ghostscript renders it at dpi: the path that CUPS-PDF
// and most printer drivers take. A null image when gs fails.
inline QImage ghostscriptPage(const QString &pdf, int dpi, int page = 1)
{
    const QString png = pdf + QStringLiteral(".%1.png").arg(page);
    QFile::remove(png);
    runTool(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                   QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=png16m"),
                                   QStringLiteral("-r%1").arg(dpi), QStringLiteral("-dFirstPage=%1").arg(page),
                                   QStringLiteral("-dLastPage=%1").arg(page), QStringLiteral("-o"), png, pdf});
    return QImage(png);
}

inline bool isDark(QRgb c) { return qGray(c) < 128; }

inline int darkPixels(const QImage &image, const QRect &box)
{
    int n = 0;
    const QRect r = box.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += isDark(image.pixel(x, y));
    return n;
}

// The boxes of the dark areas that hold a solid (2 reach + 1) square around
// some pixel, as a filled symbol does and text and rules do not; one box per
// area whose squares touch each other.
inline QList<QRect> solidDarkBoxes(const QImage &image, int reach)
{
    const int w = image.width(), h = image.height();
    // Summed dark counts over the pixels above and left.
    std::vector<int> sum(size_t(w + 1) * size_t(h + 1), 0);
    const auto at = [&](int x, int y) -> int & { return sum[size_t(y) * size_t(w + 1) + size_t(x)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(x + 1, y + 1) = at(x + 1, y) + at(x, y + 1) - at(x, y) + (isDark(image.pixel(x, y)) ? 1 : 0);
    const int side = 2 * reach + 1;
    const int cw = qMax(0, w - side + 1), ch = qMax(0, h - side + 1);
    std::vector<char> solid(size_t(cw) * size_t(ch), 0);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            solid[size_t(y) * cw + x] =
                at(x + side, y + side) - at(x + side, y) - at(x, y + side) + at(x, y) == side * side;
    QList<QRect> boxes;
    std::vector<QPoint> stack;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            if (!solid[size_t(y) * cw + x])
                continue;
            QRect box;
            solid[size_t(y) * cw + x] = 0;
            stack.push_back({x, y});
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                box |= QRect(p.x(), p.y(), side, side);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = p.x() + dx, ny = p.y() + dy;
                        if (nx >= 0 && ny >= 0 && nx < cw && ny < ch && solid[size_t(ny) * cw + nx]) {
                            solid[size_t(ny) * cw + nx] = 0;
                            stack.push_back({nx, ny});
                        }
                    }
            }
            boxes << box;
        }
    return boxes;
}

inline QRect solidDarkBox(const QImage &image, int reach)
{
    QRect all;
    for (const QRect &box : solidDarkBoxes(image, reach))
        all |= box;
    return all;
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
