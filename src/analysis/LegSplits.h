#pragma once
// The leg split-times list of a class's course leg, the map box of one leg,
// the choice of the runners' route lines drawn on the map and the straight
// runner's route prepared through a course.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vesk {

// The map box around a leg and the zoom at which it fills the window.
struct TLegBox {
    double Left = 0, Top = 0, Right = 0, Bottom = 0; // mm, y upwards
    double Zoom = 1;
    double CentreX() const { return (Left + Right) / 2; }
    double CentreY() const { return (Top + Bottom) / 2; }
};
// The box of two points with a tenth of its size (at least 10 mm) on every
// side, and the zoom for a window of w x h pixels.
TLegBox LegBox(double xa, double ya, double xb, double yb, int w, int h, double mmPerPixel);
// The same for point objects a and b of CurrentStage; false when either is
// missing.
bool LegBoxOfObjects(int a, int b, int w, int h, double mmPerPixel, TLegBox &box);

// Row text of 54 characters: leg time 6, name 40, competitor ID 5, country 3.
QString LegRowText(const QString &time, const QString &name, qint32 competitorId, const QString &country);
inline QString LegRowCompetitor(const QString &row) { return row.mid(46, 5).trimmed(); }
inline QString LegRowCountry(const QString &row) { return row.mid(51, 3); }

// The runs of the class to list: every run of CurrentStage with a real time,
// or with routesOnly the runners whose route the map shows (RouteLegendList).
// Run record numbers and their clubs' countries, as text, in step.
void CollectLegRuns(qint32 classId, bool routesOnly, QStringList &runIds, QStringList &countries);
// The sorted rows of the runs at leg (1..positions): rows without a time first.
QStringList LegRows(const QStringList &runIds, int leg);
// Leg numbers 1..controls + 1 of the class's course in CurrentStage.
QStringList LegNumbers(qint32 classId);
// The point objects at either end of leg (from position leg - 1 to leg) of
// the class's course; false when the class has no such leg.
bool LegEnds(qint32 classId, int leg, int &from, int &to);

// The grid's sizes for font size p (8..36).
struct TLegGridGeometry {
    int FontSize = 8;
    int RowHeight = 20;
    int Widths[4] = {25, 40, 30, 146};
    int WindowWidth = 249;
};
TLegGridGeometry LegGridGeometry(int p);

// The colour of a row's competitor: the first route of the legend with a
// colour, white without one; black shows as grey.
quint32 LegRowColour(const QString &competitorId, const QStringList &routeLegend);
// A colour as the rows show it: black becomes grey.
inline quint32 LegShownColour(quint32 colour) { return colour == 0 ? 8421504u : colour; }

// The route selection: one line per runner's route line of CurrentStage,
// the class name in width, result, name, and the line record right-aligned
// in 5 at the end; sorted. drawn: the line records now drawn.
QStringList RouteSelectionLines(int classNameWidth, QList<qint32> &drawn);
inline qint32 RouteSelectionRecord(const QString &line) { return line.right(5).trimmed().toInt(); }
// Stores the choice: a route drawn and not chosen is hidden, one chosen and
// not drawn is shown. The number of line records written.
int ApplyRouteSelection(const QStringList &lines, const QList<qint32> &chosen);

// Stores a new map line through the start, the controls and the finish of
// course record course (its record number in lineRecord). 1 no course,
// 2 a relay course, 0 done.
int PrepareRunnersWay(qint32 course, qint32 &lineRecord, QString &courseName);

} // namespace vesk
