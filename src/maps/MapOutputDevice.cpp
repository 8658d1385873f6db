/*
 * Turns pen moves given in map millimetres into output for the screen, a printer, a bitmap, a
 * preview, a pen plotter or a DXF file. MoveDrawTo clips a move at the print window, except on the
 * screen, and hands the visible pieces to DeviceMoveDraw, which draws with a painter or writes
 * plotter or DXF commands; marks, arcs and circles are built on these. The pen, the positions, the
 * window and the scales live in the shared DeviceState. The device has to be chosen and the print
 * window set before the current point, because both decide where that point falls and whether it
 * is visible.
 */
#include "maps/MapOutputDevice.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/Prompts.h"
#include "maps/BmpViewCore.h"
#include "maps/DevicePorts.h"
#include "maps/DxfOutput.h"
#include "maps/MapUnits.h"
#include "maps/PlotterDrivers.h"
#include "maps/MapsPorts.h"

#include <QFont>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

qint16 MapOutputDevice = odScreen;
bool PrintAborted = false;
TMapDeviceState DeviceState;
// The painters and the view are borrowed: nothing here deletes them, and each may be null, in
// which case positions are still tracked but nothing is painted.
QPainter *ScreenCanvas = nullptr;
const TBmpViewCore *ScreenView = nullptr;
QPainter *PrinterCanvas = nullptr;
QPainter *BitmapCanvas = nullptr;
QPainter *PreviewCanvas = nullptr;

namespace {

constexpr double BuiltInStep = 0.0249;
// Font sizes are given in points of a screen of 96 pixels per inch.
constexpr double ScreenPixelsPerInch = 96;
// Plotter arcs are made of chords of this angle, 18 to a full circle.
constexpr double ChordAngle = 0.3490658503988659; // 20 degrees
// Edge points found by intersection may miss a bound by rounding only.
constexpr double BoundsTolerance = 1e-9;

TMapDeviceState &S = DeviceState;

// The defaults stand in while no view is attached, so the screen transforms work without a window.
struct TScreenValues {
    double zoom = 1;
    double mmPerPixel = DefaultMmPerPixel;
    int scrollX = 0;
    int scrollY = 0;
};

TScreenValues screenValues()
{
    if (!ScreenView)
        return {};
    return {ScreenView->Zoom(), ScreenView->MmPerPixel(), ScreenView->HorzPosition(), ScreenView->VertPosition()};
}

QColor settingsCourseColour()
{
    // Red, green and blue lie in three consecutive bytes.
    return QColor(EventBuf[EventField::CourseColor], EventBuf[EventField::CourseColor + 1], EventBuf[EventField::CourseColor + 2]);
}

double settingsLineWidth() { return GetReal(EventBuf, EventField::CourseLineWidth); }

// The preview falls back to the canvas that SetDevicePen last selected. Plotter and DXF have no
// canvas of their own and end in the default branch.
QPainter *canvasFor(int device)
{
    switch (device) {
    case odPrinter:
        return PrinterCanvas;
    case odBmp:
        return BitmapCanvas;
    case odPreview:
        return PreviewCanvas ? PreviewCanvas : S.CurrentCanvas;
    default:
        return ScreenCanvas;
    }
}

bool canvasDevice(int device)
{
    return device == odScreen || device == odPrinter || device == odBmp || device == odPreview;
}

void canvasMoveDraw(bool draw, const QPoint &to)
{
    QPainter *const canvas = DeviceCanvas();
    if (draw && canvas)
        canvas->drawLine(S.CanvasPosition, to);
    // The position moves on even with the pen up or without a canvas, so the next line starts at
    // the right place.
    S.CanvasPosition = to;
}

// Between the two bounds, both included.
bool within(double v, double a, double b)
{
    return v >= std::min(a, b) - BoundsTolerance && v <= std::max(a, b) + BoundsTolerance;
}

TMapPoint pointAt(double cx, double cy, double r, double a) { return {cx + r * std::cos(a), cy + r * std::sin(a)}; }

// The angle of a device point seen from a device centre, counter-clockwise as
// seen on the page (device y grows downwards).
double deviceAngle(const QPointF &centre, const QPoint &p) { return std::atan2(-(p.y() - centre.y()), p.x() - centre.x()); }

// Finds where the segment from the last point to (x, y) crosses the window edge that belongs to a
// region of PointRegion: 1 top, 2 right, 3 bottom, 4 left. The corner regions 5 to 8 try both of
// their edges, since the segment may cross either. The point p counts only when the result is
// true; a failed try may have written to it.
bool edgeIntersection(int region, double x, double y, TMapPoint &p)
{
    const TClipWindow &w = S.PrintWindow;
    const TMapPoint a = S.LastPoint;
    auto edge = [&](int e) {
        switch (e) {
        case 1:
            return SegmentIntersection(true, a.x, a.y, x, y, w.left, w.top, w.right, w.top, p.x, p.y);
        case 2:
            return SegmentIntersection(true, a.x, a.y, x, y, w.right, w.bottom, w.right, w.top, p.x, p.y);
        case 3:
            return SegmentIntersection(true, a.x, a.y, x, y, w.left, w.bottom, w.right, w.bottom, p.x, p.y);
        case 4:
            return SegmentIntersection(true, a.x, a.y, x, y, w.left, w.bottom, w.left, w.top, p.x, p.y);
        }
        return false;
    };
    switch (region) {
    case 1:
    case 2:
    case 3:
    case 4:
        return edge(region);
    case 5:
        return edge(1) || edge(2);
    case 6:
        return edge(2) || edge(3);
    case 7:
        return edge(3) || edge(4);
    case 8:
        return edge(4) || edge(1);
    }
    return false;
}

void setCanvasFont(QPainter *canvas, int size, double deviceDpi, bool arial)
{
    QFont font = canvas->font();
    if (arial)
        font.setFamily(QStringLiteral("Arial"));
    // Points become pixels at 72 points per inch, so size 12 at 96 dpi gives 16 pixels. Qt needs a
    // pixel size above zero, hence the lower bound of 1.
    font.setPixelSize(std::max(1, nearestInt(size * deviceDpi / 72.0)));
    canvas->setFont(font);
}

} // namespace

QPainter *DeviceCanvas() { return canvasFor(MapOutputDevice); }

static bool g_devicePortsConnected = false;

void ConnectDevicePorts() { g_devicePortsConnected = true; }

// Until the ports are connected the plotter is reported, whatever MapOutputDevice holds.
int CurrentOutputDevice() { return g_devicePortsConnected ? int(MapOutputDevice) : OutputDevicePlotter; }

// The step is a divisor in the position arithmetic, so a driver value that is zero, negative or
// not finite is replaced by the built-in one.
double DeviceStep()
{
    const double step = CurrentPlotterDriver.Step;
    return std::isfinite(step) && step > 0 ? step : BuiltInStep;
}

// An abort silences the plotter and the printer; the other devices go on drawing.
bool IsOutputSuppressed() { return (MapOutputDevice == odPlotter || MapOutputDevice == odPrinter) && PrintAborted; }

// --- device selection and set-up

void ResetOutputDevice()
{
    MapOutputDevice = odScreen;
    StoreMapOutputKind(0);
}

void ResetPrintWindow()
{
    ConnectDevicePorts();
    const double x1 = GetReal(EventBuf, EventField::PrintWindowX1), y1 = GetReal(EventBuf, EventField::PrintWindowY1);
    const double x2 = GetReal(EventBuf, EventField::PrintWindowX2), y2 = GetReal(EventBuf, EventField::PrintWindowY2);
    // A window stored with its corners swapped is the same window.
    S.PrintWindow = {std::min(x1, x2), std::max(y1, y2), std::max(x1, x2), std::min(y1, y2)};
    S.PenDown = false;
    S.PlotterPenDown = false;
    // Comes last, because the current point is tested against the new window and converted with
    // it.
    SetCurrentPoint(0, 0);
}

void StoreMapOutputKind(int kind) { SetU16(EventBuf, EventField::MapOutputKind, quint16(kind)); }

// Sets the position without any output. LastPoint holds the exact place and StepPosition the
// nearest whole device step, from which the next relative plotter move is counted.
void SetCurrentPoint(double x, double y)
{
    S.LastPoint = {x, y};
    S.QuantPosition = {x, y};
    S.StepPosition = {nearestInt(x / DeviceStep()), nearestInt(y / DeviceStep())};
    S.Visible = MapOutputDevice == odScreen || PointRegion(x, y) == 0;
    S.CanvasPosition = DevicePoint(x, y);
}

void SetDevicePen(const QColor &colour, double width, double textSize)
{
    if (IsOutputSuppressed())
        return;
    // Remembered because the preview falls back to this canvas when it has none of its own.
    S.CurrentCanvas = canvasFor(MapOutputDevice);
    QPainter *c = S.CurrentCanvas;
    if (c) {
        c->setCompositionMode(QPainter::CompositionMode_SourceOver);
        c->setBackgroundMode(Qt::TransparentMode);
        c->setRenderHint(QPainter::Antialiasing, false);
    }
    auto pen = [c](const QColor &penColour, int penWidth) {
        if (c)
            c->setPen(QPen(penColour, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    };
    switch (MapOutputDevice) {
    case odScreen: {
        const TScreenValues v = screenValues();
        // Millimetres become pixels and grow with the zoom, with at least one pixel so that thin
        // lines stay visible: 0.7 mm at 0.25 mm per pixel and zoom 2 is 5.6, drawn as 6.
        pen(colour, nearestInt(std::max(1.0, width / v.mmPerPixel * v.zoom)));
        S.FontColour = colour;
        S.FontSize = nearestInt(textSize / v.mmPerPixel * v.zoom);
        if (c)
            setCanvasFont(c, S.FontSize, ScreenPixelsPerInch, false);
        break;
    }
    case odPlotter:
        // The plotter takes just the text size from here; colour and line width are not passed on
        // to it.
        SetDeviceCharSize(textSize);
        break;
    case odDxf:
        break;
    case odPrinter: {
        // The printer takes colour and line width from the event settings and ignores the ones
        // passed in.
        const QColor course = settingsCourseColour();
        pen(course, nearestInt(std::max(1.0, settingsLineWidth() / S.PrinterMmX * S.ScaleFactor)));
        S.FontColour = course;
        // The size is brought to 96 dpi because setCanvasFont multiplies by the printer's
        // resolution again. Text of 5 mm at 600 dpi and scale 1 is 118 dots, which gives size 19
        // and then 158 pixels, about the printed height the same text has on a 96 dpi screen.
        S.FontSize = nearestInt(textSize / S.PrinterMmX * S.ScaleFactor * ScreenPixelsPerInch / S.PrinterDpiY);
        if (c)
            setCanvasFont(c, S.FontSize, S.PrinterDpiY, true);
        break;
    }
    case odBmp:
        // The bitmap mixes both sources: the colour passed in, but the line width of the settings.
        pen(colour, nearestInt(std::max(1.0, settingsLineWidth() / S.BitmapMmX * S.ScaleFactor)));
        S.FontColour = colour;
        S.FontSize = nearestInt(textSize / S.BitmapMmX * S.ScaleFactor);
        if (c)
            setCanvasFont(c, S.FontSize, ScreenPixelsPerInch, false);
        break;
    case odPreview: {
        // The other way round from the bitmap: the colour of the settings with the width passed
        // in.
        const QColor course = settingsCourseColour();
        pen(course, nearestInt(std::max(1.0, width / S.PreviewMmX)));
        S.FontColour = course;
        S.FontSize = nearestInt(textSize / S.PreviewMmY);
        if (c)
            setCanvasFont(c, S.FontSize, ScreenPixelsPerInch, false);
        break;
    }
    }
}

void SetScreenPenWidth(double width)
{
    QPainter *const canvas = DeviceCanvas();
    if (!canvas)
        return;
    const TScreenValues v = screenValues();
    // Changing a copy of the present pen keeps its colour and style.
    QPen pen = canvas->pen();
    pen.setWidth(nearestInt(std::max(1.0, width / v.mmPerPixel * v.zoom)));
    canvas->setPen(pen);
}

void SetPreviewTransform(double offsetX, double offsetY, double mmPerPixelX, double mmPerPixelY)
{
    S.OffsetX = offsetX;
    S.OffsetY = offsetY;
    S.PreviewMmX = mmPerPixelX;
    S.PreviewMmY = mmPerPixelY;
    // The reset converts the current point with the offsets and scales, so they have to be stored
    // before it.
    ResetPrintWindow();
}

void ReadPrinterResolution()
{
    if (PrinterCanvas && PrinterCanvas->device()) {
        // Without a printer canvas the resolution already stored is kept. The lower bound of 1
        // keeps the divisions below from dividing by zero.
        S.PrinterDpiX = std::max(1, PrinterCanvas->device()->logicalDpiX());
        S.PrinterDpiY = std::max(1, PrinterCanvas->device()->logicalDpiY());
    }
    S.PrinterMmX = 25.4 / S.PrinterDpiX;
    S.PrinterMmY = 25.4 / S.PrinterDpiY;
}

void SetDeviceCharSize(double size) { S.PlotterCharSize = size; }

// --- transforms

int MapToScreenX(double x)
{
    const TScreenValues v = screenValues();
    return nearestInt(x / v.mmPerPixel * v.zoom - v.scrollX);
}

int MapToScreenY(double y)
{
    const TScreenValues v = screenValues();
    // Map y grows upwards and screen y downwards, so y is measured from the upper end of the map
    // frame.
    return nearestInt((MapFrameMm - y) / v.mmPerPixel * v.zoom - v.scrollY);
}

// Dots are counted from the window's upper left corner: 100 mm at 0.1 mm per dot and scale 2 is
// 2000 dots. The offsets are millimetres before scaling, and positive ones push the print right
// and down.
int PrinterX(double x) { return nearestInt((x - S.PrintWindow.left + S.OffsetX) / (S.PrinterMmX / S.ScaleFactor)); }
int PrinterY(double y) { return nearestInt((S.PrintWindow.top - y + S.OffsetY) / (S.PrinterMmY / S.ScaleFactor)); }
int BitmapX(double x) { return nearestInt((x - S.PrintWindow.left) / (S.BitmapMmX / S.ScaleFactor)); }
int BitmapY(double y) { return nearestInt((S.PrintWindow.top - y) / (S.BitmapMmY / S.ScaleFactor)); }
// Positive offsets work against the printer's direction here: they move the preview's content left
// and up. There is no scale factor, so the millimetres per pixel have to include it.
int PreviewX(double x) { return nearestInt((x - S.PrintWindow.left - S.OffsetX) / S.PreviewMmX); }
int PreviewY(double y) { return nearestInt((S.PrintWindow.top - S.OffsetY - y) / S.PreviewMmY); }

QPoint DevicePoint(double x, double y)
{
    switch (MapOutputDevice) {
    case odPrinter:
        return {PrinterX(x), PrinterY(y)};
    case odBmp:
        return {BitmapX(x), BitmapY(y)};
    case odPreview:
        return {PreviewX(x), PreviewY(y)};
    default:
        return {MapToScreenX(x), MapToScreenY(y)};
    }
}

// --- the primitive

void MoveDrawTo(double x, double y)
{
    // The screen is not clipped at the print window; the whole map can be drawn on.
    if (MapOutputDevice == odScreen) {
        DeviceMoveDraw(x, y);
    } else {
        int code = 0;
        TMapPoint i1, i2;
        // When the segment misses the window nothing is sent and StepPosition stays where the
        // device really is. The move that next enters the window then covers the whole way from
        // there.
        if (ClipSegment(x, y, code, i1, i2)) {
            switch (code) {
            case 0:
                DeviceMoveDraw(x, y);
                break;
            case 1:
                // Entering: the way to the edge is made while still invisible, so with the pen up,
                // and drawing starts at the edge.
                DeviceMoveDraw(i1.x, i1.y);
                S.Visible = true;
                DeviceMoveDraw(x, y);
                break;
            case 2:
                // Leaving: the line is drawn as far as the edge. A plotter pen that is down is
                // lifted by the next invisible move.
                DeviceMoveDraw(i1.x, i1.y);
                S.Visible = false;
                break;
            case -2:
                // Both ends are outside but the segment crosses the window. With the pen up there
                // is nothing to draw, so the device is spared the trip.
                if (S.PenDown) {
                    DeviceMoveDraw(i1.x, i1.y);
                    S.Visible = true;
                    DeviceMoveDraw(i2.x, i2.y);
                    S.Visible = false;
                }
                break;
            }
        }
    }
    // The wanted point is kept, not the clipped one, so the next segment is cut along its true
    // direction. It has to come last, since clipping and the start of a DXF polyline still need
    // the old point.
    S.LastPoint = {x, y};
}

void MoveDrawBy(double dx, double dy) { MoveDrawTo(S.LastPoint.x + dx, S.LastPoint.y + dy); }

void DeviceMoveDraw(double x, double y)
{
    const double step = DeviceStep();
    // Steps are the rounded target minus the present position, so rounding errors do not add up:
    // with a step of 0.025, three moves of 0.06 mm send 2, 3 and 2 steps, 7 in all for 0.18 mm,
    // where rounding each move alone would give 6.
    const int dx = nearestInt(x / step) - S.StepPosition.x;
    const int dy = nearestInt(y / step) - S.StepPosition.y;
    const bool draw = S.PenDown && S.Visible;
    switch (MapOutputDevice) {
    case odPlotter:
        if (!IsOutputSuppressed()) {
            // The plotter's pen is brought in line with the wanted state just before the move,
            // which covers a line that has entered or left the window since the last one.
            if (draw && !S.PlotterPenDown)
                DevicePenDown();
            else if (!draw && S.PlotterPenDown)
                PlotterPenUp();
            if (CurrentPlotterDriver.Delay > 0)
                WaitSeconds(CurrentPlotterDriver.Delay);
            DeviceWrite("PR" + QByteArray::number(dx) + ',' + QByteArray::number(dy) + ';');
        }
        break;
    case odDxf:
        if (draw) {
            // The polyline is opened by its first drawn segment, so a run without visible segments
            // leaves no empty one in the file. PlotterPenUp closes it.
            if (S.DxfMode == 1 && !S.PolylineOpen) {
                DxfPolyline(DxfLineLayer, S.LastPoint.x, S.LastPoint.y);
                S.PolylineOpen = true;
            }
            DxfSegment(DxfLineLayer, S.QuantPosition.x, S.QuantPosition.y, x, y);
        }
        break;
    case odPrinter:
        if (!IsOutputSuppressed())
            canvasMoveDraw(draw, DevicePoint(x, y));
        break;
    default:
        canvasMoveDraw(draw, DevicePoint(x, y));
        break;
    }
    // Counted on every device, also when nothing was sent, since the next move is worked out from
    // here.
    S.StepPosition.x += dx;
    S.StepPosition.y += dy;
    S.QuantPosition = {S.StepPosition.x * step, S.StepPosition.y * step};
}

// --- pen state

void PlotterPenDown()
{
    S.PlotterPenDown = true;
    if (MapOutputDevice == odPlotter)
        DeviceWrite("PD;");
}

void PlotterPenUp()
{
    S.PlotterPenDown = false;
    if (MapOutputDevice == odPlotter)
        DeviceWrite("PU;");
    // Lifting the pen is what ends an open DXF polyline, so a polyline lasts from one pen-up to
    // the next.
    if (MapOutputDevice == odDxf && S.DxfMode == 1 && S.PolylineOpen) {
        DxfSeqEnd();
        S.PolylineOpen = false;
    }
}

void DevicePenDown()
{
    if (IsOutputSuppressed())
        return;
    // Outside the window just the wish is noted; the real pen goes down when DeviceMoveDraw makes
    // its first visible move.
    S.PenDown = true;
    if (S.Visible)
        PlotterPenDown();
}

void DevicePenUp()
{
    if (IsOutputSuppressed())
        return;
    S.PenDown = false;
    // Outside the window no command is sent from here; DeviceMoveDraw lifts a pen that is still
    // down before its next move.
    if (S.Visible)
        PlotterPenUp();
}

void DrawPenMark()
{
    const double x = S.LastPoint.x, y = S.LastPoint.y;
    switch (MapOutputDevice) {
    case odPlotter:
        // On the plotter the mark is a dot made by lowering and lifting the pen in place.
        DevicePenDown();
        DevicePenUp();
        break;
    case odDxf:
        break;
    default:
        // Elsewhere it is a cross of 0.5 mm. The current point ends at its left tip, not in the
        // centre, so the caller has to move on to an absolute point.
        MoveDrawTo(x, y - 0.25);
        DevicePenDown();
        MoveDrawTo(x, y + 0.25);
        DevicePenUp();
        MoveDrawTo(x + 0.25, y);
        DevicePenDown();
        MoveDrawTo(x - 0.25, y);
        DevicePenUp();
        break;
    }
}

// --- arcs and circles

void DrawArc(bool fullCircle, double cx, double cy, double r, double a1, double a2)
{
    if (IsOutputSuppressed())
        return;
    // An end angle below the start runs through zero: from 5.5 to 0.5 radians becomes 5.5 to about
    // 6.78.
    if (a2 < a1)
        a2 += 2 * std::numbers::pi;
    DevicePenUp();
    const TMapPoint start = pointAt(cx, cy, r, a1);
    MoveDrawTo(start.x, start.y);
    // An arc whose start lies outside the print window is left out as a whole, even if other parts
    // of it would be inside.
    if (!S.Visible && MapOutputDevice != odScreen)
        return;
    if (MapOutputDevice == odDxf) {
        S.DxfMode = 1;
        S.PolylineOpen = false;
    }
    DevicePenDown();
    if (canvasDevice(MapOutputDevice)) {
        QPainter *c = DeviceCanvas();
        if (c && !(MapOutputDevice == odPrinter && IsOutputSuppressed())) {
            const QPoint topLeft = DevicePoint(cx - r, cy + r), bottomRight = DevicePoint(cx + r, cy - r);
            const QRectF box{QPointF(topLeft), QPointF(bottomRight)};
            const QPointF centre = box.center();
            const TMapPoint end = pointAt(cx, cy, r, a2);
            // The angles are measured again between rounded device points, so the arc meets lines
            // that end at the same map points.
            const double from = deviceAngle(centre, DevicePoint(start.x, start.y));
            double span = deviceAngle(centre, DevicePoint(end.x, end.y)) - from;
            // A span of zero or less gets a full turn added, as the arc runs counter-clockwise
            // from start to end.
            while (span <= 0)
                span += 2 * std::numbers::pi;
            if (fullCircle)
                span = 2 * std::numbers::pi;
            // Qt takes angles in sixteenths of a degree: a quarter circle is 1440.
            constexpr double sixteenths = 180.0 * 16 / std::numbers::pi;
            c->drawArc(box, nearestInt(from * sixteenths), nearestInt(span * sixteenths));
        }
    } else if (MapOutputDevice == odPlotter) {
        // A remainder left by rounding is no chord of its own.
        for (double d = (a2 - a1) - ChordAngle; d > 1e-9; d -= ChordAngle) {
            const TMapPoint p = pointAt(cx, cy, r, a2 - d);
            MoveDrawTo(p.x, p.y);
        }
        const TMapPoint p = pointAt(cx, cy, r, a2);
        MoveDrawTo(p.x, p.y);
    }
    DevicePenUp();
    if (MapOutputDevice == odDxf)
        S.DxfMode = 0;
}

// Each bit of the mask leaves out one sector of 22.5 degrees, counted counter-clockwise from the
// right. Mask 3 cuts sectors 1 and 2 and leaves one arc from 45 to 360 degrees; a mask with all 16
// bits set draws nothing.
void DrawCircle(quint16 cutMask, double diameter, double, double)
{
    if (IsOutputSuppressed())
        return;
    const double r = diameter / 2;
    // The centre is copied because every arc moves the last point; afterwards the current point is
    // no longer the centre.
    const TMapPoint c = S.LastPoint;
    if (cutMask == 0) {
        DrawArc(true, c.x, c.y, r, 0, 2 * std::numbers::pi);
        return;
    }
    constexpr double sector = std::numbers::pi / 8;
    int runStart = 0; // first sector of the open run, 0 when none
    for (int i = 1; i <= 16; ++i) {
        const bool cut = cutMask & (1u << (i - 1));
        if (cut) {
            // A cut sector ends the run before it: a run from sector 3 cut at 5 is drawn from 45
            // to 90 degrees.
            if (runStart > 0 && runStart < i)
                DrawArc(false, c.x, c.y, r, (runStart - 1) * sector, (i - 1) * sector);
            runStart = 0;
        } else if (runStart == 0) {
            runStart = i;
        }
    }
    // The last run is closed at the full turn. If sector 1 is drawn too, the two arcs simply meet
    // at angle 0.
    if (runStart > 0)
        DrawArc(false, c.x, c.y, r, (runStart - 1) * sector, 2 * std::numbers::pi);
}

void SelectPen(int n)
{
    if (IsOutputSuppressed() || CurrentPlotterDriver.PenCount == 0)
        return;
    if (n < 0 || n > CurrentPlotterDriver.PenCount)
        return;
    // A pen change is sent just when the number differs from the last one, which is remembered for
    // the other devices as well.
    if (n != S.CurrentPen && MapOutputDevice == odPlotter)
        DeviceWrite("SP" + QByteArray::number(n) + ';');
    S.CurrentPen = quint16(n);
}

// --- plotter

void SendPlotterInit()
{
    ConnectDevicePorts();
    // Later moves are sent as differences from these positions, so they start at zero together
    // with the initialisation.
    S.QuantPosition = {};
    S.StepPosition = {};
    S.LastPoint = {};
    if (MapOutputDevice != odPlotter)
        return;
    QByteArray codes = CurrentPlotterDriver.InitCodes;
    if (CurrentPlotterDriver.RotateFlag == 1) {
        const qsizetype ip = codes.indexOf("IP;"), iw = codes.indexOf("IW;");
        // The rotation goes before whichever of IP; and IW; comes first, or to the end when
        // neither is there: IN;IP; becomes IN;, the rotation, IP;.
        qsizetype at = ip < 0 ? iw : iw < 0 ? ip : std::min(ip, iw);
        if (at < 0)
            at = codes.size();
        codes.insert(at, CurrentPlotterDriver.RotateCode);
    }
    DeviceWrite(codes);
}

// Moves the plotter without changing the tracked positions, so everything drawn afterwards by
// relative moves is shifted by this distance.
void PlotterMoveBy(double dx, double dy)
{
    const double step = DeviceStep();
    DeviceWrite("PR" + QByteArray::number(nearestInt(dx / step)) + ',' + QByteArray::number(nearestInt(dy / step)) + ';');
    if (CurrentPlotterDriver.UseForceMove && !CurrentPlotterDriver.ForceMoveCode.trimmed().isEmpty()) {
        DeviceWrite(CurrentPlotterDriver.ForceMoveCode);
        // The reply only makes the plotter move; it is not used.
        if (MapsPorts.DeviceReplyReader) {
            MapsPorts.DeviceReplyReader(0.1);
        } else {
            QByteArray reply;
            ReadDeviceReply(dpkCom1, reply, 0.1);
        }
    }
}

bool DeviceWrite(const QByteArray &text)
{
    if (MapOutputDevice == odDxf) {
        const QByteArray line = text + "\r\n";
        return MapsPorts.DeviceOutputSink ? MapsPorts.DeviceOutputSink(line) : WriteDeviceOutputFile(line);
    }
    if (MapOutputDevice != odPlotter)
        return false;
    // A sink, when installed, takes the place of the file and the ports. Empty text counts as
    // written without calling it.
    if (MapsPorts.DeviceOutputSink)
        return text.isEmpty() || MapsPorts.DeviceOutputSink(text);
    switch (CurrentPlotterDriver.Connection) {
    case pcFile:
        return WriteDeviceOutputFile(text);
    case pcLpt1:
        // For a port, true means that the text was handed on; it does not report whether the
        // device took it.
        WriteDevicePort(dpkLpt1, text);
        return true;
    case pcCom1:
        WriteDevicePort(dpkCom1, text);
        return true;
    case pcCom2:
        WriteDevicePort(dpkCom2, text);
        return true;
    }
    return false;
}

// --- clipping and geometry

int PointRegion(double x, double y)
{
    // With a window from 0 to 200 across and 0 to 100 upwards, (100, 50) is 0, (200, 50) on the
    // right edge is 2 and (250, 120) is 5.
    const TClipWindow &w = S.PrintWindow;
    if (w.left < x && x < w.right && w.bottom < y && y < w.top)
        return 0;
    // A point on an edge is outside, in the region of that edge, so that a
    // segment ending on it is cut there.
    if (x >= w.right)
        return y >= w.top ? 5 : y <= w.bottom ? 6 : 2;
    if (x <= w.left)
        return y >= w.top ? 8 : y <= w.bottom ? 7 : 4;
    return y >= w.top ? 1 : 3;
}

// Sorts the segment from the last point by its ends: code 0 both inside, 1 entering, 2 leaving, -2
// crossing with both ends outside. The code counts only when the result is true.
bool ClipSegment(double x, double y, int &code, TMapPoint &i1, TMapPoint &i2)
{
    const int r0 = PointRegion(S.LastPoint.x, S.LastPoint.y);
    const int r1 = PointRegion(x, y);
    if (r0 == 0 && r1 == 0) {
        code = 0;
        return true;
    }
    if (r0 == 0 || r1 == 0) {
        code = r1 != 0 ? 2 : 1;
        return edgeIntersection(r1 != 0 ? r1 : r0, x, y, i1);
    }
    code = -1;
    // The first point belongs to the start's region and the second to the end's, so they come in
    // drawing order. In a window of 200 by 100, the way from (-50, 50) to (250, 50) gives (0, 50)
    // and (200, 50).
    if (!edgeIntersection(r0, x, y, i1) || !edgeIntersection(r1, x, y, i2))
        return false;
    code = -2;
    return true;
}

// Treats both segments as endless lines y = kx + q, with vertical ones handled apart because they
// have no slope. Segments without length and parallel lines give false; the bounds are looked at
// only on request.
bool SegmentIntersection(bool checkBounds, double ax1, double ay1, double ax2, double ay2, double bx1, double by1,
                         double bx2, double by2, double &x, double &y)
{
    if ((ax1 == ax2 && ay1 == ay2) || (bx1 == bx2 && by1 == by2))
        return false;
    const bool aVertical = ax1 == ax2, bVertical = bx1 == bx2;
    if (aVertical && bVertical)
        return false;
    const double kA = aVertical ? 0 : (ay2 - ay1) / (ax2 - ax1), qA = aVertical ? 0 : ay1 - kA * ax1;
    const double kB = bVertical ? 0 : (by2 - by1) / (bx2 - bx1), qB = bVertical ? 0 : by1 - kB * bx1;
    if (aVertical) {
        x = ax1;
        y = by1 == by2 ? by2 : kB * x + qB;
    } else if (bVertical) {
        x = bx1;
        y = ay1 == ay2 ? ay2 : kA * x + qA;
    } else {
        if (kA == kB)
            return false;
        x = (qB - qA) / (kA - kB);
        y = kA * x + qA;
        // A horizontal line lends its own y, so rounding cannot lift the point off a window edge.
        if (ay1 == ay2)
            y = ay2;
        else if (by1 == by2)
            y = by2;
    }
    if (!checkBounds)
        return true;
    return within(x, ax1, ax2) && within(y, ay1, ay2) && within(x, bx1, bx2) && within(y, by1, by2);
}

bool PointInCircle(double cx, double cy, double r, double px, double py)
{
    if (r == 0)
        return false;
    // Comparing squares avoids the root; a point exactly on the circle is not inside.
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) < r * r;
}

bool CircleSegmentIntersection(bool fromStart, double x1, double y1, double x2, double y2, double r, double cx,
                               double cy, double &x, double &y)
{
    TMapPoint p[2];
    if (x1 == x2) {
        const double u = x1 - cx;
        if (std::abs(u) > r)
            return false;
        const double h = std::sqrt(r * r - u * u);
        p[0] = {x1, cy + h};
        p[1] = {x1, cy - h};
    } else {
        // The line y = kx + q in coordinates relative to the centre.
        const double k = (y2 - y1) / (x2 - x1);
        const double q = (y1 - cy) - k * (x1 - cx);
        const double a = k * k + 1, b = 2 * k * q, c = q * q - r * r;
        const double disc = b * b - 4 * a * c;
        // A negative discriminant means the line passes the circle without touching it.
        if (disc < 0)
            return false;
        for (int i = 0; i < 2; ++i) {
            const double u = (-b + (i == 0 ? 1 : -1) * std::sqrt(disc)) / (2 * a);
            p[i] = {cx + u, cy + k * u + q};
        }
    }
    // The projection onto the segment's direction orders the two points from start to end,
    // whichever way the segment runs.
    auto along = [&](const TMapPoint &pt) { return (pt.x - x1) * (x2 - x1) + (pt.y - y1) * (y2 - y1); };
    const bool firstIsZero = along(p[0]) <= along(p[1]);
    const TMapPoint &chosen = (fromStart == firstIsZero) ? p[0] : p[1];
    // Only the chosen point is tested. For a radius of 5 around (0, 0) and a segment from there to
    // (10, 0), the point nearer the start is (-5, 0), off the segment, and the result is false;
    // with fromStart false it is (5, 0).
    if (!within(chosen.x, x1, x2) || !within(chosen.y, y1, y2))
        return false;
    x = chosen.x;
    y = chosen.y;
    return true;
}

} // namespace vesk
