/*
 * Paints ticket sheets on the program's printer, one painter per print job. BeginJob opens the
 * painter, DrawSheet paints a sheet in the old or the template layout, and EndJob closes the job;
 * a non-null m_painter means that a job is open. NewPage only records a request, which the next
 * DrawSheet carries out. Failures are not thrown but kept as text in m_error for the caller to
 * read. Both layouts turn millimetres into pixels with the page size from PageGeometry.
 */
#include "epunch/ui/TicketDrawing.h"

#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/VeskConfig.h"
#include "foundation/ui/SubWin.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <cmath>

namespace vesk {

namespace {

// The same page in millimetres and in device pixels; the layouts divide one by the other to get
// pixels per millimetre.
struct TPageGeometry {
    double WidthMm = 0, HeightMm = 0;
    int WidthPx = 0, HeightPx = 0;
};

TPageGeometry PageGeometry()
{
    TPageGeometry g;
    GetpPrinterSizeMM(g.WidthMm, g.HeightMm);
    QPrinter &printer = ProgramPrinter();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    g.WidthPx = page.width();
    g.HeightPx = page.height();
    // The millimetres are used as divisors, so a size that is not positive is replaced by A4. Both
    // values are replaced together, even if only one is bad.
    if (g.WidthMm <= 0 || g.HeightMm <= 0) {
        g.WidthMm = 210;
        g.HeightMm = 297;
    }
    return g;
}

// Gives a null image when the file is missing or cannot be read; callers test for that and leave
// the logo out.
QImage EventLogo()
{
    const QString path = QDir(GetImagesFolder()).filePath(QStringLiteral("EVENT.BMP"));
    return QFile::exists(path) ? QImage(path) : QImage();
}

// The style hint steers Qt to a fixed-pitch substitute if Courier New is not installed. The ticket
// columns rely on characters of equal width.
QFont TicketFont(const char *family)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(8);
    f.setStyleHint(QString::fromLatin1(family) == QLatin1String("Courier New") ? QFont::Monospace : QFont::Serif);
    return f;
}

} // namespace

TPrinterTicketDrawer::TPrinterTicketDrawer() = default;
// Ends a job that is still open, so the painter is not destroyed in the middle of printing.
TPrinterTicketDrawer::~TPrinterTicketDrawer() { EndJob(); }

void TPrinterTicketDrawer::BeginJob()
{
    // A second call inside an open job changes nothing and keeps its state.
    if (m_painter)
        return;
    m_error.clear();
    m_painter = std::make_unique<QPainter>();
    if (!BeginProgramPrinting(*m_painter, m_error)) {
        m_painter.reset();
        return;
    }
    m_pageUsed = false;
    m_newPagePending = false;
    m_pages = 0;
}

// The page break is put off until another sheet really comes, so a call after the last sheet gives
// no blank page. A call before the first sheet is ignored, and two calls in a row give one break.
void TPrinterTicketDrawer::NewPage() { m_newPagePending = m_pageUsed; }

void TPrinterTicketDrawer::EndJob()
{
    if (!m_painter)
        return;
    QString reason;
    // EndProgramPrinting must stay on the left of the &&: the job has to be ended even when an
    // error is already held. The first error wins over a later one.
    if (!EndProgramPrinting(*m_painter, reason) && m_error.isEmpty())
        m_error = reason;
    m_painter.reset();
}

QString TPrinterTicketDrawer::PrinterName() const { return ProgramPrinterName(); }

void TPrinterTicketDrawer::DrawSheet(const TTicketSheet &sheet)
{
    if (!m_painter) {
        // If BeginJob failed, its reason is already in m_error and is more useful than this
        // general text.
        if (m_error.isEmpty())
            m_error = GetLangText(QStringLiteral("tisk nebyl zahájen"), QStringLiteral("no print job was started"));
        return;
    }
    if (m_newPagePending) {
        ProgramPrinter().newPage();
        m_newPagePending = false;
    }
    if (!m_pageUsed || m_pages == 0)
        ++m_pages;
    m_pageUsed = true;
    // Keeps the font and pen set for one sheet from reaching the next.
    m_painter->save();
    if (sheet.Old)
        DrawOldSheet(*m_painter, sheet);
    else
        DrawTemplateSheet(*m_painter, sheet);
    m_painter->restore();
}

void TPrinterTicketDrawer::DrawTemplateSheet(QPainter &p, const TTicketSheet &sheet)
{
    const TPageGeometry g = PageGeometry();
    const double vscale = g.HeightPx / g.HeightMm;
    const double hscale = g.WidthPx / g.WidthMm;
    // Line height and character width are rounded once and then multiplied, so texts, bars and
    // dividers share one pixel grid. At 600 dpi, about 23.62 pixels per millimetre, they become
    // 109 and 40 pixels.
    const int lineH = int(std::lround(vscale * 4.61));
    const int charW = int(std::lround(hscale * 1.692));
    const TTicketTemplate &t = sheet.Template;
    const int colW = charW * t.CharsPerColumn;
    const int chartOffset = int(std::lround(t.ChartOffsetYmm * vscale));
    const int barH = qMax(1, int(std::lround(t.ChartBarWidthMm * vscale)));
    const int left = int(std::lround(t.LeftSideOffsetMm * hscale));

    QFont normal = TicketFont("Courier New");
    QFont bold = normal;
    bold.setBold(true);
    for (const TTicketText &text : sheet.Texts) {
        p.setFont(text.Bold ? bold : normal);
        // Columns count from 1 and rows from the top edge as 0. TextDontClip lets a text wider
        // than its cells still print whole.
        p.drawText(QRect(left + (text.Column - 1) * charW, text.Row * lineH, charW * (int(text.Text.size()) + 2), lineH),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text.Text);
    }
    p.setPen(Qt::black);
    for (const TTicketBars &bars : sheet.Bars) {
        for (int i = 1; i < bars.Percent.size(); ++i) {
            const int pct = bars.Percent[i];
            if (pct == 0)
                continue;
            // 100 percent gives 0.76 of the column width, and the cap of 0.95 is reached at 125
            // percent. Bars end at 0.95 of their ticket's column and grow to the left, so a capped
            // bar starts exactly at the column's left edge.
            const int length = qMin(int(std::lround(colW * 0.8 * 0.95 * pct / 100.0)), int(std::lround(colW * 0.95)));
            const int right = left + int(std::lround(colW * (bars.Ticket - 0.05)));
            const int top = bars.Row * lineH + int(std::lround((i - 0.4) * lineH)) + chartOffset;
            const QRect r(right - length, top, length, barH);
            if (t.ChartBarFill)
                p.fillRect(r, Qt::black);
            else
                p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    // A divider stands half a character before the first column of each ticket from the second on.
    // With 30 characters per column the first one is 29.5 characters from the left offset.
    for (int r = 2; r <= sheet.Tickets; ++r) {
        const int x = left + int(std::lround(((r - 1) * t.CharsPerColumn - 0.5) * charW));
        p.drawLine(x, 5, x, g.HeightPx - 5);
    }
    if (sheet.Logo) {
        const QImage logo = EventLogo();
        if (!logo.isNull()) {
            for (int r = 1; r <= sheet.Tickets; ++r) {
                const QRect target(QPoint(left + int(g.WidthPx * 0.15) + (r - 1) * colW, int(g.HeightPx * 0.9)),
                                   QPoint(left + int(g.WidthPx * 0.2) + (r - 1) * colW, int(g.HeightPx * 0.94)));
                p.drawImage(target, logo);
            }
        }
    }
}

void TPrinterTicketDrawer::DrawOldSheet(QPainter &p, const TTicketSheet &sheet)
{
    const TPageGeometry g = PageGeometry();
    const int lines = qMax(1, sheet.OldPrintedLines);
    // One row more than the printed lines is reckoned, which leaves an empty row at the bottom: 65
    // lines on 6600 pixels are 100 pixels each.
    const double lineH = double(g.HeightPx) / (lines + 1);
    const int colW = int(std::lround(g.WidthPx * 49 / g.WidthMm));
    const int perPage = qMax(sheet.Tickets, TicketsPerPage());
    const int left = 0;

    QFont font = TicketFont("Courier New");
    bool italic = false;
    const QStringList page = OldTicketPageLines(sheet, perPage);
    for (int q = 1; q <= lines && q <= page.size(); ++q) {
        const QString &line = page[q - 1];
        if (q == 9)
            italic = true;
        if (q == 14)
            italic = false;
        font.setItalic(italic);
        font.setBold(q == 8 || q == 14 || q >= 19);
        p.setFont(font);
        p.drawText(QRectF(left, (q - 1) * lineH, g.WidthPx, lineH), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                   line);
    }
    for (const TTicketBars &bars : sheet.Bars) {
        for (int q = 19; q <= lines; ++q) {
            const int i = q - 18;
            const int pct = i < bars.Percent.size() ? bars.Percent[i] : 0;
            if (pct == 0)
                continue;
            const double length = qMin(colW * 0.8 * 0.95 * pct / 100.0, colW * 0.95);
            const double right = (bars.Ticket - 0.05) * colW;
            p.fillRect(QRectF(right - length, (q - 0.4) * lineH, length, 0.1 * lineH), Qt::black);
        }
    }
    if (sheet.Logo) {
        const QImage logo = EventLogo();
        if (!logo.isNull()) {
            for (int c = 1; c <= sheet.Tickets; ++c) {
                // Logos are spaced by a quarter of the page width and not by colW, so a change of
                // colW does not move them.
                const double l = g.WidthPx * 0.15 + (c - 1) * g.WidthPx * 0.25;
                const double r = g.WidthPx * 0.2 + (c - 1) * g.WidthPx * 0.25;
                p.drawImage(QRectF(QPointF(l, g.HeightPx * 0.17), QPointF(r, g.HeightPx * 0.21)), logo);
                p.drawImage(QRectF(QPointF(l, g.HeightPx * 0.9), QPointF(r, g.HeightPx * 0.94)), logo);
            }
        }
    }
    p.setFont(TicketFont("Times New Roman"));
    const double pxPerMm = g.HeightPx / g.HeightMm;
    // Baselines of up to five footer lines, in millimetres above the bottom edge. The same footers
    // repeat under each ticket, and one set is printed even when the sheet has no tickets.
    static const double fromBottom[] = {18, 15, 12, 8, 5};
    for (int c = 1; c <= qMax(1, sheet.Tickets); ++c) {
        for (int j = 0; j < 5 && j < sheet.Footers.size(); ++j)
            p.drawText(QPointF((c - 1) * colW, g.HeightPx - fromBottom[j] * pxPerMm), sheet.Footers[j]);
    }
}

namespace {
// Owns the drawer. SetTicketDrawer gets only a raw pointer, so the object has to outlive its use
// by the ticket printing.
std::unique_ptr<TPrinterTicketDrawer> g_drawer;
}

void InstallTicketDrawer()
{
    if (!g_drawer)
        g_drawer = std::make_unique<TPrinterTicketDrawer>();
    SetTicketDrawer(g_drawer.get());
}

} // namespace vesk
