#pragma once
// The point symbols of the map besides the control circle: start and map
// exchange triangles, finishes, crossing, refreshment and first-aid points,
// registration crosses, the plotter pen position, the frame of a description
// place, the small square of auxiliary and GPS points, the title and the
// plotter test pattern. All are drawn through the output device layer around
// a point in map millimetres; on the DXF device most are one block insert.
#include "maps/MapOutputDevice.h"

#include <QString>
#include <vector>

namespace vesk {

// Where the last start triangle (or control) was drawn; the course drawing
// joins its next leg to it.
extern TMapPoint LastDrawnPoint;

// Fixed sizes of the symbols, mm on the map sheet.
constexpr double StartTriangleRadius = 4.0;
constexpr double FinishInnerDiameter = 5.0;
constexpr double FinishOuterDiameter = 7.0;
constexpr double CrossingArcRadius = 6.0;
constexpr double CrossingArcOffset = 6.4;
constexpr double RefreshmentArcRadius = 3.0;
constexpr double SymbolLabelSize = 2.0;
constexpr double RegistrationCrossSize = 5.0;
constexpr double FirstAidArm = 1.75;
constexpr double FirstAidHalfWidth = 0.5;

// Start 1-10 or map exchange 11-20, pointing at the object nextNumber (0 none).
void DrawStartTriangle(int number, int nextNumber, bool labels);
void DrawAllStarts();
// Finish 21-30; 0 draws every finish.
void DrawFinish(int number, bool labels);
void DrawTitle(const QString &text);
// angle in radians: the direction of the crossing.
void DrawCrossingSymbol(double x, double y, double angle);
void DrawRefreshment(double x, double y);
void DrawFirstAid(double x, double y);
// The closed outline of the first-aid cross around (x, y).
std::vector<TMapPoint> FirstAidOutline(double x, double y);
void DrawSmallSquare(double x, double y);
void DrawRegistrationCross(const QString &label, double x, double y, double size);
void DrawPenPosition(const QString &label, double x, double y);
// The place of a description sheet, 605, 606 or 607.
void DrawDescriptionPlace(int number, double x, double y);
void DrawPlotterTestPattern();

} // namespace vesk
