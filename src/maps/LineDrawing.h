#pragma once
// Map lines on the output devices: a polyline in one of four line types
// whose dash pattern runs on across the vertices, cut open where it passes a
// control circle, areas hatched inside the polygon, all visible lines of a
// stage with runners' routes in a colour each. Every stroke goes through the
// output device layer.
#include "maps/MapLines.h"
#include "maps/MapOutputDevice.h"

#include <QColor>
#include <QStringList>
#include <functional>

namespace vesk {

// Colours as the event keeps them, $00BBGGRR.
QColor ColourOfBgr(quint32 bgr);
quint32 BgrOfColour(const QColor &colour);
constexpr quint32 BgrGrey = 0x808080, BgrBlue = 0xFF0000, BgrRed = 0x0000FF, BgrGreen = 0x008000,
                  BgrYellow = 0x00FFFF, BgrSilver = 0xC0C0C0, BgrAqua = 0xFFFF00, BgrTeal = 0x808000,
                  BgrPurple = 0x800080, BgrNavy = 0x800000, BgrMaroon = 0x000080, BgrMagenta = 0xFF00FF;
// The route colour k (1..10, then again from 1).
quint32 RouteColour(int k);

// One entry per runner's route the last DrawStageLines drew: the runner ID
// right-aligned in five characters, then the colour as a decimal $00BBGGRR.
extern QStringList RouteLegendList;

// The radius around an object a line stays out of: 4.0 for starts and map
// exchanges, 4.5 for finishes, connection distance + half the course circle
// for controls, 0 otherwise.
double ControlCutRadius(int number);

// With allControls the line is cut at every start, control and finish of
// CurrentCourse, else at the objects fromNumber and toNumber (0 none).
void DrawLineObject(TLinie *line, bool allControls, int fromNumber, int toNumber, const QColor &colour);
void DrawLineById(qint32 recordNo, bool allControls, int fromNumber, int toNumber, const QColor &colour);
// Uncut, and a runner's route only when it is to be drawn.
void DrawNthLine(qint32 n, const QColor &colour);
void DrawLineByRecNo(qint32 recordNo, const QColor &colour);
// Every visible line of the current stage; refills RouteLegendList.
void DrawStageLines(const QColor &colour, bool force);
// From (x1, y1), pen up, dash first; no carry between calls.
void DashedLine(double x1, double y1, double x2, double y2, double dash, double gap);
void FillArea(const TLinie &line);
// The spacing hatching uses: 0 is 0.5 mm, anything else below 0.1 mm is 0.1.
double EffectiveHatchSpacing(double spacing);

} // namespace vesk
