#pragma once
// The pictures shipped as templates, drawn by our own code: a terrain map
// in orienteering colours, the event logo and the award sheet.
#include <QImage>
#include <QPointF>
#include <QString>

#include <utility>
#include <vector>

namespace vesk::demo {

struct TMapSpec {
    double WidthMm = 250;
    double HeightMm = 180;
    int Dpi = 100;
    double Scale = 10;     // thousands: 1:10 000
    double Contour = 5;    // metres between contour lines
    quint32 Seed = 7;
};

// The terrain of the whole map. The points (map mm, y upwards from the
// bottom edge) stay out of the lake and the thickets.
QImage DrawTerrain(const TMapSpec &spec, const std::vector<std::pair<int, QPointF>> &points);
QImage DrawEventLogo();
QImage DrawAwardSheet();
// Writes a Windows bitmap in 256 colours carrying the picture's resolution;
// false with the reason.
bool SaveBitmap(const QImage &image, int dpi, const QString &fileName, QString &error);

} // namespace vesk::demo
