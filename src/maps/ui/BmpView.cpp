/*
 * Shows a map bitmap in a scrollable, zoomable window. The Qt events are turned into calls on the
 * TBmpViewCore base, which supplies the zoom, the scroll positions and the screen-to-map
 * conversion. Painting goes from the picture through the map layers to the inverted frames on top.
 * The mouse works in two modes: normally a left drag zooms to a rectangle, but while the view
 * frame is active the mouse and keys only place, apply or cancel that frame.
 */
#include "maps/ui/BmpView.h"

#include "maps/MapOutputDevice.h"
#include "maps/MapUnits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

namespace vesk {

// Draws a magnifier with a plus sign. The hot spot (12, 12) is the centre of the lens, so the
// point under the plus is the one clicked.
QCursor ZoomCursor()
{
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(19, 19), QPointF(29, 29));
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    p.drawLine(QPointF(12, 8), QPointF(12, 16));
    p.end();
    return QCursor(pix, 12, 12);
}

TBMPViewForm::TBMPViewForm(QWidget *parent, double initialZoom)
    : QAbstractScrollArea(parent)
    , TBmpViewCore(initialZoom)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and the view frame could not
    // follow the mouse.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    SetClientSize(viewport()->width(), viewport()->height());
}

bool TBMPViewForm::LoadBitmap(const QString &fileName, bool centred, double zoom, double leftX, double bottomY)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The qualified name calls the core's loader; unqualified, this method would call itself.
    const bool ok = TBmpViewCore::LoadBitmap(fileName, centred, zoom, leftX, bottomY);
    QApplication::restoreOverrideCursor();
    m_twoColour = QImage();
    return ok;
}

// Paints at once, while InvalidateView only queues a paint that Qt may merge with others.
void TBMPViewForm::RefreshView() { viewport()->repaint(); }

// --- scroll bars follow the view

void TBMPViewForm::ScrollStateChanged()
{
    // Changing a bar can call scrollContentsBy. Without this flag the new horizontal position
    // would go back to the core together with the vertical bar's old value.
    m_syncing = true;
    for (auto [bar, maximum, step, page, pos] :
         {std::tuple{horizontalScrollBar(), HorzMaximum(), HorzStep(), ClientWidth(), HorzPosition()},
          std::tuple{verticalScrollBar(), VertMaximum(), VertStep(), ClientHeight(), VertPosition()}}) {
        bar->setRange(0, maximum);
        bar->setSingleStep(step);
        bar->setPageStep(qMax(1, page));
        bar->setValue(pos);
    }
    m_syncing = false;
    viewport()->update();
}

void TBMPViewForm::scrollContentsBy(int, int)
{
    if (!m_syncing)
        SetScrollPositions(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TBMPViewForm::InvalidateView() { viewport()->update(); }

void TBMPViewForm::AppendToCaption(const QString &text)
{
    QWidget *target = CaptionTarget == 2 ? window() : this;
    target->setWindowTitle(target->windowTitle() + text);
}

void TBMPViewForm::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    SetClientSize(viewport()->width(), viewport()->height());
}

// --- painting

const QImage &TBMPViewForm::shownPicture() const
{
    // A two-colour template is shown white on dark blue unless dimmed.
    const QImage &picture = Picture();
    if (Dimmed() || picture.depth() != 1)
        return picture;
    if (m_twoColour.isNull() || m_twoColourKey != picture.cacheKey()) {
        m_twoColour = picture.convertToFormat(QImage::Format_Mono);
        // Only the palette of the copy changes: index 0 becomes white and index 1 dark blue. The
        // core's picture keeps its own colours.
        m_twoColour.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 128)});
        // The key comes from the source picture, so a changed picture no longer matches and the
        // copy is rebuilt.
        m_twoColourKey = picture.cacheKey();
    }
    return m_twoColour;
}

void TBMPViewForm::FormPaint(QPainter &painter)
{
    if (!ShowBitmap || FileName().isEmpty())
        return;
    QRect source, target;
    if (!PaintRects(source, target))
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The OR of the colour bits leaves the background as it is under black picture pixels and
    // turns it white under white ones.
    if (Dimmed())
        painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    painter.drawImage(target, shownPicture(), source);
    painter.restore();
}

void TBMPViewForm::drawInverted(QPainter &painter, const QRect &rect) const
{
    painter.save();
    // Inverts the pixels under the outline, so the pen colour plays no part.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.normalized());
    painter.restore();
}

void TBMPViewForm::PaintLayersOn(QPainter &painter)
{
    // The layers draw through the screen device onto the painter.
    QPainter *const canvas = ScreenCanvas;
    const TBmpViewCore *const view = ScreenView;
    ScreenCanvas = &painter;
    ScreenView = this;
    PaintLayers(painter);
    ScreenCanvas = canvas;
    ScreenView = view;
    // The painter ends with the paint event, so the device state must not keep pointing to it.
    if (DeviceState.CurrentCanvas == &painter)
        DeviceState.CurrentCanvas = canvas;
}

void TBMPViewForm::paintEvent(QPaintEvent *event)
{
    // A part of the window is painted as the whole; asking for the whole
    // from a paint of the whole would paint for ever.
    if (NeedsFullRepaint() && event->rect() != viewport()->rect()) {
        viewport()->update();
        return;
    }
    QPainter painter(viewport());
    FormPaint(painter);
    PaintLayersOn(painter);
    // A default QPoint has x 0, which here means that the corner is not set.
    if (m_rubberStart.x() > 0 && m_rubberEnd.x() > 0)
        drawInverted(painter, QRect(m_rubberStart, m_rubberEnd));
    if (m_viewFrameActive)
        drawInverted(painter, m_viewFrameRect);
}

// --- view frame

void TBMPViewForm::placeViewFrame(const QPoint &centre)
{
    // QRect::right() is left + width - 1, hence the + 1. With left 50 and right 249 the half width
    // is 100, and a centre x of 300 moves the left edge to 200.
    const int halfWidth = (m_viewFrameRect.right() + 1 - m_viewFrameRect.left()) / 2;
    const int halfHeight = (m_viewFrameRect.bottom() + 1 - m_viewFrameRect.top()) / 2;
    m_viewFrameRect.moveTo(centre.x() - halfWidth, centre.y() - halfHeight);
}

void TBMPViewForm::StartViewFrame(double zoom)
{
    // Written as a negation, the test also turns away a NaN zoom.
    if (!(zoom > 0) || m_viewFrameActive)
        return;
    m_viewFrameActive = true;
    m_viewFrameZoom = zoom;
    m_savedCursor = viewport()->cursor();
    viewport()->setCursor(ZoomCursor());
    // The frame covers the part that will fill the window at the new zoom. Going from zoom 1 to 4
    // in an 800 x 600 window gives a ratio of 4 and a frame of 200 x 150.
    const double ratio = zoom / Zoom();
    m_viewFrameRect = QRect(0, 0, int(nearest(ClientWidth() / ratio)), int(nearest(ClientHeight() / ratio)));
    // Until the mouse moves the frame stays where it is shown.
    m_lastMouse = m_viewFrameRect.center();
    viewport()->update();
}

void TBMPViewForm::EndViewFrame(bool apply)
{
    if (!m_viewFrameActive)
        return;
    m_viewFrameActive = false;
    viewport()->setCursor(m_savedCursor);
    viewport()->update();
    if (apply) {
        const int x = m_lastMouse.x(), y = m_lastMouse.y();
        // Passes the map position of the frame's upper left corner: mouse x 300 and width 200 give
        // screen x 200. Both conversions run before SetZoomAt is entered, so they still use the
        // old zoom.
        SetZoomAt(m_viewFrameZoom, ScreenToMapX(int(nearest(x - m_viewFrameRect.width() / 2.0))),
                  ScreenToMapY(int(nearest(y - m_viewFrameRect.height() / 2.0))));
        ZoomChanged();
    }
}

// --- mouse and keys

void TBMPViewForm::FormMouseDown(Qt::MouseButtons buttons, const QPoint &pos)
{
    if (m_viewFrameActive) {
        m_lastMouse = pos;
        EndViewFrame(true);
        return;
    }
    if (buttons & Qt::LeftButton) {
        m_rubberStart = pos;
        // Clearing the end makes a click without movement leave the zoom alone, because
        // FormMouseUp needs both corners.
        m_rubberEnd = QPoint();
    } else if (buttons & Qt::RightButton) {
        SetZoom(Zoom() / 2);
        ZoomChanged();
    }
}

void TBMPViewForm::FormMouseMove(Qt::MouseButtons buttons, const QPoint &pos)
{
    if (m_viewFrameActive) {
        m_lastMouse = pos;
        placeViewFrame(pos);
        viewport()->update();
        return;
    }
    if ((buttons & Qt::LeftButton) && m_rubberStart.x() > 0) {
        m_rubberEnd = pos;
        viewport()->update();
    }
}

void TBMPViewForm::FormMouseUp(const QPoint &pos)
{
    if (m_viewFrameActive || m_rubberStart.x() <= 0 || m_rubberEnd.x() <= 0) {
        m_rubberStart = m_rubberEnd = QPoint();
        return;
    }
    const QPoint start = m_rubberStart;
    // Cleared before zooming so that the next paint no longer draws the rubber band; the start was
    // copied first because ZoomToRect needs it.
    m_rubberStart = m_rubberEnd = QPoint();
    viewport()->update();
    ZoomToRect(start.x(), start.y(), pos.x(), pos.y());
    ZoomChanged();
}

void TBMPViewForm::FormKeyDown(int key)
{
    if (!m_viewFrameActive)
        return;
    if (key == 13)
        EndViewFrame(true);
    else if (key == 27)
        EndViewFrame(false);
}

void TBMPViewForm::mousePressEvent(QMouseEvent *event) { FormMouseDown(event->buttons(), event->position().toPoint()); }
void TBMPViewForm::mouseMoveEvent(QMouseEvent *event) { FormMouseMove(event->buttons(), event->position().toPoint()); }
void TBMPViewForm::mouseReleaseEvent(QMouseEvent *event) { FormMouseUp(event->position().toPoint()); }

void TBMPViewForm::keyPressEvent(QKeyEvent *event)
{
    // While the view frame is placed only Enter and Escape count.
    const bool frame = m_viewFrameActive;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // FormKeyDown expects the character codes 13 and 27, not Qt key values. Both Enter keys
        // apply the frame, Escape drops it, and without a frame neither does anything.
        FormKeyDown(13);
        break;
    case Qt::Key_Escape:
        FormKeyDown(27);
        break;
    default:
        // With a frame active the event stays accepted, so other keys neither scroll the view nor
        // reach the parent widget.
        if (!frame)
            QAbstractScrollArea::keyPressEvent(event);
        return;
    }
}

} // namespace vesk
