#pragma once
// Texts on the map output devices: a font on the canvases, a TEXT entity in
// DXF and, on the pen plotter, a small stroke font drawn with the pen.
#include <QByteArray>
#include <QString>

namespace vesk {

// Writes the text with its base line at the current point of the current device.
void DeviceText(const QString &text);
// Draws the text with the stroke font from the current point; each character
// advances six eighths of the character size.
void PlotterText(const QString &text);
// One grid point of a glyph: bit 7 ends the glyph, bit 6 draws to the point
// (else moves), bits 5..3 the row, bits 2..0 the column.
void StrokeGlyphStep(quint8 b);
// The glyph of a character 32..92; empty for any other.
QByteArray StrokeGlyph(char16_t c);

} // namespace vesk
