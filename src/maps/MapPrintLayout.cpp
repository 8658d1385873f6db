/*
 * Turns a print window in map millimetres into sheet counts, printed areas, scales and file sizes.
 * Multiplying by the zoom gives paper millimetres, and dividing by it leads back to the map. The
 * window itself is kept in EventBuf between calls, while the other functions work from their
 * arguments. ComputeMapSheets relies on ClampOverlap so that each further sheet advances.
 */
#include "maps/MapPrintLayout.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/TimeUtils.h"
#include "maps/MapOutputJobs.h"
#include "maps/MapTools.h"
#include "maps/MapUnits.h"

#include <cmath>

namespace vesk {

TMapRect StoredPrintWindow()
{
    return {GetReal(EventBuf, EventField::PrintWindowX1), GetReal(EventBuf, EventField::PrintWindowY1),
            GetReal(EventBuf, EventField::PrintWindowX2), GetReal(EventBuf, EventField::PrintWindowY2)};
}

void StorePrintWindow(const TMapRect &w)
{
    SetReal(EventBuf, EventField::PrintWindowX1, w.Left);
    SetReal(EventBuf, EventField::PrintWindowY1, w.Top);
    SetReal(EventBuf, EventField::PrintWindowX2, w.Right);
    SetReal(EventBuf, EventField::PrintWindowY2, w.Bottom);
    // Comes after the four fields are set, so that one write carries the whole window.
    WriteEventSettings();
}

namespace {

int sheetCount(double size, double page, double overlap)
{
    const double step = page - overlap;
    if (!(step > 0) || !std::isfinite(size / step))
        return 1;
    // Counts one sheet per begun step, then drops the last if the others already reach beyond
    // size, since the final sheet is a full page wide and not just a step. Size 385, page 200,
    // overlap 10: 2.03 steps give 3, but 190 + 200 = 390 covers it, so 2.
    long long n = nearest(size / step + 0.5);
    if (n > 1 && step * double(n - 2) + page > size)
        --n;
    return int(std::clamp(n, 1LL, 1000LL));
}

} // namespace

TMapSheets ComputeMapSheets(const TMapRect &w, double pw, double ph, int overlapX, int overlapY, double zoom)
{
    TMapSheets out;
    const double z = zoom > 0 ? zoom : 1;
    const double ox = ClampOverlap(overlapX, pw), oy = ClampOverlap(overlapY, ph);
    const double W = (w.Right - w.Left) * z, H = (w.Top - w.Bottom) * z;
    if (W > pw || H > ph) {
        out.SheetsX = sheetCount(W, pw, ox);
        out.SheetsY = sheetCount(H, ph, oy);
    }
    // Paper size of the joined sheets, each overlap counted once. A window 250 wide at zoom 2
    // needs 500; pages of 200 with overlap 10 give 3 sheets and 580, which is 290 on the map, so
    // 20 to spare on either side.
    const double tw = out.SheetsX * pw - (out.SheetsX - 1) * ox;
    const double th = out.SheetsY * ph - (out.SheetsY - 1) * oy;
    const double cx = (w.Left + w.Right) / 2, cy = (w.Top + w.Bottom) / 2;
    out.Printed.Left = cx - tw / z / 2;
    out.Printed.Top = cy + th / z / 2;
    out.Printed.Right = out.Printed.Left + tw / z;
    out.Printed.Bottom = out.Printed.Top - th / z;
    return out;
}

bool ZoomFromScale(const QString &scaleText, double mapScale, double &zoom)
{
    const long long s = StrToIntRound(scaleText);
    if (s <= 0)
        return false;
    // Map scale 15 and a typed 10000 give 1.5. The negated range test below also turns away NaN.
    const double z = mapScale * 1000 / double(s);
    if (!(z >= 0.1 && z <= 100))
        return false;
    zoom = z;
    return true;
}

long long PrintScale(double mapScale, double zoom) { return zoom > 0 ? nearest(mapScale * 1000 / zoom) : 0; }

TMapRect PrintWindowFromView(int choice, const TMapRect &v, double pageWidth, double pageHeight)
{
    const double w = v.Right - v.Left, h = v.Top - v.Bottom;
    if (choice == 1)
        return {v.Left + 0.1 * w, v.Top - 0.1 * h, v.Right - 0.1 * w, v.Bottom + 0.1 * h};
    // The top lies above the bottom: map y grows upwards.
    const double cx = (v.Left + v.Right) / 2, cy = (v.Top + v.Bottom) / 2;
    // The page's millimetres are taken as map millimetres; no zoom enters here.
    const double left = cx - pageWidth / 2, top = cy + pageHeight / 2;
    return {left, top, left + pageWidth, top - pageHeight};
}

long long BmpSizeKb(const TMapRect &w, int dpi, double zoom, int bytesPerPixel)
{
    if (dpi <= 0)
        return 0;
    // Map millimetres per dot at zoom 1. At 100 dpi a 254 mm square is 1000 x 1000 dots, so 3
    // bytes per pixel give 3000 kB of 1000 bytes, without file header or row padding.
    const double dot = 25.4 / dpi;
    return nearest((w.Right - w.Left) / dot * zoom * (w.Top - w.Bottom) / dot * zoom * bytesPerPixel / 1000);
}

} // namespace vesk
