#pragma once
// The runners of the event animation on the map: where a run went (the
// controls it punched, or its course), when it was there, and its timed
// route, one line per route point, along which a runner moves with the
// animation clock. Times are minutes.seconds reals.
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vesk {

// A raw time that the run does not have (a missing split).
constexpr double NoRawTime = 32000.0;

// One run's positions: 0 the start, Count() the finish. The arrays are as
// long as the run needs, so a run of many punches keeps them all.
struct TRunPositions {
    QList<int> Positions;        // point-object numbers
    QList<double> RawTimes;      // from the runner's start; 0 or NoRawTime: no time
    QList<QPointF> ControlXY;    // map mm of the point objects
    bool FromPunches = false;    // read from the card's punches, not from the splits
    int Count() const { return int(Positions.size()) - 1; }
};

// The positions and raw times of the run in RunBuf, on the course that
// LoadCourseOfRun put into CurrentCourse: the punches when the run has any
// (a missing punch record counts as a punch without time), else the
// course's controls with the split records of run record runNo (-1: the
// record RunBuf was read from).
TRunPositions ReadRunPositions(qint32 runNo = -1);
// Drops every position after the start whose raw time is 0 or NoRawTime.
void RemoveTimelessPositions(TRunPositions &p);

// The vertex of from..to (1-based, clamped to the vertices) nearest to the
// point; the lowest of equally near ones; previous when none qualifies.
int FindNearestVertex(const QList<QPointF> &vertices, int from, int to, const QPointF &point, int previous);
// The vertex of every position: nearest overall, then kept between its
// neighbours, the start not after position 1, the finish not before the
// last control; a match that still falls behind the one before takes it.
QList<int> MatchRouteVertices(const QList<QPointF> &vertices, const QList<QPointF> &controls);

// A route point line: x, y, distance along the route (mm) and time, each in
// 8 characters with 3 decimals.
QString RoutePointLine(double x, double y, double distance, double time);
double RoutePointField(const QString &line, int field); // field 0..3

// The timed route over the vertices: vertices before the start's get
// timeOffset; along each leg the leg's time is shared by distance, starting
// again from the leg's own control time (relative to position leg); the
// vertices of a leg that all coincide get the time of its end; vertices
// after the finish's keep the last time. p has no timeless positions.
QStringList BuildTimedRoute(const QList<QPointF> &vertices, const TRunPositions &p, int leg, double timeOffset);
// The vertices of the straight route through the positions: the start, and
// each other position that has a time or, with emptyControls, all of them.
QList<QPointF> StraightRouteVertices(const TRunPositions &p, bool emptyControls);

// One animated runner.
struct TZavSim {
    qint32 CompetitorId = 0;
    qint32 RunNo = 0;
    QString Name;
    QString Country;
    double X = 0, Y = 0;
    bool HasRoute = false;
    TRunPositions Run;          // after RemoveTimelessPositions
    double TimeOffset = 0;
    QStringList Route;
    int CurrentIndex = 0;
    quint32 PenColor = 0;       // 0x00BBGGRR
    int PenWidth = 1;
    int PositionCount() const { return Run.Count(); }
};

// Route point n (1-based) of a runner: x, y, time; 0 outside the route.
double GetRoutePointCoord(const TZavSim &runner, int n, bool wantX);
double GetRoutePointTime(const TZavSim &runner, int n);
// Moves the runner to where it is at the clock: at its first point before
// its first time, along the route between, at its last point after it.
// leg: the position the animation starts at (a runner waiting there is
// not put back to its first point).
void MoveRunner(TZavSim &runner, double clock, int leg);

// Race time per animation step for the speed bar's position 0..12.
double AnimClockStep(int position);
// The trail's colour and width of a runner slot (1-based): the analysis
// settings for slots 1-5, white and the thinnest pen beyond.
quint32 GetAnimRouteColor(int slot);
int AnimRoutePenWidth(int slot, bool hasRoute);

struct TSimOptions {
    bool UseRoutes = true;
    bool ByStart = false;       // each runner sets off at its own start time
    bool EmptyControls = true;  // the straight route bends through untimed controls
    bool RepeatLeg = false;
    int Leg = 0;                // "From": position index
    int LegTo = 0;              // "To": item index (position LegTo + 1)
};

// Prepares a runner of the run record runNo for slot (1-based): positions
// and times, the timed route along its route line or straight, its pen and
// its place at the From position. Widens endTime and minStart. False when
// the run does not exist.
bool PrepareSimRunner(qint32 runNo, int slot, const TSimOptions &options, TZavSim &runner, double &endTime,
                      double &minStart);

// The lines of the animation's run list for the class in CurrentStage:
// finished runs, a key of 6 (card number, start time or the result's end),
// the name in 40 and the run key right-aligned in 15. Sorted.
QStringList SimRunListLines(qint32 classId, bool sortByCard, bool byStart);
// The run key at the end of a list line; -1 when it holds none.
qint64 SimLineRunKey(const QString &line);
// The run record of a list line; -1 when the run does not exist.
qint32 SimLineRunRecord(const QString &line);

// The first leg (from position pos to pos + 1) the runner of slot 1 has
// begun at the clock and that comes after lastLeg; -1 when none.
int NextAnimLeg(const TZavSim &runner, double clock, int leg, int lastLeg);

// Dynamic map moving: the scroll positions that bring (x, y) to the centre
// of a window of w x h pixels, kept within 0..maxX and 0..maxY.
QPoint DynamicScrollPositions(double x, double y, int w, int h, double mmPerPixel, double zoom, int maxX, int maxY);
// Partial map moving: whether a window position lies within border pixels
// of the window's edge.
bool NearWindowEdge(int sx, int sy, int w, int h, int border);

} // namespace vesk
