/*
 * Draws course symbols, labels and test figures at map positions through the current output
 * device. A symbol with a DXF block first tries dxfInsert and is stroked with pen moves only when
 * that returns false. Starts and finishes are looked up by number through placedObject, which lets
 * unplaced ones be skipped; other symbols get their coordinates from the caller. The functions
 * share the device's pen position and text size, so the order of moves matters, and they read
 * display options from EventBuf at each call.
 */
#include "maps/MapSymbols.h"

#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlDrawingFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "maps/DxfOutput.h"
#include "maps/MapText.h"

#include <QPainter>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace vesk {

// DrawStartTriangle leaves the start's centre here; a start that is not placed leaves the old
// value standing.
TMapPoint LastDrawnPoint;

namespace {

constexpr double Pi = std::numbers::pi;
constexpr int TitleObject = 601;
constexpr double PenPositionArm = 1.75;
constexpr double LabelShift = 0.5;
constexpr double DescriptionWidthFactor = 8 * 1.07;
constexpr double DescriptionDivider = 6.0;
constexpr double SmallSquareHalf = 1.0;
constexpr double SmallSquarePen = 0.25;

struct TPlacedObject {
    bool found = false;
    double x = 0;
    double y = 0;
    double labelX = 0; // mm
    double labelY = 0;
};

// The point object of the current stage; not found when missing or never placed.
TPlacedObject placedObject(int number)
{
    TPlacedObject p;
    const auto obj = TKontrola::FindByNumber(number);
    if (!obj)
        return p;
    p.x = obj->X();
    p.y = obj->Y();
    // Label offsets are stored in tenths of a millimetre: 15 means 1.5 mm.
    p.labelX = GetI16(obj->Data.data(), ControlField::LabelDX) / 10.0;
    p.labelY = GetI16(obj->Data.data(), ControlField::LabelDY) / 10.0;
    // Only both coordinates at zero mean "not placed"; a point lying on one axis still counts.
    p.found = !(p.x == 0 && p.y == 0);
    return p;
}

bool verticalOrientation() { return GetI16(EventBuf, EventField::PlotterFontOrientation) == 1; }
bool dotInCentre() { return EventBuf[EventField::ControlCentreDot] != 0; }
bool showCodes() { return EventBuf[EventField::ShowCodes] != 0; }

// On the DXF device a symbol is one block reference; true when it was written.
bool dxfInsert(double symbol, double x, double y, double angleDeg)
{
    // False tells the caller to stroke the symbol itself, which also happens on DXF when no block
    // is given (symbol 0).
    if (MapOutputDevice != odDxf || symbol == 0)
        return false;
    DxfInsert(symbol, x, y, angleDeg);
    return true;
}

// A pen-down run through the points, starting with a move to the first.
void strokeThrough(const std::vector<TMapPoint> &points)
{
    // The pen must be up on entry, or the move to the first point would draw a line. The run is
    // not closed by itself: callers repeat the first point for a closed figure.
    bool first = true;
    for (const TMapPoint &p : points) {
        MoveDrawTo(p.x, p.y);
        if (first)
            DevicePenDown();
        first = false;
    }
    DevicePenUp();
}

void label(const QString &text, double x, double y, double atX, double atY)
{
    SetDeviceCharSize(SymbolLabelSize);
    MoveDrawTo(atX, atY);
    DeviceText(text);
    // Returns the pen to the symbol's centre; the text size, however, stays at SymbolLabelSize.
    MoveDrawTo(x, y);
}

} // namespace

void DrawStartTriangle(int number, int nextNumber, bool labels)
{
    const TPlacedObject o = placedObject(number);
    if (!o.found)
        return;
    // Only the direction of (dx, dy) counts, not its length. Without a placed next point the
    // triangle points left in vertical orientation and up otherwise.
    double dx = 0, dy = 0;
    const TPlacedObject next = nextNumber != 0 ? placedObject(nextNumber) : TPlacedObject{};
    if (next.found) {
        dx = next.x - o.x;
        dy = next.y - o.y;
    } else if (verticalOrientation()) {
        dx = -5;
    } else {
        dy = 5;
    }
    // atan covers only the right half plane, so half a turn is added for dx < 0: (-5, 0) gives 0,
    // then 180 degrees. A next point at the same spot gives dx = dy = 0 and so points up.
    double a = dx != 0 ? std::atan(dy / dx) : (dy >= 0 ? Pi / 2 : -Pi / 2);
    if (dx < 0)
        a += Pi;
    // The block's angle is counted from straight up: a heading of 90 degrees becomes 0.
    if (!dxfInsert(DxfStartSymbol, o.x, o.y, a * 360 / (2 * Pi) - 90)) {
        TMapPoint v[3];
        for (int i = 1; i <= 3; ++i) {
            // Corners lie 120, 240 and 360 degrees on from the heading, so the third one points at
            // the next control.
            const double ai = a + i * 2 * Pi / 3;
            v[i - 1] = {o.x + StartTriangleRadius * std::cos(ai), o.y + StartTriangleRadius * std::sin(ai)};
        }
        strokeThrough({v[0], v[1], v[2], v[0]});
        // The run ends on a corner, and DrawPenMark takes no position, so the pen goes back to the
        // centre first.
        MoveDrawTo(o.x, o.y);
    }
    if (dotInCentre())
        DrawPenMark();
    if (MapOutputDevice == odScreen && showCodes() && labels)
        label(QString::number(number), o.x, o.y, o.x + o.labelX, o.y + o.labelY);
    LastDrawnPoint = {o.x, o.y};
}

void DrawAllStarts()
{
    // Gaps in the numbers do no harm, as DrawStartTriangle returns at once for a start that is
    // missing or not placed.
    for (int n = 1; n <= 20; ++n)
        DrawStartTriangle(n, 0, true);
}

void DrawFinish(int number, bool labels)
{
    // Number 0 stands for all finishes, 21 to 30. Labels count from 1, so finish 23 shows "3".
    const int first = number == 0 ? 21 : number, last = number == 0 ? 30 : number;
    for (int n = first; n <= last; ++n) {
        const TPlacedObject o = placedObject(n);
        if (!o.found)
            continue;
        if (!dxfInsert(DxfFinishSymbol, o.x, o.y, 0)) {
            MoveDrawTo(o.x, o.y);
            DrawCircle(0, FinishInnerDiameter);
            // DrawCircle is given no centre and works from the pen position, which is therefore
            // set anew before each circle.
            MoveDrawTo(o.x, o.y);
            DrawCircle(0, FinishOuterDiameter);
        }
        if (dotInCentre()) {
            MoveDrawTo(o.x, o.y);
            DrawPenMark();
        }
        if (MapOutputDevice == odScreen && showCodes() && labels)
            label(QString::number(n - 20), o.x, o.y, o.x + o.labelX, o.y + o.labelY);
    }
}

void DrawTitle(const QString &text)
{
    const auto obj = TKontrola::FindByNumber(TitleObject);
    if (!obj)
        return;
    // No text size is set here, so the title takes the device's current one; a label drawn before
    // changes it.
    MoveDrawTo(obj->X(), obj->Y());
    DeviceText(text);
}

void DrawCrossingSymbol(double x, double y, double angle)
{
    if (dxfInsert(DxfCrossingSymbol, x, y, angle * 360 / (2 * Pi)))
        return;
    // One arc on either side of the line through the point at the given angle, each spanning 60
    // degrees and bulging towards the point. At angle 0 the first centre lies straight below, and
    // its arc runs from 60 to 120 degrees.
    for (const double side : {-Pi / 2, Pi / 2}) {
        const double cx = x + CrossingArcOffset * std::cos(angle + side);
        const double cy = y + CrossingArcOffset * std::sin(angle + side);
        // The arc faces the point: its middle lies opposite its centre.
        const double middle = angle + side + Pi;
        DrawArc(false, cx, cy, CrossingArcRadius, middle - Pi / 6, middle + Pi / 6);
    }
}

void DrawRefreshment(double x, double y)
{
    if (dxfInsert(DxfRefreshmentSymbol, x, y, 0))
        return;
    // An arc's ends lie r * s from its centre along both axes, so the literal 3 and 6 below join
    // arcs and sides only for a radius of 3. Changing RefreshmentArcRadius means changing them
    // too.
    const double s = std::sin(Pi / 4);
    const double r = RefreshmentArcRadius;
    MoveDrawTo(x, y);
    // The same cup turned a quarter to the left, its rim at x - 3s instead of y + 3s.
    if (verticalOrientation()) {
        DrawArc(false, x - 6 * s, y, r, 7 * Pi / 4, 9 * Pi / 4);
        DrawArc(false, x, y, r, 3 * Pi / 4, 5 * Pi / 4);
        MoveDrawTo(x - 3 * s, y + 3 * s);
        DevicePenDown();
        MoveDrawBy(4, -1);
        MoveDrawBy(0, 2 - 6 * s);
        MoveDrawTo(x - 3 * s, y - 3 * s);
    } else {
        DrawArc(false, x, y, r, Pi / 4, 3 * Pi / 4);
        DrawArc(false, x, y + 6 * s, r, 5 * Pi / 4, 7 * Pi / 4);
        MoveDrawTo(x + 3 * s, y + 3 * s);
        DevicePenDown();
        // The sides lean in by 1 over a height of 4, so the base is 2 narrower than the rim: 6s -
        // 2, about 2.24 against 4.24.
        MoveDrawBy(-1, -4);
        MoveDrawBy(2 - 6 * s, 0);
        MoveDrawTo(x - 3 * s, y + 3 * s);
    }
    DevicePenUp();
}

std::vector<TMapPoint> FirstAidOutline(double x, double y)
{
    const double a = FirstAidArm, w = FirstAidHalfWidth;
    // The twelve corners of the cross, clockwise from the top left, and the first again to close
    // the line.
    return {{x - w, y + a}, {x + w, y + a}, {x + w, y + w}, {x + a, y + w}, {x + a, y - w},
            {x + w, y - w}, {x + w, y - a}, {x - w, y - a}, {x - w, y - w}, {x - a, y - w},
            {x - a, y + w}, {x - w, y + w}, {x - w, y + a}};
}

void DrawFirstAid(double x, double y)
{
    if (dxfInsert(DxfFirstAidSymbol, x, y, 0))
        return;
    strokeThrough(FirstAidOutline(x, y));
}

void DrawSmallSquare(double x, double y)
{
    QPainter *const canvas = DeviceCanvas();
    // SetScreenPenWidth affects later drawing too, so the canvas pen is saved and put back;
    // without a canvas there is nothing to restore.
    const QPen previous = canvas ? canvas->pen() : QPen();
    SetScreenPenWidth(SmallSquarePen);
    const double h = SmallSquareHalf;
    strokeThrough({{x - h, y + h}, {x + h, y + h}, {x + h, y - h}, {x - h, y - h}, {x - h, y + h}});
    if (canvas)
        canvas->setPen(previous);
}

void DrawRegistrationCross(const QString &text, double x, double y, double size)
{
    // The block is inserted without the size, which matters only for the stroked cross.
    if (dxfInsert(DxfRegistrationSymbol, x, y, 0))
        return;
    strokeThrough({{x + size / 2, y}, {x - size / 2, y}});
    strokeThrough({{x, y + size / 2}, {x, y - size / 2}});
    if (MapOutputDevice == odScreen && showCodes())
        label(text, x, y, x + LabelShift, y + LabelShift);
}

void DrawPenPosition(const QString &text, double x, double y)
{
    if (MapOutputDevice != odScreen)
        return;
    const double a = PenPositionArm;
    strokeThrough({{x + a, y}, {x - a, y}});
    // Runs on from the foot to the right arm, and this slanting line tells the mark from a
    // registration cross.
    strokeThrough({{x, y + a}, {x, y - a}, {x + a, y}});
    if (showCodes())
        label(text, x, y, x + LabelShift, y + LabelShift);
}

void DrawDescriptionPlace(int number, double x, double y)
{
    if (MapOutputDevice != odScreen)
        return;
    const double wd = GetReal(EventBuf, EventField::DescrBoxWidth) * DescriptionWidthFactor;
    const double r = GetReal(EventBuf, EventField::DescrBoxHeight);
    // (x, y) is the top left corner, marked by lines running 1.75 beyond it. The sides go down
    // three rows, but the cross line is at two, leaving the third row open below.
    strokeThrough({{x - 1.75, y},
                   {x + wd, y},
                   {x + wd, y - 3 * r},
                   {x + wd, y - 2 * r},
                   {x, y - 2 * r},
                   {x, y - 3 * r},
                   {x, y + 1.75}});
    strokeThrough({{x, y - r}, {x + wd, y - r}});
    if (number == 605) {
        // Splits the second row at 18 and 36 from the left edge, whatever the box width.
        strokeThrough({{x + 3 * DescriptionDivider, y - r}, {x + 3 * DescriptionDivider, y - 2 * r}});
        strokeThrough({{x + 6 * DescriptionDivider, y - r}, {x + 6 * DescriptionDivider, y - 2 * r}});
    }
}

void DrawPlotterTestPattern()
{
    // Must come before the window is read below, as the frame follows the reset window, 1 inside
    // its edges. The window stays reset afterwards.
    ResetPrintWindow();
    strokeThrough({{300, 250}, {310, 280}});
    const TClipWindow w = DeviceState.PrintWindow;
    strokeThrough({{w.left + 1, w.top - 1},
                   {w.right - 1, w.top - 1},
                   {w.right - 1, w.bottom + 1},
                   {w.left + 1, w.bottom + 1},
                   {w.left + 1, w.top - 1}});
}

} // namespace vesk
