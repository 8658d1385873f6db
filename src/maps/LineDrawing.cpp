/*
 * Draws course lines, comment lines and runners' routes through the pen calls of the output
 * device. The entry points load or collect line records, choose a colour and pass a line to
 * DrawLineObject, which strokes it with TLineDrawer and then hatches it through FillArea.
 * TLineDrawer carries the dash pattern over the corners and interrupts the line inside the circles
 * of the course objects. DeviceState.PenDown is shared state: dashes and hatches toggle on it, so
 * the pen has to be up before either begins. DrawStageLines also rebuilds RouteLegendList.
 */
#include "maps/LineDrawing.h"

#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/LineFields.h"
#include "foundation/TimeUtils.h"
#include "maps/MapComments.h"
#include "maps/MapText.h"
#include "maps/MapsPorts.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vesk {

// An entry is the runner number in 5 places followed directly by the decimal BGR colour, so a
// reader has to split it after the fifth character.
QStringList RouteLegendList;

namespace L = LineField;

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double CrossingStep = 4.0;
constexpr double Tiny = 1e-9;
// A hatch line never comes closer to the next than the dialog allows.
constexpr double MinHatchSpacing = 0.1;
constexpr double DefaultHatchSpacing = 0.5;

struct TObjectAt {
    bool found = false;
    double x = 0, y = 0;
};

TObjectAt objectAt(int number)
{
    const auto obj = TKontrola::FindByNumber(number);
    if (!obj)
        return {};
    return {true, obj->X(), obj->Y()};
}

// The line stops short of the drawn circle by the gap: a gap of 0.5 and a diameter of 6 give 3.5.
double circleRadius()
{
    return GetReal(EventBuf, EventField::ControlLineGap) + GetReal(EventBuf, EventField::CourseCircleDiameter) / 2;
}

// The places where a line meets an object's circle, sorted by their text as
// fraction (15 wide, 7 decimals) and number (5 wide).
class TCutList {
public:
    // The fixed widths make text order equal number order for values that are not negative.
    // Fraction 0.25 of object 31 gives 0.2500000 padded to 15 places, then 31 padded to 5, which
    // is where IndCis reads it back.
    void Vloz(int number, double fraction)
    {
        const QString key = RealToStrF(15, 7, fraction) + RealToStrF(5, 0, number);
        m_entries.insert(std::upper_bound(m_entries.begin(), m_entries.end(), key), key);
    }
    int Count() const { return int(m_entries.size()); }
    bool Empty() const { return m_entries.empty(); }
    // Entry i from 1.
    int IndCis(int i) const { return int(StrToIntRound(m_entries[size_t(i - 1)].mid(15, 5).trimmed())); }

private:
    std::vector<QString> m_entries;
};

// Draws one line: the dash or crossing pattern carried from segment to segment.
class TLineDrawer {
public:
    explicit TLineDrawer(const TLinie &line) : m_line(line)
    {
        m_type = GetU16(line.Data.data(), L::LineType);
        m_dash = line.Data[L::DashLength] / 10.0;
        m_gap = line.Data[L::GapLength] / 10.0;
    }

    // With all set, the cuts come from testing the segments against the objects of the current
    // course; otherwise just the two named ends count, and a number of 0 or an unknown object adds
    // no cut.
    void Draw(bool all, int from, int to)
    {
        const int count = m_line.PointCount();
        if (all) {
            for (int i = 1; i < count; ++i) {
                const TMapPoint p = point(i), q = point(i + 1);
                const double len = std::hypot(q.x - p.x, q.y - p.y);
                if (len <= 0)
                    continue;
                for (int pos = 0; pos < CoursePositionCount; ++pos) {
                    const int n = CurrentCourse.Codes[size_t(pos)];
                    if (!(IsStartCode(n) || IsFinishCode(n) || IsControlCode(n)))
                        continue;
                    const TObjectAt o = objectAt(n);
                    if (!o.found)
                        continue;
                    double ex = 0, ey = 0;
                    const double r = circleRadius();
                    bool hit = false;
                    if (IsStartCode(n))
                        hit = CircleSegmentIntersection(false, p.x, p.y, q.x, q.y, r, o.x, o.y, ex, ey);
                    else
                        hit = CircleSegmentIntersection(true, p.x, p.y, q.x, q.y, r, o.x, o.y, ex, ey)
                              || CircleSegmentIntersection(false, p.x, p.y, q.x, q.y, r, o.x, o.y, ex, ey);
                    if (hit)
                        m_cuts.Vloz(n, std::hypot(ex - p.x, ey - p.y) / len);
                }
            }
        } else {
            if (from > 0 && objectAt(from).found)
                m_cuts.Vloz(from, 1.0);
            if (to > 0 && objectAt(to).found)
                m_cuts.Vloz(to, 2.0);
        }
        const TMapPoint first = point(1);
        MoveDrawTo(first.x, first.y);
        // cutSegment takes i by reference and may advance it past segments hidden in a circle, so
        // the loop resumes behind them.
        for (int i = 1; i < count; ++i) {
            const TMapPoint p = point(i), q = point(i + 1);
            if (m_cuts.Empty() || !cutSegment(i, p, q))
                styledSegment(p, q);
        }
    }

private:
    TMapPoint point(int n) const
    {
        TMapPoint p;
        m_line.GetPoint(n, p.x, p.y);
        return p;
    }

    // Draws from where the pen stands, so it must already be at P. Type 0 is solid, 1 dashed, 2 a
    // row of crosses; other types draw nothing and leave the pen where it is.
    void styledSegment(const TMapPoint &p, const TMapPoint &q)
    {
        switch (m_type) {
        case 0:
            DevicePenDown();
            MoveDrawTo(q.x, q.y);
            break;
        case 1:
        case 2:
            pattern(p, q, m_type == 2);
            break;
        default:
            break;
        }
    }

    // The moves add up to zero, so the pen ends lifted at the centre it started from, and pattern
    // can go on measuring from there.
    static void smallCross()
    {
        DevicePenUp();
        MoveDrawBy(-1, -1);
        DevicePenDown();
        MoveDrawBy(2, 2);
        DevicePenUp();
        MoveDrawBy(0, -2);
        DevicePenDown();
        MoveDrawBy(-2, 2);
        DevicePenUp();
        MoveDrawBy(1, -1);
    }

    // Walks from P to Q and keeps the unfinished part of a step in m_rem for the next segment.
    // With dash 4 and gap 2, a first segment of 5 draws 4 and skips 1; the m_rem of 1 is then
    // skipped on the next segment before a new dash begins.
    void pattern(const TMapPoint &p, const TMapPoint &q, bool crossing)
    {
        double len = std::hypot(q.x - p.x, q.y - p.y);
        if (len <= 0) {
            MoveDrawTo(q.x, q.y);
            return;
        }
        const double ux = (q.x - p.x) / len, uy = (q.y - p.y) / len;
        double at = 0;
        auto advance = [&](double d) {
            at += d;
            MoveDrawTo(p.x + ux * at, p.y + uy * at);
        };
        const double h = std::min(m_rem, len);
        if (h > 0) {
            advance(h);
            if (crossing && h == m_rem)
                smallCross();
            len -= h;
            m_rem = h < m_rem ? m_rem - h : 0;
        }
        while (len > Tiny) {
            double step = CrossingStep;
            if (!crossing) {
                if (DeviceState.PenDown) {
                    DevicePenUp();
                    step = m_gap;
                } else {
                    DevicePenDown();
                    step = m_dash;
                }
            }
            const double m = std::min(step, len);
            advance(m);
            if (crossing && m == step)
                smallCross();
            len -= m;
            m_rem = step - m;
        }
        MoveDrawTo(q.x, q.y);
    }

    // Cuts segment i (P to Q) at the circles of the cut list; i moves on past
    // segments that lie inside a circle. False when nothing was cut.
    bool cutSegment(int &i, TMapPoint p, TMapPoint q)
    {
        const int count = m_line.PointCount();
        bool cutAny = false, exitFound = false;
        TMapPoint x;
        // Every repeat starts on the rest of a segment beyond a circle, so the
        // number of repeats is bounded by the circles met; the bound keeps a
        // point resting on a circle from repeating for ever.
        for (int rounds = 0; rounds <= m_cuts.Count() * count; ++rounds) {
            int cutEntry = 0;
            exitFound = false;
            // The entries are tried in sorted order, and the first that affects the segment ends
            // the search. On a one-segment line from 31 to 32, the first round moves to the edge
            // of circle 31, and the second draws from there to the edge of circle 32.
            for (int e = 1; e <= m_cuts.Count() && cutEntry == 0; ++e) {
                const int number = m_cuts.IndCis(e);
                const TObjectAt c = objectAt(number);
                if (!c.found)
                    continue;
                const double r = ControlCutRadius(number);
                // The radius shrinks by Tiny so that a point resting on the edge counts as
                // outside.
                const bool inside = PointInCircle(c.x, c.y, r - Tiny, p.x, p.y);
                if (!inside) {
                    double ex = 0, ey = 0;
                    if (!CircleSegmentIntersection(true, p.x, p.y, q.x, q.y, r, c.x, c.y, ex, ey))
                        continue;
                    if (std::hypot(ex - p.x, ey - p.y) < Tiny && rounds > 0)
                        continue; // the circle just left
                    styledSegment(p, {ex, ey});
                    DevicePenUp();
                }
                double xx = 0, xy = 0;
                bool found = CircleSegmentIntersection(false, p.x, p.y, q.x, q.y, r, c.x, c.y, xx, xy);
                // Segments without an exit are passed over, with i, P and Q moving along. A line
                // that ends inside the circle therefore stops at its edge.
                while (!found && i < count - 1) {
                    ++i;
                    m_line.GetPoint(i, p.x, p.y);
                    m_line.GetPoint(i + 1, q.x, q.y);
                    found = CircleSegmentIntersection(false, p.x, p.y, q.x, q.y, r, c.x, c.y, xx, xy);
                }
                if (found) {
                    DevicePenUp();
                    MoveDrawTo(xx, xy);
                    x = {xx, xy};
                    p = x;
                    // With the pen up, an empty rest makes the pattern start afresh at the edge,
                    // with a full dash or a full step to the first cross.
                    m_rem = 0;
                    exitFound = true;
                }
                cutAny = true;
                cutEntry = e;
            }
            if (cutEntry == 0 || !exitFound || cutEntry == m_cuts.Count() || i >= count)
                break;
        }
        if (cutAny && exitFound) {
            DevicePenUp();
            MoveDrawTo(x.x, x.y);
            styledSegment(x, q);
        }
        return cutAny;
    }

    const TLinie &m_line;
    int m_type = 0;
    double m_dash = 4, m_gap = 2;
    double m_rem = 0;
    TCutList m_cuts;
};

// Hatching of one area: the widened box and the polygon.
class THatcher {
public:
    explicit THatcher(const TLinie &line) : m_line(line)
    {
        for (int n = 1; n <= line.PointCount(); ++n) {
            TMapPoint p;
            line.GetPoint(n, p.x, p.y);
            m_points.push_back(p);
        }
    }

    // False for an area without width or height. The margin of 1 puts the ends of the hatch lines
    // outside the polygon, so that they cross its edges.
    bool Box()
    {
        if (m_points.empty())
            return false;
        minX = maxX = m_points[0].x;
        minY = maxY = m_points[0].y;
        for (const TMapPoint &p : m_points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        if (maxX - minX == 0 || maxY - minY == 0)
            return false;
        minX -= 1;
        minY -= 1;
        maxX += 1;
        maxY += 1;
        return true;
    }

    // Steps parallel lines across the box and draws the parts inside the polygon. Angle 0 with a
    // polygon 10 high gives a box of 12, so at spacing 0.5 t runs from 1.0 to 11.5, which is 22
    // lines.
    void AtAngle(double degrees)
    {
        const double a = degrees / 360 * 2 * Pi;
        const double k = std::cos(a) != 0 ? std::tan(a) : 0;
        const double d = EffectiveHatchSpacing(GetReal(m_line.Data.data(), L::HatchSpacing));
        const bool lowAngle = a < Pi / 2;
        const double total = lowAngle ? std::sin(a) * (maxX - minX) + std::cos(a) * (maxY - minY)
                                      : std::cos(a - Pi / 2) * (maxX - minX) + std::sin(a - Pi / 2) * (maxY - minY);
        const bool byX = std::abs(a - Pi / 2) > 0.01;
        bool odd = false;
        for (int n = 0;; ++n) {
            // Computed from n rather than summed, so the spacing does not drift. The loop ends
            // because d is at least 0.1, and the negated test also stops it on a non-numeric
            // total.
            const double t = 1.0 + n * d;
            if (!(t < total))
                break;
            TMapPoint pt = lowAngle ? TMapPoint{minX + std::sin(a) * t, maxY - std::cos(a) * t}
                                    : TMapPoint{maxX - std::cos(a - Pi / 2) * t, maxY - std::sin(a - Pi / 2) * t};
            TMapPoint s1, s2;
            // Near 90 degrees the slope grows without bound, so the line is taken as vertical
            // instead of through k.
            if (std::abs(std::cos(a)) > 0.001) {
                const double c = pt.y - k * pt.x;
                const double xa = lowAngle ? maxX : minX, xb = lowAngle ? minX : maxX;
                s1 = {xa, k * xa + c};
                s2 = {xb, k * xb + c};
            } else {
                s1 = {pt.x, maxY};
                s2 = {pt.x, minY};
            }
            std::vector<TMapPoint> crossings;
            const size_t m = m_points.size();
            for (size_t e = 0; e < m; ++e) {
                const TMapPoint &u = m_points[e], &v = m_points[(e + 1) % m];
                double ix = 0, iy = 0;
                if (!SegmentIntersection(true, s1.x, s1.y, s2.x, s2.y, u.x, u.y, v.x, v.y, ix, iy))
                    continue;
                const double key = byX ? ix : iy;
                // A hit on a vertex can come from both of its edges; counting it once keeps the
                // pen from toggling twice at the same place.
                const auto at = std::find_if(crossings.begin(), crossings.end(), [&](const TMapPoint &c) {
                    return std::abs((byX ? c.x : c.y) - key) <= 0.001;
                });
                if (at == crossings.end())
                    crossings.push_back({ix, iy});
            }
            std::sort(crossings.begin(), crossings.end(),
                      [byX](const TMapPoint &l, const TMapPoint &r) { return byX ? l.x < r.x : l.y < r.y; });
            if (odd)
                std::reverse(crossings.begin(), crossings.end());
            DevicePenUp();
            // The pen toggles at each crossing: with four, the stretches 1 to 2 and 3 to 4 are
            // drawn and the one between is skipped.
            for (const TMapPoint &c : crossings) {
                if (c.x >= minX && c.x <= maxX && c.y >= minY && c.y <= maxY)
                    MoveDrawTo(c.x, c.y);
                if (DeviceState.PenDown)
                    DevicePenUp();
                else
                    DevicePenDown();
            }
            DevicePenUp();
            odd = !odd;
        }
    }

    double minX = 0, maxX = 0, minY = 0, maxY = 0;

private:
    const TLinie &m_line;
    std::vector<TMapPoint> m_points;
};

// A line without a runner passes here whatever its DrawLine value; a runner's route needs DrawLine
// 1.
bool isDrawnRoute(const quint8 *record)
{
    return GetU16(record, L::RunnerId) == 0 || GetU16(record, L::DrawLine) == 1;
}

} // namespace

// Red sits in the low byte: 0x0000FF is pure red, 0xFF0000 pure blue.
QColor ColourOfBgr(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

quint32 BgrOfColour(const QColor &colour)
{
    return quint32(colour.red()) | quint32(colour.green()) << 8 | quint32(colour.blue()) << 16;
}

// k counts from 1 and wraps after ten: 11 gives grey again. The second modulo keeps zero and
// negatives in range, so 0 gives navy.
quint32 RouteColour(int k)
{
    static constexpr quint32 colours[] = {BgrGrey,   BgrBlue,   BgrRed,  BgrGreen,  BgrYellow,
                                          BgrSilver, BgrAqua,   BgrTeal, BgrPurple, BgrNavy};
    return colours[size_t(((k - 1) % 10 + 10) % 10)];
}

double ControlCutRadius(int number)
{
    if (IsStartCode(number) || IsMapExchangeCode(number))
        return 4.0;
    if (IsFinishCode(number))
        return 4.5;
    if (IsControlCode(number))
        return circleRadius();
    return 0;
}

double EffectiveHatchSpacing(double spacing)
{
    if (spacing == 0)
        return DefaultHatchSpacing;
    // Also a negative or non-numeric spacing of a damaged record.
    if (!(spacing >= MinHatchSpacing))
        return MinHatchSpacing;
    return spacing;
}

void DrawLineObject(TLinie *line, bool allControls, int fromNumber, int toNumber, const QColor &colour)
{
    if (!line || line->PointCount() < 2)
        return;
    // The defaults, 4.0 and 2.0 in tenths, are written into the caller's line and stay there. With
    // both lengths at zero, pattern would loop for ever.
    if (line->Data[L::DashLength] == 0)
        line->Data[L::DashLength] = 40;
    if (line->Data[L::GapLength] == 0)
        line->Data[L::GapLength] = 20;
    QPainter *canvas = DeviceState.CurrentCanvas;
    QPen saved;
    if (canvas) {
        saved = canvas->pen();
        QPen pen = saved;
        pen.setColor(colour);
        canvas->setPen(pen);
    }
    const int plotterPen = GetU16(line->Data.data(), L::PlotterPen);
    if (plotterPen != 0 && !allControls)
        SelectPen(plotterPen);
    DevicePenUp();
    TLineDrawer(*line).Draw(allControls, fromNumber, toNumber);
    DevicePenUp();
    FillArea(*line);
    DevicePenUp();
    // The pen goes back only onto the painter it came from; if the current canvas changed during
    // drawing, nothing is restored.
    if (canvas && DeviceState.CurrentCanvas == canvas)
        canvas->setPen(saved);
}

// Draws without the isDrawnRoute test that the two functions below apply, so a runner's route
// appears even when it is not marked for drawing.
void DrawLineById(qint32 recordNo, bool allControls, int fromNumber, int toNumber, const QColor &colour)
{
    auto line = LoadLine(recordNo);
    if (line)
        DrawLineObject(line.get(), allControls, fromNumber, toNumber, colour);
}

void DrawNthLine(qint32 n, const QColor &colour)
{
    auto line = LoadStageLine(n);
    if (line && isDrawnRoute(line->Data.data()))
        DrawLineObject(line.get(), false, 0, 0, colour);
}

void DrawLineByRecNo(qint32 recordNo, const QColor &colour)
{
    auto line = LoadLine(recordNo);
    if (line && isDrawnRoute(line->Data.data()))
        DrawLineObject(line.get(), false, 0, 0, colour);
}

void FillArea(const TLinie &line)
{
    const int area = GetU16(line.Data.data(), L::AreaType);
    if (area == 3 || line.PointCount() < 3)
        return;
    THatcher hatcher(line);
    if (!hatcher.Box())
        return;
    const int angle = GetU16(line.Data.data(), L::HatchAngle);
    hatcher.AtAngle(angle);
    // The second hatching lies at right angles to the first: 30 adds 120, and 120 adds 30.
    if (area == 2)
        hatcher.AtAngle(angle < 90 ? angle + 90 : angle - 90);
}

// Expects the pen at the first point, and up if a dash is to come first. Length 7 with dash 3 and
// gap 1 gives 3 drawn, 1 skipped, 3 drawn. A zero length, dash or gap leaves one plain move in the
// current pen state.
void DashedLine(double x1, double y1, double x2, double y2, double dash, double gap)
{
    double len = std::hypot(x2 - x1, y2 - y1);
    if (len > 0 && dash > 0 && gap > 0) {
        const double ux = (x2 - x1) / len, uy = (y2 - y1) / len;
        double at = 0;
        while (len > Tiny) {
            double step = dash;
            if (DeviceState.PenDown) {
                DevicePenUp();
                step = gap;
            } else {
                DevicePenDown();
            }
            const double m = std::min(step, len);
            at += m;
            MoveDrawTo(x1 + ux * at, y1 + uy * at);
            len -= m;
        }
    }
    MoveDrawTo(x2, y2);
}

void DrawStageLines(const QColor &colour, bool force)
{
    RouteLegendList.clear();
    int k = 1;
    // The records first: drawing reads other records of kinds 2, 7 and 8.
    std::vector<std::array<quint8, LineBufSize>> records;
    RewindRecords(rkLine);
    while (!EndOfRecords(rkLine)) {
        ReadRecord(rkLine);
        if (IsRecordDeleted(rkLine))
            continue;
        std::array<quint8, LineBufSize> r;
        // LineBuf is shared and the next ReadRecord overwrites it, hence the copy.
        std::memcpy(r.data(), LineBuf, r.size());
        records.push_back(r);
    }
    for (const auto &r : records) {
        const quint8 *rec = r.data();
        if (!isDrawnRoute(rec) || GetU16(rec, L::Stage) != CurrentStage)
            continue;
        const qint32 comment = GetU16(rec, L::CommentId);
        if (comment > 0) {
            if (!MapCommentsManager().FindComment(comment))
                continue;
            if (MapsPorts.CommentLinesVisible && !MapsPorts.CommentLinesVisible(comment))
                continue;
        }
        // Decides just for lines without a runner, as a runner's route has already shown DrawLine
        // 1: off the screen they need force or a nonzero DrawLine.
        if (!(force || GetU16(rec, L::DrawLine) != 0 || MapOutputDevice == odScreen))
            continue;
        QColor c = colour;
        const int runner = GetU16(rec, L::RunnerId);
        if (runner != 0) {
            const quint32 bgr = RouteColour(k);
            // k moves on just for routes that are drawn, so the colours follow the drawing order
            // and the legend gets the same colour as the line. After 10 it returns to 1.
            k = k % 10 + 1;
            c = ColourOfBgr(bgr);
            RouteLegendList << RealToStrF(5, 0, runner) + QString::number(bgr);
        } else if (comment > 0) {
            c = ColourOfBgr(rec[L::RouteChoice] == 0 ? BgrPurple : BgrMaroon);
        }
        auto line = TLinie::CreateFromRecord(rec);
        DrawLineObject(line.get(), false, 0, 0, c);
        // A route choice gets its length at the middle of its box. The text starts 2f to the left
        // and half of f down: with f = 4 and a middle of (100, 50) it begins at (92, 48).
        if (comment > 0 && rec[L::RouteChoice] == 1) {
            const TRealRect box = line->Box();
            const double midX = (Real48ToFloat(box.x1) + Real48ToFloat(box.x2)) / 2;
            const double midY = (Real48ToFloat(box.y1) + Real48ToFloat(box.y2)) / 2;
            const double f = GetReal(EventBuf, EventField::ControlFontHeight);
            MoveDrawTo(midX - 2 * f, midY - f / 2);
            SetDevicePen(ColourOfBgr(BgrMaroon), GetReal(EventBuf, EventField::CourseLineWidth), f);
            DeviceText(RealToStrF(5, 2, line->Length()));
        }
    }
}

} // namespace vesk
