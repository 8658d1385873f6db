#pragma once
// What a press on the map window hits: point objects (in turn within a
// cluster), the controls and legs of the selected course, the print window's
// edges and corners, the vertices and segments of the selected line and the
// lines and areas of the stage. Tolerances are window pixels (ClickDistance);
// the window transforms are those of the view the press came from.
#include <QPoint>
#include <QRect>
#include <QtGlobal>

#include <vector>

namespace vesk {

class TBmpViewCore;
class TLinie;

// Distance in pixels below d.
bool PointHitsPoint(QPoint p, QPoint q, int d);
// Within d of the segment a-b, and beside its span (a steep segment by y, a
// flat one by x, both in between).
bool PointHitsSegment(QPoint p, QPoint a, QPoint b, int d);

// --- point objects of CurrentStage
struct TObjectHit {
    int number = 0;    // 0 none
    qint32 record = 0; // record number of the point object
};
// The point objects of CurrentStage with their places, read once for the
// tests of one press; in index order (by number).
class TObjectPlaces {
public:
    TObjectPlaces();
    struct TPlace {
        int number;
        qint32 record;
        double x, y;
    };
    const std::vector<TPlace> &Places() const { return m_places; }
    // False when the stage has no object of that number.
    bool Find(int number, double &x, double &y) const;

private:
    std::vector<TPlace> m_places;
};
// The hit radius of an object in mm (half the single-control circle for
// controls, half the course circle for starts and finishes, 1 mm auxiliary
// points, 3 mm the rest).
double PointObjectRadius(int number);
// Tried once each in index order, starting after selectedNumber (0 from the
// first), so that repeated presses on a cluster take its objects in turn.
TObjectHit HitPointObject(double mx, double my, int selectedNumber);
TObjectHit HitPointObject(const TObjectPlaces &places, double mx, double my, int selectedNumber);

// --- the selected course (a course record in memory)
struct TCourseControlHit {
    int position = 0;
    int branch = 0;
    int number = 0;
};
// The controls (positions 1..last, not start nor finish) within half the
// course circle; the branch after branchCycle first, and on a branch the
// position after selPosition (0 none). A hit sets branchCycle to its branch.
bool HitCourseControl(const quint8 *course, double mx, double my, int selPosition, qint32 &branchCycle,
                      TCourseControlHit &hit);

struct TLegHit {
    int position = -1; // the leg from position p to the next control
    int fromNumber = 0, toNumber = 0;
    QPoint from, to; // window points of its ends
};
// The first leg of branch b under the press; the places of its ends from
// places when given.
bool HitLeg(const quint8 *course, int b, const TBmpViewCore &view, QPoint at, int d, TLegHit &hit,
            const TObjectPlaces *places = nullptr);
// The object at position p of branch b (branch 1 at a common position).
int CourseObjectAt(const quint8 *course, int p, int b);

// --- print window: 1 the y1 edge, 2 (x2, y1), 3 the x2 edge, 4 (x2, y2),
// 5 the y2 edge, 6 (x1, y2), 7 the x1 edge, 8 (x1, y1); 0 none. pixels holds
// x1, y1 as left/top and x2, y2 as right/bottom, unnormalised.
int HitPrintWindow(int x1, int y1, int x2, int y2, QPoint at, int d);

// --- lines
// The first vertex within the tolerance (mm) of the map point; 0 none.
int HitLineVertex(const TLinie &line, double mx, double my, double toleranceMm);
// The first segment (its first vertex) under the press; 0 none.
int HitLineSegment(const TLinie &line, const TBmpViewCore &view, QPoint at, int d);
// The first line of the stage's drawn lines (record order) hit on a segment,
// or the first area whose box holds the map point; its record number, 0 none.
qint32 HitLineOrArea(const TBmpViewCore &view, QPoint at, int d);

} // namespace vesk
