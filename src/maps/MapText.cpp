/*
 * Puts a text at the current point of the selected output device. DeviceText chooses the route:
 * canvas devices get a font text through QPainter, DXF gets a text entity, and the pen plotter
 * gets strokes. For the plotter, PlotterText looks up a glyph per character and feeds its bytes to
 * StrokeGlyphStep, which turns grid points into relative pen moves. These two share the previous
 * grid point and the cell size as file-level state, so the cell must be set before the first step
 * and the point reset before each glyph, and two texts cannot be drawn interleaved.
 */
#include "maps/MapText.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "foundation/Lang.h"
#include "maps/DxfOutput.h"
#include "maps/MapOutputDevice.h"

#include <QFontMetrics>
#include <QPainter>
#include <array>
#include <string_view>

using namespace std::string_view_literals;

namespace vesk {

namespace {

// The table is indexed by character minus FirstGlyph, so these bounds and the 61 entries (92 - 32
// + 1) must change together.
constexpr char16_t FirstGlyph = 32;
constexpr char16_t LastGlyph = 92;

// Glyphs of the characters 32 to 92; "\x80" only advances.
const std::array<std::string_view, 61> Glyphs = {
    "\x80"sv, "\x80"sv, "\x80"sv, "\x80"sv, "\x80"sv, "\x80"sv, "\x80"sv, "\x80"sv, // blank .. apostrophe
    "\x39\x68\x50\xC1"sv,                                             // (
    "\x3B\x6C\x54\xC3"sv,                                             // )
    "\x19\x5B\x13\x61\x11\x63\x22\xD2"sv,                             // *
    "\x19\x5B\x12\xE2"sv,                                             // +
    "\x0A\xC1"sv,                                                     // ,
    "\x19\xDB"sv,                                                     // -
    "\x02\x42\xC2"sv,                                                 // .
    "\x01\xFB"sv,                                                     // /
    "\x01\x48\x70\x79\x7B\x74\x4C\x43\xC1"sv,                         // 0
    "\x21\x7B\xC3"sv,                                                 // 1
    "\x28\x70\x79\x7B\x74\x64\x40\xC4"sv,                             // 2
    "\x28\x70\x79\x7B\x74\x6C\x63\x62\x23\x5C\x4C\x43\x41\x48\xD0"sv, // 3
    "\x3A\x50\x54\x1B\xC3"sv,                                         // 4
    "\x3C\x78\x60\x63\x5C\x4C\x43\x41\xC8"sv,                         // 5
    "\x34\x7B\x79\x70\x48\x41\x43\x4C\x5C\x63\x61\xD8"sv,             // 6
    "\x38\x7C\xC0"sv,                                                 // 7
    "\x08\x58\x61\x63\x6C\x74\x7B\x79\x70\x68\x61\x23\x5C\x4C\x43\x41\xC8"sv, // 8
    "\x08\x41\x43\x4C\x74\x7B\x79\x70\x60\x59\x5B\xE4"sv,                 // 9
    "\x80"sv, "\x80"sv, "\x80"sv, "\x80"sv, "\x80"sv, "\x80"sv, "\x80"sv,             // colon .. commercial at
    "\x68\x79\x7B\x6C\x44\x14\xD0"sv,                                     // A
    "\x40\x78\x7B\x74\x6C\x63\x60\x23\x5C\x4C\x43\xC0"sv,                 // B
    "\x0C\x43\x41\x48\x70\x79\x7B\xF4"sv,                                 // C
    "\x40\x78\x7B\x74\x4C\x43\xC0"sv,                                     // D
    "\x44\x40\x78\x7C\x20\xE3"sv,                                         // E
    "\x40\x78\x7C\x20\xE3"sv,                                             // F
    "\x1A\x5C\x4C\x43\x41\x48\x70\x79\x7B\x74\xEC"sv,                     // G
    "\x38\x40\x20\x64\x3C\xC4"sv,                                         // H
    "\x39\x7B\x3A\x42\x01\xC3"sv,                                         // I
    "\x3A\x7C\x4C\x43\x41\xC8"sv,                                         // J
    "\x78\x3C\x60\xC4"sv,                                                 // K
    "\x38\x40\xC4"sv,                                                     // L
    "\x78\x62\x7C\xC4"sv,                                                 // M
    "\x78\x44\xFC"sv,                                                     // N
    "\x01\x48\x70\x79\x7B\x74\x4C\x43\xC1"sv,                             // O
    "\x78\x7B\x74\x6C\x5B\xD8"sv,                                         // P
    "\x01\x48\x70\x79\x7B\x74\x4C\x43\x41\x12\xC4"sv,                     // Q
    "\x78\x7B\x74\x6C\x5B\x58\xC4"sv,                                     // R
    "\x08\x41\x43\x4C\x5C\x63\x61\x68\x70\x79\x7B\xF4"sv,                 // S
    "\x38\x7C\x3A\xC2"sv,                                                 // T
    "\x38\x48\x41\x43\x4C\xFC"sv,                                         // U
    "\x38\x42\xFC"sv,                                                     // V
    "\x38\x41\x62\x43\xFC"sv,                                             // W
    "\x38\x44\x00\xFC"sv,                                                 // X
    "\x38\x5A\x42\x1A\xFC"sv,                                             // Y
    "\x38\x7C\x40\xC4"sv,                                                 // Z
    "\x80"sv,                                                             // [
    "\x39\xC3"sv,                                                         // backslash
};

// Grid point of the glyph drawn last and the cell size of the text in progress.
int PreviousColumn = 0;
int PreviousRow = 0;
// Zero until PlotterText has run; a step made before that moves the pen by nothing.
double Cell = 0;

// Read again for every step and advance, so the setting must not change while a text is being
// drawn, or its strokes and spacing would turn midway.
bool verticalText() { return GetI16(EventBuf, EventField::PlotterFontOrientation) == 1; }

void canvasText(const QString &text, const QPoint &at)
{
    QPainter *c = DeviceCanvas();
    if (!c)
        return;
    // Texts stand on their reference point: the bottom of the line, not the base line.
    c->save();
    // QPainter draws text in the pen's colour; the surrounding save and restore keep this pen from
    // leaking into the symbols drawn next.
    c->setPen(DeviceState.FontColour);
    // With a descent of 4 pixels and a reference point at y 100, the base line goes to 96. The
    // metrics are taken for the painter's own device because a printer's resolution gives other
    // pixel sizes than the screen.
    c->drawText(QPoint(at.x(), at.y() - QFontMetrics(c->font(), c->device()).descent()), text);
    c->restore();
}

} // namespace

QByteArray StrokeGlyph(char16_t c)
{
    if (c < FirstGlyph || c > LastGlyph)
        return {};
    // The length is passed on explicitly because a zero byte is a valid step (pen up, to column 0,
    // row 0); the glyph of X contains one and would be cut short as a zero-terminated string.
    const std::string_view glyph = Glyphs[c - FirstGlyph];
    return QByteArray(glyph.data(), qsizetype(glyph.size()));
}

void StrokeGlyphStep(quint8 b)
{
    // Drops the end-of-glyph bit, which PlotterText tests itself. For example 0x7B is 123: at
    // least 64, so the pen goes down, and the remaining 59 is column 3, row 7.
    int v = b % 128;
    if (v >= 64)
        DevicePenDown();
    else
        DevicePenUp();
    v %= 64;
    const int column = v % 8, row = v / 8;
    // Glyph points are absolute within the grid, while the device is moved relatively, hence the
    // difference to the previous point.
    const double dx = (column - PreviousColumn) * Cell, dy = (row - PreviousRow) * Cell;
    PreviousColumn = column;
    PreviousRow = row;
    // Vertical text is a quarter turn: a step along the columns becomes a move in y, and a step up
    // the rows becomes a move in negative x.
    if (verticalText())
        MoveDrawBy(-dy, dx);
    else
        MoveDrawBy(dx, dy);
}

void PlotterText(const QString &text)
{
    // A character size of 4 gives a cell of 0.5, so the highest row, 7, lies 3.5 above the base
    // line.
    Cell = DeviceState.PlotterCharSize / 8;
    const QString prepared = StripDiacriticsIfForeign(text);
    for (QChar ch : prepared) {
        char16_t c = ch.unicode();
        // The glyphs end at character 92, so small letters, 97 to 122, are drawn as capitals.
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        const QByteArray glyph = StrokeGlyph(c);
        // A character outside the table takes no room at all, unlike the "\x80" entries, which
        // leave a blank of full width.
        if (glyph.isEmpty())
            continue;
        // The pen's present position counts as column 0, row 0 of the new glyph.
        PreviousColumn = PreviousRow = 0;
        for (char byte : glyph) {
            StrokeGlyphStep(quint8(byte));
            if (quint8(byte) & 0x80)
                break;
        }
        // Whatever point the glyph ended on, this lifts the pen and returns to the base line at
        // column 4. With the two cells added below, the advance is six cells; the pen is still up,
        // so the gap leaves no stroke.
        StrokeGlyphStep(4);
        if (verticalText())
            MoveDrawBy(0, 2 * Cell);
        else
            MoveDrawBy(2 * Cell, 0);
    }
}

void DeviceText(const QString &text)
{
    if (!DeviceState.Visible)
        return;
    const TMapPoint p = DeviceState.LastPoint;
    switch (MapOutputDevice) {
    case odPlotter:
        PlotterText(text);
        break;
    case odDxf:
        DxfText(text, DxfTextLayer, p.x, p.y, 0);
        break;
    // The printer and the bitmap each have their own condition for skipping output; the remaining
    // canvas devices draw without one.
    case odPrinter:
        if (!IsOutputSuppressed())
            canvasText(text, DevicePoint(p.x, p.y));
        break;
    case odBmp:
        if (!PrintAborted)
            canvasText(text, DevicePoint(p.x, p.y));
        break;
    default:
        canvasText(text, DevicePoint(p.x, p.y));
        break;
    }
}

} // namespace vesk
