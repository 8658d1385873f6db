#pragma once
// A view that lays out its content as a stack of printed pages measured in
// millimetres and paints it on the screen or the printer with the same code.
// It draws the page furniture itself (header, date line, outlines) and asks
// its descendant for the content through Init, GetNumPages and PaintRectMM.
#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>
#include <QWidget>
#include <functional>

class QPainter;
class QPrinter;

namespace vesk {

// The printer's page as it reports it: pixels and dots per inch.
struct TPrinterPage {
    int WidthPx = 0;
    int HeightPx = 0;
    int DpiX = 0;
    int DpiY = 0;
};

class TViewControl : public QWidget {
    Q_OBJECT
public:
    explicit TViewControl(QWidget *owner);
    ~TViewControl() override;

    // Sets the defaults, reads the printer page and the margins, runs Init
    // and sets the zoom. With fitToOwner it fills the client area of its
    // viewer window between the tool strip and the scroll bars.
    void CreateView(bool FitToOwner);

    qint32 HorzMax = 0, HorzPos = 0, HorzSmallStep = 0, HorzLargeStep = 0, HorzLastPos = 0;
    qint32 VertMax = 0, VertPos = 0, VertSmallStep = 0, VertLargeStep = 0, VertLastPos = 0;
    bool HasScrollBars = false;
    double Zoom = 1.0;
    qint32 PrinterDpiX = 300, PrinterDpiY = 300;
    qint32 PrinterPageWidthPx = 2400, PrinterPageHeightPx = 3600;
    double PageWidth = 0, PageHeight = 0;
    bool PartialRepaint = true;
    QString Title1, Title2;
    bool ClearBackground = true;
    bool ShowBodyFrame = false;
    qint32 OutputMode = 1; // 1 screen, 2 printer
    double MmPerPixelX = 1, MmPerPixelY = 1;
    double PrinterMmPerPixelX = 25.4 / 300, PrinterMmPerPixelY = 25.4 / 300;
    QPainter *OutputCanvas = nullptr;
    double BodyWidth = 0, BodyHeight = 0;
    double HeaderHeight = 20, FooterHeight = 7;
    double LeftMargin = 10, RightMargin = 10;
    double VisibleLeft = 0, VisibleRight = 0, VisibleTop = 0, VisibleBottom = 0;
    bool ShowHeader = true, ShowFooter = true;
    qint32 PenPixelX = 0, PenPixelY = 0, PenPage = 0;
    qint32 BodyPixelWidth = 1, PagePixelHeight = 1;
    bool JustScrolled = false;
    qint32 HorzDivisor = 1, VertDivisor = 1;
    double PreviousZoom = 0;
    bool PaintEnabled = true;

    // The zoom limits of the buttons and of SetZoom: beyond them the screen
    // scale would reach zero pixels or overflow the pixel positions.
    static constexpr double MinZoom = 1.0 / 64;
    static constexpr double MaxZoom = 64.0;

    virtual void SetZoom(double NewZoom);
    virtual void Init() {}
    virtual int GetNumPages() { return 1; }
    virtual void PaintRectMM(int FirstBodyPage, int LastBodyPage, double Left, double Top, double Right,
                             double Bottom, int FirstPage, int LastPage);

    void SetTitle(const QString &Text);
    void ClearPageMargins();

    int XToPixelMM(double X) const;
    int YToPixelMM(double Y) const;
    int GetPageOfY(double Y) const;
    void MoveToMM(double X, double Y);
    void LineToMM(double X, double Y);
    void RectangleMM(double X1, double Y1, double X2, double Y2);
    void FillRectMM(double X1, double Y1, double X2, double Y2);
    void EllipseMM(double X1, double Y1, double X2, double Y2);
    void SetPenWidthMM(double W);
    void SetFontHeightMM(double H);
    void TextOutMM(const QString &Text, double X, double Y);
    void TextOutHeightMM(const QString &Text, double X, double Y, double H);
    double TextWidthMM(const QString &Text);

    void PageFrame(int Page);
    void PageHeadFoot(int Which, int Page);

    // Prints pages on the program's printer: with the print dialog first, or
    // all pages at once. False when the dialog was cancelled.
    bool PrintViewer(bool ShowDialog);
    void GetpPrinterParms();
    void UpdateScrollBars();
    void ScrollHorzTo(int Position);
    void ScrollVertTo(int Position);
    double VnejsiToVnitrni(double Y);

    // The drawing state of the canvas, kept across paints as a canvas would.
    QFont CanvasFont;
    QPen CanvasPen;
    QBrush CanvasBrush;
    // Font height in pixels (the cell height).
    int FontHeight() const;
    void SetFontHeight(int pixels);
    // Applies font, pen and brush to the painter in use.
    void ApplyCanvas();

    // Height of a stacked page: header, body and footer.
    double StackedPageHeight() const { return HeaderHeight + BodyHeight + FooterHeight; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void Paint();

private:
    QPoint pageToDevice(double x, double y, int page) const;
    int scaled(double value) const;
};

// Where the view reads the printer page; tests put in a printer that reports
// nothing. An empty function restores the program's printer.
using PrinterPageSource = std::function<TPrinterPage()>;
PrinterPageSource SetPrinterPageSource(PrinterPageSource source);

// The print dialog: shows it for the printer with pages minPage..maxPage and
// returns whether the user confirmed it. Replaceable for tests.
using PrintDialogRunner = std::function<bool(QPrinter &printer, int minPage, int maxPage)>;
PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner);

} // namespace vesk
