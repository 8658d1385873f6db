#pragma once
// The DXF writer of the map output: drawn segments, texts and map symbols as
// entities of a plain ASCII DXF file (an ENTITIES section only), one value a
// line. Coordinates are absolute map millimetres times the job's scale factor.
#include <QString>

namespace vesk {

constexpr double DxfLineLayer = 601.1;
constexpr double DxfTextLayer = 602.1;

// Symbol numbers of the map objects written as block references.
constexpr double DxfStartSymbol = 601.0;
constexpr double DxfControlSymbol = 602.0;
constexpr double DxfFinishSymbol = 604.0;
constexpr double DxfCrossingSymbol = 606.0;
constexpr double DxfFirstAidSymbol = 610.0;
constexpr double DxfRefreshmentSymbol = 611.0;
constexpr double DxfRegistrationSymbol = 900.0;

// "601.0": a layer or symbol number, 5 wide with one decimal.
QString DxfNumber(double value);
// " 12.50": a coordinate or angle, 6 wide with two decimals.
QString DxfCoordinate(double value);

void DxfPolyline(double layer, double x, double y);
void DxfVertex(double layer, double x, double y);
void DxfSeqEnd();
// One drawn segment: a polyline of its own, or a vertex of the open one in
// continuous mode.
void DxfSegment(double layer, double x1, double y1, double x2, double y2);
// Written only when the point lies inside the print window.
void DxfText(const QString &text, double layer, double x, double y, double angle);
void DxfInsert(double symbolNumber, double x, double y, double angle);

// The section frame the job writes around the entities.
void DxfFileStart();
void DxfFileEnd();

} // namespace vesk
