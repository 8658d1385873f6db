/*
 * Draws courses, legs, controls and the other map objects on whichever output device is current,
 * choosing each object's symbol by the range its number falls in. DrawCourse is the entry for a
 * stored course: one with a single branch is loaded into CurrentCourse and walked by
 * DrawCourseVariant, while a forked one is drawn branch by branch straight from a copy of its
 * record. Both routes meet in DrawControlSymbol and DrawLegLine, which depend on shared device
 * state: the pen, the current point and LastDrawnPoint must be set before they are called.
 * DrawAllControls and DrawGroupControls draw single controls without any course.
 */
#include "maps/CourseDrawing.h"

#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "courses/Trate.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlDrawingFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "foundation/Lang.h"
#include "maps/DeviceStart.h"
#include "maps/DxfOutput.h"
#include "maps/LineDrawing.h"
#include "maps/MapSymbols.h"
#include "maps/MapText.h"
#include "maps/MapsPorts.h"

#include <QPainter>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace vesk {

// Set by DrawCourse before each branch and read by DrawLegLine, which dashes the legs of branches
// above 1 on the screen.
qint32 CurrentBranch = 1;
// True only while DrawCourse draws a section whose fork mask is set; DrawLeg then doubles the line
// width.
bool HardLegActive = false;

namespace C = CourseField;

namespace {

constexpr double Pi = std::numbers::pi;
// A leg route with this value gets a crossing symbol at its middle instead of a line. It lies
// outside 1..1000, the range DrawLeg accepts as line numbers.
constexpr quint16 CrossingRoute = 0xFFFE;

// Plain values taken from one control record. When `exists` is false all the others keep their
// defaults, so callers test it before using the coordinates.
struct TObj {
    bool exists = false;
    bool placed = false; // not at (0, 0)
    double x = 0, y = 0;
    QString text;
    quint16 cutMask = 0;
    // Label offset in tenths of a map unit; (0, 0) means that DrawControlSymbol places the label
    // itself.
    int labelDx = 0, labelDy = 0;
    // Hundredths of a radian: 157 is divided by 100 and drawn as 1.57, about a quarter turn.
    int rotation = 0;
    int group = 0;
    int points = 0;
    // Bit n - 1 stands for stage n, which is how DrawAllControls tests it.
    quint16 stageSet = 0;
};

// Number 0 and a number without a record both give an object with `exists` false, so empty course
// slots can be passed in unchecked.
TObj obj(int number)
{
    TObj o;
    if (number == 0)
        return o;
    const auto k = TKontrola::FindByNumber(number);
    if (!k)
        return o;
    const quint8 *d = k->Data.data();
    o.exists = true;
    o.x = k->X();
    o.y = k->Y();
    o.placed = !(o.x == 0 && o.y == 0);
    o.text = GetText(d, ControlField::Text, 40).trimmed();
    o.cutMask = quint16(GetU32(d, ControlField::CircleGaps) & 0xFFFF);
    o.labelDx = GetI16(d, ControlField::LabelDX);
    o.labelDy = GetI16(d, ControlField::LabelDY);
    o.rotation = GetI16(d, ControlField::CrossingAngle);
    o.group = d[ControlField::Group];
    o.points = d[ControlField::Points];
    o.stageSet = GetU16(d, ControlField::StageSet);
    return o;
}

// This and the helpers below read EventBuf at every call and keep nothing, so a changed event
// setting applies from the next object drawn.
double real(int offset) { return GetReal(EventBuf, offset); }
double lineWidth() { return real(EventField::CourseLineWidth); }
double courseFont() { return real(EventField::CourseFontHeight); }
double courseDiameter() { return real(EventField::CourseCircleDiameter); }
double singleFont() { return real(EventField::ControlFontHeight); }
double singleDiameter() { return real(EventField::ControlCircleDiameter); }
bool flag(int offset) { return EventBuf[offset] != 0; }
bool vertical() { return GetI16(EventBuf, EventField::PlotterFontOrientation) == 1; }
bool showCodes() { return flag(EventField::ShowCodes); }
QColor courseColour()
{
    return QColor(EventBuf[EventField::CourseColor], EventBuf[EventField::CourseColor + 1],
                  EventBuf[EventField::CourseColor + 2]);
}

// A fork is drawn from the course record: the label quadrants take the
// neighbours on the branch drawn and the free-order rule the record's flag.
struct TForkLabels {
    const quint8 *course = nullptr;
    int branch = 1;
};
// While `course` is null the label code works from CurrentCourse. DrawCourseSection fills this in
// and puts the former value back when it ends.
TForkLabels ForkLabels;

// Reads the code from the cell that PositionBranch picks for this branch. Positions outside the
// record give 0, the same as an empty one, so callers may step past either end.
int recordCode(const quint8 *c, int p, int b)
{
    if (p < 0 || p > C::MaxPosition)
        return 0;
    return GetU16(c, C::Code(p, PositionBranch(c, p, b)));
}

bool freeOrderCourse() { return ForkLabels.course ? ForkLabels.course[C::FreeOrder] != 0 : CurrentCourse.FreeOrderCourse; }

// The neighbours of a course position for the label placement.
void neighbours(int position, int &previous, int &next)
{
    previous = next = 0;
    if (const quint8 *c = ForkLabels.course) {
        // Empty positions are skipped backwards until a code turns up, because a branch need not
        // fill every position of a fork.
        for (int q = position - 1; q >= 0 && previous == 0; --q)
            previous = recordCode(c, q, ForkLabels.branch);
        const int n = NextBranchControl(c, position, std::min(GetI16(c, C::Positions) + 1, int(C::MaxPosition)),
                                        ForkLabels.branch);
        next = n > 0 ? n : 0;
        return;
    }
    if (position > 0)
        previous = CurrentCourse.Codes[size_t(position - 1)];
    // The limit keeps position + 1 at 71 or below. An empty next slot falls back to slot 71, so
    // the last control before the gap still has a following neighbour.
    if (position <= 70) {
        next = CurrentCourse.Codes[size_t(position + 1)];
        if (next == 0)
            next = CurrentCourse.Codes[71];
    }
}

// Quadrants run anticlockwise from the upper right, with y upwards. Zero counts as positive here:
// (0, -5) gives 4 and (-5, 0) gives 2.
int quadrantOf(double dx, double dy)
{
    if (dx >= 0 && dy >= 0)
        return 1;
    if (dx < 0 && dy >= 0)
        return 2;
    if (dx < 0)
        return 3;
    return 4;
}

// Picks the quadrant for a label so that it avoids the legs to the next and from the previous
// control. Outside a course there are no legs to avoid and the first choice is taken.
int chooseQuadrant(int number, int position, bool courseMode)
{
    const int first = vertical() ? 2 : 1;
    if (!courseMode)
        return first;
    // Indexed by quadrant number 1 to 4; element 0 is unused.
    std::array<bool, 5> taken{};
    int previous = 0, next = 0;
    neighbours(position, previous, next);
    const TObj cur = obj(number);
    if (const TObj n = obj(next); n.exists && cur.exists)
        taken[size_t(quadrantOf(n.x - cur.x, n.y - cur.y))] = true;
    if (const TObj p = obj(previous); p.exists && cur.exists) {
        // The way back: zero components count as negative.
        const double ex = cur.x - p.x, ey = cur.y - p.y;
        // The vector points from the previous control to this one, so the occupied quadrant is the
        // opposite one. From (10, 10) to (30, 20) it is (20, 10), and the leg arrives through
        // quadrant 3.
        const int q = ex > 0 ? (ey > 0 ? 3 : 2) : (ey > 0 ? 4 : 1);
        taken[size_t(q)] = true;
    }
    for (int i = 0; i < 4; ++i) {
        // Tries the four quadrants in a circle from the first choice: starting at 2 the order is
        // 2, 3, 4, 1. At most two are taken, so a free one is always found.
        const int q = (first - 1 + i) % 4 + 1;
        if (!taken[size_t(q)])
            return q;
    }
    return 1;
}

void drawAt(const TObj &o) { MoveDrawTo(o.x, o.y); }

// Both ends of the range are included. Numbers without a record and objects still at (0, 0) are
// skipped, so `draw` can rely on valid coordinates.
void drawObjectsIn(int from, int to, const std::function<void(int, const TObj &)> &draw)
{
    for (int n = from; n <= to; ++n) {
        const TObj o = obj(n);
        if (o.exists && o.placed)
            draw(n, o);
    }
}

// Restores the canvases' pen style and background colour on leaving.
struct TCanvasKeeper {
    QPainter *screen = ScreenCanvas;
    QPainter *current = DeviceState.CurrentCanvas;
    Qt::PenStyle style = screen ? screen->pen().style() : Qt::SolidLine;
    QBrush background = current ? current->background() : QBrush();
    ~TCanvasKeeper()
    {
        // Restores only if the global still points to the painter remembered at the start; if it
        // was replaced meanwhile, the old pointer is left alone.
        if (screen && screen == ScreenCanvas) {
            QPen pen = screen->pen();
            pen.setStyle(style);
            screen->setPen(pen);
        }
        if (current && current == DeviceState.CurrentCanvas)
            current->setBackground(background);
    }
};

void drawDescriptionPlaces()
{
    if (MapOutputDevice == odPrinter || MapOutputDevice == odBmp || MapOutputDevice == odPreview)
        for (int n = 605; n <= 607; ++n)
            DrawDescriptionsAt(n);
}

} // namespace

// DrawCourseVariant also uses this as a test: it recolours marked controls only when the pen has
// exactly this colour.
QColor SelectionColour() { return ColourOfBgr(BgrRed); }

// Builds the label in steps whose order matters: number or letter, control code or dot, points,
// and last the text mode, which can bracket or replace all before it. A sequence of 0 or less adds
// no number, so -1 outside a course gives an empty label in mode 0.
QString ControlLabelText(int number, int sequence, bool courseMode, int textMode)
{
    QString text;
    if (sequence > 0)
        text = courseMode && flag(EventField::LettersForNumbers) ? QString(QChar(64 + sequence))
                                                                : QString::number(sequence);
    if (courseMode) {
        if (freeOrderCourse() && !flag(EventField::ScoreControlNumbers))
            text.clear();
        // Sequence 6 at control 45 gives "6-45". When free order has cleared the number, the
        // hyphen is left out and only "45" remains.
        if (flag(EventField::CodeWithNumber)) {
            if (!text.isEmpty())
                text += QLatin1Char('-');
            // Compares the whole sequence, so 6 gets a dot and 16 does not. It is an alternative
            // to the code, never added after it.
            text += QString::number(number);
        } else if (flag(EventField::DotAfter689) && (sequence == 6 || sequence == 8 || sequence == 9)
                   && !text.isEmpty()) {
            text += QLatin1Char('.');
        }
    }
    const TObj o = obj(number);
    // Points appear on single controls and in free-order courses: sequence 45 with 30 points gives
    // "45(30)".
    if (sequence > 0 && o.points > 0 && (!courseMode || freeOrderCourse()))
        text += QLatin1Char('(') + QString::number(o.points) + QLatin1Char(')');
    // Mode 2 puts brackets round everything built so far; mode 4 throws it away and shows the bare
    // control code.
    if (textMode == 2)
        text = QLatin1Char('[') + text + QLatin1Char(']');
    else if (textMode == 4)
        text = QString::number(number);
    return text;
}

// Draws the circle at the device's current point and the label beside it, so the caller must first
// move to the control. Sequence 0 draws nothing at all; callers pass -1 to get a circle without a
// number.
void DrawControlSymbol(int number, int sequence, int position, double diameter, bool courseMode, int labelDx,
                       int labelDy, int textMode)
{
    if (sequence == 0 || number == 0)
        return;
    const TObj o = obj(number);
    if (!o.exists)
        return;
    if (flag(EventField::ControlCentreDot)) {
        MoveDrawTo(o.x, o.y);
        DrawPenMark();
        // Moves back to the centre after the mark, since the symbol below is placed at the
        // device's last point.
        MoveDrawTo(o.x, o.y);
    }
    const TMapPoint at = DeviceState.LastPoint;
    if (MapOutputDevice == odDxf && DxfControlSymbol != 0)
        DxfInsert(DxfControlSymbol, at.x, at.y, 0);
    else
        DrawCircle(o.cutMask, diameter);

    const QString text = ControlLabelText(number, sequence, courseMode, textMode);
    const double c = DeviceState.PlotterCharSize;
    // The text size is an estimate of one character size per character, with 5/8 of that as the
    // height on a plotter. "6-45" at size 4 counts as 16 wide and, on the plotter, 2.5 high.
    const double w = text.size() * c;
    const double h = MapOutputDevice == odPlotter ? c * 5 / 8 : c;
    // The label's near corner sits 1.4 radii from the centre on the diagonal, 0.707 being the
    // share of each axis at 45 degrees. A diameter of 6 gives about 2.97 each way, a distance of
    // 4.2 against a radius of 3.
    const double r = diameter / 2 * 1.4 * 0.707;
    const bool vert = vertical();
    double dx = 0, dy = 0;
    // An offset stored with the control or course position wins over every automatic placement; 25
    // means 2.5 map units.
    if (labelDx != 0 || labelDy != 0) {
        dx = labelDx / 10.0;
        dy = labelDy / 10.0;
    } else if (GetI16(EventBuf, EventField::FixedLabels) != 0 && !courseMode) {
        // Centres the text on the control itself; for vertical text width and height swap axes.
        dx = vert ? h / 2 : -w / 2;
        dy = vert ? -w / 2 : -h / 2;
    } else {
        // The offset is to the start of the text, so labels on the left step back by its width and
        // those below by its height. With r = 3 and w = 8, horizontal text in quadrant 2 starts at
        // (-11, 3). Vertical text runs along y, so there the width counts downwards and the height
        // sideways.
        switch (chooseQuadrant(number, position, courseMode)) {
        case 1:
            dx = vert ? r + h : r;
            dy = r;
            break;
        case 2:
            dx = vert ? -r : -(r + w);
            dy = r;
            break;
        case 3:
            dx = vert ? -r : -(r + w);
            dy = vert ? -(r + w) : -(r + h);
            break;
        default:
            dx = vert ? r + h : r;
            dy = vert ? -(r + w) : -(r + h);
            break;
        }
    }
    MoveDrawTo(o.x + dx, o.y + dy);
    DeviceText(text);
}

// Draws one object by number alone. Any number that no special range claims ends in the last
// branch as an ordinary control. `single` selects the sizes for separate controls instead of those
// for courses.
void DrawMapObject(int number, bool single, const QColor &colour, bool highlight)
{
    if (number == 0)
        return;
    const double f = single ? singleFont() : courseFont();
    const double d = single ? singleDiameter() : courseDiameter();
    SetDevicePen(colour, lineWidth(), f);
    QPainter *canvas = DeviceState.CurrentCanvas;
    // The raster operation stays on the painter until it is reset at the end, so a return added in
    // between would leave later drawing in this mode.
    if (highlight && canvas)
        canvas->setCompositionMode(QPainter::RasterOp_NotSourceOrDestination);
    const TObj o = obj(number);
    if (o.exists) {
        drawAt(o);
        const bool screen = MapOutputDevice == odScreen;
        if (IsStartCode(number) || IsMapExchangeCode(number))
            DrawStartTriangle(number, 0, true);
        else if (IsFinishCode(number))
            DrawFinish(number, true);
        else if (number == 601)
            DrawTitle(GetLangText(QStringLiteral("Titulek"), QStringLiteral("Title")));
        else if (number >= 605 && number <= 607)
            DrawDescriptionPlace(number, o.x, o.y);
        else if (number == 620) {
            // The pen position is drawn on the screen only, and the registration crosses below
            // carry their numbers 1 to 10 only there.
            if (screen)
                DrawPenPosition(QStringLiteral("0"), o.x, o.y);
        } else if (number >= 621 && number <= 630)
            DrawRegistrationCross(screen ? QString::number(number - 620) : QString(), o.x, o.y, 5.0);
        else if (number == 631 || number == 632 || (number >= 901 && number <= 1000))
            DrawSmallSquare(o.x, o.y);
        else if (number >= 651 && number <= 700)
            DrawCrossingSymbol(o.x, o.y, o.rotation / 100.0);
        else if (number >= 701 && number <= 750)
            DrawRefreshment(o.x, o.y);
        else if (number >= 751 && number <= 800)
            DrawFirstAid(o.x, o.y);
        else if (number >= 801 && number <= 850)
            DeviceText(o.text);
        else
            DrawControlSymbol(number, showCodes() ? number : -1, 0, d, false, o.labelDx, o.labelDy, 0);
    }
    if (highlight && canvas && canvas == DeviceState.CurrentCanvas)
        canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Numbers that are not controls go to DrawMapObject, which ignores the sequence and label offsets.
void DrawCourseControl(int number, int sequence, int position, double diameter, bool courseMode, int labelDx,
                       int labelDy, const QColor &colour)
{
    if (!IsControlCode(number)) {
        DrawMapObject(number, false, colour, false);
        return;
    }
    SetDevicePen(colour, lineWidth(), courseFont());
    const TObj o = obj(number);
    if (!o.exists)
        return;
    drawAt(o);
    // Sequence 0 in a course record means no number, but DrawControlSymbol would draw nothing for
    // it; -1 keeps the circle.
    DrawControlSymbol(number, sequence == 0 ? -1 : sequence, position, diameter, courseMode, labelDx, labelDy, 0);
}

// Draws the connection only, not the controls at its ends. Route 0 is a straight line, 1 to 1000 a
// drawn line; other values except the crossing draw nothing.
void DrawLeg(int fromNumber, int toNumber, quint16 route, const QColor &colour)
{
    if (fromNumber == 0 || toNumber == 0)
        return;
    SetDevicePen(colour, lineWidth() * (HardLegActive ? 2 : 1), courseFont());
    const TObj from = obj(fromNumber);
    if (!from.exists)
        return;
    SetCurrentPoint(from.x, from.y);
    // DrawLegLine starts from LastDrawnPoint and not from the position of its `from` argument, so
    // this must be set first.
    LastDrawnPoint = {from.x, from.y};
    if (route == CrossingRoute)
        DrawCrossingBetween(fromNumber, toNumber, true);
    else if (route == 0)
        DrawLegLine(true, fromNumber, toNumber, courseDiameter(), courseDiameter());
    else if (route >= 1 && route <= 1000)
        DrawLineById(route, false, fromNumber, toNumber, colour);
}

// With `byNumber` the ends are control numbers, otherwise positions in CurrentCourse. The line
// begins at LastDrawnPoint, which the caller must have set to the first control; this method does
// not move it on.
void DrawLegLine(bool byNumber, int from, int to, double fromDiameter, double toDiameter)
{
    auto codeAt = [](int p) { return p >= 0 && p < CoursePositionCount ? int(CurrentCourse.Codes[size_t(p)]) : 0; };
    const int a = byNumber ? from : codeAt(from);
    const int b = byNumber ? to : codeAt(to);
    const TObj target = obj(b);
    if (!target.exists)
        return;
    const double g = real(EventField::ControlLineGap);
    // Both ends are cut back so that the line stops outside the symbols. With a gap of 0.5 and a
    // diameter of 6 a circle takes 3.5, while a start or map exchange takes at least 3 + 1 = 4.
    double rFrom = a >= 1 && a <= 599 ? g + fromDiameter / 2 : 0;
    double rTo = b >= 1 && b <= 599 ? g + toDiameter / 2 : 0;
    if (IsStartCode(a) || IsMapExchangeCode(a))
        rFrom = std::max(rFrom, fromDiameter / 2 + 1);
    if (IsFinishCode(b) || IsMapExchangeCode(b))
        rTo = std::max(rTo, toDiameter / 2 + 1);
    const TMapPoint A = LastDrawnPoint;
    const double dist = std::hypot(target.x - A.x, target.y - A.y);
    double angle = 0;
    // A vertical leg is handled apart because the slope would divide by zero.
    if (target.x == A.x)
        angle = target.y < A.y ? 3 * Pi / 2 : Pi / 2;
    else {
        // atan covers only directions to the right, so half a turn is added for targets on the
        // left. For (-1, 1) it gives -45 degrees, corrected to 135.
        angle = std::atan((target.y - A.y) / (target.x - A.x));
        if (target.x < A.x)
            angle += Pi;
    }
    const TMapPoint s{A.x + rFrom * std::cos(angle), A.y + rFrom * std::sin(angle)};
    const TMapPoint e{target.x - rTo * std::cos(angle), target.y - rTo * std::sin(angle)};
    MoveDrawTo(s.x, s.y);
    if (MapOutputDevice == odScreen && CurrentBranch > 1) {
        // Later branches get shorter dashes: 4 for branch 2 and 3 for branch 3.
        const double dash = 6.0 - CurrentBranch;
        DashedLine(s.x, s.y, e.x, e.y, dash, dash / 3);
    } else {
        // When the symbols are too close the pen stays up and the move leaves no line. With a cut
        // of 3.5 this covers distances up to 7.
        if (2 * rFrom < dist)
            DevicePenDown();
        MoveDrawTo(e.x, e.y);
    }
    DevicePenUp();
    // Leaves the device at the centre of the target, with the pen up, ready for the next symbol.
    MoveDrawTo(target.x, target.y);
}

// Places the symbol halfway and turns it along the leg: between (10, 10) and (30, 20) it stands at
// (20, 15), turned by about 0.46 radians. No line is drawn.
void DrawCrossingBetween(int a, int b, bool byNumber)
{
    auto codeAt = [](int p) { return p >= 0 && p < CoursePositionCount ? int(CurrentCourse.Codes[size_t(p)]) : 0; };
    const TObj A = obj(byNumber ? a : codeAt(a));
    const TObj B = obj(byNumber ? b : codeAt(b));
    if (!A.exists || !B.exists)
        return;
    const double dx = B.x - A.x, dy = B.y - A.y;
    DrawCrossingSymbol(A.x + dx / 2, A.y + dy / 2, std::atan2(dy, dx));
    MoveDrawTo(B.x, B.y);
}

// Draws the course held in CurrentCourse, each control followed by the leg leaving it. Part 0
// draws everything; otherwise a part begins at its map exchange, so the leg leading to the
// exchange belongs to the part before.
void DrawCourseVariant(int part, const QColor &colour)
{
    const TCourseBuffer &cc = CurrentCourse;
    SetDeviceCharSize(courseFont());
    int partCounter = 1;
    bool insideJunction = false;
    const int last = std::clamp(int(cc.Len) + 1, 0, CoursePositionCount - 1);
    for (int j = 0; j <= last; ++j) {
        const int number = cc.Codes[size_t(j)];
        if (number == 0)
            continue;
        bool opening = false;
        // Junction marks work in pairs, the first opening and the second closing. With marks at
        // slots 3 and 7, controls 4 to 6 are bracketed and no legs leave slots 3 to 6; the leg
        // from 7 may be drawn again.
        if (cc.JunctionGroup[size_t(j)] > 0) {
            if (insideJunction)
                insideJunction = false;
            else
                opening = true;
        }
        const TObj o = obj(number);
        if (o.exists && o.placed) {
            // Counted before the part test, so the exchange itself is drawn with the new part.
            if (IsMapExchangeCode(number))
                ++partCounter;
            const bool drawn = part == 0 || part == partCounter;
            if (drawn) {
                MoveDrawTo(o.x, o.y);
                if (IsStartCode(number) || IsMapExchangeCode(number)) {
                    DrawStartTriangle(number, j + 1 < CoursePositionCount ? cc.Codes[size_t(j + 1)] : 0, false);
                } else if (IsFinishCode(number)) {
                    DrawFinish(cc.Codes[size_t(last)], false);
                } else {
                    const int textMode = insideJunction ? 2 : cc.FreeOrder[size_t(j)] > 0 ? 4 : 0;
                    QPainter *canvas = DeviceState.CurrentCanvas;
                    const bool marked = cc.LoopGroup[size_t(j)] == 1 || cc.JunctionGroup[size_t(j)] > 0
                                        || cc.ButterflyMark[size_t(j)] > 0 || cc.FreeOrder[size_t(j)] > 0;
                    const QColor before = canvas ? canvas->pen().color() : QColor();
                    const bool recolour = marked && canvas && before == SelectionColour();
                    if (recolour) {
                        // The later tests win: aqua by default, navy for an odd butterfly mark,
                        // and the selection colour when the free-order value is 1.
                        QColor c = ColourOfBgr(BgrAqua);
                        if (cc.ButterflyMark[size_t(j)] % 2 == 1)
                            c = ColourOfBgr(BgrNavy);
                        if (cc.FreeOrder[size_t(j)] == 1)
                            c = SelectionColour();
                        SetDevicePen(c, lineWidth(), courseFont());
                    }
                    DrawControlSymbol(number, cc.ControlOrdinal[size_t(j)], j, courseDiameter(), true,
                                      cc.LabelX[size_t(j)], cc.LabelY[size_t(j)], textMode);
                    // The leg drawn next uses the current pen, so the colour from before must come
                    // back first.
                    if (recolour)
                        SetDevicePen(before, lineWidth(), courseFont());
                }
                // Must follow the symbol and precede the leg, which starts from this point.
                LastDrawnPoint = {o.x, o.y};
            }
            // A leg is left out if either of its ends is in free order.
            const bool nextFree = j + 1 < CoursePositionCount && cc.FreeOrder[size_t(j + 1)] > 0;
            if (drawn && !insideJunction && !opening && !cc.FreeOrderCourse && cc.FreeOrder[size_t(j)] == 0
                && !nextFree && j + 1 < CoursePositionCount) {
                // Read as an unsigned 16-bit value, so that -2 and 0xFFFE both match
                // CrossingRoute.
                const int route = quint16(cc.LegLine[size_t(j)]);
                if (route == 0)
                    DrawLegLine(false, j, j + 1, courseDiameter(), courseDiameter());
                else if (route == CrossingRoute)
                    DrawCrossingBetween(j, j + 1, false);
                else {
                    DrawLineById(route, false, number, cc.Codes[size_t(j + 1)], colour);
                    SelectPen(1);
                }
            }
        }
        // Set only after the opening control has been drawn, which keeps that control itself out
        // of the brackets.
        if (opening)
            insideJunction = true;
    }
    if (cc.MarkedRoute != 0) {
        const QColor c = colour == ColourOfBgr(BgrSilver) ? ColourOfBgr(BgrMagenta) : colour;
        DrawLineById(cc.MarkedRoute, true, 0, 0, c);
        SelectPen(1);
    }
    drawDescriptionPlaces();
}

// Splits the description rows among three places by DescRows. With 10 rows, 605 takes 1 to 11, 606
// takes 12 to 21 and 607 takes 22 up to the open end 999. With 0 rows nothing is drawn at 607, and
// the other two pass on 0 and 0.
void DrawDescriptionsAt(int number)
{
    const TObj o = obj(number);
    if (!o.exists)
        return;
    const int r = CurrentCourse.DescRows;
    int first = 0, last = 0;
    if (number == 605) {
        if (r != 0) {
            first = 1;
            last = r + 1;
        }
    } else if (number == 606) {
        if (r != 0) {
            first = r + 2;
            last = 2 * r + 1;
        }
    } else if (number == 607) {
        if (r == 0)
            return;
        first = 2 * r + 2;
        last = 999;
    } else {
        return;
    }
    const TClipWindow &w = DeviceState.PrintWindow;
    // The place's anchor point must lie within the print window, edges included; otherwise the
    // whole block is left out.
    if (!(o.x >= w.left && o.x <= w.right && o.y >= w.bottom && o.y <= w.top))
        return;
    if (!MapsPorts.DrawDescriptionsOnMap)
        return;
    QPoint at;
    double mmX = 1, mmY = 1;
    switch (MapOutputDevice) {
    case odPrinter:
        at = {PrinterX(o.x), PrinterY(o.y)};
        mmX = DeviceState.PrinterMmX;
        mmY = DeviceState.PrinterMmY;
        break;
    case odBmp:
        at = {BitmapX(o.x), BitmapY(o.y)};
        mmX = DeviceState.BitmapMmX;
        mmY = DeviceState.BitmapMmY;
        break;
    default:
        at = {PreviewX(o.x), PreviewY(o.y)};
        mmX = DeviceState.PreviewMmX;
        mmY = DeviceState.PreviewMmY;
        break;
    }
    MapsPorts.DrawDescriptionsOnMap(DeviceState.CurrentCanvas, at, DeviceState.ScaleFactor, mmX, mmY, first, last);
}

// Draws one branch between two positions of a course record. Each pass draws a control and the leg
// leaving it; the last control is drawn after the loop, since it has no leg here.
void DrawCourseSection(const quint8 *course, int firstPosition, int lastPosition, int branch, const QColor &colour)
{
    lastPosition = std::min(lastPosition, int(C::MaxPosition));
    firstPosition = std::max(firstPosition, 0);
    // The neighbours for labels come from the record while this runs; the saved value goes back at
    // the end, so a return added in between must restore it too.
    const TForkLabels saved = ForkLabels;
    ForkLabels = {course, branch};
    int lastCode = 0;
    for (int p = firstPosition; p < lastPosition; ++p) {
        int c = recordCode(course, p, branch);
        const int d = recordCode(course, p + 1, branch);
        const int cb = PositionBranch(course, p, branch);
        int cp = p, cbranch = cb;
        // Bridges empty positions. For codes 31, 0, 45 the second pass takes 31 again and draws
        // the leg from 31 to 45.
        if (c == 0 && d != 0)
            c = lastCode;
        if (c != 0) {
            // Checks the record again, because a carried-over code has already been drawn in an
            // earlier pass.
            if (recordCode(course, p, branch) != 0) {
                DrawCourseControl(c, course[C::Sequence(cp, cbranch)], p, courseDiameter(), true,
                                  GetI16(course, C::LabelX(cp, cbranch)), GetI16(course, C::LabelY(cp, cbranch)),
                                  colour);
                lastCode = c;
            }
            if (d != 0) {
                int route = 0;
                // The route is stored at the position that really holds the code, so a leg across
                // empty positions searches back for it.
                for (int q = p; q >= 0; --q)
                    if (recordCode(course, q, branch) == c) {
                        route = GetU16(course, C::LegLine(q, PositionBranch(course, q, branch)));
                        break;
                    }
                DrawLeg(c, d, route, colour);
            }
        }
    }
    if (const int c = recordCode(course, lastPosition, branch); c != 0) {
        const int b = PositionBranch(course, lastPosition, branch);
        DrawCourseControl(c, course[C::Sequence(lastPosition, b)], lastPosition, courseDiameter(), true,
                          GetI16(course, C::LabelX(lastPosition, b)), GetI16(course, C::LabelY(lastPosition, b)),
                          colour);
    }
    ForkLabels = saved;
}

void DrawForkSection(const quint8 *course, int position, int branch, const QColor &colour)
{
    int first = 0, last = 0;
    FindForkBounds(course, position, first, last);
    DrawCourseSection(course, first, last, branch, colour);
}

void DrawCourse(qint32 courseRecordNo, int part, const QColor &colour, bool checkShown)
{
    if (!LoadRecord(rkCourse, courseRecordNo))
        return;
    // A private copy, so that later loads into CourseBuf cannot change the record while it is
    // being drawn.
    std::array<quint8, CourseBufSize> course;
    std::memcpy(course.data(), CourseBuf, course.size());
    const quint8 *c = course.data();
    QColor col = colour;
    if (checkShown && colour == ColourOfBgr(BgrSilver) && c[C::ShownInList] != 0)
        col = ColourOfBgr(BgrMagenta);
    SetDevicePen(col, lineWidth(), courseFont());
    ResetPrintWindow();
    // Created before any course drawing, so the pen style and background are restored on both ways
    // out.
    TCanvasKeeper keeper;
    const int branches = std::clamp(int(c[C::Branches]), 1, int(C::MaxBranches));
    // Only this path uses `part`; a forked course is always drawn whole.
    if (branches <= 1) {
        LoadCourseByIdFlagsFirst(c[C::Legs] > 1, true, courseRecordNo, false, 0, 0, 1, 0);
        CurrentBranch = 1;
        DrawCourseVariant(part, col);
        return;
    }
    // At most 70, so the loop below, which goes one further, stops at position 71.
    const int positions = std::clamp(int(GetI16(c, C::Positions)), 0, 70);
    for (int b = 1; b <= branches; ++b) {
        CurrentBranch = b;
        int s = 0, previousEnd = 0;
        for (int p = 1; p <= positions + 1; ++p) {
            // Sections end at shared positions, and `s` numbers them for the fork mask.
            if (c[C::SharedPosition(p)] != 1)
                continue;
            ++s;
            // A section is drawn once for each branch it has: two branches are drawn for b = 1 and
            // 2 and skipped for 3, so common stretches are not repeated.
            if (CountBranchesInRange(c, previousEnd, p, false) >= b) {
                // The mask is looked up for the first 30 sections only; later ones keep the normal
                // line width.
                HardLegActive = s <= 30 && GetU16(c, C::ForkLegMask(s, b)) != 0;
                DrawForkSection(c, p - 1, b, col);
                HardLegActive = false;
                previousEnd = p;
            }
        }
    }
    // Runs last so that the shared controls lie on top of all branches, in aqua and without
    // numbers.
    for (int p = 1; p <= positions; ++p)
        if (c[C::SharedPosition(p)] == 1)
            DrawCourseControl(GetU16(c, C::Code(p, 1)), 0, 0, courseDiameter(), false, 0, 0, ColourOfBgr(BgrAqua));
}

// Every object is moved to before it is drawn, as the symbols for text and crosses follow the
// current point or the coordinates given.
void DrawSpecialObjects(const QColor &colour, bool forceLines)
{
    DrawStageLines(colour, forceLines);
    drawObjectsIn(701, 750, [](int, const TObj &o) { drawAt(o), DrawRefreshment(o.x, o.y); });
    drawObjectsIn(751, 800, [](int, const TObj &o) { drawAt(o), DrawFirstAid(o.x, o.y); });
    drawObjectsIn(651, 700, [](int, const TObj &o) { drawAt(o), DrawCrossingSymbol(o.x, o.y, o.rotation / 100.0); });
    drawObjectsIn(621, 630, [](int n, const TObj &o) {
        drawAt(o), DrawRegistrationCross(QString::number(n - 620), o.x, o.y, 5.0);
    });
    if (MapOutputDevice == odScreen)
        drawObjectsIn(620, 620, [](int, const TObj &o) { drawAt(o), DrawPenPosition(QStringLiteral("0"), o.x, o.y); });
    drawObjectsIn(801, 850, [](int, const TObj &o) { drawAt(o), DeviceText(o.text); });
    drawObjectsIn(605, 607, [](int n, const TObj &o) { drawAt(o), DrawDescriptionPlace(n, o.x, o.y); });
}

namespace {

struct TControlRow {
    int number;
    TObj o;
};

// The controls 31-599 of the current stage in index order.
std::vector<TControlRow> stageControls()
{
    // Rows come out in rising number order; the callers then erase those they do not want.
    std::vector<TControlRow> out;
    for (int n = 31; n <= 599; ++n) {
        const TObj o = obj(n);
        if (o.exists && o.placed)
            out.push_back({n, o});
    }
    return out;
}

// `ownNumber` shows the codes whatever the event setting says. The move must come first, as
// DrawControlSymbol draws its circle at the current point.
void drawSingles(const std::vector<TControlRow> &rows, bool ownNumber)
{
    for (const TControlRow &r : rows) {
        MoveDrawTo(r.o.x, r.o.y);
        DrawControlSymbol(r.number, ownNumber || showCodes() ? r.number : -1, 0, singleDiameter(), false,
                          r.o.labelDx, r.o.labelDy, 0);
    }
}

} // namespace

// If the job cannot be started nothing is drawn and no job is ended. Without `withJob` the caller
// provides the device.
void DrawAllControls(bool withJob, const QColor &colour, int stage)
{
    if (withJob && !BeginDeviceJob(0))
        return;
    SetDevicePen(colour, lineWidth(), singleFont());
    DrawAllStarts();
    const quint16 background = GetU16(EventBuf, EventField::BackgroundStages);
    std::vector<TControlRow> rows = stageControls();
    std::erase_if(rows, [&](const TControlRow &r) {
        // True when the control belongs to no stage outside the background set, and so also when
        // it has no stages at all. Stages 1 and 3 (binary 101) against background 3 (100) leave
        // 001, so that control needs the stage test.
        const bool inBackground = (r.o.stageSet & ~background) == 0;
        // The range check keeps the shift within the 16 stage bits, and the stage asked for must
        // also be the current one.
        const bool inStage = stage >= 1 && stage <= 16 && (r.o.stageSet >> (stage - 1) & 1) && stage == CurrentStage;
        return !(inBackground || inStage);
    });
    drawSingles(rows, false);
    DrawFinish(0, true);
    DrawSpecialObjects(colour, true);
    drawObjectsIn(901, 1000, [](int, const TObj &o) { DrawSmallSquare(o.x, o.y); });
    drawObjectsIn(631, 632, [](int, const TObj &o) { DrawSmallSquare(o.x, o.y); });
    DrawTitle(MapOutputDevice == odScreen ? GetLangText(QStringLiteral("Titulek"), QStringLiteral("Title"))
                                          : GetLangText(QStringLiteral("Všechny kontroly"), QStringLiteral("All controls")));
    if (withJob)
        EndDeviceJob();
}

// Like DrawAllControls, but keeps one group whatever its stages, always shows the codes and uses
// the event's course colour.
void DrawGroupControls(int group, bool withJob)
{
    if (withJob && !BeginDeviceJob(0))
        return;
    const QColor colour = courseColour();
    SetDevicePen(colour, lineWidth(), singleFont());
    DrawAllStarts();
    std::vector<TControlRow> rows = stageControls();
    std::erase_if(rows, [&](const TControlRow &r) { return r.o.group != group; });
    drawSingles(rows, true);
    DrawFinish(0, true);
    DrawSpecialObjects(colour, true);
    DrawTitle(GetLangText(QStringLiteral("skupina "), QStringLiteral("group ")) + QString::number(group));
    if (withJob)
        EndDeviceJob();
}

} // namespace vesk
