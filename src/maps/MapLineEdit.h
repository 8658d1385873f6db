#pragma once
// Map lines drawn and edited with the mouse, without the window: the points
// of a stroke as the window collects them, their simplification, the new
// line made of them, a part of a line replaced by a stroke, vertex moves and
// inserts, and deleting a vertex or a whole line with everything that
// named it.
#include <QPoint>
#include <QPointF>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace vesk {

// --- DrawnPoints: entries of 10 characters, window x and y right-aligned in
// 4 each, then "1" or a blank for a fixed point (a press, the end of a
// straight segment), then "1" or a blank for a point the simplification kept.
QString DrawnPointEntry(QPoint p, bool fixed);
// False for an entry that is not of that form.
bool ParseDrawnPoint(const QString &entry, QPoint &p, bool &fixed, bool &kept);
// The window points of every entry, in drawing order.
std::vector<QPoint> DrawnPolyline(const QStringList &points);

// Tolerances of a simplification level (1..3; others are taken as 2).
struct TSmoothLevel {
    double angle;   // radians
    double minimum; // pixels
    double maximum; // pixels
};
TSmoothLevel SmoothLevel(int level);
// Marks the points the level keeps: the first and the last, and a point
// before a turn sharper than the angle once the way from the last kept point
// is longer than the minimum, or before the way grows longer than the
// maximum. Directions are compared as angles 0..2 pi.
void SmoothDrawnPoints(QStringList &points, int level);
// The points that go into the line: fixed or kept.
std::vector<QPoint> KeptDrawnPoints(const QStringList &points);

// --- lines of CurrentStage (map millimetres)
// A new line of the drawn points with the line picker's line and area type;
// purpose 2 makes it the suggested path of comment commentId (dashes 6 mm,
// gaps 1 mm), 3 a route choice of it. boxAt: the first corner of its box.
// The new record number.
qint32 CreateDrawnLine(const std::vector<QPointF> &points, QPointF boxAt, int purpose, qint32 commentId);
// The vertex nearest to the point (the lower number on a tie); 0 for a line
// without vertices.
int NearestLineVertex(qint32 lineRecord, QPointF at);
// The vertices between the ones nearest to the stroke's first and last point
// give way to the stroke's points. A stroke drawn from the later vertex to
// the earlier goes in reversed, so the line keeps its direction.
bool ReplaceLinePart(qint32 lineRecord, const std::vector<QPointF> &points);
bool MoveLineVertex(qint32 lineRecord, int vertex, QPointF to);
// The new vertex at position `vertex`.
bool InsertLineVertex(qint32 lineRecord, int vertex, QPointF at);
bool DeleteLineVertex(qint32 lineRecord, int vertex);
// The line's vertex records and its record go; leg routes that ran along it
// become straight again (the lengths of those courses recomputed), marked
// routes and runners' routes that named it are cleared.
bool DeleteWholeLine(qint32 lineRecord);

} // namespace vesk
