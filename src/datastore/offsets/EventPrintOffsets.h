#pragma once
// Byte offsets of the event settings record (kind 1): map printing, the BMP
// output, the plotter and the DXF symbols.
// The numbers only: most code includes datastore/fields/EventPrintFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
constexpr int PrintWindowX1 = 1670;                             // real6 x4: x1 left, y1 top, x2 right, y2 bottom
constexpr int PrintWindowY1 = 1676;
constexpr int PrintWindowX2 = 1682;
constexpr int PrintWindowY2 = 1688;
constexpr int PrintZoom = 1694;                                 // real6, 1.0
constexpr int PrintOverlapX = 1700;                             // 16-bit mm
constexpr int PrintOverlapY = 1702;                             // 16-bit mm
constexpr int BmpResolution = 1704;                             // 16-bit dpi, 150
constexpr int PrintTemplate = 1707;                             // boolean, 1: print the map template
constexpr int TemplateRectX1 = 1708;                            // real6 x4, as the print window
constexpr int PlotterAdjustPoints = 1792;                       // 16-bit
constexpr int PlotterMoveBeforeX = 1794;                        // real6
constexpr int PlotterMoveBeforeY = 1800;
constexpr int PlotterMoveAfterX = 1806;
constexpr int PlotterMoveAfterY = 1812;
// The map output kind has no given place; it takes the 16-bit setting before
// the DXF table, whose default is 0 as the kind's is.
constexpr int MapOutputKind = 1967;                             // 16-bit: 1 plotter, 2 DXF, 3 printer, 4 BMP; 0 after an output
constexpr int DxfSymbols(int k) { return 1977 + 2 * k; }        // 16-bit, k = 0..10
constexpr int PlotterAdjustWithPen = 2022;                      // boolean
} // namespace EventOffset

} // namespace vesk
