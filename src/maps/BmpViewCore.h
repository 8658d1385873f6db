#pragma once
// The geometry of the map view: the scanned map template inside the fixed
// 600 x 600 mm map frame, the zoom and scroll positions, and the transforms
// between window pixels and map millimetres. The window (ui/BmpView.h) adds
// the painting, the mouse and the scroll bars; everything that decides where
// things go lives here so it runs without a window.
//
// Map millimetres: x to the right from the frame's left edge, y upwards from
// its bottom edge. Window pixels: x to the right, y downwards. A frame pixel is
// one template pixel; the zoom is window pixels per frame pixel.
#include <QImage>
#include <QRect>
#include <QString>
#include <QtGlobal>

namespace vesk {

constexpr double MapFrameMm = 600.0;
// A scan of 150 dpi stands in while no template is loaded.
constexpr double DefaultMmPerPixel = 25.4 / 150.0;
// Pixels per metre taken when a template's header gives none (about 180 dpi).
constexpr qint32 DefaultPixelsPerMetre = 7086;

// Modes of the view update run by every zoom operation.
enum TViewUpdateMode { vuKeepCentre = 0, vuCentreFrame = 1, vuFitTemplate = 2, vuTopLeft = 3 };

// What the loader found in a template's headers.
struct TBmpHeaderInfo {
    qint32 Width = 0;
    qint32 Height = 0; // negative for a top-down bitmap
    qint32 PixelsPerMetreX = 0;
};

// Checks the first 54 bytes of a Windows bitmap file with the 40-byte
// information header against the file's size; false with the reason in `error`.
bool ReadBmpHeader(const QByteArray &header, qint64 fileSize, TBmpHeaderInfo &info, QString &error);

class TBmpViewCore {
public:
    explicit TBmpViewCore(double initialZoom = 1.0);
    virtual ~TBmpViewCore() = default;

    // --- state
    double Zoom() const { return m_zoom; }
    double MmPerPixel() const { return m_mmPerPixel; }
    double FitZoom() const { return m_fitZoom; }
    int Dpi() const { return m_dpi; }
    quint16 BmpWidth() const { return m_bmpWidth; }
    quint16 BmpHeight() const { return m_bmpHeight; }
    double BmpLeft() const { return m_bmpLeft; }
    double BmpRight() const { return m_bmpRight; }
    double BmpTop() const { return m_bmpTop; }
    double BmpBottom() const { return m_bmpBottom; }
    // Empty when no template is loaded.
    const QString &FileName() const { return m_fileName; }
    const QImage &Picture() const { return m_picture; }
    // Why the last LoadBitmap failed.
    const QString &LoadError() const { return m_loadError; }
    double UndoZoom() const { return m_undoZoom; }
    bool Dimmed() const { return m_dimmed; }

    bool ShowBitmap = true;
    bool Centred = false;
    // 0 nothing, 1 file name, 2 " DPI n", 3 both.
    quint8 InfoMode = 0;
    // 0 none, 1 the view's caption, 2 the main window's caption.
    quint8 CaptionTarget = 0;

    // --- client area and scroll bars (whole pixels)
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }
    int HorzPosition() const { return m_horzPos; }
    int VertPosition() const { return m_vertPos; }
    // The scroll range of both bars: the frame's size in window pixels.
    int ScrollRange() const { return m_scrollRange; }
    int HorzStep() const { return m_horzStep; }
    int VertStep() const { return m_vertStep; }
    int HorzMaximum() const { return qMax(0, m_scrollRange - m_clientWidth); }
    int VertMaximum() const { return qMax(0, m_scrollRange - m_clientHeight); }
    void SetClientSize(int width, int height);
    // Each position clamped to 0..its maximum.
    void SetScrollPositions(int x, int y);

    // --- transforms
    double ViewOriginX() const;
    double ViewOriginY() const;
    double ScreenToMapX(int px) const;
    double ScreenToMapY(int py) const;
    int MapToWindowX(double x) const;
    int MapToWindowY(double y) const;

    // --- template
    bool LoadBitmap(const QString &fileName, bool centred, double zoom, double leftX, double bottomY);
    void CloseBitmap();
    void PlaceBitmap(bool centred, double leftX, double bottomY);
    void SetBitmapOffset(double leftX, double bottomY);
    void SetDimmed(bool dimmed);
    void ToggleDimmed() { SetDimmed(!m_dimmed); }
    QString GetInfoText() const;

    // --- view
    void SetZoom(double zoom);
    void SetZoomAt(double zoom, double x, double y);
    void CenterAt(double zoom, double x, double y);
    void ZoomToRect(int x1, int y1, int x2, int y2);
    double GetFitZoom();
    void ZoomToFit();
    void UndoView();
    void SetView(int scrollX, int scrollY, double zoom, bool centre);

    // The largest zoom the scroll range can hold and the smallest that still
    // shows the frame; zooms outside are taken as the nearest limit.
    double MaxZoom() const;
    static constexpr double MinZoom = 1.0 / 4096;

    // The part of the template to copy at a paint and where it goes in the
    // window; false when no part of the template is visible.
    bool PaintRects(QRect &source, QRect &target) const;

protected:
    // After every programmatic zoom or centring.
    virtual void ViewChanged() {}
    // The scroll range, steps or positions changed; the window follows.
    virtual void ScrollStateChanged() {}
    // The whole client area needs painting.
    virtual void InvalidateView() {}
    // A caption chosen by CaptionTarget gets the info text after a load.
    virtual void AppendToCaption(const QString &) {}

    void ViewUpdate(int mode, double previousZoom, double x, double y);

private:
    double boundedZoom(double zoom) const;
    void resetFrame();

    double m_zoom;
    double m_mmPerPixel = DefaultMmPerPixel;
    QImage m_picture;
    double m_bmpLeft = 0, m_bmpRight = 0, m_bmpTop = 0, m_bmpBottom = 0;
    double m_fitZoom = 0;
    QString m_fileName;
    QString m_loadError;
    double m_undoZoom = 0;
    int m_undoScrollX = 0, m_undoScrollY = 0;
    int m_dpi = 150;
    bool m_dimmed = false;
    quint16 m_bmpWidth = 0, m_bmpHeight = 0;
    int m_clientWidth = 0, m_clientHeight = 0;
    int m_horzPos = 0, m_vertPos = 0;
    int m_scrollRange = 0;
    int m_horzStep = 1, m_vertStep = 1;
};

} // namespace vesk
