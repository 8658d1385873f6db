#pragma once
// The output device layer of the map: everything drawn on the map goes
// through one small pen-plotter model, a current device, a current point in
// map millimetres, a logical pen up or down and one primitive, MoveDrawTo.
// The same drawing code so makes the map window's picture, a printed page,
// HPGL for a pen plotter, DXF entities, a BMP picture or the print preview.
//
// Map millimetres: x to the right, y upwards; every routine takes x before y.
// Angles are radians counter-clockwise from the x axis.
#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QtGlobal>
#include <functional>

class QPainter;

namespace vesk {

class TBmpViewCore;

enum TMapOutputDeviceKind : qint16 {
    odScreen = 1,
    odPlotter = 2,
    odDxf = 3,
    odPrinter = 4,
    odBmp = 5,
    odPreview = 6,
};

// The current device; the screen between jobs.
extern qint16 MapOutputDevice;
// Set by the print-abort window; the plotter and printer stop drawing.
extern bool PrintAborted;

struct TMapPoint {
    double x = 0;
    double y = 0;
};
struct TStepPoint {
    qint32 x = 0;
    qint32 y = 0;
};
// The clip rectangle in map mm, left < right and bottom < top.
struct TClipWindow {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The step of the current plotter driver, or the built-in one when the driver
// holds none that can be divided by.
double DeviceStep();

struct TMapDeviceState {
    bool PenDown = false;
    bool PlotterPenDown = false;
    bool Visible = true;
    quint16 CurrentPen = 0;
    TMapPoint LastPoint;
    TStepPoint StepPosition;
    TMapPoint QuantPosition;
    TClipWindow PrintWindow;
    double OffsetX = 0;
    double OffsetY = 0;
    double ScaleFactor = 1;
    qint32 PrinterDpiX = 600;
    qint32 PrinterDpiY = 600;
    double PrinterMmX = 25.4 / 600;
    double PrinterMmY = 25.4 / 600;
    double BitmapMmX = 25.4 / 150;
    double BitmapMmY = 25.4 / 150;
    double PreviewMmX = 1;
    double PreviewMmY = 1;
    QPainter *CurrentCanvas = nullptr;
    double PlotterCharSize = 0;
    qint16 DxfMode = 0;
    bool PolylineOpen = false;
    // Where the canvas pen stands (device units) and the font SetDevicePen chose.
    QPoint CanvasPosition;
    QColor FontColour = Qt::black;
    int FontSize = 0;
};
extern TMapDeviceState DeviceState;

// Drawing surfaces: the map window's canvas while it paints and the view that
// places it, the printer's, the job bitmap's and the preview's.
extern QPainter *ScreenCanvas;
extern const TBmpViewCore *ScreenView;
extern QPainter *PrinterCanvas;
extern QPainter *BitmapCanvas;
extern QPainter *PreviewCanvas;
// The canvas of the current device: the screen's for the screen, plotter and
// DXF, the printer's, the bitmap's, or the preview's (the canvas SetDevicePen
// last chose when no preview canvas is set). Whoever ends a painter clears
// its pointer here.
QPainter *DeviceCanvas();

// DeviceWrite sends the plotter's commands to the port of the current driver's
// connection or to the output file, and DXF lines to the output file, both
// opened by OpenDeviceOutput. A sink set here takes everything instead (a
// test, or an output of its own).
using TDeviceSink = std::function<bool(const QByteArray &bytes)>;
// Lets the device ports know the current device (a DXF file or the plotter).
// The set-up calls of this layer do it on first use.
void ConnectDevicePorts();
// The device the device ports write for: MapOutputDevice once the devices
// are connected, the plotter before.
int CurrentOutputDevice();
// Stores the map output kind in the event settings (0 after an output ends).
void StoreMapOutputKind(int kind);

bool IsOutputSuppressed();

// --- device selection and set-up
void ResetOutputDevice();
void ResetPrintWindow();
void SetCurrentPoint(double x, double y);
void SetDevicePen(const QColor &colour, double width, double textSize);
void SetScreenPenWidth(double width);
void SetPreviewTransform(double offsetX, double offsetY, double mmPerPixelX, double mmPerPixelY);
void ReadPrinterResolution();
void SetDeviceCharSize(double size);

// --- drawing
void MoveDrawTo(double x, double y);
void MoveDrawBy(double dx, double dy);
void DevicePenDown();
void DevicePenUp();
void DrawPenMark();
void DrawArc(bool fullCircle, double cx, double cy, double radius, double startAngle, double endAngle);
// A circle at the current point with the sectors of the mask left out: bit
// i - 1 leaves out the 22.5 degree sector i counted counter-clockwise from east.
void DrawCircle(quint16 cutMask, double diameter, double startDeg = 0, double endDeg = 0);
void SelectPen(int n);
// The device part of MoveDrawTo, after clipping.
void DeviceMoveDraw(double x, double y);

// --- plotter
void SendPlotterInit();
void PlotterPenDown();
void PlotterPenUp();
// Moves the physical pen; no position of this layer changes.
void PlotterMoveBy(double dx, double dy);
bool DeviceWrite(const QByteArray &text);

// --- transforms to device units
int MapToScreenX(double x);
int MapToScreenY(double y);
int PrinterX(double x);
int PrinterY(double y);
int BitmapX(double x);
int BitmapY(double y);
int PreviewX(double x);
int PreviewY(double y);
// The current device's transform (the screen's for plotter and DXF).
QPoint DevicePoint(double x, double y);

// --- clipping and geometry
// 0 inside (strictly), 1 above, 2 right, 3 below, 4 left, 5 above-right,
// 6 below-right, 7 below-left, 8 above-left.
int PointRegion(double x, double y);
// Clips the segment from LastPoint to (x, y): code 0 both inside, 1 start
// outside, 2 end outside, -2 both outside and crossing; false when nothing of
// it lies in the window or an edge point cannot be found.
bool ClipSegment(double x, double y, int &code, TMapPoint &i1, TMapPoint &i2);
bool SegmentIntersection(bool checkBounds, double ax1, double ay1, double ax2, double ay2, double bx1, double by1,
                         double bx2, double by2, double &x, double &y);
bool PointInCircle(double cx, double cy, double r, double px, double py);
bool CircleSegmentIntersection(bool fromStart, double x1, double y1, double x2, double y2, double r, double cx,
                               double cy, double &x, double &y);

} // namespace vesk
