/*
 * Moves runners along their routes on the map as a clock advances. PrepareSimRunner loads a run
 * and its course, reads the times with ReadRunPositions, and has BuildTimedRoute spread them over
 * the vertices of the drawn route or of straight lines between the controls. The result is a list
 * of fixed-width text lines, which MoveRunner reads back to place the runner between two points.
 * Positions count from 0 (the start), while vertices and route points count from 1. Times are
 * added and subtracted through the time helpers and turned into decimal minutes before they are
 * divided.
 */
#include "analysis/AnimationCore.h"

#include "courses/CourseOfRun.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "datastore/fields/SplitFields.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "maps/MapLines.h"
#include "maps/MapUnits.h"

#include <QPoint>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

double PackedReal(const quint8 *rec, int off) { return PackedTimeToReal(ReadPackedTime(rec, off)); }

// A number of 0, or one without a point object, gives the point (0, 0), so the caller gets one
// point for each position.
QPointF PointObjectXY(int number)
{
    const auto object = number > 0 ? TKontrola::FindByNumber(number) : nullptr;
    return object ? QPointF(object->X(), object->Y()) : QPointF();
}

double Distance(const QPointF &a, const QPointF &b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

} // namespace

// The run must be in RunBuf and its course in CurrentCourse. Position 0 is the start with time 0,
// and later times count from the start. With punches the list holds the start, each punch and the
// finish, so 10 punches give 12 entries; without punches it follows the course and uses the stored
// splits. The three lists are kept equally long, as the other methods index them together.
TRunPositions ReadRunPositions(qint32 runNo)
{
    TRunPositions p;
    const int finish = CurrentCourse.Codes[std::clamp(CurrentCourse.Len + 1, 0, CoursePositionCount - 1)];
    const int punches = GetU8(RunBuf, RunField::PunchCount);
    const double start = PackedReal(RunBuf, RunField::StartTime);
    p.Positions << CurrentCourse.Codes[0];
    p.RawTimes << 0.0;
    if (punches > 0) {
        p.FromPunches = true;
        const qint32 card = GetI32(RunBuf, RunField::CardNo);
        const int use = GetU8(RunBuf, RunField::CardUse);
        TKeepBuffer keep(rkPunch);
        for (int i = 1; i <= punches; ++i) {
            // A punch record that is missing counts as a punch without time.
            if (!LoadPunch(CurrentStage, card, use, i)) {
                p.Positions << 0;
                p.RawTimes << 0.0;
                continue;
            }
            p.Positions << GetU16(PunchBuf, PunchField::ControlCode);
            const TPackedTime t = ReadPackedTime(PunchBuf, PunchField::Time);
            // Punches hold the time of day, so the start is taken off. A punch without a time
            // becomes 0, which the methods below treat as no time.
            p.RawTimes << (IsNoTime(t) ? 0.0 : SubtractTimes(PackedTimeToReal(t), start));
        }
        p.Positions << finish;
        p.RawTimes << SubtractTimes(PackedReal(RunBuf, RunField::FinishTime), start);
    } else {
        // A negative number means the run now in RunBuf. Splits are found by the run's record id,
        // so it is needed only in this branch.
        if (runNo < 0)
            runNo = GetRecordId(rkRun);
        // Splits are kept per punching position: the controls and the
        // finish, without the map exchanges.
        const int n = std::clamp(CurrentCourse.Controls, 0, CoursePositionCount - 2) + 1;
        TKeepBuffer keep(rkSplit);
        for (int i = 1; i <= n; ++i) {
            p.Positions << CurrentCourse.ControlSequence[size_t(i)];
            // A missing split gets NoRawTime, not 0 as a missing punch does, so code testing for a
            // time has to check both.
            p.RawTimes << (LoadSplit(CurrentStage, runNo, i) ? PackedReal(SplitBuf, SplitField::AbsTime) : NoRawTime);
        }
    }
    TKeepBuffer keepControl(rkControl);
    for (int code : std::as_const(p.Positions))
        p.ControlXY << PointObjectXY(code);
    return p;
}

void RemoveTimelessPositions(TRunPositions &p)
{
    // Goes from the end so that removing an entry doesn't shift those still to be checked. Index 0
    // is left out of the loop, because the start has time 0 by right and must stay.
    for (int i = p.Count(); i >= 1; --i) {
        if (p.RawTimes[i] != 0 && p.RawTimes[i] != NoRawTime)
            continue;
        p.Positions.removeAt(i);
        p.RawTimes.removeAt(i);
        p.ControlXY.removeAt(i);
    }
}

// Bounds and result count from 1. Of vertices equally near, the first wins, since only a smaller
// distance replaces the best. An empty range leaves the previous match unchanged.
int FindNearestVertex(const QList<QPointF> &vertices, int from, int to, const QPointF &point, int previous)
{
    double best = 10000000.0;
    int found = previous;
    for (int v = std::max(from, 1); v <= std::min<int>(to, int(vertices.size())); ++v) {
        const double d = Distance(vertices[v - 1], point);
        if (d < best) {
            best = d;
            found = v;
        }
    }
    return found;
}

// Each control first takes the nearest vertex of the whole route, which goes wrong where the route
// passes a control twice. Matches out of order are then searched again between their neighbours.
// With 1, 9, 5, 12 the 9 lies beyond the 5, so that control is searched again in 1..5; if it finds
// 3, the result is 1, 3, 5, 12. The first and last have only one neighbour and are handled after
// the loop.
QList<int> MatchRouteVertices(const QList<QPointF> &vertices, const QList<QPointF> &controls)
{
    const int n = int(controls.size()) - 1;
    const int count = int(vertices.size());
    QList<int> rv(controls.size(), 1);
    for (int i = 0; i <= n; ++i)
        rv[i] = FindNearestVertex(vertices, 1, count, controls[i], rv[i]);
    for (int i = 1; i <= n - 1; ++i)
        if ((rv[i] < rv[i - 1] || rv[i] > rv[i + 1]) && rv[i - 1] < rv[i + 1])
            rv[i] = FindNearestVertex(vertices, rv[i - 1], rv[i + 1], controls[i], rv[i]);
    if (n >= 1) {
        if (rv[0] >= rv[1])
            rv[0] = FindNearestVertex(vertices, 1, rv[1], controls[0], rv[0]);
        if (rv[n] <= rv[n - 1])
            rv[n] = FindNearestVertex(vertices, rv[n - 1], count, controls[n], rv[n]);
    }
    // A match behind the one before would leave route points without a
    // time or give them a second one: it takes the one before.
    for (int i = 1; i <= n; ++i)
        rv[i] = std::max(rv[i], rv[i - 1]);
    return rv;
}

// Four columns of eight characters: x, y, distance and time. RoutePointField cuts at fixed places,
// so a value must fit its eight characters, as 1234.567 does, and both methods have to change
// together.
QString RoutePointLine(double x, double y, double distance, double time)
{
    return RealToStrF(8, 3, x) + RealToStrF(8, 3, y) + RealToStrF(8, 3, distance) + RealToStrF(8, 3, time);
}

// Fields count from 0, so the time, field 3, starts at character 24.
double RoutePointField(const QString &line, int field) { return StrToReal(line.mid(field * 8, 8).trimmed()); }

// Meant for positions that still include those without a time. A position with time 0 is passed by
// unless emptyControls asks for it; one with NoRawTime keeps its vertex. The start is taken in any
// case.
QList<QPointF> StraightRouteVertices(const TRunPositions &p, bool emptyControls)
{
    QList<QPointF> vertices;
    for (int i = 0; i <= p.Count(); ++i)
        if (i == 0 || p.RawTimes[i] != 0 || emptyControls)
            vertices << p.ControlXY[i];
    return vertices;
}

// Gives each vertex a time by its share of the leg's distance. For a leg of 4 minutes and 200 mm
// with a vertex after 50 mm, the vertex gets 4 * 50 / 200 = 1 minute and the end the other 3.
// Times are shifted so that position leg is reached at timeOffset. Positions without a time must
// have been removed before, or NoRawTime would enter the shares.
QStringList BuildTimedRoute(const QList<QPointF> &vertices, const TRunPositions &p, int leg, double timeOffset)
{
    const int count = int(vertices.size());
    const int n = p.Count();
    if (count == 0 || n < 0)
        return {};
    const QList<int> rv = MatchRouteVertices(vertices, p.ControlXY);
    QList<double> dist(count, 0.0);
    for (int v = 1; v < count; ++v)
        dist[v] = dist[v - 1] + Distance(vertices[v - 1], vertices[v]);
    // Vertices before the first matched one are not reached by the loops below and keep
    // timeOffset.
    QList<double> times(count, timeOffset);
    const auto &r = p.RawTimes;
    const double atLeg = r[std::clamp(leg, 0, n)];
    double tcur = timeOffset;
    for (int q = 1; q <= n; ++q) {
        const int pIndex = q - 1;
        const double legTime = SubtractTimes(r[q], r[pIndex]);
        const double total = dist[rv[q] - 1] - dist[rv[pIndex] - 1];
        // Each leg starts again from its recorded time, so the rounding of the shares does not
        // build up from leg to leg.
        tcur = AddTimes(timeOffset, SubtractTimes(r[pIndex], atLeg));
        if (total <= 0) {
            // Vertices that coincide share no distance: they are at the
            // leg's end.
            if (rv[q] > rv[pIndex])
                tcur = AddTimes(timeOffset, SubtractTimes(r[q], atLeg));
            for (int v = rv[pIndex] + 1; v <= rv[q]; ++v)
                times[v - 1] = tcur;
            continue;
        }
        for (int v = rv[pIndex] + 1; v <= rv[q]; ++v) {
            const double share = TimeToDecimalMinutes(legTime) * (dist[v - 1] - dist[v - 2]) / total;
            tcur = AddTimes(tcur, DecimalMinutesToTime(share));
            times[v - 1] = tcur;
        }
    }
    // Route points beyond the finish's match take the last time reached, so the times do not fall
    // back to the offset there.
    for (int v = rv[n] + 1; v <= count; ++v)
        times[v - 1] = tcur;
    QStringList route;
    route.reserve(count);
    for (int v = 0; v < count; ++v)
        route << RoutePointLine(vertices[v].x(), vertices[v].y(), dist[v], times[v]);
    return route;
}

// Route points count from 1; a number outside the route gives 0, not an error.
double GetRoutePointCoord(const TZavSim &runner, int n, bool wantX)
{
    if (n < 1 || n > runner.Route.size())
        return 0;
    return RoutePointField(runner.Route[n - 1], wantX ? 0 : 1);
}

double GetRoutePointTime(const TZavSim &runner, int n)
{
    if (n < 1 || n > runner.Route.size())
        return 0;
    return RoutePointField(runner.Route[n - 1], 3);
}

// Looks for the first route point later than the clock and places the runner between it and the
// one before. For points at 2.00 and 4.00 and a clock of 3.00 the fraction is 0.5, so x from 100
// to 140 gives 120. Before the first time he stands at the first point, after the last at the last
// point. An empty route leaves him untouched.
void MoveRunner(TZavSim &runner, double clock, int leg)
{
    const int count = int(runner.Route.size());
    if (count == 0)
        return;
    const double first = GetRoutePointTime(runner, 1);
    auto moveTo = [&](int k) {
        runner.X = GetRoutePointCoord(runner, k, true);
        runner.Y = GetRoutePointCoord(runner, k, false);
    };
    if (first > clock) {
        moveTo(1);
        return;
    }
    if (count < 2)
        return;
    const double last = GetRoutePointTime(runner, count);
    double before = first;
    for (int k = 2; k <= count; ++k) {
        const double tk = GetRoutePointTime(runner, k);
        if (tk > clock && clock > 0 && last >= clock) {
            const double span = TimeToDecimalMinutes(SubtractTimes(tk, before));
            // Two points with the same time have no span to divide by; the fraction 1 puts the
            // runner at the later one.
            const double f = span != 0 ? TimeToDecimalMinutes(SubtractTimes(clock, before)) / span : 1.0;
            const double x1 = GetRoutePointCoord(runner, k - 1, true), y1 = GetRoutePointCoord(runner, k - 1, false);
            runner.X = x1 + (GetRoutePointCoord(runner, k, true) - x1) * f;
            runner.Y = y1 + (GetRoutePointCoord(runner, k, false) - y1) * f;
            runner.CurrentIndex = k - 1;
            return;
        }
        before = tk;
    }
    // Reached when no stretch fits. At a clock equal to the first time, only a run from the start
    // is set to point 1; with a later leg the runner keeps the position he has, which
    // PrepareSimRunner set to that leg's control.
    if (first >= clock) {
        if (leg == 0)
            moveTo(1);
    } else {
        moveTo(count);
    }
}

double AnimClockStep(int position)
{
    static const double steps[] = {0.001, 0.002, 0.004, 0.008, 0.016, 0.032, 0.064,
                                   0.0128, 0.0256, 0.0512, 0.1024, 0.2, 0.4};
    return steps[std::clamp(position, 0, 12)];
}

quint32 GetAnimRouteColor(int slot)
{
    switch (slot) {
    case 1: return quint32(VeskConfig.AnimRouteColor1);
    case 2: return quint32(VeskConfig.AnimRouteColor2);
    case 3: return quint32(VeskConfig.AnimRouteColor3);
    case 4: return quint32(VeskConfig.AnimRouteColor4);
    case 5: return quint32(VeskConfig.AnimRouteColor5);
    default: return 0xFFFFFF;
    }
}

// A width in the settings wins when it is not 0. Otherwise a drawn route gets 3, and straight
// lines get wider by slot, so slot 1 has 2 and slot 5 has 6. A slot outside 1..5 without a route
// gives 0.
int AnimRoutePenWidth(int slot, bool hasRoute)
{
    const qint32 widths[] = {VeskConfig.AnimRouteWidth1, VeskConfig.AnimRouteWidth2, VeskConfig.AnimRouteWidth3,
                             VeskConfig.AnimRouteWidth4, VeskConfig.AnimRouteWidth5};
    if (slot >= 1 && slot <= 5 && widths[slot - 1] != 0)
        return widths[slot - 1];
    if (hasRoute || slot == 2)
        return 3;
    static const int straight[] = {2, 3, 4, 5, 6};
    return slot >= 1 && slot <= 5 ? straight[slot - 1] : 0;
}

// Returns false for a missing or deleted run and then leaves z, endTime and minStart alone. The
// last two are gathered over several runners by maximum and minimum, so the caller sets them
// before the first call and does not reset them in between.
bool PrepareSimRunner(qint32 runNo, int slot, const TSimOptions &o, TZavSim &z, double &endTime, double &minStart)
{
    if (runNo <= 0 || !LoadRecordInPlace(rkRun, runNo) || IsRecordDeleted(rkRun))
        return false;
    z = TZavSim();
    z.RunNo = runNo;
    z.CompetitorId = GetU16(RunBuf, RunField::CompetitorId);
    {
        // The run is kept around the loads of competitor, route line and course, because RunBuf is
        // read again after each of them.
        TKeepBuffer keepRun(rkRun);
        if (LoadCompetitor(z.CompetitorId, false)) {
            z.Name = GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed();
            const int club = GetU16(CompetitorBuf, CompetitorField::ClubId);
            if (club > 0 && LoadRecordInPlace(rkClub, club))
                z.Country = GetText(ClubBuf, ClubField::Country, 3).trimmed();
        }
    }
    std::unique_ptr<TLinie> line;
    const qint32 lineNo = GetI16(RunBuf, RunField::Line);
    if (o.UseRoutes && lineNo > 0) {
        TKeepBuffer keepRun(rkRun);
        line = LoadLine(lineNo);
    }
    z.HasRoute = line != nullptr;
    z.PenColor = GetAnimRouteColor(slot);
    z.PenWidth = AnimRoutePenWidth(slot, z.HasRoute);

    const double start = PackedReal(RunBuf, RunField::StartTime);
    // By start times, each runner's route begins at his own start; otherwise all begin at 0 and
    // run against each other as in a mass start.
    z.TimeOffset = o.ByStart ? start : 0.0;
    {
        TKeepBuffer keepRun(rkRun);
        // ReadRunPositions takes the controls from CurrentCourse, so the course has to be loaded
        // before it is called.
        LoadCourseOfRun();
    }
    TRunPositions p = ReadRunPositions(runNo);
    minStart = std::min(minStart, start);
    const int n = p.Count();
    // The repeated part runs from position Leg to LegTo + 1. With both at 2 and times of 10.00 and
    // 14.30 at positions 2 and 3 its length is 4.30. The positions are still complete here, so the
    // numbers match the course.
    if (o.RepeatLeg) {
        // A part whose end or beginning has no time gives no length: the
        // no-time value would make the clock run for days.
        const int toIndex = std::clamp(o.LegTo + 1, 0, n), fromIndex = std::clamp(o.Leg, 0, n);
        auto timed = [&p](int i) { return i == 0 || (p.RawTimes[i] != 0 && p.RawTimes[i] < NoRawTime); };
        if (timed(toIndex) && timed(fromIndex))
            endTime = std::max(endTime, AddTimes(z.TimeOffset, SubtractTimes(p.RawTimes[toIndex], p.RawTimes[fromIndex])));
    } else {
        for (double r : std::as_const(p.RawTimes))
            if (r < NoRawTime)
                endTime = std::max(endTime, AddTimes(z.TimeOffset, r));
    }

    // The route line's vertices; one without any (or a single point) gives
    // no route to follow, so the runner goes straight.
    QList<QPointF> vertices;
    if (line) {
        for (int v = 1; v <= line->PointCount(); ++v) {
            double x = 0, y = 0;
            line->GetPoint(v, x, y);
            vertices << QPointF(x, y);
        }
    }
    // Built before the timeless positions are removed, as EmptyControls may want their points on
    // the line.
    if (vertices.size() < 2)
        vertices = StraightRouteVertices(p, o.EmptyControls);
    RemoveTimelessPositions(p);
    // Removing positions may have shortened the list, so the leg is clamped again. The start is
    // never removed, so index 0 exists even when no other position has a time.
    const int leg = std::clamp(o.Leg, 0, p.Count());
    z.Route = BuildTimedRoute(vertices, p, leg, z.TimeOffset);
    z.Run = p;
    z.X = p.ControlXY[leg].x();
    z.Y = p.ControlXY[leg].y();
    return true;
}

// Each line is the sort key, a blank, the name in 40 characters, a blank and the run key in 15.
// Only finished runs with a valid time are listed, from the current stage. SimLineRunKey reads the
// run key back from the end, so it must remain the last 15 characters. Sorting by card takes
// precedence over sorting by start.
QStringList SimRunListLines(qint32 classId, bool sortByCard, bool byStart)
{
    QStringList lines;
    if (classId <= 0)
        return lines;
    TKeepBuffer keepRun(rkRun);
    TKeepBuffer keepCompetitor(rkCompetitor);
    TKeepBuffer keepClass(rkClass);
    if (!LoadRecordInPlace(rkClass, classId))
        return lines;
    ProgressStart(GetText(ClassBuf, ClassField::Name, 30).trimmed(), RecordCount(rkRun));
    TProgressGuard progress;
    int step = 0;
    ForEachRecord(rkRun, [&](qint32) {
        if (++step % 64 == 0)
            ProgressStep(step);
        if (GetU16(RunBuf, RunField::Stage) != CurrentStage || GetU16(RunBuf, RunField::ClassId) != classId)
            return true;
        if (ReadPackedTime(RunBuf, RunField::RunTime).Minutes >= NoTimeMinutes
            || IsNoTime(ReadPackedTime(RunBuf, RunField::FinishTime)))
            return true;
        QString key;
        if (sortByCard)
            key = PadLeft(QString::number(GetI32(RunBuf, RunField::CardNo)), 6);
        else if (byStart)
            key = PadLeft(PackedTimeOrBlankText(ReadPackedTime(RunBuf, RunField::StartTime)), 6);
        else
            key = PadLeft(RunResultText(RunBuf, ClassBuf, CurrentStage, false).right(6), 6);
        const qint64 runKey = RunKey(GetU16(RunBuf, RunField::Stage), GetU16(RunBuf, RunField::TeamId),
                                     GetU8(RunBuf, RunField::Leg), GetU16(RunBuf, RunField::CompetitorId));
        QString name;
        {
            TKeepBuffer keep(rkRun);
            // The name stays blank when the competitor can't be loaded; the run is listed all the
            // same.
            if (LoadCompetitor(GetU16(RunBuf, RunField::CompetitorId), false))
                name = GetText(CompetitorBuf, CompetitorField::Name, 40);
        }
        lines << key + QLatin1Char(' ') + PadRightCut(name, 40) + QLatin1Char(' ')
                + PadLeft(QString::number(runKey), 15);
        return true;
    });
    // The sort compares text, which is why the keys are padded on the left: a blank sorts before a
    // digit, so card 9 comes before card 10.
    lines.sort();
    return lines;
}

qint64 SimLineRunKey(const QString &line)
{
    // From the end: a card number longer than six digits widens the key.
    bool ok = false;
    const qint64 key = line.right(15).trimmed().toLongLong(&ok);
    return ok && key > 0 ? key : -1;
}

// Gives -1 for a line without a valid key and for a run no longer in the table. The record id is
// taken as the return value before keep ends, while the found record is still in the buffer.
qint32 SimLineRunRecord(const QString &line)
{
    const qint64 key = SimLineRunKey(line);
    if (key <= 0)
        return -1;
    TKeepBuffer keep(rkRun);
    if (FindRecord(rkRun, key) <= 0)
        return -1;
    ReadRecordInPlace(rkRun);
    return GetRecordId(rkRun);
}

// Gives the next position after lastLeg that the runner has already passed, or -1. With times 0,
// 3, 7, 12, a clock of 8 and lastLeg 1 it returns 2; called again with 2 it returns -1, as
// position 3 is the finish and begins no leg.
int NextAnimLeg(const TZavSim &runner, double clock, int leg, int lastLeg)
{
    const auto &r = runner.Run.RawTimes;
    const int n = runner.Run.Count();
    const double atLeg = r.value(std::clamp(leg, 0, std::max(n, 0)));
    for (int pos = 0; pos <= n - 1; ++pos)
        if (pos > lastLeg && AddTimes(runner.TimeOffset, SubtractTimes(r[pos], atLeg)) < clock)
            return pos;
    return -1;
}

// Scroll positions that bring the map point to the middle of a window of w x h pixels. For x =
// 300, w = 800, 0.5 mm per pixel and zoom 2, half the window is 100 mm, so its left edge is at 200
// mm, which is scroll position 800. The vertical axis is turned round: y = 600 is scroll position
// 0. Near the map's edges the limits win and the point is off centre.
QPoint DynamicScrollPositions(double x, double y, int w, int h, double mmPerPixel, double zoom, int maxX, int maxY)
{
    const double x0 = std::max(0.0, x - w * mmPerPixel / zoom / 2);
    const double y0 = std::max(0.0, y + h * mmPerPixel / zoom / 2);
    return {std::clamp(nearestInt(x0 / mmPerPixel * zoom), 0, std::max(0, maxX)),
            std::clamp(nearestInt((600 - y0) / mmPerPixel * zoom), 0, std::max(0, maxY))};
}

// The border itself counts as near: with a width of 800 and a border of 50, both 50 and 750 give
// true. A point outside the window gives true as well.
bool NearWindowEdge(int sx, int sy, int w, int h, int border)
{
    return sx <= border || sx >= w - border || sy <= border || sy >= h - border;
}

} // namespace vesk
