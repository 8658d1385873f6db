#pragma once
// Turns a printer file (what a printer driver sent to a file) into a BMP
// picture: the 24-pin bit-image graphics of Epson dot-matrix printers, or
// uncompressed PCL raster rows of a colour laser driver. Two passes over the
// file: the first measures the picture, the second draws it row by row into
// the BMP, so a print of any length converts in small memory.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vesk {

enum TPrinterFileType { pftEpson24 = 1, pftPcl = 2 };

struct TPrnToBmpResult {
    bool Ok = false;
    // Why nothing was written.
    QString Error;
    // What the picture lacks although it was written (a file that ends
    // inside a graphics block, colour planes that were left out).
    QStringList Warnings;
    QString OutputFile;
    int Width = 0;
    int Height = 0;
};

// Writes "<file name without extension>.BMP" beside the input with 2 or 16
// colours and the resolution dpi in its header; fileType 1 Epson, 2 PCL.
TPrnToBmpResult ConvertPrinterFileToBmp(const QString &fileName, int colours, int dpi, int fileType);

// Bytes of one BMP pixel row, padded to a multiple of 4.
qint64 BmpRowBytes(qint64 width, int bitsPerPixel);
// Epson colour number (ESC "r" n) to the palette index of 16 colours.
int MapPrinterColour(int colour);
// The 4-bit value of a pixel after a dot of PCL colour plane 1, 2 or 3.
int MixColourNibble(int value, int plane);
// The 16-colour palette as blue, green, red, 0 per entry.
QByteArray BmpPalette(int colours);

} // namespace vesk
