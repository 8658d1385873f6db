#pragma once
// Field offsets of the event settings record (kind 1): map printing, the BMP
// output, the plotter and the DXF symbols.
// The names are defined in EventPrintFields.cpp from the numbers of
// datastore/offsets/EventPrintOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
extern const int PrintWindowX1;                             // real6 x4: x1 left, y1 top, x2 right, y2 bottom
extern const int PrintWindowY1;
extern const int PrintWindowX2;
extern const int PrintWindowY2;
extern const int PrintZoom;                                 // real6, 1.0
extern const int PrintOverlapX;                             // 16-bit mm
extern const int PrintOverlapY;                             // 16-bit mm
extern const int BmpResolution;                             // 16-bit dpi, 150
extern const int PrintTemplate;                             // boolean, 1: print the map template
extern const int TemplateRectX1;                            // real6 x4, as the print window
extern const int PlotterAdjustPoints;                       // 16-bit
extern const int PlotterMoveBeforeX;                        // real6
extern const int PlotterMoveBeforeY;
extern const int PlotterMoveAfterX;
extern const int PlotterMoveAfterY;
// The map output kind has no given place; it takes the 16-bit setting before
// the DXF table, whose default is 0 as the kind's is.
extern const int MapOutputKind;                             // 16-bit: 1 plotter, 2 DXF, 3 printer, 4 BMP; 0 after an output
int DxfSymbols(int k);        // 16-bit, k = 0..10
extern const int PlotterAdjustWithPen;                      // boolean
} // namespace EventField

} // namespace vesk
