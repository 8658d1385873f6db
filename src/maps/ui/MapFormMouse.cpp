// The map window's mouse and keys: what a press, a move and a release do by
// the edit mode and the selection, and the feedback painted over the map
// while they go on.
#include "maps/ui/MapForm.h"

#include "courses/ControlOperations.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "courses/Trate.h"
#include "datastore/CourseRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlDrawingFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/BitUtils.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/VeskConfig.h"
#include "maps/CourseDrawing.h"
#include "maps/LineDrawing.h"
#include "maps/MapComments.h"
#include "maps/MapHitTests.h"
#include "maps/MapLineEdit.h"
#include "maps/MapLines.h"
#include "maps/MapTools.h"
#include "maps/MapUnits.h"
#include "maps/MapsPorts.h"
#include "maps/ui/CommentWindows.h"
#include "maps/ui/ToolMap.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vesk {

namespace F = EventField;
namespace C = CourseField;

namespace {

using TCourse = std::array<quint8, CourseBufSize>;

// Copies the record out of the shared CourseBuf, so that later loads cannot change it under the
// caller. The deleted mark is tested after the load because it is asked of the loaded record. On
// false the caller's array is left as it was.
bool readCourse(qint32 record, TCourse &course)
{
    if (record <= 0 || !LoadRecordInPlace(rkCourse, record) || IsRecordDeleted(rkCourse))
        return false;
    std::memcpy(course.data(), CourseBuf, course.size());
    return true;
}

// Leaves the course in the record buffer as written.
void writeCourse(qint32 record, const TCourse &course)
{
    // Loads the record again before overwriting it, because the buffer may hold another course by
    // now and the write goes to whatever record is loaded.
    if (!LoadRecordInPlace(rkCourse, record))
        return;
    std::memcpy(CourseBuf, course.data(), course.size());
    WriteRecordInPlace(rkCourse);
}

// The stored counts are limited before they steer loops and offsets: positions to 0..70 and
// branches to at least 1, so a course with branch count 0 is still walked once.
int coursePositions(const quint8 *c) { return std::clamp(int(GetI16(c, C::Positions)), 0, 70); }
int courseBranches(const quint8 *c) { return std::clamp(int(c[C::Branches]), 1, C::MaxBranches); }
bool relayStage() { return EventBuf[F::StageRelay(std::clamp(CurrentStage, 1, 10))] != 0; }
// The configured distance in window pixels, kept within 2 to 15: a setting of 0 acts as 2 and one
// of 40 as 15.
int clickDistance() { return std::clamp(int(VeskConfig.ClickDistance), 2, 15); }

// NotDestination inverts the pixels underneath whatever the pen's colour, so the feedback shows on
// light and dark map parts alike. It changes the painter's state; drawEditOverlay saves and
// restores it around the call.
void invertPen(QPainter &painter)
{
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
}

// A point at (0, 0) means "no point" and is skipped; with no point left the result is a null
// rectangle, which updateOverlay ignores. Points (10, 20) and (30, 25) with margin 2 cover x 8 to
// 32 and y 18 to 27.
QRect spanOf(std::initializer_list<QPoint> points, int margin)
{
    QRect r;
    for (const QPoint &p : points)
        if (!p.isNull())
            r |= QRect(p, QSize(1, 1));
    return r.isNull() ? r : r.adjusted(-margin, -margin, margin, margin);
}

// Qt draws the outline of a 6 by 6 rectangle 7 pixels wide and high, so the marker reaches 3
// pixels to each side and the vertex is exactly in its middle.
void plainMarker(QPainter &painter, QPoint p) { painter.drawRect(QRect(p - QPoint(3, 3), QSize(6, 6))); }

// Adds a cross and a second frame. It reaches 4 pixels from the point, which the 6 pixel margin of
// the update rectangles for lines covers.
void selectedMarker(QPainter &painter, QPoint p)
{
    plainMarker(painter, p);
    painter.drawLine(p - QPoint(3, 3), p + QPoint(3, 3));
    painter.drawLine(p + QPoint(-3, 3), p + QPoint(3, -3));
    painter.drawRect(QRect(p - QPoint(4, 4), QSize(8, 8)));
}

// The sizing cursor of a print-window grip.
Qt::CursorShape gripCursor(int grip)
{
    // The grips run clockwise from the top edge: 1 top, 2 top right, 3 right, 4 bottom right, 5
    // bottom, 6 bottom left, 7 left, 8 top left. Opposite grips share a cursor; 4 and 8 take the
    // default.
    switch (grip) {
    case 1:
    case 5:
        return Qt::SizeVerCursor;
    case 2:
    case 6:
        return Qt::SizeBDiagCursor;
    case 3:
    case 7:
        return Qt::SizeHorCursor;
    default:
        return Qt::SizeFDiagCursor;
    }
}

// Sections of the fork legs of a relay course share their place with the
// number label offsets of the positions from 70 down.
bool numberPlaceHoldsLegSets(const quint8 *course, int p)
{
    // Fork section n uses the place of position 71 - n, so position 70 belongs to section 1 and
    // position 62 to section 9. In a course with 3 sections the positions 68 to 70 are taken,
    // while 67 would be section 4 and is free.
    if (course[C::Legs] <= 1 || p < 62 || p > 70)
        return false;
    return 71 - p <= ForkSectionOfPosition(course, coursePositions(course));
}

} // namespace

// Has to run after createPopupMenus, or the two line actions are still null and stay without a
// handler. It should run once per window: another run would add a second connection and each click
// would act twice.
void TMapForm::initMouseEditing()
{
    DrawnPoints.clear();
    LineDrawing = StrokeMoved = RubberShown = false;
    NewLineMode = 1;
    if (Properties1)
        connect(Properties1, &QAction::triggered, this, [this] { Properties1Click(); });
    if (Changepart1)
        connect(Changepart1, &QAction::triggered, this, [this] { Changepart1Click(); });
}

// --- Qt events

void TMapForm::mousePressEvent(QMouseEvent *event)
{
    FormMouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void TMapForm::mouseMoveEvent(QMouseEvent *event)
{
    FormMouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
}

void TMapForm::mouseReleaseEvent(QMouseEvent *event)
{
    FormMouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

void TMapForm::keyPressEvent(QKeyEvent *event)
{
    // The state is read before the base handler, which may end the view frame with this very key.
    // Read afterwards, the key would also count as a map command.
    const bool frame = ViewFrameActive();
    TBMPViewForm::keyPressEvent(event);
    if (!frame)
        FormKeyDown(event->key(), event->modifiers());
}

void TMapForm::keyReleaseEvent(QKeyEvent *event)
{
    // Releasing whatever key clears ShiftAlone, so Shift has to be the key held last when a leg is
    // dropped on empty ground.
    FormKeyUp();
    TBMPViewForm::keyReleaseEvent(event);
}

// --- overlay

void TMapForm::updateOverlay(const QRect &rect)
{
    // Schedules a repaint of the feedback only; the layers below are shown as last drawn. A change
    // of stored data needs UpdateLayers instead.
    if (!rect.isNull())
        viewport()->update(rect);
}

// Gives the pixels to repaint for a line, or a null rectangle if the line cannot be loaded.
// Editing commands take it before and after a change and unite both, so that the old shape
// disappears too.
QRect TMapForm::LineRect(qint32 lineRecord) const
{
    const auto line = LoadLine(lineRecord);
    if (!line)
        return QRect();
    QRect r;
    for (int i = 1; i <= line->PointCount(); ++i) {
        double x = 0, y = 0;
        line->GetPoint(i, x, y);
        r |= QRect(QPoint(MapToWindowX(x), MapToWindowY(y)), QSize(1, 1));
    }
    // Turns the line width from millimetres into window pixels: 0.35 mm at 0.1 mm per pixel and
    // zoom 2 gives 7. The margin is then 6 for the vertex markers plus 7 for the line.
    const int pen = std::max(2, nearestInt(GetReal(EventBuf, F::CourseLineWidth) / MmPerPixel() * Zoom()));
    return r.isNull() ? r : r.adjusted(-6 - pen, -6 - pen, 6 + pen, 6 + pen);
}

// Draws from the editing state alone and changes none of it, so it can run at any paint. The
// inverting pen is confined between save and restore.
void TMapForm::drawEditOverlay(QPainter &painter)
{
    painter.save();
    invertPen(painter);
    if (LineDrawing) {
        // The stroke is redrawn from the recorded points; the straight segment still being dragged
        // is not among them and is drawn separately from PressPoint to m_rubberEnd.
        const std::vector<QPoint> stroke = DrawnPolyline(DrawnPoints);
        if (stroke.size() > 1)
            painter.drawPolyline(stroke.data(), int(stroke.size()));
        if (!m_rubberEnd.isNull())
            painter.drawLine(PressPoint, m_rubberEnd);
    }
    if (SelKind == 7 && SelNumber > 0) {
        DrawVertexMarkers(painter, SelNumber);
        // A moved vertex shows its marker at the mouse, while a segment being split shows just the
        // two new lines. A neighbour is null beyond the end of the line, so an end vertex gets one
        // rubber line.
        if (RubberShown) {
            if (SelPart == 2)
                selectedMarker(painter, DragPoint);
            if (!NeighbourBefore.isNull())
                painter.drawLine(NeighbourBefore, DragPoint);
            if (!NeighbourAfter.isNull())
                painter.drawLine(DragPoint, NeighbourAfter);
        }
    }
    if (LegDragged) {
        painter.drawLine(LegEnd1, LegBend);
        painter.drawLine(LegBend, LegEnd2);
    }
    painter.restore();
}

// A marker at every vertex; the selected vertex's marker shows it selected
// while it is not being dragged.
void TMapForm::DrawVertexMarkers(QPainter &painter, qint32 lineRecord)
{
    const auto line = LoadLine(lineRecord);
    if (!line)
        return;
    for (int i = 1; i <= line->PointCount(); ++i) {
        double x = 0, y = 0;
        line->GetPoint(i, x, y);
        const QPoint p(MapToWindowX(x), MapToWindowY(y));
        // While the vertex is dragged its stored place gets a plain marker, and drawEditOverlay
        // draws the selected one at the mouse.
        if (SelKind == 7 && SelNumber == lineRecord && SelPart == 2 && i == SelIndex && !RubberShown)
            selectedMarker(painter, p);
        else
            plainMarker(painter, p);
    }
}

// The selected control, leg or fork section of the selected course.
void TMapForm::drawSelectedPart()
{
    // Handles the three selectable parts of a course: 2 a control, 13 a leg, 14 a fork section.
    if (SelKind != 3 || SelRecord <= 0 || (SelPart != 2 && SelPart != 13 && SelPart != 14))
        return;
    TCourse course;
    if (!readCourse(SelRecord, course))
        return;
    const quint8 *c = course.data();
    const int b = std::clamp(int(SelBranch), 1, C::MaxBranches);
    const QColor colour = SelectedItemColour();
    if (SelPart == 2) {
        // For a control SelIndex is the number and SelPosition the place in the course; for the
        // other two parts SelIndex itself is the place. The values are clamped because they become
        // offsets into the record.
        const int p = std::clamp(int(SelPosition), 0, C::MaxPosition);
        DrawCourseControl(SelIndex, c[C::Sequence(p, b)], p, GetReal(EventBuf, F::CourseCircleDiameter), true,
                          GetI16(c, C::LabelX(p, b)), GetI16(c, C::LabelY(p, b)), colour);
    } else if (SelPart == 13) {
        const int p = std::clamp(int(SelIndex), 0, C::MaxPosition);
        // A leg runs from the object at its position to the next control of the same branch, which
        // need not be at the next position. If either end is missing, nothing is drawn.
        const int from = CourseObjectAt(c, p, b);
        const int to = NextBranchControl(c, p, coursePositions(c), b);
        if (from > 0 && to > 0)
            DrawLeg(from, to, GetU16(c, C::LegLine(p, b)), colour);
    } else {
        DrawForkSection(c, SelIndex, b, colour);
    }
}

// --- tools

void TMapForm::selectTool(const QString &name)
{
    // The tool bar does the switch when there is one. Without it the tool is applied directly, and
    // the cursor is set here if the tool has a definition.
    if (ToolMap) {
        ToolMap->ToolClick(name);
        return;
    }
    if (ApplyToolButton(name))
        if (const TMapToolDef *def = MapToolDef(name))
            SetMapCursor(def->cursor);
}

// --- press

void TMapForm::FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos)
{
    // While a view frame is being drawn the mouse belongs to the base view, whatever the edit mode
    // is.
    if (ViewFrameActive()) {
        TBMPViewForm::FormMouseDown(button, pos);
        return;
    }
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    if (button == Qt::RightButton && MapEditMode != 2) {
        // A right press in another tool goes back to selecting; a stroke
        // under way is dropped.
        if (LineDrawing) {
            updateOverlay(m_strokeRect);
            DrawnPoints.clear();
            LineDrawing = false;
            m_rubberEnd = QPoint();
        }
        selectTool(QStringLiteral("sbEdit"));
        return;
    }
    // Each press starts without a drag. Null leg ends keep FormMouseMove from bending a leg until
    // a press has hit one and set them.
    ObjectDragged = LegDragged = PrintWindowChanged = false;
    LegEnd1 = LegEnd2 = QPoint();
    const double mx = ScreenToMapX(pos.x()), my = ScreenToMapY(pos.y());
    switch (MapEditMode) {
    case 1:
        placeObject(mx, my);
        return;
    case 4:
    // Modes 4, 5 and 10 are one-shot: the called method goes back to mode 2 whether or not the
    // press could be used.
    case 10:
        setObjectField(mx, my);
        return;
    case 5:
        setNumberPosition(mx, my);
        return;
    case 6:
    case 7:
        // Modes 6 and 7 only remember the map point here. The shift is the difference to the
        // release point, worked out in FormMouseUp.
        PressMapPoint = {mx, my};
        SetMapCursor(MapEditMode == 6 ? crMoveMap : crMoveCoor);
        return;
    case 8:
        LineMouseDown(pos.x(), pos.y());
        return;
    case 11: {
        // In this mode a hit leaves the line selected. Its number is copied before Deselect clears
        // it, and SetLegRoute then selects the leg of SavedSelection again and stores the line as
        // its route.
        if (LineClick(button, pos.x(), pos.y()) && SelKind == 7) {
            const qint32 line = SelNumber;
            Deselect(0);
            SetLegRoute(line);
        }
        // The mode ends after one press, hit or miss, so pressing beside the lines cancels the
        // choice.
        MapEditMode = 2;
        SetMapCursor(0);
        return;
    }
    case 12:
        // With object type 1 the press sets the suggested location of the comment last used and
        // ends the mode; otherwise it starts a new comment at the pressed window point.
        // LastCommentLabel turns null by itself when its label is destroyed, hence the test.
        if (MapObjectType == 1) {
            if (LastCommentLabel && LastCommentLabel->ioComment()) {
                LastCommentLabel->ioComment()->SuggestedLocation = {mx, my};
                MarkCommentsChanged();
                UpdateLayers(viewport()->rect());
            }
            SetMapCursor(0);
            MapEditMode = 2;
        } else {
            NewComment(cotPosition, pos.x(), pos.y());
        }
        return;
    default:
        selectPress(button, modifiers, pos);
    }
}

void TMapForm::placeObject(double mx, double my)
{
    // A number of 0 or less means that nothing was added. The edit mode is not changed, so the
    // next press places another object of the same type.
    const int number = AddPointObject(MapObjectType, true, mx, my);
    Deselect(0);
    if (number <= 0)
        return;
    // A new control touches only its own pixels, with a small margin; for other objects the whole
    // window is drawn anew.
    if (IsControlCode(number))
        UpdateLayers(ObjectRect(number).adjusted(-4, -4, 4, 4));
    else
        UpdateLayers(viewport()->rect());
}

// Modes 4 (the code label's place) and 10 (the rotation of a crossing point).
void TMapForm::setObjectField(double mx, double my)
{
    // The mode is copied first because it is reset at once: even a press that cannot be used has
    // to end the one-shot mode.
    const int mode = MapEditMode;
    MapEditMode = 2;
    SetMapCursor(0);
    if (SelKind != 2 || !LoadControl(CurrentStage, SelNumber))
        return;
    const QRect before = ObjectRect(SelNumber);
    // Loaded a second time because ObjectRect may use the control buffer too, and the lines below
    // change whatever record is in it.
    LoadControl(CurrentStage, SelNumber);
    const double dx = mx - GetReal(ControlBuf, ControlField::X), dy = my - GetReal(ControlBuf, ControlField::Y);
    if (mode == 4) {
        // The offset from the object is rounded to whole millimetres and stored in tenths: 3.4 mm
        // becomes 30.
        SetI16(ControlBuf, ControlField::LabelDX, qint16(nearest(dx) * 10));
        SetI16(ControlBuf, ControlField::LabelDY, qint16(nearest(dy) * 10));
        ControlBuf[ControlField::LabelPlacement] = 5;
    } else {
        // The angle is in radians and stored in hundredths: a quarter turn, about 1.571, becomes
        // 157.
        SetI16(ControlBuf, ControlField::CrossingAngle, qint16(nearest(VectorAngle(dx, dy) * 100)));
    }
    PropagateControlToStages();
    // The rectangle from before the change is united with the new one, or the old drawing would
    // remain where the new one does not cover it.
    UpdateLayers((before | ObjectRect(SelNumber)).adjusted(-4, -4, 4, 4));
}

void TMapForm::setNumberPosition(double mx, double my)
{
    MapEditMode = 2;
    SetMapCursor(0);
    TCourse course;
    if (SelKind != 3 || SelPart != 2 || !readCourse(SelRecord, course))
        return;
    const int p = std::clamp(int(SelPosition), 0, C::MaxPosition), b = std::clamp(int(SelBranch), 1, C::MaxBranches);
    // Storing an offset here would overwrite data of the fork legs, so the change is refused with
    // a message.
    if (numberPlaceHoldsLegSets(course.data(), p)) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Pozici čísla u této kontroly nelze uložit: její místo v trati patří "
                                                "úsekům štafety."),
                                 QStringLiteral("The number position of this control cannot be stored: its place in "
                                                "the course holds the relay legs.")),
                     mtWarning, mbOK);
        return;
    }
    // SelIndex is the control's number. The press is stored relative to the control, so the number
    // label keeps its distance when the control moves.
    if (!LoadControl(CurrentStage, SelIndex))
        return;
    const double x = GetReal(ControlBuf, ControlField::X), y = GetReal(ControlBuf, ControlField::Y);
    const QRect before = CourseRect(SelRecord);
    // As with the code label, whole millimetres stored in tenths. The field belongs to the
    // position and the branch, so the same control can have its number elsewhere in another
    // branch.
    SetI16(course.data(), C::LabelX(p, b), qint16(nearest(mx - x) * 10));
    SetI16(course.data(), C::LabelY(p, b), qint16(nearest(my - y) * 10));
    writeCourse(SelRecord, course);
    UpdateLayers((before | CourseRect(SelRecord)).adjusted(-4, -4, 4, 4));
}

// Modes 2 and 9: what the press hits becomes the selection.
void TMapForm::selectPress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos)
{
    // The order of the tests decides what wins where things overlap: the print window, the parts
    // of the selected course, point objects, legs of shown courses, map lines and last the empty
    // map.
    if (MapEditMode == 2 && pressPrintWindow(pos))
        return;
    if (MapEditMode == 2 && SelKind == 3 && pressSelectedCourse(button, pos))
        return;
    // The stage's objects are read once for the tests of this press.
    const TObjectPlaces places;
    // With a line selected, objects and legs are passed over, so that a vertex lying on a control
    // can still be picked.
    if (EventBuf[F::ShowAllControls] != 0 && SelKind != 7 && pressPointObject(places, button, pos))
        return;
    // Mode 9 works on controls alone, so a press that hit none ends here and keeps the selection.
    if (MapEditMode == 9)
        return;
    if (SelKind != 7) {
        // A press that leaves the selected course starts the cycling through branches from 1
        // again.
        BranchCycle = 1;
        if (pressCourseLeg(places, pos)) {
            if (button == Qt::RightButton)
                OpenPopupMenu(PopupMenu3, pos);
            return;
        }
    }
    if (LineClick(button, pos.x(), pos.y()))
        return;
    // A right press that hit nothing returns to the placing tool used before, found by its mode
    // and MapObjectType. Holding Ctrl skips this.
    if (button == Qt::RightButton && !(modifiers & Qt::ControlModifier) && PrevMapEditMode == 1) {
        for (const TMapToolDef &def : MapToolDefs())
            if (def.mode == 1 && def.objectType == MapObjectType) {
                selectTool(QString::fromLatin1(def.name));
                break;
            }
        return;
    }
    // Nothing was hit: the base view gets the press for its own dragging, and the selection is
    // cleared.
    TBMPViewForm::FormMouseDown(button, pos);
    Deselect(0);
}

bool TMapForm::pressPrintWindow(QPoint pos)
{
    const QRect shown = PrintWindowRect();
    if (shown.isNull())
        return false;
    // The corners are kept as stored, not as a sorted rectangle, because the grips refer to
    // particular edges.
    const int x1 = MapToWindowX(GetReal(EventBuf, F::PrintWindowX1)), y1 = MapToWindowY(GetReal(EventBuf, F::PrintWindowY1));
    const int x2 = MapToWindowX(GetReal(EventBuf, F::PrintWindowX2)), y2 = MapToWindowY(GetReal(EventBuf, F::PrintWindowY2));
    const int grip = HitPrintWindow(x1, y1, x2, y2, pos, clickDistance());
    if (grip == 0)
        return false;
    PrintWindowGrip = grip;
    PrintWindowPixels.setCoords(x1, y1, x2, y2);
    viewport()->setCursor(gripCursor(grip));
    // Selecting is skipped when the print window is selected already; the grip and the start
    // pixels above are taken at each press.
    if (SelKind != 15) {
        Deselect(0);
        SetSelection(15, 0, 0, 0, 0, 0, 0);
        updateOverlay(shown.adjusted(-8, -8, 8, 8));
    }
    return true;
}

// Tests the controls of the selected course first and then its legs, branch by branch. Returns
// false when neither is hit, so that selectPress goes on to the other objects.
bool TMapForm::pressSelectedCourse(Qt::MouseButton button, QPoint pos)
{
    TCourse course;
    if (!readCourse(SelRecord, course))
        return false;
    const quint8 *c = course.data();
    const double mx = ScreenToMapX(pos.x()), my = ScreenToMapY(pos.y());
    // Copied because the selection is rewritten below while the course record is still needed.
    const qint32 record = SelRecord;
    TCourseControlHit control;
    // The position goes in only when a control is selected, 0 otherwise; together with BranchCycle
    // it lets the hit test take account of the previous press.
    if (HitCourseControl(c, mx, my, SelPart == 2 ? SelPosition : 0, BranchCycle, control)) {
        Deselect(record);
        SetSelection(3, record, 2, control.number, control.position, control.branch, record);
        const bool wholeRelay = control.branch > 1;
        LoadCourseById(wholeRelay ? 1 : 0, true, record, 0, wholeRelay ? 0 : 1, 0, control.branch, false);
        UpdateLayers(ObjectRect(control.number).adjusted(-6, -6, 6, 6));
        if (button == Qt::RightButton) {
            // The flags must be read before the menu opens, since PopupMenu2Popup shows what they
            // hold at that moment.
            ReadPopupFlags(c, control.position);
            OpenPopupMenu(PopupMenu2, pos);
        }
        return true;
    }
    for (int b = 1; b <= courseBranches(c); ++b) {
        TLegHit leg;
        if (!HitLeg(c, b, *this, pos, clickDistance(), leg))
            continue;
        // Has to be worked out before Deselect clears the selection it compares with.
        const bool again = SelPart == 13 && SelIndex == leg.position && SelBranch == b;
        Deselect(record);
        CurrentBranch = b;
        int first = 0, last = 0;
        FindForkBounds(c, leg.position, first, last);
        LegEnd1 = leg.from;
        LegEnd2 = leg.to;
        // A second press on the same leg widens the selection from the leg (part 13) to its fork
        // section (part 14). This needs a relay stage and a section that fewer branches run
        // through than the course has; otherwise the leg is selected again.
        if (relayStage() && again && CountBranchesInRange(c, first, last, false) < courseBranches(c)) {
            SetSelection(3, record, 14, leg.position, 0, b, record);
            // For a fork section the bent leg is stretched between the objects that bound the
            // fork, taken from branch 1, and not between the ends of the pressed leg. If the fork
            // reaches past the last position, the next control after its beginning is used. A
            // missing object leaves the leg's own end in place.
            const int a = CourseObjectAt(c, first, 1);
            const int e = last <= coursePositions(c) ? CourseObjectAt(c, last, 1) : NextBranchControl(c, first, coursePositions(c), 1);
            if (a > 0 && LoadControl(CurrentStage, a))
                LegEnd1 = {MapToWindowX(GetReal(ControlBuf, ControlField::X)), MapToWindowY(GetReal(ControlBuf, ControlField::Y))};
            if (e > 0 && LoadControl(CurrentStage, e))
                LegEnd2 = {MapToWindowX(GetReal(ControlBuf, ControlField::X)), MapToWindowY(GetReal(ControlBuf, ControlField::Y))};
        } else {
            SetSelection(3, record, 13, leg.position, 0, b, record);
        }
        UpdateLayers(CourseRect(record).adjusted(-4, -4, 4, 4));
        if (button == Qt::RightButton)
            OpenPopupMenu(PopupMenu3, pos);
        return true;
    }
    return false;
}

bool TMapForm::pressPointObject(const TObjectPlaces &places, Qt::MouseButton button, QPoint pos)
{
    const double mx = ScreenToMapX(pos.x()), my = ScreenToMapY(pos.y());
    const TObjectHit hit = HitPointObject(places, mx, my, SelKind == 2 ? SelNumber : 0);
    // In mode 9 an object that is not a control counts as no hit.
    if (hit.number == 0 || (MapEditMode == 9 && !IsControlCode(hit.number)))
        return false;
    // The previously selected object is repainted as well, since it loses its selected look.
    const QRect before = SelKind == 2 ? ObjectRect(SelNumber) : QRect();
    Deselect(hit.number);
    SetSelection(2, hit.number, 0, 0, 0, 0, hit.record);
    UpdateLayers((before | ObjectRect(hit.number)).adjusted(-4, -4, 4, 4));
    if (button == Qt::RightButton) {
        MapObjectType = quint8(ObjectTypeOfNumber(hit.number));
        OpenPopupMenu(PopupMenu1, pos);
    } else if (MapEditMode == 2) {
        // The cursor shows that the object can be dragged. FormMouseUp recognises it by its number
        // and takes it back.
        SetMapCursor(crMoveCont);
    } else if (MapEditMode == 9 && LoadControl(CurrentStage, hit.number)) {
        // The circle is divided into 16 sectors. An angle of 1.0 gives 1.0 / 6.283 * 16 = 2.5, so
        // sector 3 and bit 2; the clamp catches a full turn, which would give 17. The exclusive or
        // makes a second press on the sector close the gap again.
        const double angle = VectorAngle(mx - GetReal(ControlBuf, ControlField::X), my - GetReal(ControlBuf, ControlField::Y));
        const int sector = std::clamp(int(angle / (2 * std::numbers::pi) * 16) + 1, 1, 16);
        SetU32(ControlBuf, ControlField::CircleGaps, GetU32(ControlBuf, ControlField::CircleGaps) ^ (1u << (sector - 1)));
        PropagateControlToStages();
        UpdateLayers(ObjectRect(hit.number).adjusted(-4, -4, 4, 4));
    }
    return true;
}

// A leg of a shown course of the stage, in the order of the course index.
bool TMapForm::pressCourseLeg(const TObjectPlaces &places, QPoint pos)
{
    // The record numbers are collected first and the legs tested afterwards, because readCourse
    // loads records and could disturb the walk through the index. The count limits the walk even
    // if the index does not come to an end.
    std::vector<qint32> shown;
    const qint32 count = RecordCount(rkCourse);
    qint32 r = FirstRecord(rkCourse);
    for (qint32 i = 0; i < count && r > 0; ++i, r = NextRecord(rkCourse)) {
        ReadRecordInPlace(rkCourse);
        // Only courses of the current stage that are marked as shown in the list can be picked on
        // the map.
        if (!IsRecordDeleted(rkCourse) && GetU16(CourseBuf, C::Stage) == CurrentStage && CourseBuf[C::ShownInList] != 0)
            shown.push_back(GetRecordId(rkCourse));
    }
    for (qint32 record : shown) {
        TCourse course;
        if (!readCourse(record, course))
            continue;
        const quint8 *c = course.data();
        for (int b = 1; b <= courseBranches(c); ++b) {
            TLegHit leg;
            // The object places read once by selectPress are handed in, so they need not be read
            // again for each course and branch.
            if (!HitLeg(c, b, *this, pos, clickDistance(), leg, &places))
                continue;
            // The information and the tool bar's selected course follow the picked leg before it
            // becomes the selection.
            ShowCourseInfo(c);
            if (ToolMap)
                ToolMap->SelectCourseQuietly(GetText(c, C::Name, 30).trimmed());
            Deselect(record);
            SetSelection(3, record, 13, leg.position, 0, b, record);
            // With the ends set, a drag can bend the leg in the same press that selected it.
            LegEnd1 = leg.from;
            LegEnd2 = leg.to;
            UpdateLayers(CourseRect(record).adjusted(-4, -4, 4, 4));
            return true;
        }
    }
    return false;
}

// --- move

void TMapForm::FormMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos)
{
    // The coordinates follow the mouse in all modes, even without a button and during a view
    // frame, so this comes before the early returns.
    if (VeskConfig.ShowCoordinates && MapsPorts.SetCoordinatesText)
        MapsPorts.SetCoordinatesText(CoordinateText(ScreenToMapX(pos.x()), ScreenToMapY(pos.y()), GpsPointsDefined(),
                                                    modifiers & Qt::ShiftModifier));
    if (ViewFrameActive()) {
        TBMPViewForm::FormMouseMove(buttons, pos);
        return;
    }
    const bool left = buttons & Qt::LeftButton;
    // Line drawing goes on between clicks, so mode 8 is the one mode that follows the mouse
    // without the left button.
    if (!left && MapEditMode != 8)
        return;
    // Modes 6 and 7 do their work at the release and mode 9 at the press.
    if (MapEditMode == 6 || MapEditMode == 7 || MapEditMode == 9)
        return;
    if (MapEditMode == 8) {
        LineMouseMove(buttons, pos.x(), pos.y());
    } else if (SelKind == 2) {
        // The move sets nothing but the flag; the new place is taken at the release. A click
        // without a move therefore leaves the object where it is.
        ObjectDragged = true;
    } else if (SelKind == 3 && SelPart != 2 && !LegEnd1.isNull() && !LegEnd2.isNull()) {
        const QRect before = m_legRect;
        LegBend = pos;
        LegDragged = true;
        // The old and the new rectangle are both repainted, so that the previous position of the
        // bent leg is wiped. The margin leaves room for the pen.
        m_legRect = spanOf({LegEnd1, LegBend, LegEnd2}, 2);
        updateOverlay(before | m_legRect);
    } else if (SelKind == 15 && PrintWindowGrip > 0) {
        movePrintWindow(modifiers, pos);
    } else if (SelKind == 7 && (SelPart == 2 || SelPart == 13)) {
        DragVertex(pos.x(), pos.y());
    } else {
        TBMPViewForm::FormMouseMove(buttons, pos);
    }
}

void TMapForm::movePrintWindow(Qt::KeyboardModifiers modifiers, QPoint pos)
{
    const QRect before = QRect(PrintWindowPixels.topLeft(), PrintWindowPixels.bottomRight()).normalized();
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    PrintWindowPixels.getCoords(&x1, &y1, &x2, &y2);
    const int w = x2 - x1, h = y2 - y1;
    const bool shift = modifiers & Qt::ShiftModifier;
    const int g = PrintWindowGrip;
    // Each block moves one edge, and a corner grip is in two of them: grip 2 moves the top and the
    // right edge. With Shift the opposite edge follows at the old distance, so the window moves
    // without changing size: x from 100 to 300 dragged by grip 3 to 350 becomes 150 to 350.
    if (g == 1 || g == 2 || g == 8) {
        y1 = pos.y();
        if (shift)
            y2 = y1 + h;
    }
    if (g == 2 || g == 3 || g == 4) {
        x2 = pos.x();
        if (shift)
            x1 = x2 - w;
    }
    if (g == 4 || g == 5 || g == 6) {
        y2 = pos.y();
        if (shift)
            y1 = y2 - h;
    }
    if (g == 6 || g == 7 || g == 8) {
        x1 = pos.x();
        if (shift)
            x2 = x1 + w;
    }
    // The edges may cross while dragging. They are kept unsorted here, so the grip stays on its
    // edge, and sorted at the release.
    PrintWindowPixels.setCoords(x1, y1, x2, y2);
    PrintWindowChanged = true;
    const QRect after = QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized();
    // The stored frame disappears while the dragged one shows.
    updateOverlay((before | after | PrintWindowRect()).adjusted(-8, -8, 8, 8));
}

// --- release

void TMapForm::FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos)
{
    Q_UNUSED(modifiers);
    const double mx = ScreenToMapX(pos.x()), my = ScreenToMapY(pos.y());
    switch (MapEditMode) {
    case 6: {
        const int s = std::clamp(CurrentStage, 1, 10);
        // The map corner moves by the distance from press to release: pressed at x = 100 mm and
        // released at 130, the left edge moves 30 mm to the right. It is stored for the current
        // stage.
        const double left = GetReal(EventBuf, F::StageMapCornerX(s)) + mx - PressMapPoint.x();
        const double bottom = GetReal(EventBuf, F::StageMapCornerY(s)) + my - PressMapPoint.y();
        SetReal(EventBuf, F::StageMapCornerX(s), left);
        SetReal(EventBuf, F::StageMapCornerY(s), bottom);
        WriteEventSettings();
        // The stored value is measured from the bottom of the map frame and PlaceBitmap expects it
        // from the top, hence the subtraction.
        PlaceBitmap(left, MapFrameMm - bottom);
        SetMapCursor(0);
        ResetEditMode();
        return;
    }
    case 7:
        // Passes on the distance from press to release in map millimetres. Objects in many places
        // may be affected, so the whole window is drawn anew.
        StretchControls(1, mx - PressMapPoint.x(), my - PressMapPoint.y());
        UpdateLayers(viewport()->rect());
        SetMapCursor(0);
        ResetEditMode();
        return;
    case 8:
        LineMouseUp(button, pos.x(), pos.y());
        return;
    case 9:
        return;
    case 13:
        UpdateLayers(viewport()->rect());
        SetMapCursor(0);
        ResetEditMode();
        return;
    default:
        break;
    }
    // Takes back the cursor that pressPointObject set, also when the object was only clicked.
    if (MapEditMode == 2 && CursorNo() == crMoveCont)
        SetMapCursor(0);
    // The selection tells what was being dragged and the flags whether the mouse really moved;
    // without a move the base view gets the release.
    if (SelKind == 15) {
        releasePrintWindow();
    } else if (SelKind == 2 && ObjectDragged) {
        dropObject(mx, my);
    } else if (SelKind == 3 && LegDragged) {
        dropLeg(mx, my);
    } else if (SelKind == 7 && (SelPart == 2 || SelPart == 13) && RubberShown) {
        DropVertex(pos.x(), pos.y());
    } else {
        TBMPViewForm::FormMouseUp(pos);
    }
    ObjectDragged = LegDragged = false;
}

void TMapForm::releasePrintWindow()
{
    if (PrintWindowChanged) {
        int px1 = 0, py1 = 0, px2 = 0, py2 = 0;
        PrintWindowPixels.getCoords(&px1, &py1, &px2, &py2);
        double x1 = ScreenToMapX(px1), y1 = ScreenToMapY(py1), x2 = ScreenToMapX(px2), y2 = ScreenToMapY(py2);
        // x1 the left edge, y1 the top edge.
        if (x1 > x2)
            std::swap(x1, x2);
        // The top edge has the larger map value because map y grows upwards: edges released at 40
        // and 90 are stored as y1 = 90 and y2 = 40.
        if (y1 < y2)
            std::swap(y1, y2);
        // Taken before the new values are written, as PrintWindowRect reads the settings.
        const QRect before = PrintWindowRect();
        SetReal(EventBuf, F::PrintWindowX1, x1);
        SetReal(EventBuf, F::PrintWindowY1, y1);
        SetReal(EventBuf, F::PrintWindowX2, x2);
        SetReal(EventBuf, F::PrintWindowY2, y2);
        WriteEventSettings();
        PrintWindowChanged = false;
        updateOverlay((before | PrintWindowRect() | PrintWindowPixels.normalized()).adjusted(-8, -8, 8, 8));
    }
    PrintWindowGrip = 0;
    // The grip's cursor was set on the viewport directly and left the cursor number alone, so the
    // number still tells which cursor to restore.
    viewport()->setCursor(MapCursor(CursorNo()));
}

void TMapForm::dropObject(double mx, double my)
{
    // In a locked stage the drop is ignored and the object stays at its stored place.
    if (EventBuf[F::StageLocked(std::clamp(CurrentStage, 1, 10))] != 0)
        return;
    const int number = SelNumber;
    // The legs of the courses through the object move with it.
    const std::vector<qint32> courses = CoursesHoldingCode(number);
    // All rectangles are gathered before the coordinates change, since they are worked out from
    // the stored records.
    QRect before = ObjectRect(number);
    for (const qint32 r : courses)
        before |= CourseRect(r);
    // Loaded after the rectangles, so that ControlBuf holds the moved object when its coordinates
    // are overwritten.
    if (!LoadControl(CurrentStage, number))
        return;
    SetReal(ControlBuf, ControlField::X, mx);
    SetReal(ControlBuf, ControlField::Y, my);
    PropagateControlToStages();
    // With automatic lengths on, its courses get their new lengths.
    if (!courses.empty())
        RecalcCourseLengths(number);
    // Moving a GPS point asks for its UTM values and calibrates anew whatever the dialog returned;
    // then the whole window is drawn, not just the surroundings of the object.
    if (ObjectTypeOfNumber(number) == potGps) {
        EditControlUTM(number);
        CalibrateFromGpsPoints();
        UpdateLayers(viewport()->rect());
    } else {
        QRect after = ObjectRect(number);
        for (const qint32 r : courses)
            after |= CourseRect(r);
        UpdateLayers((before | after).adjusted(-4, -4, 4, 4));
    }
    SetMapCursor(0);
    if (ToolMap) {
        // The bar shows data of one course. They are refreshed only if that course runs through
        // the moved object.
        const qint32 shown = FindCourseByName(CurrentStage, TrimRightSpaces(ToolMap->SelectedCourseName()));
        if (shown > 0 && std::find(courses.begin(), courses.end(), shown) != courses.end()
            && LoadRecordInPlace(rkCourse, shown))
            ToolMap->ShowCourseInfo(CourseBuf);
        ToolMap->update();
    }
    CommentsOnControlMoved(number, mx, my);
}

void TMapForm::dropLeg(double mx, double my)
{
    // The feedback is removed before the tests, so the bent leg disappears even when the drop is
    // refused.
    updateOverlay(m_legRect);
    LegDragged = false;
    m_legRect = QRect();
    if (ToolMap && ToolMap->IsCourseLocked(true))
        return;
    TCourse course;
    if (!readCourse(SelRecord, course))
        return;
    const int positions = coursePositions(course.data());
    // The first and the last leg are the ends of the course: with 5 positions those at index 0 and
    // 5.
    const bool end = SelIndex == 0 || SelIndex == positions;
    const TObjectHit hit = HitPointObject(mx, my, 0);
    int number = hit.number;
    // On empty ground a drop counts only with Shift alone held, and then creates a new control.
    // Controls, map exchanges and numbers 901 to 1000 are taken on any leg, a start or finish only
    // on an end leg.
    const bool accepted = number == 0 ? ShiftAlone
                                      : IsControlCode(number) || IsMapExchangeCode(number)
            || (number >= 901 && number <= 1000) || ((IsStartCode(number) || IsFinishCode(number)) && end);
    if (!accepted)
        return;
    if (number == 0) {
        number = AddPointObject(potControl, false, mx, my);
        if (number <= 0)
            return;
    }
    const QRect before = CourseRect(SelRecord);
    // Read again because adding the control may have changed stored data since the first read;
    // writing back the older copy would undo that.
    if (!readCourse(SelRecord, course))
        return;
    quint8 *c = course.data();
    const int branch = std::clamp(int(SelBranch), 1, C::MaxBranches);
    // A start replaces the code at position 0 and a finish the one after the last position, 6 in a
    // course with 5. Anything else is inserted at the leg, as part of the fork when a fork section
    // is selected in a relay stage.
    if (IsStartCode(number)) {
        SetU16(c, C::Code(0, 1), quint16(number));
    } else if (IsFinishCode(number)) {
        SetU16(c, C::Code(std::min(positions + 1, int(C::MaxPosition)), 1), quint16(number));
    } else {
        InsertControlIntoCourse(c, number, SelIndex, relayStage() && SelPart == 14, branch);
    }
    writeCourse(SelRecord, course);
    ShowCourseInfo(c);
    CurrentBranch = branch;
    SelBranch = branch;
    UpdateLayers((before | CourseRect(SelRecord)).adjusted(-4, -4, 4, 4));
    // Comments on the positions after the leg move on only when the course
    // got a position; a start or finish put in place of another moves none.
    if (coursePositions(c) > positions)
        CommentsOnControlInsertedIntoCourse(SelRecord, SelIndex);
}

// --- keys

void TMapForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // True only for Shift without another modifier; pressing any other key sets it to false.
    // dropLeg uses it to allow a new control on empty ground.
    ShiftAlone = key == Qt::Key_Shift && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
    if (key != Qt::Key_Delete)
        return;
    // The commands refuse a locked stage or course with their messages.
    if (SelKind == 2) {
        Remove1Click();
    } else if (SelKind == 3 && SelPart == 2) {
        Removecontrolfromcourse1Click();
    } else if (SelKind == 7) {
        DeleteLineOrVertex();
    }
}

void TMapForm::FormKeyUp() { ShiftAlone = false; }

// --- line drawing

void TMapForm::LineMouseDown(int x, int y)
{
    const QPoint p(x, y);
    // The first press opens the stroke with a fixed point. Later presses only set the start of the
    // next straight segment, because the points so far are kept in DrawnPoints.
    if (!LineDrawing) {
        DrawnPoints.clear();
        DrawnPoints << DrawnPointEntry(p, true);
        m_strokeRect = spanOf({p}, 2);
    }
    PressPoint = LastMousePoint = p;
    LineDrawing = true;
    StrokeMoved = false;
}

void TMapForm::LineMouseMove(Qt::MouseButtons buttons, int x, int y)
{
    const QPoint p(x, y);
    // Moves before the first press, or still on the press point, are ignored, so a plain click
    // does not count as a movement.
    if (!LineDrawing || (p == PressPoint && !StrokeMoved))
        return;
    // With the button held a straight segment is stretched from the press point and nothing is
    // recorded until the release. With the button up the line is drawn freehand and each move adds
    // a loose point.
    if (buttons & Qt::LeftButton) {
        const QRect before = spanOf({PressPoint, m_rubberEnd}, 2);
        m_rubberEnd = p;
        updateOverlay(before | spanOf({PressPoint, p}, 2));
    } else {
        QPoint last;
        bool fixed = false, kept = false;
        if (!DrawnPoints.isEmpty())
            ParseDrawnPoint(DrawnPoints.last(), last, fixed, kept);
        // The point of the last release is already recorded as a fixed one and is not added again.
        if (p != ReleasePoint)
            DrawnPoints << DrawnPointEntry(p, false);
        const QRect segment = spanOf({last, p}, 2);
        // The stroke's rectangle grows with each part, so the whole stroke can be wiped when it is
        // finished or dropped.
        m_strokeRect |= segment;
        updateOverlay(segment);
    }
    StrokeMoved = true;
    LastMousePoint = p;
}

void TMapForm::LineMouseUp(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton)
        return;
    const QPoint p(x, y);
    // A release away from the press ends a straight segment with a fixed point. A click in place
    // finishes the stroke, but only if there is more than its first point; the very first click
    // therefore just starts it.
    if (p != PressPoint) {
        DrawnPoints << DrawnPointEntry(p, true);
        const QRect segment = spanOf({PressPoint, p, m_rubberEnd}, 2);
        m_strokeRect |= segment;
        m_rubberEnd = QPoint();
        updateOverlay(segment);
    } else if (DrawnPoints.size() > 1) {
        finishStroke();
    }
    StrokeMoved = false;
    ReleasePoint = p;
}

void TMapForm::finishStroke()
{
    // The area is repainted before the rectangle is cleared, otherwise the inverted stroke would
    // stay on the map.
    updateOverlay(m_strokeRect);
    m_strokeRect = QRect();
    m_rubberEnd = QPoint();
    SmoothDrawnPoints(DrawnPoints, VeskConfig.Smooth);
    std::vector<QPointF> points;
    for (const QPoint &p : KeptDrawnPoints(DrawnPoints))
        points.emplace_back(ScreenToMapX(p.x()), ScreenToMapY(p.y()));
    DrawnPoints.clear();
    LineDrawing = false;
    // Mode 2, set by Changepart1Click, puts the stroke in place of a part of the selected line. It
    // holds for one stroke, after which new lines are drawn normally again.
    if (NewLineMode == 2) {
        const QRect before = LineRect(SelNumber);
        ReplaceLinePart(SelNumber, points);
        UpdateLayers(before | LineRect(SelNumber));
        NewLineMode = 1;
        MapEditMode = 2;
        SetMapCursor(0);
        return;
    }
    const int purpose = NewLinePurpose;
    qint32 comment = 0;
    // Purposes 2 and 3 tie the line to the comment last used. If there is none, the line is
    // created with purpose 0 as an ordinary one.
    if ((purpose == 2 || purpose == 3) && LastCommentLabel && LastCommentLabel->ioComment())
        comment = LastCommentLabel->ioComment()->Id;
    const qint32 line = CreateDrawnLine(points, {ScreenToMapX(PressPoint.x()), ScreenToMapY(PressPoint.y())},
                                        comment > 0 ? purpose : 0, comment);
    // A line for a comment ends the drawing. In the other case the mode stays, so the next press
    // starts another line.
    if (purpose == 2 || purpose == 3) {
        ResetEditMode();
        SetMapCursor(0);
        UpdateLayers(viewport()->rect());
    } else {
        UpdateLayers(LineRect(line));
    }
}

// --- picking and editing lines

bool TMapForm::LineClick(Qt::MouseButton button, int x, int y)
{
    const QPoint at(x, y);
    // A selected line is tested for its vertices and segments first; if neither is hit, any line
    // under the press can become the selection.
    if (SelKind == 7) {
        if (const auto line = LoadLine(SelNumber)) {
            // With a line selected, a right press opens its menu wherever it falls on the map.
            if (button == Qt::RightButton) {
                OpenPopupMenu(pmRoute, at);
                return true;
            }
            // The distance in pixels is turned into map millimetres: 5 pixels at zoom 2 and 0.1 mm
            // per pixel are 0.25 mm.
            const double tolerance = clickDistance() / Zoom() * MmPerPixel();
            // Vertices count from 1. A number outside the line gives a null point, which the
            // drawing takes as "no neighbour".
            auto windowPoint = [&](int i) {
                if (i < 1 || i > line->PointCount())
                    return QPoint();
                double vx = 0, vy = 0;
                line->GetPoint(i, vx, vy);
                return QPoint(MapToWindowX(vx), MapToWindowY(vy));
            };
            // Vertices are tested before segments, because a vertex also lies on the segments that
            // meet there and could not be picked otherwise.
            if (const int v = HitLineVertex(*line, ScreenToMapX(x), ScreenToMapY(y), tolerance)) {
                SetSelection(7, SelNumber, 2, v, 0, 0, -1);
                DragPoint = windowPoint(v);
                NeighbourBefore = windowPoint(v - 1);
                NeighbourAfter = windowPoint(v + 1);
                updateOverlay(LineRect(SelNumber));
                return true;
            }
            // Segment i joins the vertices i and i + 1. Dragging it will put a new vertex between
            // these two.
            if (const int i = HitLineSegment(*line, *this, at, clickDistance())) {
                SetSelection(7, SelNumber, 13, i, 0, 0, -1);
                DragPoint = at;
                NeighbourBefore = windowPoint(i);
                NeighbourAfter = windowPoint(i + 1);
                updateOverlay(LineRect(SelNumber));
                return true;
            }
        }
    }
    const qint32 r = HitLineOrArea(*this, at, clickDistance());
    if (r <= 0)
        return false;
    // In mode 11 the deselecting is left to FormMouseDown, which first has to read the number of
    // the picked line.
    if (MapEditMode != 11)
        Deselect(0);
    SetSelection(7, r, 0, 0, 0, 0, r);
    UpdateLayers(LineRect(r));
    return true;
}

void TMapForm::DragVertex(int x, int y)
{
    // The stored line does not change during the drag; only the rubber lines move. The line's own
    // rectangle is included because the marker at the vertex's stored place changes when the drag
    // begins.
    const QRect before = RubberShown ? spanOf({DragPoint, NeighbourBefore, NeighbourAfter}, 6) : QRect();
    DragPoint = QPoint(x, y);
    RubberShown = true;
    updateOverlay(before | spanOf({DragPoint, NeighbourBefore, NeighbourAfter}, 6) | LineRect(SelNumber));
}

void TMapForm::DropVertex(int x, int y)
{
    if (!RubberShown)
        return;
    // Covers the old line and the rubber lines, so both are gone after the drop.
    const QRect before = LineRect(SelNumber) | spanOf({DragPoint, NeighbourBefore, NeighbourAfter}, 6);
    const QPointF at(ScreenToMapX(x), ScreenToMapY(y));
    if (SelPart == 2) {
        MoveLineVertex(SelNumber, SelIndex, at);
    } else if (InsertLineVertex(SelNumber, SelIndex + 1, at)) {
        SetSelection(7, SelNumber, 2, SelIndex + 1, 0, 0, -1);
    }
    DragPoint = QPoint();
    RubberShown = false;
    UpdateLayers(before | LineRect(SelNumber));
}

void TMapForm::DeleteLineOrVertex()
{
    if (SelKind != 7)
        return;
    const QRect before = LineRect(SelNumber);
    // With a part selected one vertex is deleted and the line stays selected as a whole; without
    // one the entire line goes, and the selection with it. The rectangle was taken before, while
    // the old shape could still be read.
    if (SelPart != 0) {
        DeleteLineVertex(SelNumber, SelIndex);
        SetSelection(7, SelNumber, 0, 0, 0, 0, -1);
        UpdateLayers(before | LineRect(SelNumber));
        return;
    }
    DeleteWholeLine(SelNumber);
    SetSelection(0, 0, 0, 0, 0, 0, 0);
    UpdateLayers(before);
}

void TMapForm::Properties1Click()
{
    const auto line = LoadLine(SelNumber);
    if (!line || !MapsPorts.EditLineStyle)
        return;
    // The style is edited in a copy, so cancelling leaves the stored line as it is.
    std::array<quint8, LineBufSize> record = line->Data;
    if (!MapsPorts.EditLineStyle(record))
        return;
    // The record is loaded again before it is overwritten, since the shared LineBuf may hold
    // another line after the dialog.
    if (LoadRecordInPlace(rkLine, SelNumber)) {
        std::memcpy(LineBuf, record.data(), record.size());
        WriteRecordInPlace(rkLine);
    }
    UpdateLayers(LineRect(SelNumber));
}

void TMapForm::Changepart1Click()
{
    MapEditMode = 8;
    // Makes finishStroke replace a part of the selected line instead of creating a new one. The
    // line has to stay selected until then, so just the part is cleared and SelNumber is kept.
    NewLineMode = 2;
    SetMapCursor(crAddLine);
    SelPart = 0;
}

} // namespace vesk
