/*
 * Turns a track drawn on the map window into a stored line and edits stored lines. A track is a
 * list of text entries: DrawnPointEntry writes them, SmoothDrawnPoints marks the points to keep
 * and KeptDrawnPoints reads these out, so smoothing has to come before collecting. CreateDrawnLine
 * makes the line record and its vertices, while the vertex functions load a line by record number,
 * check the vertex and change it. DeleteWholeLine also clears the references that courses and runs
 * hold to the line. Records pass through shared buffers, whose old contents are lost.
 */
#include "maps/MapLineEdit.h"

#include "courses/Trate.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/LineFields.h"
#include "datastore/fields/RunStartFields.h"
#include "foundation/BitUtils.h"
#include "maps/LineStyles.h"
#include "maps/MapLines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vesk {

namespace C = CourseField;
namespace L = LineField;

namespace {

// Four characters each for x and y, then the fixed mark at index 8 and the kept mark at index 9.
constexpr int EntryWidth = 10;

// Window pixels that fit the four characters of an entry.
int fitted(int v) { return std::clamp(v, -999, 9999); }

// Sets CurrentStage for one scope. The member initialiser saves the old stage before the
// constructor body changes it, and the destructor puts it back on any way out.
struct TStageSwitch {
    int kept = CurrentStage;
    explicit TStageSwitch(int stage) { CurrentStage = stage; }
    ~TStageSwitch() { CurrentStage = kept; }
};

} // namespace

// Point (12, -5), fixed, gives "  12  -51 ". The closing blank is the kept mark, not yet set.
QString DrawnPointEntry(QPoint p, bool fixed)
{
    return QStringLiteral("%1%2%3 ").arg(fitted(p.x()), 4).arg(fitted(p.y()), 4).arg(fixed ? QLatin1Char('1') : QLatin1Char(' '));
}

// The outputs are written only when both numbers parse; on false they stay as they were.
bool ParseDrawnPoint(const QString &entry, QPoint &p, bool &fixed, bool &kept)
{
    if (entry.size() != EntryWidth)
        return false;
    bool okX = false, okY = false;
    const int x = entry.left(4).trimmed().toInt(&okX);
    const int y = entry.mid(4, 4).trimmed().toInt(&okY);
    if (!okX || !okY)
        return false;
    p = QPoint(x, y);
    fixed = entry[8] == QLatin1Char('1');
    kept = entry[9] == QLatin1Char('1');
    return true;
}

// Entries that do not parse are left out, so the result can be shorter than the list.
std::vector<QPoint> DrawnPolyline(const QStringList &points)
{
    std::vector<QPoint> out;
    out.reserve(size_t(points.size()));
    for (const QString &e : points) {
        QPoint p;
        bool fixed = false, kept = false;
        if (ParseDrawnPoint(e, p, fixed, kept))
            out.push_back(p);
    }
    return out;
}

TSmoothLevel SmoothLevel(int level)
{
    switch (level) {
    case 1:
        return {0.25, 15, 40};
    case 3:
        return {0.75, 20, 100};
    default:
        return {0.5, 15, 70};
    }
}

void SmoothDrawnPoints(QStringList &points, int level)
{
    const int n = int(points.size());
    if (n == 0)
        return;
    const TSmoothLevel t = SmoothLevel(level);
    const std::vector<QPoint> at = DrawnPolyline(points);
    // A shorter result means some entry did not parse; the indexes of at and points would then
    // differ, so nothing is marked.
    if (int(at.size()) != n)
        return;
    auto keep = [&points](int i) { points[i].replace(9, 1, QLatin1Char('1')); };
    keep(0);
    QPoint reference = at[0], previous = at[0];
    double direction = 0;
    // Walks the inner points; both ends are kept in any case. The step's direction is compared
    // with the one taken at the last kept point, and a turn counts only beyond the minimum
    // distance, so jitter close to that point adds nothing. Long straight runs are cut by the
    // maximum: at level 2, points at x 0, 30, 60, 90, 120 reach distance 90 > 70 at the fourth, so
    // the third is kept.
    for (int i = 1; i < n - 1; ++i) {
        const double d = VectorAngle(at[i].x() - previous.x(), at[i].y() - previous.y());
        if (i == 1) {
            direction = d;
        } else {
            const double s = std::hypot(double(at[i].x() - reference.x()), double(at[i].y() - reference.y()));
            if ((std::abs(direction - d) > t.angle && s > t.minimum) || s > t.maximum) {
                // The point before this step is where the turn began, so that one is kept and
                // becomes the new reference.
                keep(i - 1);
                direction = d;
                reference = at[i - 1];
            }
        }
        previous = at[i];
    }
    keep(n - 1);
}

std::vector<QPoint> KeptDrawnPoints(const QStringList &points)
{
    std::vector<QPoint> out;
    for (const QString &e : points) {
        QPoint p;
        bool fixed = false, kept = false;
        if (ParseDrawnPoint(e, p, fixed, kept) && (fixed || kept))
            out.push_back(p);
    }
    return out;
}

qint32 CreateDrawnLine(const std::vector<QPointF> &points, QPointF boxAt, int purpose, qint32 commentId)
{
    TLinie line;
    const qint32 n = line.RecordNo();
    // The picker's kind; a picker never used leaves the defaults.
    if (GetU16(NewLineTemplate.data(), L::Stage) != 0) {
        // The template's stage of 0 marks a picker never used.
        SetU16(line.Data.data(), L::LineType, GetU16(NewLineTemplate.data(), L::LineType));
        SetU16(line.Data.data(), L::AreaType, GetU16(NewLineTemplate.data(), L::AreaType));
    }
    quint8 *d = line.Data.data();
    // The four reals are x, y, x, y, so both corners of the box start at boxAt and it has no
    // extent yet.
    for (int i = 0; i < 4; ++i)
        SetReal(d, L::Box + 6 * i, i % 2 == 0 ? boxAt.x() : boxAt.y());
    // Only these two purposes tie the line to a comment; with others commentId is ignored. Purpose
    // 2 is dashed, purpose 3 is marked as a route choice.
    if (purpose == 2 || purpose == 3) {
        SetU16(d, L::CommentId, quint16(commentId));
        if (purpose == 2) {
            d[L::DashLength] = 60;
            d[L::GapLength] = 10;
        } else {
            d[L::RouteChoice] = 1;
        }
    }
    // The record is appended before its vertices are inserted, then read back into the line.
    line.StoreToBuffer();
    AppendRecord(rkLine);
    line.LoadFromBuffer();
    int k = 0;
    for (const QPointF &p : points)
        line.InsertPoint(++k, true, p.x(), p.y());
    line.ComputeLength();
    line.StoreToBuffer();
    if (LoadRecordInPlace(rkLine, n)) {
        // The load has just filled LineBuf with the record as filed, so the line is stored again;
        // otherwise the write would put the old contents back without the new length.
        line.StoreToBuffer();
        WriteRecordInPlace(rkLine);
    }
    return n;
}

int NearestLineVertex(qint32 lineRecord, QPointF at)
{
    const auto line = LoadLine(lineRecord);
    if (!line)
        return 0;
    int best = 0;
    double bestDistance = 0;
    for (int i = 1; i <= line->PointCount(); ++i) {
        double x = 0, y = 0;
        line->GetPoint(i, x, y);
        const double d = std::hypot(x - at.x(), y - at.y());
        // Strictly less, so of two vertices equally near the lower number wins.
        if (best == 0 || d < bestDistance)
            best = i, bestDistance = d;
    }
    return best;
}

bool ReplaceLinePart(qint32 lineRecord, const std::vector<QPointF> &points)
{
    if (points.empty())
        return false;
    int i1 = NearestLineVertex(lineRecord, points.front());
    int i2 = NearestLineVertex(lineRecord, points.back());
    const auto line = LoadLine(lineRecord);
    if (!line || i1 == 0)
        return false;
    std::vector<QPointF> put = points;
    // A stretch drawn against the line's direction is turned round so its points follow the vertex
    // order.
    if (i2 < i1) {
        std::swap(i1, i2);
        std::reverse(put.begin(), put.end());
    }
    // The two end vertices stay. Later vertices move up after each deletion, so the same number is
    // deleted again: with i1 3 and i2 6, vertex 4 goes twice and the new points follow from number
    // 4. When both ends meet one vertex nothing is deleted.
    for (int k = i1 + 1; k <= i2 - 1; ++k)
        line->DeletePoint(i1 + 1);
    int at = i1;
    for (const QPointF &p : put)
        line->InsertPoint(++at, true, p.x(), p.y());
    return true;
}

bool MoveLineVertex(qint32 lineRecord, int vertex, QPointF to)
{
    const auto line = LoadLine(lineRecord);
    if (!line || vertex < 1 || vertex > line->PointCount())
        return false;
    line->MovePoint(vertex, to.x(), to.y());
    return true;
}

bool InsertLineVertex(qint32 lineRecord, int vertex, QPointF at)
{
    const auto line = LoadLine(lineRecord);
    // The new point takes the given number, so one past the count appends: 6 on a line of 5
    // vertices.
    if (!line || vertex < 1 || vertex > line->PointCount() + 1)
        return false;
    line->InsertPoint(vertex, true, at.x(), at.y());
    return true;
}

bool DeleteLineVertex(qint32 lineRecord, int vertex)
{
    const auto line = LoadLine(lineRecord);
    if (!line || vertex < 1 || vertex > line->PointCount())
        return false;
    line->DeletePoint(vertex);
    return true;
}

bool DeleteWholeLine(qint32 lineRecord)
{
    const auto line = LoadLine(lineRecord);
    if (!line)
        return false;
    // The vertices go first, each with its key; a vertex without a record is passed over.
    for (int k = 1; k <= line->PointCount(); ++k) {
        const qint32 key = TBodL::PointKey(lineRecord, k);
        if (FindLinePointRecord(key) >= 0) {
            DeleteRecord(rkLinePoint);
            RemoveLinePointKey(key);
        }
    }
    if (LoadRecordInPlace(rkLine, lineRecord))
        DeleteRecord(rkLine);

    // Courses whose legs ran along the line, or that marked it as their route.
    const qint32 lastCourse = LastRecordNo(rkCourse);
    for (qint32 r = 1; r <= lastCourse; ++r) {
        if (!LoadRecordInPlace(rkCourse, r) || IsRecordDeleted(rkCourse))
            continue;
        // Works on a copy, so the changes hold whatever the length calculation loads into
        // CourseBuf.
        std::array<quint8, CourseBufSize> c;
        std::memcpy(c.data(), CourseBuf, c.size());
        bool legs = false, marked = false;
        for (int p = 0; p <= C::MaxPosition; ++p)
            for (int b = 1; b <= C::MaxBranches; ++b)
                if (GetU16(c.data(), C::LegLine(p, b)) == lineRecord) {
                    SetU16(c.data(), C::LegLine(p, b), 0);
                    legs = true;
                }
        if (GetU16(c.data(), C::MarkedRoute) == lineRecord) {
            SetU16(c.data(), C::MarkedRoute, 0);
            marked = true;
        }
        if (!legs && !marked)
            continue;
        // Lengths are worked out again only when a leg lost its line. Courses of all stages pass
        // here, so CurrentStage is switched to the course's own for the calculation.
        if (legs) {
            TStageSwitch stage(std::clamp(int(GetU16(c.data(), C::Stage)), 1, 10));
            CalcCourseLengthClimb(c.data(), true, false);
        }
        if (LoadRecordInPlace(rkCourse, r)) {
            std::memcpy(CourseBuf, c.data(), c.size());
            WriteRecordInPlace(rkCourse);
        }
    }

    // Runners' routes.
    std::vector<qint32> runs;
    // The runs are collected first and changed afterwards, so that loads and writes do not disturb
    // the sequential read.
    RewindRecords(rkRun);
    while (!EndOfRecords(rkRun)) {
        ReadRecord(rkRun);
        if (!IsRecordDeleted(rkRun) && GetU16(RunBuf, RunField::Line) == lineRecord)
            runs.push_back(GetRecordId(rkRun));
    }
    for (qint32 id : runs)
        if (LoadRecordInPlace(rkRun, id)) {
            SetU16(RunBuf, RunField::Line, 0);
            WriteRecordInPlace(rkRun);
        }
    return true;
}

} // namespace vesk
