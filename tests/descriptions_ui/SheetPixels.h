#pragma once
// Draws a description view on a white picture and counts what is inked.
#include "descriptions/ui/ViewPikto.h"

#include <QImage>
#include <QPainter>

namespace vesk::test {

inline QImage DrawSheet(TViewPikto &v)
{
    QImage image(v.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    v.OutputCanvas = &p;
    v.OutputMode = 1;
    v.DrawRows(1, v.Rows.RowCount(), 0, 0);
    v.OutputCanvas = nullptr;
    return image;
}

// Pixels that are not white inside column k of a row, rules left out.
inline int InkedInColumn(TViewPikto &v, const QImage &image, int row, int k)
{
    const TPiktoGeometry &g = v.Geometry;
    const double x = v.Layout.RowX(1), y = v.Layout.RowY(row);
    int n = 0;
    for (int px = v.XToPixelMM(x + g.ColumnInner(k)) + 2; px < v.XToPixelMM(x + g.ColumnStart(k + 1)) - 1; ++px)
        for (int py = v.YToPixelMM(y) + 2; py < v.YToPixelMM(y + g.H) - 1; ++py)
            n += image.pixelColor(px, py) != QColor(Qt::white);
    return n;
}

} // namespace vesk::test
