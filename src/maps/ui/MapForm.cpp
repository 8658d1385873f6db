/*
 * Shows the map with its courses, controls, lines, grid and comments, and keeps the current
 * selection and edit mode. Everything costly is drawn into a cached image, m_layers; each paint
 * copies it to the window and adds comment leaders and inverted feedback on top. The cache is
 * redrawn when the view or template changes, or when UpdateLayers or RefreshView marks it dirty,
 * so any change to event data or selection has to go through one of these. Comment labels are
 * child widgets of the viewport and are moved along with the view. Many methods load records into
 * the shared buffers, so values needed later are copied out first.
 */
#include "maps/ui/MapForm.h"

#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlDrawingFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/FoundationNotifier.h"
#include "foundation/FoundationPorts.h"
#include "foundation/Lang.h"
#include "foundation/VeskConfig.h"
#include "maps/CourseDrawing.h"
#include "maps/LineDrawing.h"
#include "maps/MapComments.h"
#include "maps/MapOutputDevice.h"
#include "maps/MapUnits.h"
#include "maps/ui/CommentWindows.h"
#include "maps/MapsPorts.h"
#include "maps/ui/ToolMap.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace vesk {

namespace F = EventField;
namespace C = CourseField;

namespace {

double eventReal(int offset) { return GetReal(EventBuf, offset); }
// For indexing the event's per-stage fields, which run from 1 to 10; a current stage of 0 uses the
// fields of stage 1.
int stageIndex() { return std::clamp(CurrentStage, 1, 10); }

// Switches the current stage for the drawing of another stage's objects.
struct TStageSwitch {
    // Initialised before the constructor body runs, so it holds the stage that was current before
    // the switch.
    int kept = CurrentStage;
    explicit TStageSwitch(int stage) { CurrentStage = stage; }
    ~TStageSwitch() { CurrentStage = kept; }
};

// The pen and inverting mode of temporary feedback.
void invertPen(QPainter &painter)
{
    // Inverts the pixels below, so the line shows on any background and the pen's colour plays no
    // part. Drawing the same line twice restores the picture.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
}

} // namespace

// Null when there is no map window or MapForm points to a window of another class.
TMapForm *MapWindowForm() { return dynamic_cast<TMapForm *>(MapForm); }

// Empties the callbacks so that none of them is called after the objects behind them are gone.
// Code using these ports has to test them first, as the constructor does with
// ShowCoordinatesLabel.
void ClearMapWindowPorts()
{
    TMapsPorts &p = MapsPorts;
    p.ShowCoordinatesLabel = nullptr;
    p.SetCoordinatesText = nullptr;
    p.SelectStage = nullptr;
    p.CourseBarShown = nullptr;
    p.CourseBarUndocked = p.CourseBarDocked = nullptr;
    p.CommentListOpen = nullptr;
}

TMapForm::TMapForm(QWidget *parent) : TBMPViewForm(parent, 1.0)
{
    setObjectName(QStringLiteral("MapForm"));
    setWindowTitle(GetLangText(QStringLiteral("Mapa"), QStringLiteral("Map")));
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::CrossCursor);
    if (MapsPorts.ShowCoordinatesLabel)
        MapsPorts.ShowCoordinatesLabel(VeskConfig.ShowCoordinates);
    Centred = false;
    InfoMode = 3;
    CaptionTarget = 0;
    createPopupMenus();
    initMouseEditing();
}

// The labels go first, while this window is still whole. MapForm is cleared only when it points
// here, so that closing one window does not drop the pointer to another.
TMapForm::~TMapForm()
{
    RemoveCommentControls();
    if (MapForm == this)
        MapForm = nullptr;
    if (MapsPorts.ShowCoordinatesLabel)
        MapsPorts.ShowCoordinatesLabel(false);
}

// --- view

void TMapForm::SetZoom(double zoom) { TBmpViewCore::SetZoom(zoom); }
void TMapForm::ZoomToFit() { TBmpViewCore::ZoomToFit(); }
void TMapForm::UndoView() { TBmpViewCore::UndoView(); }
void TMapForm::SetView(qint32 scrollX, qint32 scrollY, double zoom, bool centred)
{
    TBmpViewCore::SetView(scrollX, scrollY, zoom, centred);
}

// The base class takes the arguments in another order and a vertical position mirrored in the
// frame: a top of 0 becomes MapFrameMm. PlaceBitmap has to mirror in the same way, or a moved
// template would jump.
bool TMapForm::LoadBitmap(const QString &path, bool centred, double left, double top, double zoom)
{
    return TBMPViewForm::LoadBitmap(path, centred, zoom, left, MapFrameMm - top);
}

void TMapForm::CloseBitmap()
{
    // The cached image still contains the template after this, so the layers have to be redrawn.
    TBmpViewCore::CloseBitmap();
    UpdateLayers(viewport()->rect());
}

void TMapForm::PlaceBitmap(double left, double top)
{
    TBmpViewCore::PlaceBitmap(Centred, left, MapFrameMm - top);
    UpdateLayers(viewport()->rect());
}

void TMapForm::ZoomChanged()
{
    // The labels are placed for the new zoom before listeners hear of it and the base class goes
    // on.
    placeLabels();
    emit FoundationNotifier().MapZoomChanged(Zoom());
    TBMPViewForm::ZoomChanged();
}

// True while the grid is shown: its labels sit at the window's edges, so a scrolled picture cannot
// be completed by painting a strip.
bool TMapForm::NeedsFullRepaint() const { return EventFilesOpen && GpsPointsDefined(); }

// The labels are widgets with window positions and have to be moved when the map scrolls beneath
// them.
void TMapForm::ViewChanged() { placeLabels(); }

// Puts the zoom and scroll position into the event buffer under the current stage, so each stage
// has its own view. Nothing is written to disk here.
void TMapForm::SaveMapView()
{
    const int s = stageIndex();
    SetReal(EventBuf, F::StageZoom(s), Zoom());
    SetI32(EventBuf, F::StageScrollX(s), HorzPosition());
    SetI32(EventBuf, F::StageScrollY(s), VertPosition());
}

// --- edit modes and cursors

QCursor TMapForm::MapCursor(int n)
{
    if (n == crZoomPl)
        return ZoomCursor();
    const QString name = MapCursorName(n);
    if (name.isEmpty())
        return QCursor(Qt::CrossCursor);
    // A cross with the tool's mark beside it.
    QPixmap pix(32, 32);
    // A new pixmap has undefined content, so it is cleared before the cross is drawn.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(0, 8, 16, 8);
    p.drawLine(8, 0, 8, 16);
    p.setPen(QPen(QColor(255, 0, 255), 2));
    p.setBrush(Qt::NoBrush);
    QFont font = p.font();
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.drawEllipse(QRect(15, 15, 15, 15));
    p.setPen(Qt::black);
    p.drawText(QRect(15, 15, 16, 16), Qt::AlignCenter, name.left(2));
    // The painter has to let go of the pixmap before the cursor is made from it.
    p.end();
    // The hot spot is where the two lines of the cross meet.
    return QCursor(pix, 8, 8);
}

void TMapForm::SetMapCursor(int n)
{
    // A number without a cursor name is remembered as 0.
    m_cursorNo = MapCursorName(n).isEmpty() ? 0 : n;
    viewport()->setCursor(MapCursor(n));
}

// A point type of 0 or less leaves MapObjectType as it was, so a mode can change without losing
// the chosen type.
void TMapForm::SetEditMode(int mode, int pointType, int cursor)
{
    MapEditMode = quint16(mode);
    if (pointType > 0)
        MapObjectType = quint8(pointType);
    SetMapCursor(cursor);
}

void TMapForm::ResetEditMode()
{
    // Without a tool bar the edit tool counts as pressed, giving mode 2. The add-line tool gives 8
    // and any other tool 1. The cursor is left alone.
    const QString tool = ToolMap ? ToolMap->PressedTool() : QStringLiteral("sbEdit");
    MapEditMode = tool == QLatin1String("sbEdit") ? 2 : tool == QLatin1String("sbLineAdd") ? 8 : 1;
}

// --- selection

void TMapForm::SetSelection(qint32 kind, qint32 number, qint32 part, qint32 index, qint32 position, qint32 branch,
                            qint32 record)
{
    // Only stores the values. The caller repaints the old selection before this and the new one
    // after it.
    SelKind = kind, SelNumber = number, SelPart = part, SelIndex = index, SelPosition = position;
    SelBranch = branch, SelRecord = record;
}

// The window area that drawing this control may touch, or a null rectangle if it cannot be loaded.
// Leaves the control in ControlBuf. With a circle of 6, a font height of 4 and a label offset of
// (30, 40), the reach is 6 + 4 * 5 + 50 / 10 = 31 to each side, because the font height counts as
// at least 5.
QRect TMapForm::ObjectRect(int number) const
{
    if (!LoadControl(CurrentStage, number))
        return QRect();
    const double x = GetReal(ControlBuf, ControlField::X), y = GetReal(ControlBuf, ControlField::Y);
    // The circle, the code beside it and the label offset.
    const double reach = std::max(eventReal(F::CourseCircleDiameter), 5.5) + 4 * std::max(eventReal(F::CourseFontHeight), 5.0)
        + std::hypot(GetI16(ControlBuf, ControlField::LabelDX), GetI16(ControlBuf, ControlField::LabelDY)) / 10;
    return QRect(QPoint(MapToWindowX(x - reach), MapToWindowY(y + reach)),
                 QPoint(MapToWindowX(x + reach), MapToWindowY(y - reach)))
        .normalized();
}

// Unites the rectangles of all controls of the course. A control that cannot be loaded adds a null
// rectangle, which leaves the union unchanged.
QRect TMapForm::CourseRect(qint32 courseRecord) const
{
    if (courseRecord <= 0 || !LoadRecordInPlace(rkCourse, courseRecord))
        return QRect();
    // Works on a copy, so the codes stay the same whatever the loads in ObjectRect do to the
    // shared buffers.
    std::array<quint8, CourseBufSize> course;
    std::memcpy(course.data(), CourseBuf, course.size());
    QRect rect;
    // The counts come from the record and are clamped, so that a damaged one cannot lead the loops
    // outside the course buffer.
    const int positions = std::clamp(int(GetI16(course.data(), C::Positions)), 0, 70);
    const int branches = std::clamp(int(course[C::Branches]), 1, C::MaxBranches);
    for (int b = 1; b <= branches; ++b)
        for (int p = 0; p <= std::min(positions + 1, 71); ++p)
            if (const int code = GetU16(course.data(), C::Code(p, b)))
                rect |= ObjectRect(code);
    if (const int finish = GetU16(course.data(), C::Code(71, 1)))
        rect |= ObjectRect(finish);
    // The title and descriptions of a course may lie anywhere.
    for (int n : {601, 605, 606, 607})
        rect |= ObjectRect(n);
    return rect;
}

// The corners may come in any order. The four extra pixels take in the width of the lines drawn
// along the edge.
void TMapForm::UpdateMapRect(double x1, double y1, double x2, double y2)
{
    const QRect r = QRect(QPoint(MapToWindowX(x1), MapToWindowY(y1)), QPoint(MapToWindowX(x2), MapToWindowY(y2)))
                        .normalized()
                        .adjusted(-4, -4, 4, 4);
    UpdateLayers(r);
}

// Redraws where the present selection lies, so it must run before the Sel fields are overwritten.
// It may load other records into the shared buffers.
void TMapForm::updateSelectionRect()
{
    QRect r;
    if (SelKind == 2)
        r = ObjectRect(SelNumber);
    else if (SelKind == 3)
        r = CourseRect(SelRecord);
    else if (SelKind == 15)
        r = PrintWindowRect().adjusted(-8, -8, 8, 8);
    else if (SelKind == 7) {
        // No rectangle is worked out for a selected line, so the whole window is redrawn.
        UpdateLayers(viewport()->rect());
        return;
    }
    if (!r.isNull())
        UpdateLayers(r.adjusted(-4, -4, 4, 4));
}

// Clears the selection in every case. The argument only tells which number the caller will select
// again: a control with that number is not repainted here, which avoids drawing it unselected in
// between.
void TMapForm::Deselect(qint32 keep)
{
    const bool kept = (SelKind == 2 || SelKind == 3) && SelNumber == keep;
    if (SelKind != 0 && !kept)
        updateSelectionRect();
    // A course that stays selected keeps its highlight; only its part goes back.
    if (SelKind == 3 && kept)
        updateSelectionRect();
    SetSelection(0, 0, 0, 0, 0, 0, 0);
}

void TMapForm::LocateControl(int number)
{
    if (!LoadControl(CurrentStage, number))
        return;
    // The record number and position are read now, because Deselect may load other controls into
    // ControlBuf.
    const qint32 record = CurrentRecordNo(rkControl);
    const double x = GetReal(ControlBuf, ControlField::X), y = GetReal(ControlBuf, ControlField::Y);
    CenterAt(2, x, y);
    Deselect(number);
    SetSelection(2, number, 0, 0, 0, 0, record);
    UpdateLayers(viewport()->rect());
}

// --- painting

void TMapForm::RefreshView()
{
    // Without the flag, paintEvent could find the cache still valid and copy the old picture.
    m_layersDirty = true;
    TBMPViewForm::RefreshView();
}

// The rectangle limits what is copied to the window, not what is redrawn: the next paint renders
// the whole cached image. Several calls before that paint cost one rendering.
void TMapForm::UpdateLayers(const QRect &rect)
{
    m_layersDirty = true;
    viewport()->update(rect);
}

// Everything about the view and the template that makes the cached image outdated by itself, such
// as scrolling, resizing or dimming. Courses, controls and the selection are not in it; changes to
// them need UpdateLayers.
TMapForm::TLayerKey TMapForm::layerKey() const
{
    return {HorzPosition(), VertPosition(), viewport()->width(), viewport()->height(), Zoom(), BmpLeft(), BmpBottom(),
            Picture().cacheKey(), Dimmed(), ShowBitmap && !FileName().isEmpty()};
}

// The template and the layers for the whole window, drawn through the screen
// device as the window itself would be.
void TMapForm::renderLayers()
{
    const QSize size = viewport()->size();
    // The image is reused while the window keeps its size.
    if (m_layers.size() != size)
        m_layers = QImage(size, QImage::Format_RGB32);
    m_layers.fill(viewport()->palette().color(viewport()->backgroundRole()));
    QPainter painter(&m_layers);
    FormPaint(painter);
    PaintLayersOn(painter);
    // Records the state the image was drawn for, which paintEvent and DrawOnLayers compare with
    // the present one.
    m_layerKey = layerKey();
    m_layersDirty = false;
    ++LayerRenderCount;
}

void TMapForm::paintEvent(QPaintEvent *event)
{
    if (!PaintEnabled)
        return;
    // Three cases follow: a valid cache is just copied, an outdated one is rendered first, and a
    // partial paint with the grid on is put off until the whole window is asked for.
    const bool whole = event->rect() == viewport()->rect();
    const bool fresh = !m_layersDirty && m_layerKey == layerKey() && !m_layers.isNull();
    if (!fresh && !whole && NeedsFullRepaint()) {
        // The grid's labels stand at the window's edges: all of it or nothing.
        viewport()->update(viewport()->rect());
        // Nothing is painted now; the update just requested brings a new paint event for the full
        // window.
        return;
    }
    ++PaintCount;
    LastPaintRect = event->rect();
    if (!fresh)
        renderLayers();
    QPainter painter(viewport());
    painter.drawImage(event->rect(), m_layers, event->rect());
    // DrawPrintWindow paints on ScreenCanvas, so it points to the window's painter for the
    // overlays and is put back before that painter is destroyed.
    QPainter *const canvas = ScreenCanvas;
    ScreenCanvas = &painter;
    drawOverlays(painter);
    ScreenCanvas = canvas;
}

// What is drawn over the layers at every paint: the comment leaders, and the
// inverted feedback (print window, a dragged label, the rubber band and the
// view frame) that drawing twice would take away.
void TMapForm::drawOverlays(QPainter &painter)
{
    // Comes first with normal colours, so the inverted shapes after it stay visible across the
    // leaders.
    drawCommentLeaders(painter);
    // A print window being dragged shows where it goes.
    if (SelKind == 15 && PrintWindowChanged)
        DrawPrintWindow(false, PrintWindowPixels, true);
    else
        DrawPrintWindow(true, QRect(), SelKind == 15);
    drawEditOverlay(painter);
    painter.save();
    invertPen(painter);
    if (CommentDragFrame.isValid())
        painter.drawRect(CommentDragFrame);
    // An x of 0 or less at either end means that no rubber band is being drawn.
    if (RubberStart().x() > 0 && RubberEnd().x() > 0)
        painter.drawRect(QRect(RubberStart(), RubberEnd()).normalized());
    if (ViewFrameActive())
        painter.drawRect(ViewFrameRect().normalized());
    painter.restore();
}

// Draws from the bottom up: other stages, the current stage, courses, then the selected items
// again in their own colours so that nothing covers them, and the grid and animation trails last.
void TMapForm::PaintLayers(QPainter &painter)
{
    MapOutputDevice = odScreen;
    SetDevicePen(ControlsColour(), eventReal(F::CourseLineWidth), eventReal(F::CourseFontHeight));
    // Bit s - 1 stands for stage s. A value of 5 means stages 1 and 3; with stage 1 current, the
    // loop below draws only stage 3.
    const quint16 background = GetU16(EventBuf, F::BackgroundStages);
    if (EventBuf[F::ShowAllControls] != 0) {
        for (int s = 1; s <= 10; ++s) {
            if (s == CurrentStage || !(background >> (s - 1) & 1))
                continue;
            // The switch lasts for one turn of the loop, so CurrentStage is right again for the
            // comparison in the next turn.
            TStageSwitch stage(s);
            DrawAllControls(false, OtherStageColour(), s);
        }
        DrawAllControls(false, ControlsColour(), CurrentStage);
    } else {
        DrawStageLines(CourseColour(), false);
    }
    drawCourses(painter);
    if (SelKind == 2 && SelNumber > 0)
        DrawMapObject(SelNumber, EventBuf[F::ShowAllControls] != 0, SelectedObjectColour(), false);
    drawSelectedPart();
    if (SelKind == 7 && SelNumber > 0)
        DrawLineByRecNo(SelNumber, SelectedCourseColour());
    if (GpsPointsDefined())
        drawGrid(painter);
    if (MapsPorts.DrawAnimationTrails)
        MapsPorts.DrawAnimationTrails(painter);
}

// Adds to the cached image without drawing all layers again, for additions that come often. The
// callback returns the window rectangle it touched, or an empty one for no update. What it draws
// lasts until the layers are next rendered.
void TMapForm::DrawOnLayers(const std::function<QRect(QPainter &)> &draw)
{
    if (!PaintEnabled || viewport()->size().isEmpty())
        return;
    // The image has to be up to date first, or the next paint would render it anew and lose the
    // addition.
    if (m_layersDirty || m_layerKey != layerKey() || m_layers.isNull())
        renderLayers();
    QRect touched;
    {
        // Map millimetres go to the window through the screen device.
        QPainter painter(&m_layers);
        // The drawing routines find their target through these globals, so both point to the image
        // during the callback and are restored afterwards.
        QPainter *const canvas = ScreenCanvas;
        const TBmpViewCore *const view = ScreenView;
        ScreenCanvas = &painter;
        ScreenView = this;
        touched = draw(painter);
        ScreenCanvas = canvas;
        ScreenView = view;
        // The painter ends with this block, and a pointer to it left in DeviceState would dangle.
        if (DeviceState.CurrentCanvas == &painter)
            DeviceState.CurrentCanvas = canvas;
    }
    if (!touched.isEmpty())
        viewport()->update(touched);
}

void TMapForm::drawCourses(QPainter &)
{
    const quint16 background = GetU16(EventBuf, F::BackgroundStages);
    // Takes the current stage's bit out and keeps the ten stage bits. With a background of 5 and
    // stage 1, 5 & ~1 = 4, so there are other stages to draw; with a background of 1 there are
    // none.
    const bool otherStages = (background & ~(1u << (stageIndex() - 1)) & 0x3FF) != 0;
    const qint32 last = LastRecordNo(rkCourse);
    std::vector<std::pair<qint32, int>> shown; // record, stage
    for (qint32 r = 1; r <= last; ++r) {
        // Leaves out records that cannot be loaded, deleted ones and courses not marked as shown.
        if (!LoadRecordInPlace(rkCourse, r) || IsRecordDeleted(rkCourse) || CourseBuf[C::ShownInList] == 0)
            continue;
        const int stage = GetU16(CourseBuf, C::Stage);
        // The range test comes before the shift, so a stage of 0 or above 10 is not used as a bit
        // number.
        if (stage != CurrentStage && !(stage >= 1 && stage <= 10 && (background >> (stage - 1) & 1)))
            continue;
        shown.emplace_back(r, stage);
    }
    // Walk 0 draws the other stages and walk 1 the current one over them. Without other stages it
    // starts at walk 1.
    for (int walk = otherStages ? 0 : 1; walk < 2; ++walk) {
        for (const auto &[r, stage] : shown) {
            const bool current = stage == CurrentStage;
            // The selected course is held back and drawn after both walks, so that no other course
            // covers it.
            if (current != (walk == 1) || (SelKind == 3 && SelRecord == r))
                continue;
            TStageSwitch switched(stage);
            DrawCourse(r, 0, current ? CourseColour() : OtherStageColour(), false);
        }
    }
    if (SelKind == 3 && SelRecord > 0)
        DrawCourse(SelRecord, 0, SelectedCourseColour(), false);
    if (m_onceCourse > 0) {
        DrawCourse(m_onceCourse, 0, CourseColour(), false);
        // Cleared at once, so the next rendering leaves the course out again.
        m_onceCourse = 0;
    }
}

// Shows a course for one rendering, even if it is not among those shown. It stays in the cached
// image until the layers are drawn again.
void TMapForm::DrawCourseOnce(qint32 courseRecord)
{
    m_onceCourse = courseRecord;
    UpdateLayers(viewport()->rect());
}

QRect TMapForm::PrintWindowRect() const
{
    const double x1 = eventReal(F::PrintWindowX1), y1 = eventReal(F::PrintWindowY1);
    const double x2 = eventReal(F::PrintWindowX2), y2 = eventReal(F::PrintWindowY2);
    // Four zeros mean that no print window has been set, and the null rectangle makes
    // DrawPrintWindow draw nothing.
    if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0)
        return QRect();
    return QRect(QPoint(MapToWindowX(x1), MapToWindowY(y1)), QPoint(MapToWindowX(x2), MapToWindowY(y2))).normalized();
}

// Works only while ScreenCanvas is set, as it is during paintEvent. The pixel rectangle is used
// while the window is being dragged; otherwise the stored one is converted for the present view.
void TMapForm::DrawPrintWindow(bool fromSettings, const QRect &pixels, bool withGrips)
{
    QPainter *painter = ScreenCanvas;
    const QRect r = fromSettings ? PrintWindowRect() : pixels.normalized();
    if (!painter || r.isNull())
        return;
    painter->save();
    invertPen(*painter);
    painter->drawRect(r);
    // Squares of 6 pixels around the corners, reaching 3 pixels outside. The margin of 8 in
    // updateSelectionRect covers them.
    if (withGrips)
        for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            painter->drawRect(QRect(corner - QPoint(3, 3), QSize(6, 6)));
    painter->restore();
}

void TMapForm::drawGrid(QPainter &painter)
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor grey = ColourOfBgr(BgrGrey);
    painter.setPen(QPen(grey, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    // The outline of the map area, from 0 to 600 both ways, as a solid line; the grid lines follow
    // dashed.
    const QPoint corners[] = {{MapToWindowX(0), MapToWindowY(0)},
                              {MapToWindowX(0), MapToWindowY(600)},
                              {MapToWindowX(600), MapToWindowY(600)},
                              {MapToWindowX(600), MapToWindowY(0)}};
    painter.drawPolygon(corners, 4);
    painter.setPen(QPen(grey, 1, Qt::DashLine));
    QFont font = painter.font();
    font.setPointSize(8);
    painter.setFont(font);
    const TGridLines grid = ComputeGrid(*this, MapCalibration.Rotation);
    for (const QLineF &l : grid.lines)
        painter.drawLine(QPoint(MapToWindowX(l.x1()), MapToWindowY(l.y1())),
                         QPoint(MapToWindowX(l.x2()), MapToWindowY(l.y2())));
    // The labels already have window positions, unlike the lines, which are converted from map
    // coordinates.
    for (const TGridLabel &label : grid.labels)
        painter.drawText(label.at, label.text);
    painter.restore();
}

// --- comments

QList<TCommentViewControl *> TMapForm::CommentLabels() const
{
    return viewport()->findChildren<TCommentViewControl *>(QString(), Qt::FindDirectChildrenOnly);
}

// The list is a snapshot, so deleting labels while walking through it is fine. LastCommentLabel is
// reset because its label is among those deleted.
void TMapForm::RemoveCommentControls()
{
    for (TCommentViewControl *label : CommentLabels())
        delete label;
    LastCommentLabel = nullptr;
}

void TMapForm::placeLabels()
{
    for (TCommentViewControl *label : CommentLabels())
        if (label->ioComment())
            label->PlaceLabel(label->ioComment()->CommentedLocation.x, label->ioComment()->CommentedLocation.y, Zoom());
}

// Rebuilds all labels from the comments manager. Each label gets a pointer to the manager's
// comment and not a copy, so edits through the label reach the stored comment.
void TMapForm::ShowComments()
{
    RemoveCommentControls();
    TMapCommentsManager &comments = MapCommentsManager();
    for (int i = 0; i < comments.Count(); ++i) {
        TComment &c = comments.At(i);
        c.UpdateAnchor();
        auto *label = new TCommentViewControl(this, &c);
        label->PlaceLabel(c.CommentedLocation.x, c.CommentedLocation.y, Zoom());
        label->show();
        LastCommentLabel = label;
    }
    // Hides what the filters exclude and repaints the leaders.
    UpdateCommentVisibility();
}

// The status filter applies first, whatever the other setting says. With comments limited to
// selected objects, those on controls need all controls shown, those on a course or leg need the
// course ticked or selected, and those on a mere position stay visible. Without a tool bar no
// course counts as ticked.
bool TMapForm::CommentVisible(const TComment &c) const
{
    if (!c.PassesStatusFilter())
        return false;
    if (!VeskConfig.ShowCommentsForSelectedObjectsOnly)
        return true;
    switch (c.ObjectType) {
    case cotControl:
        return EventBuf[F::ShowAllControls] != 0;
    case cotControlInCourse:
    case cotLeg:
        return ToolMap && ToolMap->CourseTickedOrSelected(c.CourseId);
    case cotPosition:
        return true;
    }
    return true;
}

void TMapForm::UpdateCommentVisibility()
{
    for (TCommentViewControl *label : CommentLabels())
        label->setVisible(label->ioComment() && CommentVisible(*label->ioComment()));
    // The leaders are not part of the labels, so those of hidden labels have to be painted away.
    UpdateLayers(viewport()->rect());
}

void TMapForm::ExpandAllComments()
{
    for (TCommentViewControl *label : CommentLabels())
        label->Expand();
    // A leader starts at its label's lower left corner, which may move when the label changes
    // size.
    UpdateLayers(viewport()->rect());
}

void TMapForm::CollapseAllComments()
{
    for (TCommentViewControl *label : CommentLabels())
        label->Collapse();
    UpdateLayers(viewport()->rect());
}

void TMapForm::drawCommentLeaders(QPainter &painter)
{
    const QList<TCommentViewControl *> labels = CommentLabels();
    if (labels.isEmpty())
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A width of 0.3 mm on the map, at least one pixel. With 0.25 mm per pixel and a zoom of 2,
    // 0.3 / 0.25 * 2 = 2.4 gives 2 pixels.
    const int width = std::max(1, nearestInt(0.3 / MmPerPixel() * Zoom()));
    const QPen black(Qt::black, width);
    auto at = [this](const TPointReal &p) { return QPoint(MapToWindowX(p.x), MapToWindowY(p.y)); };
    // A point with 0 in either coordinate counts as not set.
    auto set = [](const TPointReal &p) { return p.x != 0 && p.y != 0; };
    for (TCommentViewControl *label : labels) {
        const TComment *c = label->ioComment();
        if (!c || !label->isVisible())
            continue;
        const QPoint from = label->geometry().bottomLeft();
        painter.setPen(black);
        painter.setBrush(Qt::NoBrush);
        if (c->ObjectType != cotLeg) {
            const QPoint to = at(c->CommentedLocation);
            painter.drawLine(from, to);
            const int r = std::max(1, nearestInt(0.5 / MmPerPixel() * Zoom()));
            painter.drawEllipse(to, r, r);
        } else if (c->CommentedPath.size() >= 2) {
            // The leader of a leg ends in the middle of the path's first section: for (10, 20) and
            // (30, 40) that is (20, 30). The path itself is traced as well.
            const TPointReal &a = c->CommentedPath[0], &b = c->CommentedPath[1];
            painter.drawLine(from, at({(a.x + b.x) / 2, (a.y + b.y) / 2}));
            QPolygon path;
            for (const TPointReal &p : c->CommentedPath)
                path << at(p);
            painter.drawPolyline(path);
        }
        if (set(c->Anchor)) {
            painter.setPen(QPen(ColourOfBgr(BgrGrey), width));
            painter.drawLine(from, at(c->Anchor));
            painter.setPen(black);
        }
        if (set(c->SuggestedLocation)) {
            const TPointReal s = c->SuggestedLocation;
            painter.drawLine(from, at(s));
            // The direction from the label to the suggested place, from which the arrowhead is
            // turned.
            const double a = std::atan2(s.y - c->LabelLocation.y, s.x - c->LabelLocation.x);
            for (double side : {+1.0, -1.0}) {
                // Each side of the arrowhead is 3 mm long and lies 10 degrees off the line. With
                // the label at (10, 50) and the suggestion at (50, 50) the angle is 0, and the
                // sides end near (47.05, 49.48) and (47.05, 50.52).
                const double b = a + side * M_PI / 18;
                painter.drawLine(at(s), at({s.x - 3 * std::cos(b), s.y - 3 * std::sin(b)}));
            }
        }
    }
    painter.restore();
}

// Relies on the selection matching the type: a control needs SelNumber, a course or leg needs
// SelRecord and its position or index. The point is given in window pixels.
void TMapForm::NewComment(int type, int x, int y)
{
    // The draft belongs to this method until the manager takes it, so cancelling the form discards
    // it.
    auto comment = std::make_unique<TComment>();
    comment->ObjectType = TCommentObjectType(type);
    comment->CommentedLocation = {ScreenToMapX(x), ScreenToMapY(y)};
    switch (comment->ObjectType) {
    case cotControl:
        comment->ControlId = SelNumber;
        break;
    case cotControlInCourse:
        comment->CourseId = SelRecord;
        comment->CoursePart = SelPosition;
        break;
    case cotLeg:
        comment->CourseId = SelRecord;
        comment->CoursePart = SelIndex;
        // A leg runs from the selected index to the one after it.
        comment->CoursePartTo = SelIndex + 1;
        break;
    case cotPosition:
        break;
    }
    bool changed = false;
    {
        // The form lives in its own block, so it is gone before the comment it points to is moved
        // to the manager.
        TCommentForm form(this, comment.get());
        if (form.exec() != QDialog::Accepted)
            return;
        changed = form.Changed;
    }
    // From here the manager owns the comment and the local pointer is empty, so the reference is
    // used.
    TComment &added = MapCommentsManager().AddComment(std::move(comment), true);
    added.UpdateAnchor();
    // The clicked point gives way to the anchor just worked out, so the label and leader start
    // from there.
    added.CommentedLocation = added.Anchor;
    auto *label = new TCommentViewControl(this, &added);
    label->PlaceLabel(added.CommentedLocation.x, added.CommentedLocation.y, Zoom());
    label->show();
    LastCommentLabel = label;
    UpdateLayers(viewport()->rect());
    // Read from the form before it was destroyed; the list is refreshed only if the form reported
    // a change.
    if (changed)
        RefreshCommentList();
}

} // namespace vesk
