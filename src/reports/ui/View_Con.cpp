/*
 * Shows a paged report on screen and prints it through the same drawing calls, which take
 * millimetres of body area. CreateView sets up page and body sizes and must come before painting;
 * SetZoom derives scale, scroll limits and steps from them. Paint works out the visible pages,
 * calls PaintRectMM for the body and then draws frame, header and footer, while PrintViewer does
 * the like page by page. OutputMode (1 screen, 2 printer), OutputCanvas and the scale are shared
 * state that PrintViewer changes and puts back.
 */
#include "reports/ui/View_Con.h"

#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/Errors.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "reportcore/RepoLayout.h"
#include "reports/ReportExport.h"
#include "reports/ui/ReportPrinter.h"
#include "reports/ui/ViewForm.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <climits>
#include <cmath>

namespace vesk {

namespace {

// Nearest integer, halves to the even neighbour, held within 32 bits.
int roundEven(double v)
{
    // Infinity goes to the end of the range on its side and NaN to 0, because both comparisons
    // fail for it. Otherwise 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(v))
        return v > 0 ? INT_MAX : (v < 0 ? INT_MIN : 0);
    const double r = std::nearbyint(v);
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

// Cuts toward zero, so 2.9 gives 2 and -0.3 gives 0; page numbers are made from it by adding 1.
int truncInt(double v)
{
    return roundEven(std::trunc(v));
}

TPrinterPage programPrinterPage()
{
    QPrinter &printer = ProgramPrinter();
    const QRect r = printer.pageLayout().paintRectPixels(printer.resolution());
    return {r.width(), r.height(), printer.resolution(), printer.resolution()};
}

// The static inside the function is created on first use, and the returned reference lets
// SetPrinterPageSource exchange it.
PrinterPageSource &pageSource()
{
    static PrinterPageSource source = programPrinterPage;
    return source;
}

bool runPrintDialog(QPrinter &printer, int minPage, int maxPage)
{
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(minPage, maxPage);
    // Presets the full range; what the user picks is left in printer, where PrintViewer reads it.
    dialog.setFromTo(minPage, maxPage);
    return dialog.exec() == QDialog::Accepted;
}

PrintDialogRunner &dialogRunner()
{
    static PrintDialogRunner runner = runPrintDialog;
    return runner;
}

// Shared by all views of the program: the first failed conversion shows a message, later ones just
// beep, as repaints could otherwise bring the message up again and again.
bool vnejsiWarned = false;

} // namespace

// Returns the previous source so that the caller can put it back later; an empty one restores the
// program printer.
PrinterPageSource SetPrinterPageSource(PrinterPageSource source)
{
    PrinterPageSource old = std::move(pageSource());
    pageSource() = source ? std::move(source) : PrinterPageSource(programPrinterPage);
    return old;
}

// Works like SetPrinterPageSource, with runPrintDialog as the default.
PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner)
{
    PrintDialogRunner old = std::move(dialogRunner());
    dialogRunner() = runner ? std::move(runner) : PrintDialogRunner(runPrintDialog);
    return old;
}

TViewControl::TViewControl(QWidget *owner) : QWidget(owner)
{
    // Tells Qt not to erase the widget before painting, so Paint has to cover the background
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    CanvasFont = QFont(AppConfig.FontArial);
    // The size is set in pixels because FontHeight reads pixelSize, which is -1 for a font sized
    // in points.
    CanvasFont.setPixelSize(13);
    CanvasPen = QPen(Qt::black, 1, Qt::SolidLine);
    CanvasBrush = QBrush(Qt::white);
}

TViewControl::~TViewControl() = default;

// The order matters: printer measures give the body size, the body size gives the pixel sizes, and
// SetZoom needs both. Zoom must be nonzero before SetZoom, which divides by it.
void TViewControl::CreateView(bool FitToOwner)
{
    PaintEnabled = PartialRepaint = ClearBackground = ShowHeader = ShowFooter = true;
    JustScrolled = false;
    Zoom = 1.0;
    // No valid zoom equals 0, so the first paint cannot take the partial path.
    PreviousZoom = 0;
    OutputMode = 1;
    if (auto *viewer = qobject_cast<Tfm_view *>(parentWidget()); FitToOwner && viewer) {
        setGeometry(1, Tfm_view::ToolStripHeight, viewer->width() - Tfm_view::ScrollBarSize,
                    viewer->height() - Tfm_view::ToolStripHeight - Tfm_view::ScrollBarSize);
    }
    setVisible(true);
    GetpPrinterParms();
    HeaderHeight = 20;
    FooterHeight = 7;
    LeftMargin = AppConfig.ReportMarginLeft;
    RightMargin = AppConfig.ReportMarginRight;
    // A page too small for its margins (a label printer) still gets a body.
    BodyWidth = qMax(MinBodySizeMM, PageWidth - LeftMargin - RightMargin - 6);
    BodyHeight = qMax(MinBodySizeMM, PageHeight - HeaderHeight - FooterHeight - 16);
    CanvasPen = QPen(Qt::black, roundEven(qMax(1.0, 2 * Zoom)), Qt::SolidLine);
    CanvasFont.setFamily(AppConfig.FontArial);
    // Runs with the body size known and the pixel sizes not yet computed, so a change to margins
    // or body made here still reaches them.
    Init();
    // The part of the view width that the body takes at zoom 1. For a view 983 wide, a body of
    // 177.2 and margins of 10 and 10, that is 983 * 177.2 / 197.2, rounded to 883. The lower limit
    // of 1 keeps later divisions valid.
    BodyPixelWidth = qMax(1, roundEven(width() * BodyWidth / (BodyWidth + LeftMargin + RightMargin)));
    PagePixelHeight = qMax(1, roundEven(BodyPixelWidth * (BodyHeight + HeaderHeight + FooterHeight) / BodyWidth));
    SetZoom(Zoom);
}

int TViewControl::FontHeight() const
{
    return CanvasFont.pixelSize() > 0 ? CanvasFont.pixelSize() : 13;
}

// Qt does not accept a pixel size below 1, hence the limit. A painter in use gets the new font at
// once.
void TViewControl::SetFontHeight(int pixels)
{
    CanvasFont.setPixelSize(qMax(1, pixels));
    if (OutputCanvas)
        OutputCanvas->setFont(CanvasFont);
}

// Pen, brush and font are kept in members so they can be set with no painter active; this passes
// them to a painter that has just begun.
void TViewControl::ApplyCanvas()
{
    if (!OutputCanvas)
        return;
    OutputCanvas->setFont(CanvasFont);
    OutputCanvas->setPen(CanvasPen);
    OutputCanvas->setBrush(CanvasBrush);
}

// Width, height and both resolutions fall back separately when the source reports 0 or less. The
// fallback width is 2400 / 300 * 25.4 = 203.2 mm. PrintViewer calls this again, since the print
// dialog may have changed printer or paper.
void TViewControl::GetpPrinterParms()
{
    WriteLog(QStringLiteral("View_Con.GetpPrinterParms"), 2);
    const TPrinterPage page = pageSource()();
    PrinterPageWidthPx = page.WidthPx > 0 ? page.WidthPx : 2400;
    PrinterPageHeightPx = page.HeightPx > 0 ? page.HeightPx : 3600;
    WriteLog(QStringLiteral("GetpPrinterSize 2x1 ") + QString::number(page.DpiX), 2);
    WriteLog(QStringLiteral("GetpPrinterSize 2x2 ") + QString::number(page.DpiY), 2);
    PrinterDpiX = page.DpiX > 0 ? page.DpiX : 300;
    PrinterDpiY = page.DpiY > 0 ? page.DpiY : 300;
    WriteLog(QStringLiteral("GetpPrinterSize 2x3 ") + QString::number(PrinterDpiX), 2);
    WriteLog(QStringLiteral("GetpPrinterSize 2x4 ") + QString::number(PrinterDpiY), 2);
    PageWidth = PrinterPageWidthPx / double(PrinterDpiX) * 25.4;
    PageHeight = PrinterPageHeightPx / double(PrinterDpiY) * 25.4;
    WriteLog(QStringLiteral("GetpPrinterSize 4x2 %1 %2").arg(PageWidth, 0, 'f', 2).arg(PageHeight, 0, 'f', 2), 2);
    PrinterMmPerPixelX = 25.4 / PrinterDpiX;
    PrinterMmPerPixelY = 25.4 / PrinterDpiY;
}

// Zoom still holds the old value until the last line, because font height and scroll position are
// scaled by z / Zoom. Going from 1.0 to 2.0 turns a 13 pixel font into 26 and position 400 into
// 800, within the new limits. Nothing is repainted here.
void TViewControl::SetZoom(double NewZoom)
{
    const double z = qBound(MinZoom, NewZoom, MaxZoom);
    SetFontHeight(roundEven(FontHeight() * z / Zoom));
    MmPerPixelX = BodyWidth / qMax(1, roundEven(BodyPixelWidth * z));
    MmPerPixelY = BodyHeight / qMax(1, roundEven(PagePixelHeight * z));
    // The limit is the part of the page that does not fit in the view, or 0 when it fits. The
    // vertical limit below counts the pages stacked under one another.
    HorzMax = roundEven(qMax(0.0, (LeftMargin + BodyWidth + RightMargin) / MmPerPixelX - width()));
    VertMax = roundEven(qMax(0.0, GetNumPages() * StackedPageHeight() / MmPerPixelY - height()));
    HorzSmallStep = roundEven(width() * 0.05);
    VertSmallStep = roundEven(height() * 0.05);
    HorzLargeStep = roundEven(width() * 0.9);
    // A page step of nine tenths leaves a strip of the old content in sight: a view 597 high moves
    // by 537 pixels and by 30 for a small step.
    VertLargeStep = roundEven(height() * 0.9);
    HorzPos = qBound(0, roundEven(HorzPos * z / Zoom), HorzMax);
    VertPos = qBound(0, roundEven(VertPos * z / Zoom), VertMax);
    if (HasScrollBars)
        UpdateScrollBars();
    Zoom = z;
}

void TViewControl::UpdateScrollBars()
{
    auto *viewer = qobject_cast<Tfm_view *>(parentWidget());
    // Keeps the bar's range small for wide pages: a limit of 12000 gives 0.9 and divisor 1, while
    // 45000 gives 2 and a bar that ends at 22500. The divisors are set even without a viewer,
    // because the scroll methods use them.
    HorzDivisor = qMax(1, roundEven(HorzMax / 30000.0 + 0.5));
    VertDivisor = qMax(1, roundEven(qMin(VertMax / 30000.0, 1.0) + 0.5));
    if (!viewer)
        return;
    // Set quietly: the bars would otherwise scroll the view back to their
    // coarser positions.
    const auto set = [](QScrollBar *bar, int max, int small, int large, int pos, int divisor) {
        const QSignalBlocker block(bar);
        bar->setRange(0, max / divisor);
        bar->setSingleStep(qMax(1, small / divisor));
        bar->setPageStep(qMax(1, large / divisor));
        bar->setValue(pos / divisor);
    };
    set(viewer->HScrollBar, HorzMax, HorzSmallStep, HorzLargeStep, HorzPos, HorzDivisor);
    set(viewer->VSCrollBar, VertMax, VertSmallStep, VertLargeStep, VertPos, VertDivisor);
}

// Position counts bar steps, so it is multiplied by the divisor, as double to avoid overflow, and
// clamped to the limit in pixels.
void TViewControl::ScrollHorzTo(int Position)
{
    const int newPos = qBound(0, roundEven(double(Position) * HorzDivisor), HorzMax);
    // Permits the next Paint to redraw just the strip uncovered by a vertical move.
    if (PartialRepaint)
        JustScrolled = true;
    const int old = HorzPos;
    HorzPos = newPos;
    // Moving to a larger position gives a negative shift, so the pixels on screen move left and Qt
    // requests a paint of the uncovered strip.
    scroll(old - newPos, 0);
}

void TViewControl::ScrollVertTo(int Position)
{
    const int newPos = qBound(0, roundEven(double(Position) * VertDivisor), VertMax);
    if (PartialRepaint)
        JustScrolled = true;
    const int old = VertPos;
    VertPos = newPos;
    scroll(0, old - newPos);
}

// Turns a height in the stack of whole pages into one in the joined bodies, where headers and
// footers have no height. Points in a header go to the top of that body, points in a footer to its
// end. Example with P 287, header 20 and body 260: 317 gives b 1 and r 30, so 30 + 260 - 20 = 270,
// and 285 lies in the first footer and gives 260.
double TViewControl::VnejsiToVnitrni(double Y)
{
    const double P = StackedPageHeight();
    // The 0.01 keeps an exact page end on the page it closes: 287 gives b 0, not 1.
    const double b = std::trunc((Y - 0.01) / P);
    const double r = Y - b * P;
    if (r <= HeaderHeight)
        return b * BodyHeight;
    if (r <= HeaderHeight + BodyHeight)
        return r + b * BodyHeight - HeaderHeight;
    if (r <= P)
        return (b + 1) * BodyHeight;
    // Within a hair past the page end: that is the top of the next body,
    // which is the same place as the bottom of this one.
    if (r <= P + 0.0101)
        return (b + 1) * BodyHeight;
    if (!vnejsiWarned) {
        vnejsiWarned = true;
        DebugMessageDlg(QString(), QStringLiteral(" in TViewControl.Paint VnejsiToVnitrni"), mtWarning, mbOK);
    } else {
        QApplication::beep();
    }
    return 0;
}

// Printing switches PaintEnabled off, because it borrows the scale and canvas used here.
// OutputCanvas points to a local painter, so it is cleared on an exception too; otherwise later
// drawing calls would use a dead painter.
void TViewControl::paintEvent(QPaintEvent *)
{
    if (!PaintEnabled)
        return;
    QPainter painter(this);
    OutputCanvas = &painter;
    ApplyCanvas();
    try {
        Paint();
    } catch (...) {
        OutputCanvas = nullptr;
        throw;
    }
    OutputCanvas = nullptr;
}

void TViewControl::Paint()
{
    if (!PaintEnabled)
        return;
    // After a scroll Qt clips painting to the uncovered region, so this fill does not wipe the
    // shifted content.
    if (ClearBackground)
        OutputCanvas->fillRect(rect(), Qt::white);
    OutputMode = 1;
    // Left edge in body coordinates; it is negative while the left margin is in view.
    const double left = HorzPos * MmPerPixelX - LeftMargin;
    const double right = (HorzPos + width()) * MmPerPixelX - LeftMargin;
    double top = VertPos * MmPerPixelY;
    double bottom = (VertPos + height()) * MmPerPixelY;
    double bodyTop = VnejsiToVnitrni(top);
    double bodyBottom = VnejsiToVnitrni(bottom);
    // Taken before the range is narrowed below, so these describe the full view even when a strip
    // is painted.
    VisibleLeft = left;
    VisibleRight = right;
    VisibleTop = bodyTop;
    VisibleBottom = bodyBottom;
    const int moved = std::abs(VertLastPos - VertPos);
    // A partial paint needs a vertical move shorter than the view at an unchanged zoom; a purely
    // horizontal scroll gives moved 0 and computes the full height. Example: a view 600 high
    // scrolled from 100 to 160 needs pixels 700 to 760, and scrolled back it needs 100 to 160.
    if (JustScrolled && moved < height() && moved != 0 && Zoom == PreviousZoom) {
        if (VertLastPos > VertPos) {
            bottom = VertLastPos * MmPerPixelY;
            bodyBottom = VnejsiToVnitrni(bottom);
        } else {
            top = (VertLastPos + height()) * MmPerPixelY;
            bodyTop = VnejsiToVnitrni(top);
        }
    }
    HorzLastPos = HorzPos;
    VertLastPos = VertPos;
    JustScrolled = false;
    const double P = StackedPageHeight();
    // Pages are counted from 1. Subtracting 0.01 keeps a range that ends exactly on a page end
    // from including the following page.
    const int firstPage = truncInt((top - 0.01) / P) + 1;
    const int lastPage = truncInt((bottom - 0.01) / P) + 1;
    const int firstBodyPage = truncInt((bodyTop - 0.01) / BodyHeight) + 1;
    const int lastBodyPage = truncInt((bodyBottom - 0.01) / BodyHeight) + 1;
    PaintRectMM(firstBodyPage, lastBodyPage, left, bodyTop, right, bodyBottom, firstPage, lastPage);
    const int pages = GetNumPages();
    // Frame, header and footer come after the body and so lie over it; the upper bound leaves out
    // page numbers past the last page.
    for (int page = truncInt(top / P) + 1; page <= qMin(truncInt(bottom / P) + 1, pages); ++page) {
        PageFrame(page);
        PageHeadFoot(1, page);
        PageHeadFoot(2, page);
    }
    PreviousZoom = Zoom;
    OutputMode = 1;
}

// Paint and PrintViewer call this for the body of the pages; here it draws nothing.
void TViewControl::PaintRectMM(int, int, double, double, double, double, int, int)
{
}

// The first bar splits the text and later ones stay in the second part: "A|B|C" gives "A" and
// "B|C". Without a bar the second title is emptied, so an old one does not remain.
void TViewControl::SetTitle(const QString &Text)
{
    const qsizetype bar = Text.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        Title1 = Text.left(bar);
        Title2 = Text.mid(bar + 1);
    } else {
        Title1 = Text;
        Title2.clear();
    }
}

// A height of 0 also makes PageHeadFoot leave out the header or footer. The body size does not
// change here.
void TViewControl::ClearPageMargins()
{
    HeaderHeight = FooterHeight = LeftMargin = RightMargin = 0;
}

// X is measured from the left edge of the body. The screen uses the zoomed scale less the scroll
// position, the printer its own resolution: 50 mm with a margin of 10 at 300 dpi is pixel 709.
// Another mode gives 0.
int TViewControl::XToPixelMM(double X) const
{
    if (OutputMode == 1)
        return roundEven((X + LeftMargin) / MmPerPixelX) - HorzPos;
    if (OutputMode == 2)
        return roundEven((X + LeftMargin) / PrinterMmPerPixelX);
    return 0;
}

// Y runs through the joined bodies, the reverse of VnejsiToVnitrni. With header 20, body 260 and
// footer 7, a Y of 270 has b 1: on screen it lies 20 + 270 + 27 = 317 mm down the stack, on paper
// 270 + 20 - 260 = 30 mm down its own sheet.
int TViewControl::YToPixelMM(double Y) const
{
    const double b = std::trunc((Y - 0.01) / BodyHeight);
    if (OutputMode == 1)
        return roundEven((HeaderHeight + Y + b * (HeaderHeight + FooterHeight)) / MmPerPixelY) - VertPos;
    if (OutputMode == 2)
        return roundEven((Y + HeaderHeight - b * BodyHeight) / PrinterMmPerPixelY);
    return 0;
}

// Has no 0.01 tolerance, so a Y exactly at the end of body 1 counts as page 2 here, while MoveToMM
// puts it on page 1.
int TViewControl::GetPageOfY(double Y) const
{
    return truncInt(Y / BodyHeight) + 1;
}

// The pen position is kept in pixels, so a line must be finished before zoom, scroll position or
// output mode changes.
void TViewControl::MoveToMM(double X, double Y)
{
    PenPixelX = XToPixelMM(X);
    PenPixelY = YToPixelMM(Y);
    PenPage = truncInt((Y - 0.01) / BodyHeight) + 1;
}

void TViewControl::LineToMM(double X, double Y)
{
    const int x = XToPixelMM(X), y = YToPixelMM(Y);
    if (OutputCanvas) {
        OutputCanvas->setPen(CanvasPen);
        OutputCanvas->drawLine(PenPixelX, PenPixelY, x, y);
    }
    // The pen moves on even with no canvas, so a chain of lines keeps its position.
    PenPixelX = x;
    PenPixelY = y;
    PenPage = truncInt((Y - 0.01) / BodyHeight) + 1;
}

void TViewControl::RectangleMM(double X1, double Y1, double X2, double Y2)
{
    if (!OutputCanvas)
        return;
    OutputCanvas->setPen(CanvasPen);
    OutputCanvas->setBrush(CanvasBrush);
    OutputCanvas->drawRect(QRect(QPoint(XToPixelMM(X1), YToPixelMM(Y1)), QPoint(XToPixelMM(X2), YToPixelMM(Y2))));
}

void TViewControl::FillRectMM(double X1, double Y1, double X2, double Y2)
{
    // A QRect built from two points includes both corners, so areas sharing an edge overlap by a
    // pixel and leave no gap.
    if (OutputCanvas)
        OutputCanvas->fillRect(QRect(QPoint(XToPixelMM(X1), YToPixelMM(Y1)), QPoint(XToPixelMM(X2), YToPixelMM(Y2))),
                               CanvasBrush);
}

void TViewControl::EllipseMM(double X1, double Y1, double X2, double Y2)
{
    if (!OutputCanvas)
        return;
    OutputCanvas->setPen(CanvasPen);
    OutputCanvas->setBrush(CanvasBrush);
    OutputCanvas->drawEllipse(QRect(QPoint(XToPixelMM(X1), YToPixelMM(Y1)), QPoint(XToPixelMM(X2), YToPixelMM(Y2))));
}

// Uses the horizontal scale for lines in both directions. A thin line may round to 0, which Qt
// draws one pixel wide.
void TViewControl::SetPenWidthMM(double W)
{
    CanvasPen.setWidth(qMax(0, roundEven(W / MmPerPixelX)));
    if (OutputCanvas)
        OutputCanvas->setPen(CanvasPen);
}

// Truncates, so the font does not become taller than asked: 4 mm at 0.18 mm per pixel is 22.2 and
// gives 22. SetFontHeight raises 0 to 1.
void TViewControl::SetFontHeightMM(double H)
{
    SetFontHeight(truncInt(H / MmPerPixelY));
}

void TViewControl::TextOutMM(const QString &Text, double X, double Y)
{
    if (!OutputCanvas)
        return;
    // Y is the top of the text while drawText expects the baseline, hence the ascent. Metrics are
    // taken for the canvas device, because those of the screen do not suit the printer.
    const QFontMetrics fm(CanvasFont, OutputCanvas->device());
    OutputCanvas->drawText(XToPixelMM(X), YToPixelMM(Y) + fm.ascent(), Text);
}

void TViewControl::TextOutHeightMM(const QString &Text, double X, double Y, double H)
{
    SetFontHeightMM(H);
    TextOutMM(Text, X, Y);
}

double TViewControl::TextWidthMM(const QString &Text)
{
    // With no canvas the widget itself serves for measuring, so widths can be asked for outside
    // painting.
    QPaintDevice *device = OutputCanvas ? OutputCanvas->device() : static_cast<QPaintDevice *>(this);
    return QFontMetricsF(CanvasFont, device).horizontalAdvance(Text) * MmPerPixelX;
}

void TViewControl::PageFrame(int Page)
{
    if (!ShowBodyFrame || OutputMode != 1 || !OutputCanvas)
        return;
    WriteLog(QStringLiteral("TViewControl.PageFrame KamTisk=") + QString::number(OutputMode), 3);
    OutputCanvas->setPen(QPen(Qt::red, 1));
    OutputCanvas->setBrush(Qt::NoBrush);
    // The inset of 0.025 is larger than the 0.01 tolerance in YToPixelMM. On page 2 with body 260
    // the upper edge at 260.025 falls on page 2, whereas 260 exactly would be placed at the end of
    // page 1.
    OutputCanvas->drawRect(QRect(QPoint(XToPixelMM(0.025), YToPixelMM((Page - 1) * BodyHeight + 0.025)),
                                 QPoint(XToPixelMM(BodyWidth - 0.025), YToPixelMM(Page * BodyHeight - 0.025))));
    OutputCanvas->setPen(CanvasPen);
    OutputCanvas->setBrush(CanvasBrush);
}

// x and y are measured from the corner of the whole page, header and margins included, unlike in
// XToPixelMM. On paper the page number is not needed, since each sheet starts at 0.
QPoint TViewControl::pageToDevice(double x, double y, int page) const
{
    if (OutputMode == 2)
        return {roundEven(x / PrinterMmPerPixelX), roundEven(y / PrinterMmPerPixelY)};
    return {roundEven((x - HorzPos * MmPerPixelX) / MmPerPixelX),
            roundEven((y + (page - 1) * StackedPageHeight() - VertPos * MmPerPixelY) / MmPerPixelY)};
}

// Which is 1 for the header and 2 for the footer. Font family and pen colour are put back at the
// end, but font height and pen width are not, so code that draws afterwards must set its own.
void TViewControl::PageHeadFoot(int Which, int Page)
{
    if (!OutputCanvas)
        return;
    if (Which == 1 && (!ShowHeader || HeaderHeight == 0))
        return;
    if (Which == 2 && (!ShowFooter || FooterHeight == 0))
        return;
    const QString savedFace = CanvasFont.family();
    const QColor savedPen = CanvasPen.color();
    CanvasPen.setColor(Qt::black);
    CanvasFont.setFamily(AppConfig.FontArial);
    ApplyCanvas();
    QPainter &c = *OutputCanvas;
    c.setBrush(Qt::NoBrush);
    const double H = HeaderHeight, B = BodyHeight;
    const double W = LeftMargin + BodyWidth + RightMargin;
    const auto textAt = [&](const QString &text, double x, double y) {
        const QFontMetrics fm(CanvasFont, c.device());
        const QPoint p = pageToDevice(x, y, Page);
        c.drawText(p.x(), p.y() + fm.ascent(), text);
    };
    const auto box = [&](double x1, double y1, double x2, double y2) {
        return QRect(pageToDevice(x1, y1, Page), pageToDevice(x2, y2, Page));
    };
    if (Which == 1) {
        SetFontHeightMM(7);
        textAt(Title1, (W - TextWidthMM(Title1)) / 2, (H - 7) * 0.3);
        SetFontHeightMM(4);
        // With H 20 this starts at 23 mm, to the right of the picture box, which ends at 17.
        textAt(Title2, H * 1.15, H - 10);
        // The viewer's caption; as an MDI child the view's window() is the main window.
        const QWidget *owner = qobject_cast<Tfm_view *>(parentWidget());
        const QString caption = UpperCaseCz((owner ? owner : window())->windowTitle());
        textAt(caption, (W - TextWidthMM(caption)) / 2, H - 6);
        SetPenWidthMM(0.5);
        SetFontHeightMM(H / 6);
        CanvasFont.setBold(false);
        CanvasFont.setItalic(false);
        CanvasFont.setUnderline(false);
        c.setFont(CanvasFont);
        c.drawLine(pageToDevice(2, H - 1, Page), pageToDevice(W - 2, H - 1, Page));
        // The line under the body belongs to the header call too, so it disappears when the header
        // is off.
        c.drawLine(pageToDevice(2, H + B + 1, Page), pageToDevice(W - 2, H + B + 1, Page));
        const QString logo = GetImagesFolder() + QStringLiteral("/EVENT.BMP");
        if (QFileInfo::exists(logo)) {
            const QPixmap picture(logo);
            if (!picture.isNull())
                c.drawPixmap(box(3, 3, H - 3, H - 3), picture);
        }
        const QPixmap icon(QStringLiteral(":/reports/ZERORAV%1.png").arg(ProgramVersion / 100));
        if (!icon.isNull())
            c.drawPixmap(box(W - H + 2, 2, W - 2, H - 6), icon);
    }
    SetFontHeightMM(3);
    QString date = ReportDateTimeText(QDateTime::currentDateTime()) + QStringLiteral("  ");
    if (GetNumPages() > 1)
        date += GetLangText(QStringLiteral("Strana"), QStringLiteral("Page")) + QStringLiteral(": ")
            + QString::number(Page);
    // The factor leaves a gap of a fifth of the text width at the right edge of the page.
    textAt(date, W - 1.2 * TextWidthMM(date), H + B + 2);
    // The outline marks the sheet on screen and is left out on paper.
    if (OutputMode == 1) {
        c.setPen(QPen(Qt::blue, 1));
        c.drawRect(box(0.025, 0.025, W - 0.025, H + B + FooterHeight - 0.025));
    }
    CanvasFont.setFamily(savedFace);
    CanvasPen.setColor(savedPen);
    ApplyCanvas();
}

bool TViewControl::PrintViewer(bool ShowDialog)
{
    const int n = GetNumPages();
    QPrinter &printer = ProgramPrinter();
    int first = 1, last = n;
    if (ShowDialog) {
        if (!dialogRunner()(printer, 1, n))
            return false;
        // A chosen range is held within the document: with 5 pages, 3 to 9 prints 3 to 5, and 4 to
        // 2 prints page 4. A missing end means the last page.
        if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
            first = qBound(1, printer.fromPage(), n);
            last = qBound(first, printer.toPage() > 0 ? printer.toPage() : n, n);
        }
    }
    // Painting and printing share the scale, the output mode and the canvas.
    struct Restore {
        TViewControl *v;
        double zoom;
        QFont font;
        QPen pen;
        ~Restore()
        {
            v->OutputMode = 1;
            // The painter is declared later and so is already destroyed when this runs. The
            // pointer must be null before SetZoom, which passes the font to a canvas that is still
            // set.
            v->OutputCanvas = nullptr;
            v->PaintEnabled = true;
            QApplication::restoreOverrideCursor();
            v->CanvasFont = font;
            v->CanvasPen = pen;
            v->SetZoom(zoom);
        }
    };
    PaintEnabled = false;
    WriteLog(QStringLiteral("TViewControl.PrintViewer Start print Typ=1"), 3);
    GetpPrinterParms();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Created after the wait cursor is set, which its destructor takes off again. From here on,
    // leaving by return or by exception brings the screen state back.
    Restore restore{this, Zoom, CanvasFont, CanvasPen};
    SetZoom(1.0);
    // Replaces the screen scale that SetZoom has just set, so it must follow it. The whole page
    // width is spread over the printer's pixels: 197.2 mm over 2400 gives about 0.082 mm each. Pen
    // widths and text sizes use this scale, positions the PrinterMmPerPixel values.
    MmPerPixelX = (BodyWidth + LeftMargin + RightMargin) / PrinterPageWidthPx;
    MmPerPixelY = (HeaderHeight + BodyHeight + FooterHeight) / PrinterPageHeightPx;
    WriteLog(QStringLiteral("TViewControl.PrintViewer Before printer.BeginDoc"), 3);
    OutputMode = 2;
    QPainter painter;
    QString reason;
    if (!BeginProgramPrinting(painter, reason))
        throw EInOutError(GetLangText(QStringLiteral("Tisk nelze zahájit"), QStringLiteral("Printing cannot start"))
                          + QStringLiteral(" (") + ProgramPrinterName() + QStringLiteral("): ") + reason);
    OutputCanvas = &painter;
    ApplyCanvas();
    WriteLog(QStringLiteral("TViewControl.PrintViewer Printer.BeginDoc"), 3);
    const double B = BodyHeight;
    for (int p = first; p <= last; ++p) {
        // The 0.01 inset keeps the area inside one page: page 2 with body 260 runs from 260.01 to
        // 519.99.
        PaintRectMM(p, p, 0.01, (p - 1) * B + 0.01, BodyWidth - 0.01, p * B - 0.01, p, p);
        PageHeadFoot(1, p);
        PageHeadFoot(2, p);
        // A new sheet is started between pages and not after the last one, which would add a blank
        // sheet.
        if (p < last)
            printer.newPage();
    }
    // A failure may show up as late as at the end of the job, so it is raised here as well instead
    // of returning true.
    if (!EndProgramPrinting(painter, reason))
        throw EInOutError(GetLangText(QStringLiteral("Tisk se nepodařil"), QStringLiteral("Printing failed"))
                          + QStringLiteral(" (") + ProgramPrinterName() + QStringLiteral("): ") + reason);
    WriteLog(QStringLiteral("TViewControl.PrintViewer Printer.EndDoc"), 3);
    return true;
}

} // namespace vesk
