/*
 * Paints the tool bar icons in code, so none of them depends on an image file. ToolGlyph picks a
 * branch by name, draws with fixed coordinates on a transparent square and returns the result as a
 * QIcon. The small helpers draw shapes for some of the branches. All of them work on the same
 * painter and leave their pen and brush set in it, so code that draws after a helper sets its own
 * first.
 */
#include "shell/ToolGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vesk {

namespace {
// Side of the canvas in pixels. The coordinates below are written for 24 and are not derived from
// S, so another value would crop the drawings or leave a margin, not scale them.
constexpr int S = 24;

// A sheet from (5, 2) to (19, 21) with its top right corner cut off by 4 pixels.
void page(QPainter &p, const QColor &fill)
{
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(fill);
    QPainterPath path;
    path.moveTo(5, 2);
    path.lineTo(15, 2);
    path.lineTo(19, 6);
    path.lineTo(19, 21);
    path.lineTo(5, 21);
    path.closeSubpath();
    p.drawPath(path);
}

// Draws n lines from y0 downwards; n = 0 draws nothing. With y0 = 9, n = 3 and step = 4 they lie
// at y 9, 13 and 17.
void lines(QPainter &p, int x1, int x2, int y0, int n, int step)
{
    p.setPen(QPen(QColor(70, 90, 140), 1.5));
    for (int i = 0; i < n; ++i)
        p.drawLine(x1, y0 + i * step, x2, y0 + i * step);
}

// The point (x, y) is the centre of the head, not a corner. The figure reaches from y - 3 to y +
// 13 and 5 to each side, so y = 8 fills 5 to 21.
void person(QPainter &p, int x, int y, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(x, y), 3, 3);
    p.drawRoundedRect(QRectF(x - 5, y + 4, 10, 9), 3, 3);
}

void control(QPainter &p, const QRectF &r)
{
    // The orienteering flag: white and orange halves.
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    // The square is already white, so only the triangle below the diagonal from top right to
    // bottom left is painted over it.
    QPainterPath half;
    half.moveTo(r.topRight());
    half.lineTo(r.bottomRight());
    half.lineTo(r.bottomLeft());
    half.closeSubpath();
    p.setBrush(QColor(240, 120, 20));
    p.drawPath(half);
}
} // namespace

// The name must match exactly, including case. Each call paints a new pixmap, which in Qt needs
// the application object to exist.
QIcon ToolGlyph(const QString &g)
{
    QPixmap pm(S, S);
    // A new pixmap has undefined content, so it is cleared before anything is painted.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(40, 90, 170), green(60, 150, 60), red(200, 50, 40), brown(150, 100, 50);

    if (g == "new") {
        page(p, Qt::white);
        p.setPen(QPen(QColor(230, 170, 0), 2));
        p.drawLine(15, 12, 21, 12);
        p.drawLine(18, 9, 18, 15);
    } else if (g == "open") {
        p.setPen(QPen(QColor(120, 90, 20), 1));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(2, 7, 18, 13);
        p.setBrush(QColor(250, 220, 120));
        QPolygonF front({QPointF(5, 11), QPointF(23, 11), QPointF(20, 20), QPointF(2, 20)});
        p.drawPolygon(front);
    } else if (g == "save") {
        p.setPen(QPen(QColor(30, 40, 80), 1));
        p.setBrush(blue);
        p.drawRoundedRect(3, 3, 18, 18, 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(7, 3, 10, 7);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(6, 14, 12, 7);
    } else if (g == "exit") {
        p.setPen(QPen(QColor(90, 60, 30), 1));
        p.setBrush(QColor(190, 140, 80));
        p.drawRect(4, 3, 11, 18);
        p.setPen(QPen(red, 2.5));
        p.drawLine(11, 12, 21, 12);
        p.drawLine(17, 8, 21, 12);
        p.drawLine(17, 16, 21, 12);
    } else if (g == "undo") {
        p.setPen(QPen(blue, 2.5));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // one starts at the top and, being negative, runs 200 degrees clockwise, ending just past
        // the bottom.
        p.drawArc(QRectF(5, 6, 15, 13), 90 * 16, -200 * 16);
        p.setBrush(blue);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(11, 3), QPointF(11, 13)}));
    } else if (g == "dim") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 245, 200));
        p.drawRect(2, 2, 20, 20);
        // White at 170 of 255 opacity veils the yellow below; the brown line comes afterwards and
        // keeps its full strength.
        p.setBrush(QColor(255, 255, 255, 170));
        p.drawRect(2, 2, 20, 20);
        p.setPen(QPen(QColor(150, 120, 80), 1.5));
        p.drawLine(4, 18, 20, 6);
        p.setPen(QPen(QColor(80, 80, 80), 1));
        // Without this the frame would be filled with the veil again, over the line.
        p.setBrush(Qt::NoBrush);
        p.drawRect(2, 2, 20, 20);
    } else if (g == "select") {
        // The mouse arrow.
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(6, 2), QPointF(6, 19), QPointF(10, 15), QPointF(13, 22), QPointF(16, 21),
                                 QPointF(13, 14), QPointF(18, 14)}));
    } else if (g == "control") {
        // A control circle in the course colour.
        p.setPen(QPen(QColor(200, 40, 160), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12, 12), 8, 8);
    } else if (g == "text" || g == "title") {
        QFont f = p.font();
        // A size in pixels keeps the letters fitting the canvas whatever the screen resolution.
        f.setPixelSize(g == "text" ? 16 : 13);
        f.setBold(g == "title");
        p.setFont(f);
        p.setPen(QColor(30, 30, 30));
        p.drawText(QRectF(0, 0, S, g == "text" ? S : 18), Qt::AlignCenter, g == "text" ? QStringLiteral("T") : QStringLiteral("H21"));
        if (g == "title") {
            p.setPen(QPen(QColor(200, 40, 160), 2));
            p.drawLine(3, 20, 21, 20);
        }
    } else if (g == "lock") {
        p.setPen(QPen(QColor(90, 90, 90), 2.5));
        p.setBrush(Qt::NoBrush);
        // The upper half of the ellipse ends at y 9, where the two short lines carry it down to
        // the body.
        p.drawArc(QRectF(7, 3, 10, 12), 0, 180 * 16);
        p.drawLine(7, 9, 7, 11);
        p.drawLine(17, 9, 17, 11);
        p.setPen(QPen(QColor(120, 90, 0), 1));
        p.setBrush(QColor(230, 180, 40));
        p.drawRoundedRect(4, 11, 16, 11, 2, 2);
    } else if (g == "desc") {
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.setBrush(Qt::white);
        p.drawRect(3, 2, 18, 20);
        for (int y = 6; y < 22; y += 4)
            p.drawLine(3, y, 21, y);
        // The columns start at y 6, which leaves the top row undivided as a heading.
        for (int x = 7; x < 21; x += 4)
            p.drawLine(x, 6, x, 22);
        p.setPen(QPen(QColor(200, 40, 160), 1.5));
        // The brush is still white, so the circle hides the grid line running through it.
        p.drawEllipse(QPointF(9, 14), 2, 2);
    } else if (g == "map") {
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.setBrush(QColor(250, 250, 240));
        p.drawRect(2, 3, 20, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 210, 120));
        p.drawEllipse(QRectF(3, 4, 10, 8));
        p.setPen(QPen(brown, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(11, 10, 9, 7));
        p.setPen(QPen(QColor(200, 40, 160), 1.5));
        p.drawEllipse(QPointF(8, 16), 3, 3);
        p.drawLine(10, 14, 15, 8);
    } else if (g == "card") {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(255, 250, 220));
        p.drawRect(3, 2, 18, 20);
        p.setPen(QPen(QColor(120, 120, 120), 0.8));
        for (int y = 7; y < 22; y += 5)
            p.drawLine(3, y, 21, y);
        p.drawLine(12, 7, 12, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        // One dot for each row between the lines at 7, 12 and 17, changing sides from row to row.
        for (const QPointF pt : {QPointF(7, 10), QPointF(16, 14), QPointF(7, 19)})
            p.drawEllipse(pt, 1.3, 1.3);
    } else if (g == "comp") {
        person(p, 8, 5, QColor(120, 120, 120));
        person(p, 15, 8, blue);
    } else if (g == "start") {
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.drawLine(6, 3, 6, 22);
        p.setPen(QPen(QColor(200, 40, 160), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(21, 10), QPointF(8, 16)}));
    } else if (g == "finish") {
        p.setPen(QPen(QColor(200, 40, 160), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawEllipse(QPointF(12, 12), 6, 6);
    } else if (g == "results") {
        page(p, Qt::white);
        p.setPen(QPen(red, 1));
        QFont f = p.font();
        f.setPixelSize(7);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(6, 6, 5, 14), Qt::AlignTop, QStringLiteral("1\n2"));
        lines(p, 11, 17, 9, 3, 4);
    } else if (g == "anim") {
        control(p, QRectF(3, 3, 8, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPolygon(QPolygonF({QPointF(10, 10), QPointF(22, 16), QPointF(10, 22)}));
    } else if (g == "table") {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(2, 4, 20, 16);
        p.setBrush(QColor(200, 215, 240));
        p.drawRect(2, 4, 20, 4);
        // Gives lines at 12 and 16; the heading strip and the frame already draw those at 8 and
        // 20.
        for (int y = 12; y < 20; y += 4)
            p.drawLine(2, y, 22, y);
        p.drawLine(9, 4, 9, 20);
        p.drawLine(16, 4, 16, 20);
    } else if (g == "chart") {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.drawLine(3, 21, 21, 21);
        p.drawLine(3, 3, 3, 21);
        p.setPen(QPen(red, 1.8));
        // y grows downwards, so going from 17 to 5 makes the curve rise.
        p.drawPolyline(QPolygonF({QPointF(4, 17), QPointF(9, 12), QPointF(13, 14), QPointF(20, 5)}));
        p.setPen(QPen(blue, 1.8));
        p.drawPolyline(QPolygonF({QPointF(4, 19), QPointF(10, 16), QPointF(15, 9), QPointF(20, 10)}));
    } else if (g == "import") {
        page(p, Qt::white);
        p.setPen(QPen(green, 2.5));
        p.drawLine(2, 13, 12, 13);
        p.drawLine(8, 9, 12, 13);
        p.drawLine(8, 17, 12, 13);
    } else if (g == "speaker") {
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.setBrush(QColor(90, 90, 90));
        p.drawRoundedRect(8, 2, 8, 12, 4, 4);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.drawArc(QRectF(5, 6, 14, 12), 180 * 16, 180 * 16);
        p.drawLine(12, 18, 12, 22);
        p.drawLine(8, 22, 16, 22);
    } else if (g == "spect") {
        person(p, 6, 8, QColor(110, 110, 110));
        person(p, 18, 8, QColor(110, 110, 110));
        // Drawn last and 2 pixels higher, so the green figure overlaps the two grey ones.
        person(p, 12, 6, green);
    } else if (g == "radio") {
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.drawLine(12, 10, 12, 22);
        p.drawLine(8, 22, 16, 22);
        p.setPen(QPen(blue, 1.5));
        p.setBrush(Qt::NoBrush);
        // Both boxes are centred on (12, 9). Starting at -45 degrees gives the waves on the right,
        // at 135 those on the left.
        p.drawArc(QRectF(7, 4, 10, 10), -45 * 16, 90 * 16);
        p.drawArc(QRectF(3, 1, 18, 16), -45 * 16, 90 * 16);
        p.drawArc(QRectF(7, 4, 10, 10), 135 * 16, 90 * 16);
        p.drawArc(QRectF(3, 1, 18, 16), 135 * 16, 90 * 16);
    } else {
        // An unknown or empty name gets the flag, so the caller still has a visible icon.
        control(p, QRectF(4, 4, 16, 16));
    }
    // The painter would otherwise stay active on the pixmap while the icon is made from it.
    p.end();
    return QIcon(pm);
}

} // namespace vesk
