#pragma once
// The window that shows the map template in the map frame, with zoom,
// scrolling, the rubber-band zoom and the view frame. The map window derives
// from it and paints its own layers over the template.
#include "maps/BmpViewCore.h"

#include <QAbstractScrollArea>
#include <QCursor>

namespace vesk {

class TBMPViewForm : public QAbstractScrollArea, public TBmpViewCore {
    Q_OBJECT
public:
    explicit TBMPViewForm(QWidget *parent = nullptr, double initialZoom = 1.0);

    // Shows the wait cursor while the template loads.
    bool LoadBitmap(const QString &fileName, bool centred, double zoom, double leftX, double bottomY);
    // Repaints at once.
    void RefreshView();

    // --- view frame: a frame of the part of the window that will fill the
    // window at the target zoom, placed with the mouse.
    void StartViewFrame(double zoom);
    void EndViewFrame(bool apply);
    bool ViewFrameActive() const { return m_viewFrameActive; }
    QRect ViewFrameRect() const { return m_viewFrameRect; }
    double ViewFrameZoom() const { return m_viewFrameZoom; }

    // --- rubber band (window pixels; an x of 0 or less is "not set")
    QPoint RubberStart() const { return m_rubberStart; }
    QPoint RubberEnd() const { return m_rubberEnd; }

    // The base behaviour of the mouse, keys and paint; the map window calls
    // them from its own handlers where it wants it. Keys are 13 Enter and 27
    // Escape.
    void FormMouseDown(Qt::MouseButtons buttons, const QPoint &pos);
    void FormMouseMove(Qt::MouseButtons buttons, const QPoint &pos);
    void FormMouseUp(const QPoint &pos);
    void FormKeyDown(int key);
    void FormPaint(QPainter &painter);

signals:
    // The user zoomed with the mouse or the view frame.
    void ZoomChangedByUser(double zoom);

protected:
    // After the user zoomed with the mouse or the view frame.
    virtual void ZoomChanged() { emit ZoomChangedByUser(Zoom()); }
    // Asked at every paint; true invalidates the whole client area first.
    virtual bool NeedsFullRepaint() const { return false; }
    // The layers drawn over the template (the map window's courses...);
    // meanwhile the screen output device draws on this window.
    virtual void PaintLayers(QPainter &) {}
    // PaintLayers with the screen device drawing on the painter.
    void PaintLayersOn(QPainter &painter);

    void ScrollStateChanged() override;
    void InvalidateView() override;
    void AppendToCaption(const QString &text) override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void drawInverted(QPainter &painter, const QRect &rect) const;
    void placeViewFrame(const QPoint &centre);
    const QImage &shownPicture() const;

    bool m_syncing = false;
    bool m_viewFrameActive = false;
    QRect m_viewFrameRect;
    double m_viewFrameZoom = 0;
    QCursor m_savedCursor;
    QPoint m_lastMouse;
    QPoint m_rubberStart;
    QPoint m_rubberEnd;
    mutable QImage m_twoColour;
    mutable qint64 m_twoColourKey = 0;
};

// The zoom cursor of the view frame.
QCursor ZoomCursor();

} // namespace vesk
