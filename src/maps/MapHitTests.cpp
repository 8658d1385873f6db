/*
 * Finds what lies under a press by plain geometry, in window pixels for segments and the print
 * window and in map millimetres for points and vertices. PointHitsSegment carries the leg, line
 * and print window searches; legs and lines are first taken to window points by the view. Object
 * places come from a TObjectPlaces list read beforehand or from objectAt, which loads the control
 * record anew. Circle sizes are read from EventBuf, so the event record has to be there first.
 * Reading overwrites the shared ControlBuf and LineBuf, so a caller cannot count on their old
 * contents.
 */
#include "maps/MapHitTests.h"

#include "courses/Kontroly.h"
#include "courses/Trate.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/LineFields.h"
#include "maps/BmpViewCore.h"
#include "maps/MapComments.h"
#include "maps/MapLines.h"
#include "maps/MapsPorts.h"

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <vector>

namespace vesk {

namespace C = CourseField;
namespace L = LineField;

namespace {

// Clamped to 0..70 so that a bad stored count cannot send the loops over positions astray.
int positions(const quint8 *course) { return std::clamp(int(GetI16(course, C::Positions)), 0, 70); }
// At least 1 even when the byte is 0, because HitCourseControl takes a remainder by this number.
int branches(const quint8 *course) { return std::clamp(int(course[C::Branches]), 1, C::MaxBranches); }

// Loads the record into ControlBuf and takes the place from there. On false x and y stay as they
// were; number 0, an empty position, ends here without a load.
bool objectAt(int number, double &x, double &y)
{
    if (number <= 0 || !LoadControl(CurrentStage, number))
        return false;
    x = GetReal(ControlBuf, ControlField::X);
    y = GetReal(ControlBuf, ControlField::Y);
    return true;
}

// The hourglass while a long test runs, when there is a screen to show it.
struct TWaitCursor {
    // Worked out once per object, so that constructor and destructor agree and an override that
    // was set is also restored. Under a plain QCoreApplication, or with no application, the cast
    // gives null and the cursor is left alone.
    const bool shown = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    TWaitCursor()
    {
        if (shown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor()
    {
        if (shown)
            QGuiApplication::restoreOverrideCursor();
    }
};

} // namespace

// The limit itself is a miss: with d 5, an offset of 3 and 4 pixels has distance 5 and does not
// hit.
bool PointHitsPoint(QPoint p, QPoint q, int d) { return std::hypot(double(p.x() - q.x()), double(p.y() - q.y())) < d; }

bool PointHitsSegment(QPoint p, QPoint a, QPoint b, int d)
{
    const double px = p.x(), py = p.y(), x1 = a.x(), y1 = a.y(), x2 = b.x(), y2 = b.y();
    auto between = [](double v, double e1, double e2) { return std::min(e1, e2) <= v && v <= std::max(e1, e2); };
    // A vertical segment would divide by zero below. Two equal ends come here too and are hit only
    // in their own pixel row, up to d to either side.
    if (x1 == x2)
        return std::abs(px - x1) <= d && between(py, y1, y2);
    const double k = (y2 - y1) / (x2 - x1);
    const double q = y1 - k * x1;
    // The band of half-width d measured across the segment, taken vertically.
    const double band = d / std::cos(std::atan(k));
    // At slope 1 and d 4 the band is 4 / cos 45° = 5.7 pixels up or down, which is 4 pixels across
    // the segment.
    if (std::abs(py - (k * px + q)) > band)
        return false;
    // Steep segments are not checked by x: for (0,0) to (10,100) a press at (12,100) is 2 pixels
    // off the line and should hit, though its x lies outside 0..10.
    if (std::abs(k) > 0.5 && !between(py, y1, y2))
        return false;
    if (std::abs(k) < 2 && !between(px, x1, x2))
        return false;
    return true;
}

double PointObjectRadius(int number)
{
    if (IsControlCode(number))
        return GetReal(EventBuf, EventField::ControlCircleDiameter) / 2;
    if (IsStartCode(number) || IsFinishCode(number))
        return GetReal(EventBuf, EventField::CourseCircleDiameter) / 2;
    if (number >= 901 && number <= 1000)
        return 1.0;
    return 3.0;
}

// Walks the records through ControlBuf and copies out what the tests need. The sort by number is
// what Find's binary search and the turn-taking in HitPointObject rest on.
TObjectPlaces::TObjectPlaces()
{
    const qint32 last = LastRecordNo(rkControl);
    for (qint32 r = 1; r <= last; ++r) {
        if (!LoadRecordInPlace(rkControl, r) || IsRecordDeleted(rkControl)
            || GetU16(ControlBuf, ControlField::Stage) != CurrentStage)
            continue;
        m_places.push_back({GetU16(ControlBuf, ControlField::Number), r, GetReal(ControlBuf, ControlField::X),
                            GetReal(ControlBuf, ControlField::Y)});
    }
    std::sort(m_places.begin(), m_places.end(), [](const TPlace &a, const TPlace &b) { return a.number < b.number; });
}

bool TObjectPlaces::Find(int number, double &x, double &y) const
{
    // Gives the first row not below number, which may be a higher one, hence the second check.
    const auto it = std::lower_bound(m_places.begin(), m_places.end(), number,
                                     [](const TPlace &p, int n) { return p.number < n; });
    if (it == m_places.end() || it->number != number)
        return false;
    x = it->x;
    y = it->y;
    return true;
}

TObjectHit HitPointObject(double mx, double my, int selectedNumber)
{
    return HitPointObject(TObjectPlaces(), mx, my, selectedNumber);
}

TObjectHit HitPointObject(const TObjectPlaces &places, double mx, double my, int selectedNumber)
{
    const std::vector<TObjectPlaces::TPlace> &rows = places.Places();
    size_t start = 0;
    // Begins one row after the selected object. With five rows and the last selected, start is 5
    // and the remainder below wraps to row 0. The selected object is tried last, so it is found
    // again when nothing else is near.
    if (selectedNumber > 0) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.number == selectedNumber; });
        if (it != rows.end())
            start = size_t(it - rows.begin()) + 1;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto &row = rows[(start + i) % rows.size()];
        if (std::hypot(row.x - mx, row.y - my) < PointObjectRadius(row.number))
            return {row.number, row.record};
    }
    return {};
}

int CourseObjectAt(const quint8 *course, int p, int b)
{
    // Out of range reads as 0, the same as an empty position, so callers need no check of their
    // own.
    if (p < 0 || p > C::MaxPosition || b < 1 || b > C::MaxBranches)
        return 0;
    return GetU16(course, C::Code(p, PositionBranch(course, p, b)));
}

bool HitCourseControl(const quint8 *course, double mx, double my, int selPosition, qint32 &branchCycle,
                      TCourseControlHit &hit)
{
    const int n = branches(course), last = positions(course);
    if (last < 1)
        return false;
    const double radius = GetReal(EventBuf, EventField::CourseCircleDiameter) / 2;
    const int start = selPosition >= 1 && selPosition <= last ? selPosition : 0;
    for (int i = 1; i <= n; ++i) {
        // With 3 branches and branchCycle 1 the order is 2, 3, 1; a branchCycle of 0 begins with
        // branch 1.
        const int b = (branchCycle + i - 1) % n + 1;
        for (int k = 1; k <= last; ++k) {
            // With 5 positions and position 2 selected the order is 3, 4, 5, 1, 2, so the selected
            // control comes last on its branch.
            const int p = (start + k - 1) % last + 1;
            const int number = CourseObjectAt(course, p, b);
            double x = 0, y = 0;
            if (!objectAt(number, x, y))
                continue;
            if (std::hypot(x - mx, y - my) < radius) {
                hit = {p, b, number};
                branchCycle = b;
                return true;
            }
        }
    }
    return false;
}

bool HitLeg(const quint8 *course, int b, const TBmpViewCore &view, QPoint at, int d, TLegHit &hit,
            const TObjectPlaces *places)
{
    // A given list spares a record load for both ends of each leg.
    auto placeOf = [places](int number, double &x, double &y) {
        return places ? places->Find(number, x, y) : objectAt(number, x, y);
    };
    const int last = positions(course);
    for (int p = 0; p <= last; ++p) {
        const int from = CourseObjectAt(course, p, b);
        if (from == 0)
            continue;
        const int to = NextBranchControl(course, p, last, b);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // A leg lacking a next object or the place of either end is skipped, and the search goes
        // on from the next position.
        if (to <= 0 || !placeOf(from, x1, y1) || !placeOf(to, x2, y2))
            continue;
        const QPoint a(view.MapToWindowX(x1), view.MapToWindowY(y1));
        const QPoint e(view.MapToWindowX(x2), view.MapToWindowY(y2));
        if (PointHitsSegment(at, a, e, d)) {
            hit = {p, from, to, a, e};
            return true;
        }
    }
    return false;
}

int HitPrintWindow(int x1, int y1, int x2, int y2, QPoint at, int d)
{
    int grip = 0;
    const QPoint c8(x1, y1), c2(x2, y1), c4(x2, y2), c6(x1, y2);
    if (PointHitsSegment(at, c8, c2, d))
        grip = 1;
    else if (PointHitsSegment(at, c2, c4, d))
        grip = 3;
    else if (PointHitsSegment(at, c4, c6, d))
        grip = 5;
    else if (PointHitsSegment(at, c6, c8, d))
        grip = 7;
    // A corner wins over its edges.
    const std::pair<QPoint, int> corners[] = {{c2, 2}, {c4, 4}, {c6, 6}, {c8, 8}};
    // Runs after the edges and overwrites their result: for a window from (100,100) to (300,200),
    // a press at (298,102) with d 5 first gives edge 1, then corner 2. Where corners lie closer
    // together than d, the later one in the list stays.
    for (const auto &[corner, g] : corners)
        if (PointHitsPoint(at, corner, d))
            grip = g;
    return grip;
}

int HitLineVertex(const TLinie &line, double mx, double my, double toleranceMm)
{
    for (int i = 1; i <= line.PointCount(); ++i) {
        double x = 0, y = 0;
        line.GetPoint(i, x, y);
        if (std::hypot(x - mx, y - my) < toleranceMm)
            return i;
    }
    return 0;
}

int HitLineSegment(const TLinie &line, const TBmpViewCore &view, QPoint at, int d)
{
    QPoint previous;
    for (int i = 1; i <= line.PointCount(); ++i) {
        double x = 0, y = 0;
        line.GetPoint(i, x, y);
        const QPoint p(view.MapToWindowX(x), view.MapToWindowY(y));
        // Vertex 1 only sets previous. A hit between vertices 3 and 4 is found at i = 4 and gives
        // 3.
        if (i > 1 && PointHitsSegment(at, previous, p, d))
            return i - 1;
        previous = p;
    }
    return 0;
}

qint32 HitLineOrArea(const TBmpViewCore &view, QPoint at, int d)
{
    TWaitCursor wait;
    const double mx = view.ScreenToMapX(at.x()), my = view.ScreenToMapY(at.y());
    // The line records first: loading a line reads its vertex records.
    std::vector<std::array<quint8, LineBufSize>> records;
    RewindRecords(rkLine);
    while (!EndOfRecords(rkLine)) {
        ReadRecord(rkLine);
        if (!IsRecordDeleted(rkLine))
            std::memcpy(records.emplace_back().data(), LineBuf, LineBufSize);
    }
    for (const auto &rec : records) {
        const quint8 *r = rec.data();
        if (GetU16(r, L::Stage) != CurrentStage)
            continue;
        // What the stage's line drawing leaves out is not there to hit.
        if (GetU16(r, L::RunnerId) != 0 && GetU16(r, L::DrawLine) != 1)
            continue;
        // A line drawn for a comment can be hit only while that comment exists and its lines are
        // shown; without the CommentLinesVisible port they count as shown.
        const qint32 comment = GetU16(r, L::CommentId);
        if (comment > 0
            && (!MapCommentsManager().FindComment(comment)
                || (MapsPorts.CommentLinesVisible && !MapsPorts.CommentLinesVisible(comment))))
            continue;
        // Taken from the header in the copy, since LineBuf has moved on to other records.
        const qint32 number = GetHeaderRecordNo(r);
        // Type 3 is tested segment by segment further down; other types are hit anywhere inside
        // their box.
        if (GetU16(r, L::AreaType) != 3) {
            // The box is kept with y1 the top edge: test it normalised.
            const double bx1 = GetReal(r, L::Box), by1 = GetReal(r, L::Box + 6);
            const double bx2 = GetReal(r, L::Box + 12), by2 = GetReal(r, L::Box + 18);
            if (std::min(bx1, bx2) <= mx && mx <= std::max(bx1, bx2) && std::min(by1, by2) <= my
                && my <= std::max(by1, by2))
                return number;
            continue;
        }
        const auto line = TLinie::CreateFromRecord(r);
        if (line && HitLineSegment(*line, view, at, d) > 0)
            return number;
    }
    return 0;
}

} // namespace vesk
