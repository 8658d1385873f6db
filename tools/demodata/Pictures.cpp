/*
 * Paints a terrain map, a logo and an award sheet in code and saves pictures as bitmaps. The
 * terrain is coloured pixel by pixel from sums of random bumps, then gets its contours, and at
 * last the lines drawn with a painter. All three pictures end in ToPalette, which makes them
 * indexed images; SaveBitmap adds the resolution afterwards. The random numbers start from the
 * seed in the spec, so the order in which they are drawn shapes the map.
 */
#include "Pictures.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <random>

namespace vesk::demo {

namespace {

// The map colours: paper, open land, rough open, thicket, water, contours, paths.
const QRgb Paper = qRgb(255, 255, 255);
const QRgb Open = qRgb(255, 221, 51);
const QRgb RoughOpen = qRgb(255, 242, 176);
const QRgb Thicket = qRgb(132, 214, 110);
const QRgb Water = qRgb(0, 160, 226);
const QRgb WaterFill = qRgb(143, 214, 247);
const QRgb Contour = qRgb(190, 110, 40);
const QRgb Black = qRgb(0, 0, 0);

struct THill {
    double x, y, r, h;
};

// A smooth field of a few bumps over the map, in map mm.
class TField {
public:
    TField(std::mt19937 &rng, double w, double h, int count, double minR, double maxR, double amp)
    {
        std::uniform_real_distribution<double> ux(0, w), uy(0, h), ur(minR, maxR), ua(-amp, amp);
        for (int i = 0; i < count; ++i)
            m_hills.push_back({ux(rng), uy(rng), ur(rng), ua(rng)});
    }
    // A bump gives its full h at its centre and about 37 % of it at distance r, since exp(-1) is
    // 0.37; a bump of 40 adds 14.7 there. Bumps overlap, so the sum can exceed the amplitude of a
    // single one.
    double at(double x, double y) const
    {
        double v = 0;
        for (const THill &b : m_hills) {
            const double d2 = (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y);
            v += b.h * std::exp(-d2 / (b.r * b.r));
        }
        return v;
    }

private:
    std::vector<THill> m_hills;
};

QImage ToPalette(const QImage &image)
{
    QList<QRgb> table{Paper, Open, RoughOpen, Thicket, Water, WaterFill, Contour, Black,
                      qRgb(245, 130, 32), qRgb(181, 28, 142), qRgb(230, 230, 230), qRgb(120, 120, 120)};
    // A colour outside the table takes the nearest entry and not a dither pattern, so flat areas
    // stay flat.
    return image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
}

} // namespace

QImage DrawTerrain(const TMapSpec &spec, const std::vector<std::pair<int, QPointF>> &points)
{
    const double pxPerMm = spec.Dpi / 25.4;
    // With the default spec, 3.937 pixels per mm give 984 by 709 pixels.
    const int w = int(std::lround(spec.WidthMm * pxPerMm)), h = int(std::lround(spec.HeightMm * pxPerMm));
    std::mt19937 rng(spec.Seed);
    // The three fields share one generator, so changing their order or a bump count alters the
    // fields built after it.
    const TField height(rng, spec.WidthMm, spec.HeightMm, 9, 25, 70, 40);
    const TField openness(rng, spec.WidthMm, spec.HeightMm, 14, 8, 22, 1);
    const TField density(rng, spec.WidthMm, spec.HeightMm, 14, 6, 16, 1);

    // The lake lies where it is farthest from every point.
    const double lakeA = spec.WidthMm * 0.07, lakeB = spec.HeightMm * 0.06;
    QPointF lake(spec.WidthMm / 2, spec.HeightMm / 2);
    // Every distance beats -1, so the first grid position is taken even without points. The map's
    // centre stays only when the map is too small for the grid.
    double room = -1;
    for (double x = lakeA + 5; x < spec.WidthMm - lakeA - 5; x += 5)
        for (double y = lakeB + 5; y < spec.HeightMm - lakeB - 5; y += 5) {
            double nearest = 1e9;
            for (const auto &pt : points)
                nearest = std::min(nearest, std::hypot(pt.second.x() - x, pt.second.y() - y));
            if (nearest > room) {
                room = nearest;
                lake = QPointF(x, y);
            }
        }
    const auto inLake = [&](double x, double y) {
        const double dx = (x - lake.x()) / lakeA, dy = (y - lake.y()) / lakeB;
        return dx * dx + dy * dy <= 1;
    };
    const auto nearPoint = [&](double x, double y) {
        for (const auto &p : points)
            if (std::hypot(p.second.x() - x, p.second.y() - y) < 4)
                return true;
        return false;
    };

    QImage image(w, h, QImage::Format_RGB32);
    std::vector<int> level(size_t(w) * size_t(h));
    for (int py = 0; py < h; ++py) {
        const double y = spec.HeightMm - (py + 0.5) / pxPerMm; // map mm, upwards
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(py));
        for (int px = 0; px < w; ++px) {
            const double x = (px + 0.5) / pxPerMm;
            // Heights lie around 300 m: 312.3 m at 5 m spacing gives level 62. The levels are kept
            // for the contour pass below.
            level[size_t(py) * size_t(w) + size_t(px)] = int(std::floor((300 + height.at(x, y)) / spec.Contour));
            QRgb c = Paper;
            const double o = openness.at(x, y), d = density.at(x, y);
            // Openness is tested first, so o = 0.4 with d = 0.9 gives rough open land and not
            // thicket. The lake then covers whatever was chosen.
            if (o > 0.55)
                c = Open;
            else if (o > 0.35)
                c = RoughOpen;
            else if (d > 0.5 && !nearPoint(x, y))
                c = Thicket;
            if (inLake(x, y))
                c = WaterFill;
            line[px] = c;
        }
    }
    // Contours where the level changes to the right or below.
    for (int py = 0; py + 1 < h; ++py) {
        // The loops stop one short of the edge, so the pixels to the right and below exist; the
        // last row and column get no contours.
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(py));
        for (int px = 0; px + 1 < w; ++px) {
            const int l = level[size_t(py) * size_t(w) + size_t(px)];
            if ((l != level[size_t(py) * size_t(w) + size_t(px + 1)] || l != level[size_t(py + 1) * size_t(w) + size_t(px)])
                && line[px] != WaterFill)
                line[px] = Contour;
        }
    }

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Turns map mm into pixels and flips y: on the default map (0, 180) becomes (0, 0).
    const auto dev = [&](double x, double y) { return QPointF(x * pxPerMm, (spec.HeightMm - y) * pxPerMm); };
    // The lake's shore and a stream leaving it.
    p.setPen(QPen(QColor(Water), std::max(1.0, 0.18 * pxPerMm)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(dev(lake.x(), lake.y()), lakeA * pxPerMm, lakeB * pxPerMm);
    QPainterPath stream(dev(lake.x() - lakeA, lake.y()));
    stream.cubicTo(dev(spec.WidthMm * 0.55, spec.HeightMm * 0.1), dev(spec.WidthMm * 0.4, spec.HeightMm * 0.3),
                   dev(0, spec.HeightMm * 0.15));
    p.drawPath(stream);
    // Two paths across the map.
    p.setPen(QPen(QColor(Black), std::max(1.0, 0.25 * pxPerMm), Qt::DashLine));
    QPainterPath track(dev(0, spec.HeightMm * 0.7));
    track.cubicTo(dev(spec.WidthMm * 0.3, spec.HeightMm * 0.9), dev(spec.WidthMm * 0.6, spec.HeightMm * 0.4),
                  dev(spec.WidthMm, spec.HeightMm * 0.6));
    p.drawPath(track);
    QPainterPath trail(dev(spec.WidthMm * 0.35, 0));
    trail.quadTo(dev(spec.WidthMm * 0.5, spec.HeightMm * 0.5), dev(spec.WidthMm * 0.45, spec.HeightMm));
    p.drawPath(trail);
    // Magnetic north lines every 30 mm.
    p.setPen(QPen(QColor(Water), 1));
    // A map 250 mm wide gets eight lines, from x = 15 to x = 225.
    for (double x = 15; x < spec.WidthMm; x += 30)
        p.drawLine(dev(x, 0), dev(x, spec.HeightMm));
    p.end();
    return ToPalette(image);
}

namespace {

// The orienteering flag: a square split corner to corner, white and orange.
void DrawFlag(QPainter &p, const QRectF &r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Paper));
    p.drawRect(r);
    p.setBrush(QColor(245, 130, 32));
    p.drawPolygon(QPolygonF({r.topRight(), r.bottomRight(), r.bottomLeft()}));
    p.setPen(QPen(QColor(Black), 2));
    // The painter keeps this empty brush after the return, and the rings that the callers draw
    // next rely on it to stay unfilled.
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

} // namespace

QImage DrawEventLogo()
{
    QImage image(240, 120, QImage::Format_RGB32);
    image.fill(Paper);
    QPainter p(&image);
    DrawFlag(p, QRectF(20, 15, 90, 90));
    // Contour rings beside the flag.
    p.setPen(QPen(QColor(Contour), 3));
    // The rings grow from 14 by 10 to 56 by 43, so the widest starts at x = 119, just clear of the
    // flag's edge at 110.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(175, 60), 14.0 + 14 * i, 10.0 + 11 * i);
    p.setPen(QPen(QColor(181, 28, 142), 4));
    p.drawEllipse(QPointF(175, 60), 12.0, 12.0);
    p.end();
    return ToPalette(image);
}

QImage DrawAwardSheet()
{
    // An A4 page body at 100 dpi.
    QImage image(760, 1080, QImage::Format_RGB32);
    image.fill(Paper);
    QPainter p(&image);
    p.setPen(QPen(QColor(Contour), 6));
    p.drawRect(QRectF(20, 20, 720, 1040));
    p.setPen(QPen(QColor(Contour), 2));
    p.drawRect(QRectF(34, 34, 692, 1012));
    for (const QPointF c : {QPointF(60, 60), QPointF(640, 60), QPointF(60, 960), QPointF(640, 960)})
        DrawFlag(p, QRectF(c, QSizeF(60, 60)));
    // Contour lines across the foot of the page, where no text stands.
    p.setPen(QPen(QColor(RoughOpen).darker(110), 3));
    // The outer three rings reach below the image's 1080 rows and are cut off there, the largest
    // ending at 1138. They are drawn after the flags and so run over the lower two.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(380, 1010), 120.0 + 50 * i, 40.0 + 22 * i);
    p.end();
    return ToPalette(image);
}

bool SaveBitmap(const QImage &image, int dpi, const QString &fileName, QString &error)
{
    // The resolution is set on a copy, so the caller's image keeps its own.
    QImage out = image;
    // 100 dpi becomes 3937 dots per metre.
    const int perMetre = int(std::lround(dpi / 0.0254));
    out.setDotsPerMeterX(perMetre);
    out.setDotsPerMeterY(perMetre);
    if (!out.save(fileName, "BMP")) {
        error = QStringLiteral("cannot write %1").arg(fileName);
        return false;
    }
    return true;
}

} // namespace vesk::demo
