#pragma once
// What the map print dialog works out from the print window, the printer's
// page, the overlaps and the zoom: the sheets across and down, the area they
// cover on the map, the zoom of a typed scale and the size of a BMP file.
#include <QString>

namespace vesk {

struct TMapRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0; // map mm, y up
};

struct TMapSheets {
    int SheetsX = 1, SheetsY = 1;
    // The sheets together, centred on the print window.
    TMapRect Printed;
};

// The print window of the settings.
TMapRect StoredPrintWindow();
void StorePrintWindow(const TMapRect &window);

// Overlaps beyond the page's limits are taken at the limit.
TMapSheets ComputeMapSheets(const TMapRect &window, double pageWidth, double pageHeight, int overlapX, int overlapY,
                            double zoom);

// The zoom of a typed scale (1:s) at the stage's map scale in thousands;
// false, and zoom untouched, when s is no positive number or the zoom falls
// outside 0.1..100.
bool ZoomFromScale(const QString &scaleText, double mapScale, double &zoom);
// The print scale shown for a zoom: map scale x 1000 / zoom, whole.
long long PrintScale(double mapScale, double zoom);

// The print window of the main window's command: choice 1 the visible part
// of the map less a tenth on each side, 2 the printer's page centred on it.
TMapRect PrintWindowFromView(int choice, const TMapRect &visible, double pageWidth, double pageHeight);

// The kilobytes of a BMP file of the window at dpi and zoom; 0 for no dpi.
long long BmpSizeKb(const TMapRect &window, int dpi, double zoom, int bytesPerPixel);

} // namespace vesk
