#pragma once
// What the map window and the course-setting bar share without a window: the
// tool state that decides what the next mouse action on the map does, the
// selection of the map window, the coordinate read-out, the world grid, the
// figures of a course and the course list of the stage.
#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace vesk {

class TBmpViewCore;

// Writes the event settings after the map, the bar or a print dialog changed
// one of them (print window, template place, shown controls and codes,
// background stages, print options), so that the change is kept and Exit
// asks to save it; without an open event it only marks the event changed.
void WriteEventSettings();
// A comment edited by the user: the comments travel in the event file.
void MarkCommentsChanged();

// --- tool state (set by the course-setting bar, the map commands and the
// comment windows; read by the map window)
extern quint16 MapEditMode;
extern quint16 PrevMapEditMode;
extern quint8 MapObjectType;
extern quint16 NewLinePurpose;

// Map cursor numbers, as the map window registers them.
enum TMapCursorNo {
    crMoveCont = 1, crAddCont, crAddLine, crContNumb, crContCode, crPrintWin, crStart, crFinish, crRefresh,
    crFirstAid, crMapExch, crCrossPoi, crAuxPoint, crCrText, crCrTitle, crRegCross, crPlotter, crRotate,
    crCutCont, crPiktCorn, crMoveMap, crMoveCoor, crZoomPl, crAddComme,
};
// The resource name of cursor n (1..24), empty otherwise.
QString MapCursorName(int n);

// --- selection of the map window
struct TMapSelection {
    qint32 SelKind = 0; // 0 nothing, 2 point object, 3 course, 7 map line, 15 print window
    qint32 SelNumber = 0;
    qint32 SelPart = 0;
    qint32 SelIndex = 0;
    qint32 SelPosition = 0;
    qint32 SelBranch = 0;
    qint32 SelRecord = 0;
};

// Colours of the map objects.
QColor ControlsColour();       // magenta
QColor SelectedObjectColour(); // purple
QColor CourseColour();         // magenta
QColor SelectedCourseColour(); // red
QColor SelectedItemColour();   // yellow
QColor EraseColour();          // silver
QColor OtherStageColour();     // grey

// --- coordinate read-out: world co-ordinates without decimals when the map
// is calibrated and Shift is not held, else millimetres.
QString CoordinateText(double mapX, double mapY, bool calibrated, bool shift);

// --- world grid
struct TGridLabel {
    QPoint at; // window pixels
    QString text;
};
struct TGridLines {
    std::vector<QLineF> lines; // map millimetres
    std::vector<TGridLabel> labels;
};
// A direction that would need more lines than this is left out.
constexpr int MaxGridLines = 1000;
constexpr double GridStep = 500.0;
// The grid over the part of the map the view shows, from the calibration of
// the current stage.
TGridLines ComputeGrid(const TBmpViewCore &view, double rotation);

// --- course figures of the course-setting bar
struct TCourseFigures {
    bool relay = false;
    QString legs;
    QString length, length1, climb, climb1, proc, proc1, controls, controls1;
    bool locked = false;
    QString markedRoute, exchanges, branching, variants;
    QString branchingLabel;
};
// From a course record.
TCourseFigures CourseFigures(const quint8 *course);

// --- course list of the bar
struct TCourseListItem {
    QString name;
    bool shown = false;
};
// The courses of the current stage in the order of the course index.
std::vector<TCourseListItem> StageCourseList();
// Columns of the course list for its width in pixels.
inline int CourseListColumns(int width) { return qMax(0, width) / 70; }

// --- tool buttons of the bar
struct TMapToolDef {
    const char *name;
    const char *czech;
    const char *english;
    int mode;       // MapEditMode
    int objectType; // 0 unchanged
    int cursor;     // 0 the cross cursor
};
const std::vector<TMapToolDef> &MapToolDefs();
const TMapToolDef *MapToolDef(const QString &name);
// Sets the tool state for a button; false for an unknown name.
bool ApplyToolButton(const QString &name);

} // namespace vesk
