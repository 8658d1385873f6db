// The field offsets of EventPrintFields.h, from the numbers of EventPrintOffsets.h.
#include "datastore/fields/EventPrintFields.h"
#include "datastore/offsets/EventPrintOffsets.h"

namespace vesk {

namespace EventField {
// Ties the names of the printing, plotter and DXF settings to their positions in the event record,
// so users link to them without seeing the numbers.
const int PrintWindowX1 = EventOffset::PrintWindowX1;
const int PrintWindowY1 = EventOffset::PrintWindowY1;
const int PrintWindowX2 = EventOffset::PrintWindowX2;
const int PrintWindowY2 = EventOffset::PrintWindowY2;
const int PrintZoom = EventOffset::PrintZoom;
const int PrintOverlapX = EventOffset::PrintOverlapX;
const int PrintOverlapY = EventOffset::PrintOverlapY;
const int BmpResolution = EventOffset::BmpResolution;
const int PrintTemplate = EventOffset::PrintTemplate;
// Only x1 has a name; as six-byte reals in a row, y1, x2 and y2 follow 6, 12 and 18 bytes on.
const int TemplateRectX1 = EventOffset::TemplateRectX1;
const int PlotterAdjustPoints = EventOffset::PlotterAdjustPoints;
const int PlotterMoveBeforeX = EventOffset::PlotterMoveBeforeX;
const int PlotterMoveBeforeY = EventOffset::PlotterMoveBeforeY;
const int PlotterMoveAfterX = EventOffset::PlotterMoveAfterX;
const int PlotterMoveAfterY = EventOffset::PlotterMoveAfterY;
const int MapOutputKind = EventOffset::MapOutputKind;
// k is not checked here; 0..10 makes eleven 16-bit entries, 22 bytes.
int DxfSymbols(int k) { return EventOffset::DxfSymbols(k); }
const int PlotterAdjustWithPen = EventOffset::PlotterAdjustWithPen;
} // namespace EventField

} // namespace vesk
