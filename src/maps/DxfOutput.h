#pragma once
// The DXF writer of the map output: drawn segments, texts and map symbols as
// entities of a plain ASCII DXF file, one value a line: a BLOCKS section that
// defines the map symbols and an ENTITIES section that references them.
// Coordinates are absolute map millimetres times the job's scale factor.
#include <QString>

namespace vesk {

constexpr double DxfLineLayer = 601.1;
constexpr double DxfTextLayer = 602.1;

// Symbol numbers of the map objects written as block references. Start,
// control and finish come from the event settings' symbol table
// (ReadDxfSymbolNumbers); the others are fixed.
extern double DxfStartSymbol;
extern double DxfControlSymbol;
extern double DxfFinishSymbol;
constexpr double DxfCrossingSymbol = 606.0;
constexpr double DxfFirstAidSymbol = 610.0;
constexpr double DxfRefreshmentSymbol = 611.0;
constexpr double DxfRegistrationSymbol = 900.0;

// Takes the start, control and finish numbers from the first, second and
// fourth entry of the settings' table (tenths); an empty entry keeps the default.
void ReadDxfSymbolNumbers();
// Sets the start and finish entries of the settings' table back to their
// defaults, as a DXF job does before it starts.
void ResetDxfStartFinishSymbols();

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

// The section frame the job writes around the entities; the start writes
// the symbol blocks before it.
void DxfFileStart();
void DxfFileEnd();

} // namespace vesk
