/*
 * Holds the table of symbols, in which every entry carries its own painting function. The helpers
 * at the top wrap single QPainter calls, and the table's lambdas combine them; Direction() and
 * Side() build the painting functions for the eight compass variants. Nothing is painted while the
 * table is built: that happens when a caller passes its painter to an entry's Draw. Colour and
 * line width come from the pen the caller has set, and the brush is expected to be empty at the
 * start. Helpers that change the pen or brush put it back, so one step of a drawing does not
 * restyle the next.
 */
#include "Symbols.h"

#include <QPainterPath>
#include <QPolygon>

#include <cmath>

namespace vesk::pikto {

namespace {

using P = QPainter;

// Centred on the given coordinates and as wide as the caller's pen. Render() sets a pen of 3 with
// flat caps, so a line stops at its end points, and a corner made of two Line() calls is not
// mitred the way a corner of Shape() is.
void Line(P &p, int x1, int y1, int x2, int y2) { p.drawLine(x1, y1, x2, y2); }
// An outline only as long as the painter's brush is empty, which is how a new QPainter starts. The
// pen straddles the radius: r = 16 with a pen of 3 reaches 17.5 from the centre.
void Ring(P &p, int cx, int cy, int r) { p.drawEllipse(QPoint(cx, cy), r, r); }
// Filled counterpart of Ring(). The outline is still stroked with the current pen, so the dot
// comes out larger than r: with a pen of 3, r = 4 gives a radius of about 5.5. Leave room for that
// when placing dots close to lines.
void Disc(P &p, int cx, int cy, int r)
{
    // Keeps the black brush inside this call. If it leaked, a Ring(), a Box() or an unfilled
    // Shape() later in the same drawing would come out solid.
    p.save();
    p.setBrush(Qt::black);
    p.drawEllipse(QPoint(cx, cy), r, r);
    p.restore();
}
// Outline along the rectangle's edge, with half the pen falling outside it. Like Ring(), it relies
// on the brush being empty.
void Box(P &p, int x, int y, int w, int h) { p.drawRect(x, y, w, h); }
// fillRect() ignores the pen, so unlike Disc() and a filled Shape() this covers exactly w by h
// pixels. Block(p, 10, 14, 28, 22) fills columns 10 to 37 and rows 14 to 35, with no border added
// around them.
void Block(P &p, int x, int y, int w, int h) { p.fillRect(x, y, w, h, Qt::black); }
// Draws a closed polygon through the points in the order given. With filled false the brush is
// left as it is, so the result is an outline only because the painter starts without a brush and
// the other helpers restore theirs.
void Shape(P &p, std::initializer_list<QPoint> points, bool filled)
{
    // Saved in both cases, so that the restore() below has its partner whether or not the brush is
    // changed.
    p.save();
    if (filled)
        p.setBrush(Qt::black);
    // drawPolygon() joins the last point to the first, so a triangle needs three points and not a
    // repeated fourth. The edge is stroked with the pen even when filled, which pushes the corners
    // out beyond the listed coordinates.
    p.drawPolygon(QPolygon(QList<QPoint>(points)));
    p.restore();
}
// The dash pattern starts anew at (x1, y1) on each call, so swapping the ends can move the gaps,
// and a frame made of four calls, as in 5.13, restarts at every corner.
void Dashed(P &p, int x1, int y1, int x2, int y2)
{
    p.save();
    // Works on a copy of the caller's pen so that width, colour and caps carry over. Passing just
    // Qt::DashLine to setPen() would give a pen of width 1 instead. Dash lengths are measured in
    // pen widths, so they grow with the line.
    QPen pen = p.pen();
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.drawLine(x1, y1, x2, y2);
    // Needed by drawings that go on after the dashes: in 3.6 the short cross line, and in 603.2
    // the arrow, would otherwise be dashed too.
    p.restore();
}
// Paints one Disc() per point, all of the same size. The default r = 2 grows by half the pen like
// any disc, and an empty list paints nothing.
void Dots(P &p, std::initializer_list<QPoint> points, int r = 2)
{
    for (const QPoint &pt : points)
        Disc(p, pt.x(), pt.y(), r);
}

// Column C: a dot in the named direction inside a ring; 0 = north, clockwise.
auto Direction(int eighth)
{
    // The number is captured by value because the lambda is stored in the table and runs long
    // after Direction() has returned; a reference to the parameter would dangle by then.
    return [eighth](P &p) {
        Ring(p, 24, 24, 16);
        // An eighth of a turn is 45 degrees, or M_PI / 4. Sine is used for x and cosine for y,
        // which puts 0 at the top and makes the angle run clockwise.
        const double a = eighth * M_PI / 4;
        // The y part is subtracted because y grows downwards. For eighth = 1 both offsets are
        // 7.78, rounded to 8, and the dot lands at (32, 16); a plain cast to int would cut them to
        // 7. Distance 11 plus radius 5 equals the ring's 16, so the dot touches the ring from
        // inside.
        Disc(p, 24 + int(std::lround(11 * std::sin(a))), 24 - int(std::lround(11 * std::cos(a))), 5);
    };
}

// Column G: the feature as a square, the flag's place as a dot.
auto Side(int eighth)
{
    // Numbered like Direction(), from 0 at the top clockwise, and also captured by value for the
    // later call.
    return [eighth](P &p) {
        // Runs from 14 to 34 both ways, so its middle is the (24, 24) around which the dot is
        // turned. Moving the square means moving that centre as well.
        Box(p, 14, 14, 20, 20);
        const double a = eighth * M_PI / 4;
        // On the four main sides the dot's centre is 17 from the middle and its radius 4, leaving
        // it outside the square's edge at 10. On the diagonals the offset is 12.02, rounded to 12:
        // eighth = 1 gives (36, 12), which lies over the corner at (34, 14).
        Disc(p, 24 + int(std::lround(17 * std::sin(a))), 24 - int(std::lround(17 * std::cos(a))), 4);
    };
}

// A horizontal arrow from x1 to x2 with its tip at x2; the order of the two gives the direction.
// The tip is at x2 exactly as far as the points go, and the pen's stroke reaches a little beyond
// it.
void Arrow(P &p, int x1, int x2, int y)
{
    Line(p, x1, y, x2, y);
    // The step from the tip back to the base of the head, so its sign is opposite to the
    // direction. Equal ends count as pointing left.
    const int d = x2 > x1 ? -8 : 8;
    // For Arrow(p, 30, 44, 24), d is -8 and the head is the triangle (44, 24), (36, 18), (36, 30).
    Shape(p, {{x2, y}, {x2 + d, y - 6}, {x2 + d, y + 6}}, true);
}

} // namespace

// The order of entries is part of the output. The main() of vesk_pikto numbers them from 1 and
// uses that number as the key in the name files and, plus 32, as the character in FONT.DAT and
// PIKT_DEF.CFG: 0.1 gets key 1 and character 33, 1.1 gets 12 and 44. An entry inserted in the
// middle therefore shifts all that follow. The last entry also needs a code shorter than
// SymbolCodeMax, because the byte that balances the file's sum is taken from the end of its code
// field.
const std::vector<TSymbolDef> &SymbolDefs()
{
    // drawArc() takes the box of the whole ellipse, then start and span in sixteenths of a degree,
    // counted anticlockwise from three o'clock. In 1.2 the box is 44 high from y = 8, so its
    // middle is y = 30; the upper half is drawn and the two legs start at 30. Such a box may leave
    // the grid, as in 1.3 with y = -4, as long as the drawn half stays inside. A negative span
    // runs clockwise: 1.11 uses one to set two halves back to back at x = 24.
    static const std::vector<TSymbolDef> defs = {
        // Column C: which of similar features.
        {"0.1", 1, "Northern", "Severní", "Severný", Direction(0)},
        {"0.2", 1, "North-eastern", "Severovýchodní", "Severovýchodný", Direction(1)},
        {"0.3", 1, "Eastern", "Východní", "Východný", Direction(2)},
        {"0.4", 1, "South-eastern", "Jihovýchodní", "Juhovýchodný", Direction(3)},
        {"0.5", 1, "Southern", "Jižní", "Južný", Direction(4)},
        {"0.6", 1, "South-western", "Jihozápadní", "Juhozápadný", Direction(5)},
        {"0.7", 1, "Western", "Západní", "Západný", Direction(6)},
        {"0.8", 1, "North-western", "Severozápadní", "Severozápadný", Direction(7)},
        {"0.9", 1, "Upper", "Horní", "Horný", [](P &p) { Line(p, 8, 34, 40, 34); Disc(p, 24, 16, 6); }},
        {"0.10", 1, "Lower", "Dolní", "Dolný", [](P &p) { Line(p, 8, 14, 40, 14); Disc(p, 24, 32, 6); }},
        {"0.11", 1, "Middle", "Prostřední", "Prostredný", [](P &p) { Line(p, 8, 10, 40, 10); Line(p, 8, 38, 40, 38); Disc(p, 24, 24, 6); }},
        // Column D: land forms.
        {"1.1", 2, "Terrace", "Terasa", "Terasa", [](P &p) { Line(p, 6, 16, 42, 16); Line(p, 6, 16, 6, 34); Line(p, 42, 16, 42, 34); Line(p, 16, 32, 32, 32); }},
        {"1.2", 2, "Spur", "Ostroh", "Ostroh", [](P &p) { p.drawArc(8, 8, 32, 44, 0, 180 * 16); Line(p, 8, 30, 8, 42); Line(p, 40, 30, 40, 42); }},
        {"1.3", 2, "Re-entrant", "Údolíčko", "Úžľabina", [](P &p) { p.drawArc(8, -4, 32, 44, 180 * 16, 180 * 16); Line(p, 8, 6, 8, 18); Line(p, 40, 6, 40, 18); }},
        {"1.4", 2, "Earth bank", "Terénní stupeň", "Terénny stupeň", [](P &p) { Line(p, 6, 18, 42, 18); for (int x = 8; x <= 40; x += 8) Line(p, x, 18, x, 30); }},
        {"1.5", 2, "Quarry", "Lom", "Lom", [](P &p) { p.drawArc(8, 8, 32, 32, 0, 180 * 16); for (int x = 12; x <= 36; x += 8) Line(p, x, 20, x, 28); }},
        {"1.6", 2, "Earth wall", "Val", "Val", [](P &p) { Line(p, 6, 24, 42, 24); Dots(p, {{10, 32}, {20, 32}, {30, 32}, {40, 32}}); }},
        {"1.7", 2, "Erosion gully", "Rýha", "Ryha", [](P &p) { Line(p, 10, 8, 20, 40); Line(p, 38, 8, 28, 40); }},
        {"1.8", 2, "Small erosion gully", "Malá rýha", "Malá ryha", [](P &p) { Dots(p, {{24, 8}, {24, 18}, {24, 28}, {24, 38}}, 3); }},
        {"1.9", 2, "Hill", "Kopec", "Kopec", [](P &p) { p.drawEllipse(6, 12, 36, 24); }},
        {"1.10", 2, "Knoll", "Kupka", "Kopček", [](P &p) { Disc(p, 24, 24, 10); }},
        {"1.11", 2, "Saddle", "Sedlo", "Sedlo", [](P &p) { p.drawArc(4, 4, 20, 40, 90 * 16, -180 * 16); p.drawArc(24, 4, 20, 40, 90 * 16, 180 * 16); }},
        {"1.12", 2, "Depression", "Prohlubeň", "Priehlbina", [](P &p) { p.drawEllipse(6, 12, 36, 24); Line(p, 24, 12, 24, 20); }},
        {"1.13", 2, "Small depression", "Malá prohlubeň", "Malá priehlbina", [](P &p) { p.drawArc(10, 4, 28, 32, 180 * 16, 180 * 16); }},
        {"1.14", 2, "Pit", "Jáma", "Jama", [](P &p) { Line(p, 10, 12, 24, 36); Line(p, 38, 12, 24, 36); }},
        {"1.15", 2, "Broken ground", "Rozbitý terén", "Rozbitý terén", [](P &p) { Dots(p, {{12, 12}, {30, 10}, {20, 24}, {36, 28}, {12, 36}, {28, 38}}, 3); }},
        {"1.16", 2, "Ant hill", "Mraveniště", "Mravenisko", [](P &p) { Shape(p, {{24, 10}, {38, 36}, {10, 36}}, true); }},
        // Column D: rock and boulders.
        {"2.1", 2, "Cliff", "Skalní stěna", "Skalná stena", [](P &p) { Line(p, 6, 14, 42, 14); for (int x = 10; x <= 38; x += 7) Line(p, x, 14, x, 32); }},
        {"2.2", 2, "Rock pillar", "Skalní věž", "Skalná veža", [](P &p) { Shape(p, {{24, 6}, {36, 40}, {12, 40}}, true); }},
        {"2.3", 2, "Cave", "Jeskyně", "Jaskyňa", [](P &p) { Shape(p, {{10, 38}, {24, 10}, {38, 38}}, false); Block(p, 20, 28, 8, 10); }},
        {"2.4", 2, "Boulder", "Balvan", "Balvan", [](P &p) { Shape(p, {{10, 36}, {16, 14}, {34, 12}, {40, 36}}, true); }},
        {"2.5", 2, "Boulder field", "Kamenné pole", "Kamenné pole", [](P &p) { for (int i = 0; i < 3; ++i) Shape(p, {{8 + 12 * i, 38 - 8 * (i % 2)}, {14 + 12 * i, 24 - 8 * (i % 2)}, {20 + 12 * i, 38 - 8 * (i % 2)}}, true); }},
        {"2.6", 2, "Boulder cluster", "Skupina balvanů", "Skupina balvanov", [](P &p) { Shape(p, {{8, 38}, {16, 20}, {24, 38}}, true); Shape(p, {{24, 30}, {32, 12}, {40, 30}}, true); }},
        {"2.7", 2, "Stony ground", "Kamenitá půda", "Kamenitá pôda", [](P &p) { Dots(p, {{12, 14}, {26, 12}, {38, 18}, {18, 28}, {32, 32}, {12, 38}}); }},
        {"2.8", 2, "Bare rock", "Holá skála", "Holá skala", [](P &p) { Box(p, 8, 12, 32, 24); Dots(p, {{16, 20}, {32, 28}}); }},
        {"2.9", 2, "Narrow passage", "Úzký průchod", "Úzky priechod", [](P &p) { Line(p, 6, 8, 18, 24); Line(p, 18, 24, 6, 40); Line(p, 42, 8, 30, 24); Line(p, 30, 24, 42, 40); }},
        // Column D: water and marsh.
        {"3.1", 2, "Lake", "Jezero", "Jazero", [](P &p) { p.save(); p.setBrush(Qt::black); p.drawEllipse(4, 10, 40, 28); p.restore(); }},
        {"3.2", 2, "Pond", "Rybník", "Rybník", [](P &p) { p.save(); p.setBrush(Qt::black); p.drawEllipse(10, 14, 28, 20); p.restore(); }},
        {"3.3", 2, "Waterhole", "Napajedlo", "Napájadlo", [](P &p) { Shape(p, {{8, 12}, {40, 12}, {24, 38}}, false); Line(p, 16, 20, 32, 20); }},
        {"3.4", 2, "River", "Řeka", "Rieka", [](P &p) { p.drawArc(2, 10, 22, 28, 0, 180 * 16); p.drawArc(24, 10, 22, 28, 180 * 16, 180 * 16); }},
        {"3.5", 2, "Ditch", "Příkop", "Priekopa", [](P &p) { Line(p, 24, 4, 24, 44); }},
        {"3.6", 2, "Narrow marsh", "Úzká bažina", "Úzky močiar", [](P &p) { Dashed(p, 24, 4, 24, 44); Line(p, 18, 24, 30, 24); }},
        {"3.7", 2, "Marsh", "Bažina", "Močiar", [](P &p) { for (int y = 12; y <= 36; y += 8) Line(p, 8, y, 40, y); }},
        {"3.8", 2, "Firm ground in marsh", "Pevná půda v bažině", "Pevná pôda v močiari", [](P &p) { Line(p, 4, 10, 44, 10); Line(p, 4, 38, 44, 38); Ring(p, 24, 24, 8); }},
        {"3.9", 2, "Well", "Studna", "Studňa", [](P &p) { Ring(p, 24, 24, 14); Line(p, 24, 10, 24, 38); }},
        {"3.10", 2, "Spring", "Pramen", "Prameň", [](P &p) { Ring(p, 18, 24, 10); Line(p, 28, 24, 44, 24); }},
        {"3.11", 2, "Water tank", "Nádrž na vodu", "Nádrž na vodu", [](P &p) { Box(p, 10, 12, 28, 24); Line(p, 10, 24, 38, 24); }},
        // Column D: vegetation.
        {"4.1", 2, "Open land", "Otevřená plocha", "Otvorená plocha", [](P &p) { Ring(p, 24, 24, 16); }},
        {"4.2", 2, "Semi-open land", "Polootevřená plocha", "Polootvorená plocha", [](P &p) { Ring(p, 24, 24, 16); Dots(p, {{18, 20}, {30, 28}}); }},
        {"4.3", 2, "Forest corner", "Roh lesa", "Roh lesa", [](P &p) { Line(p, 10, 10, 10, 38); Line(p, 10, 38, 38, 38); Dots(p, {{20, 20}, {28, 28}, {20, 30}}); }},
        {"4.4", 2, "Clearing", "Paseka", "Rúbanisko", [](P &p) { p.drawEllipse(8, 12, 32, 24); Dots(p, {{4, 8}, {44, 8}, {4, 40}, {44, 40}}); }},
        {"4.5", 2, "Thicket", "Houština", "Húština", [](P &p) { Shape(p, {{6, 24}, {24, 8}, {42, 24}, {24, 40}}, true); }},
        {"4.6", 2, "Linear thicket", "Pruh houštiny", "Pruh húštiny", [](P &p) { Block(p, 6, 18, 36, 12); }},
        {"4.7", 2, "Vegetation boundary", "Hranice porostu", "Hranica porastu", [](P &p) { Dots(p, {{8, 24}, {18, 24}, {28, 24}, {38, 24}}, 3); }},
        {"4.8", 2, "Copse", "Remízek", "Remízka", [](P &p) { for (int i = 0; i < 3; ++i) Ring(p, 14 + 10 * i, 24, 6); }},
        {"4.9", 2, "Distinct tree", "Význačný strom", "Význačný strom", [](P &p) { Ring(p, 24, 18, 12); Line(p, 24, 30, 24, 44); }},
        {"4.10", 2, "Tree stump", "Pařez", "Peň", [](P &p) { Box(p, 16, 20, 16, 18); Line(p, 12, 20, 36, 20); }},
        // Column D: man-made features.
        {"5.1", 2, "Road", "Silnice", "Cesta", [](P &p) { Line(p, 4, 18, 44, 18); Line(p, 4, 30, 44, 30); }},
        {"5.2", 2, "Track", "Cesta", "Vozová cesta", [](P &p) { Line(p, 4, 24, 44, 24); }},
        {"5.3", 2, "Ride", "Průsek", "Prierez", [](P &p) { Dashed(p, 4, 24, 44, 24); }},
        {"5.4", 2, "Bridge", "Most", "Most", [](P &p) { Line(p, 8, 16, 40, 16); Line(p, 8, 32, 40, 32); Line(p, 8, 16, 4, 10); Line(p, 40, 16, 44, 10); Line(p, 8, 32, 4, 38); Line(p, 40, 32, 44, 38); }},
        {"5.5", 2, "Power line", "Elektrické vedení", "Elektrické vedenie", [](P &p) { Line(p, 4, 24, 44, 24); Line(p, 14, 16, 14, 32); Line(p, 34, 16, 34, 32); }},
        {"5.6", 2, "Power line pylon", "Stožár vedení", "Stožiar vedenia", [](P &p) { Shape(p, {{24, 6}, {36, 42}, {12, 42}}, false); Line(p, 14, 26, 34, 26); }},
        {"5.7", 2, "Tunnel", "Tunel", "Tunel", [](P &p) { p.drawArc(8, 10, 32, 40, 0, 180 * 16); Line(p, 8, 30, 8, 42); Line(p, 40, 30, 40, 42); Line(p, 4, 42, 44, 42); }},
        {"5.8", 2, "Stone wall", "Kamenná zeď", "Kamenný múr", [](P &p) { Line(p, 4, 24, 44, 24); Dots(p, {{10, 24}, {24, 24}, {38, 24}}, 4); }},
        {"5.9", 2, "Fence", "Plot", "Plot", [](P &p) { Line(p, 4, 24, 44, 24); for (int x = 10; x <= 38; x += 14) Line(p, x - 4, 30, x + 4, 18); }},
        {"5.10", 2, "Crossing point", "Průchod", "Priechod", [](P &p) { Line(p, 4, 24, 16, 24); Line(p, 32, 24, 44, 24); Line(p, 16, 14, 16, 34); Line(p, 32, 14, 32, 34); }},
        {"5.11", 2, "Building", "Budova", "Budova", [](P &p) { Block(p, 10, 14, 28, 22); }},
        {"5.12", 2, "Paved area", "Zpevněná plocha", "Spevnená plocha", [](P &p) { Box(p, 8, 12, 32, 24); Line(p, 8, 12, 40, 36); }},
        {"5.13", 2, "Ruin", "Zřícenina", "Zrúcanina", [](P &p) { Dashed(p, 10, 14, 38, 14); Dashed(p, 38, 14, 38, 36); Dashed(p, 38, 36, 10, 36); Dashed(p, 10, 36, 10, 14); }},
        {"5.14", 2, "Pipeline", "Potrubí", "Potrubie", [](P &p) { Line(p, 4, 20, 44, 20); Line(p, 4, 28, 44, 28); Line(p, 24, 20, 24, 28); }},
        {"5.15", 2, "Tower", "Věž", "Veža", [](P &p) { Line(p, 16, 42, 24, 8); Line(p, 32, 42, 24, 8); Line(p, 18, 30, 30, 30); }},
        {"5.16", 2, "Shooting platform", "Posed", "Posed", [](P &p) { Line(p, 12, 42, 12, 14); Line(p, 36, 42, 36, 14); Line(p, 8, 14, 40, 14); }},
        {"5.17", 2, "Boundary stone", "Hraniční kámen", "Hraničný kameň", [](P &p) { Ring(p, 24, 24, 10); Disc(p, 24, 24, 3); }},
        {"5.18", 2, "Fodder rack", "Krmelec", "Kŕmidlo", [](P &p) { Shape(p, {{8, 38}, {24, 10}, {40, 38}}, false); Line(p, 24, 10, 24, 38); }},
        {"5.19", 2, "Charcoal burning site", "Milíř", "Miliere", [](P &p) { Ring(p, 24, 24, 14); Ring(p, 24, 24, 6); }},
        {"5.20", 2, "Monument", "Pomník", "Pomník", [](P &p) { Block(p, 20, 8, 8, 26); Block(p, 12, 34, 24, 6); }},
        {"5.22", 2, "Stairway", "Schody", "Schody", [](P &p) { Line(p, 8, 40, 8, 32); Line(p, 8, 32, 18, 32); Line(p, 18, 32, 18, 22); Line(p, 18, 22, 28, 22); Line(p, 28, 22, 28, 12); Line(p, 28, 12, 40, 12); }},
        // Column D: special items.
        {"6.1", 2, "Special item x", "Zvláštní objekt x", "Zvláštny objekt x", [](P &p) { Line(p, 12, 12, 36, 36); Line(p, 36, 12, 12, 36); }},
        {"6.2", 2, "Special item o", "Zvláštní objekt o", "Zvláštny objekt o", [](P &p) { Ring(p, 24, 24, 12); }},
        // Column E: appearance.
        {"8.1", 3, "Low", "Nízký", "Nízky", [](P &p) { Line(p, 6, 34, 42, 34); p.drawArc(10, 26, 28, 16, 0, 180 * 16); }},
        {"8.2", 3, "Shallow", "Mělký", "Plytký", [](P &p) { Line(p, 6, 14, 42, 14); p.drawArc(10, 6, 28, 16, 180 * 16, 180 * 16); }},
        {"8.3", 3, "Deep", "Hluboký", "Hlboký", [](P &p) { Line(p, 6, 10, 42, 10); Line(p, 14, 10, 24, 40); Line(p, 34, 10, 24, 40); }},
        {"8.4", 3, "Overgrown", "Zarostlý", "Zarastený", [](P &p) { Shape(p, {{8, 40}, {24, 8}, {40, 40}}, false); Dots(p, {{24, 30}}); }},
        {"8.5", 3, "Open", "Otevřený", "Otvorený", [](P &p) { Ring(p, 24, 24, 14); Line(p, 24, 10, 24, 2); }},
        {"8.6", 3, "Rocky, stony", "Kamenitý", "Kamenistý", [](P &p) { Shape(p, {{8, 36}, {16, 20}, {24, 36}}, true); Dots(p, {{32, 20}, {38, 32}}); }},
        {"8.7", 3, "Marshy", "Podmáčený", "Podmočený", [](P &p) { Line(p, 8, 16, 40, 16); Line(p, 8, 24, 40, 24); Line(p, 16, 32, 32, 32); }},
        {"8.8", 3, "Sandy", "Písčitý", "Piesčitý", [](P &p) { Dots(p, {{10, 14}, {22, 14}, {34, 14}, {16, 26}, {28, 26}, {10, 38}, {22, 38}, {34, 38}}, 2); }},
        {"8.9", 3, "Needle leaved", "Jehličnatý", "Ihličnatý", [](P &p) { Shape(p, {{24, 6}, {38, 36}, {10, 36}}, false); Line(p, 24, 36, 24, 44); }},
        {"8.10", 3, "Broad leaved", "Listnatý", "Listnatý", [](P &p) { Ring(p, 24, 20, 14); Line(p, 24, 34, 24, 44); }},
        {"8.11", 3, "Ruined", "Rozpadlý", "Rozpadnutý", [](P &p) { Line(p, 8, 40, 8, 12); Line(p, 8, 12, 24, 12); Line(p, 32, 40, 40, 40); Line(p, 40, 40, 40, 24); }},
        // Column F: combinations.
        {"10.1", 4, "Crossing", "Křížení", "Kríženie", [](P &p) { Line(p, 8, 8, 40, 40); Line(p, 40, 8, 8, 40); }},
        {"10.2", 4, "Junction", "Rozcestí", "Rázcestie", [](P &p) { Line(p, 24, 24, 24, 42); Line(p, 24, 24, 10, 8); Line(p, 24, 24, 38, 8); }},
        // Column G: location of the control flag.
        {"11.1", 7, "North side", "Severní strana", "Severná strana", Side(0)},
        {"11.2", 7, "North-east side", "Severovýchodní strana", "Severovýchodná strana", Side(1)},
        {"11.3", 7, "East side", "Východní strana", "Východná strana", Side(2)},
        {"11.4", 7, "South-east side", "Jihovýchodní strana", "Juhovýchodná strana", Side(3)},
        {"11.5", 7, "South side", "Jižní strana", "Južná strana", Side(4)},
        {"11.6", 7, "South-west side", "Jihozápadní strana", "Juhozápadná strana", Side(5)},
        {"11.7", 7, "West side", "Západní strana", "Západná strana", Side(6)},
        {"11.8", 7, "North-west side", "Severozápadní strana", "Severozápadná strana", Side(7)},
        {"11.9", 7, "Upper part", "Horní část", "Horná časť", [](P &p) { p.drawArc(8, 10, 32, 40, 0, 180 * 16); Disc(p, 24, 18, 4); }},
        {"11.10", 7, "Lower part", "Dolní část", "Dolná časť", [](P &p) { p.drawArc(8, 10, 32, 40, 0, 180 * 16); Disc(p, 12, 38, 4); }},
        {"11.11", 7, "Top", "Vrchol", "Vrchol", [](P &p) { p.drawArc(8, 14, 32, 40, 0, 180 * 16); Disc(p, 24, 8, 4); }},
        {"11.12", 7, "Beneath", "Pod", "Pod", [](P &p) { Line(p, 8, 20, 40, 20); Disc(p, 24, 34, 4); }},
        {"11.13", 7, "Foot", "Úpatí", "Úpätie", [](P &p) { p.drawArc(8, 6, 32, 40, 0, 180 * 16); Line(p, 4, 28, 44, 28); Disc(p, 24, 38, 4); }},
        {"11.14", 7, "Between", "Mezi", "Medzi", [](P &p) { Block(p, 6, 18, 10, 12); Block(p, 32, 18, 10, 12); Disc(p, 24, 24, 4); }},
        {"11.15", 7, "Corner, inside", "Roh vnitřní", "Roh vnútorný", [](P &p) { Line(p, 10, 10, 10, 38); Line(p, 10, 38, 38, 38); Disc(p, 18, 30, 4); }},
        // Column H: other information.
        {"12.1", 8, "First aid post", "První pomoc", "Prvá pomoc", [](P &p) { Block(p, 20, 8, 8, 32); Block(p, 8, 20, 32, 8); }},
        {"12.2", 8, "Refreshment point", "Občerstvení", "Občerstvenie", [](P &p) { Shape(p, {{12, 10}, {36, 10}, {30, 40}, {18, 40}}, false); Line(p, 14, 20, 34, 20); }},
        {"12.3", 8, "Radio control", "Rádiová kontrola", "Rádiová kontrola", [](P &p) { Line(p, 24, 44, 24, 16); p.drawArc(12, 4, 24, 24, 30 * 16, 120 * 16); p.drawArc(4, -4, 40, 40, 40 * 16, 100 * 16); }},
        {"12.4", 8, "Manned control", "Obsazená kontrola", "Obsadená kontrola", [](P &p) { Ring(p, 24, 12, 6); Line(p, 24, 18, 24, 32); Line(p, 12, 24, 36, 24); Line(p, 24, 32, 14, 44); Line(p, 24, 32, 34, 44); }},
        // Special instructions.
        {"13.1", 0, "Taped route", "Značený úsek", "Značený úsek", [](P &p) { Dashed(p, 4, 24, 44, 24); }},
        {"13.2", 0, "Mandatory crossing", "Povinný průchod", "Povinný priechod", [](P &p) { Line(p, 14, 8, 14, 40); Line(p, 34, 8, 34, 40); Line(p, 14, 24, 34, 24); }},
        {"13.3", 0, "Out of bounds", "Zakázaný prostor", "Zakázaný priestor", [](P &p) { Box(p, 8, 8, 32, 32); Line(p, 8, 8, 40, 40); Line(p, 40, 8, 8, 40); }},
        // Start, finish and the special-instruction rows.
        {"601.1", 0, "Start", "Start", "Štart", [](P &p) { Shape(p, {{24, 6}, {42, 38}, {6, 38}}, false); }},
        {"601.2", 0, "Map exchange", "Výměna mapy", "Výmena mapy", [](P &p) { Shape(p, {{24, 10}, {38, 34}, {10, 34}}, true); }},
        {"602", 0, "Control", "Kontrola", "Kontrola", [](P &p) { Ring(p, 24, 24, 14); }},
        {"603", 0, "Taped route", "Značená trasa", "Značená trasa", [](P &p) { Dashed(p, 0, 24, 48, 24); }},
        {"603.1", 0, "Taped route begins", "Začátek značení", "Začiatok značenia", [](P &p) { Line(p, 4, 14, 4, 34); Dashed(p, 4, 24, 48, 24); }},
        {"603.2", 0, "Taped route to finish", "Značení do cíle", "Značenie do cieľa", [](P &p) { Dashed(p, 0, 24, 30, 24); Arrow(p, 30, 44, 24); }},
        {"603.3", 0, "Route to follow", "Povinná trasa", "Povinná trasa", [](P &p) { Line(p, 0, 24, 48, 24); }},
        {"603.4", 0, "Route to follow ends", "Konec povinné trasy", "Koniec povinnej trasy", [](P &p) { Arrow(p, 0, 44, 24); }},
        {"604", 0, "Finish", "Cíl", "Cieľ", [](P &p) { Ring(p, 24, 24, 18); Ring(p, 24, 24, 11); }},
        {"606.1", 0, "To the map exchange", "K výměně mapy", "K výmene mapy", [](P &p) { Dashed(p, 0, 24, 34, 24); Shape(p, {{34, 16}, {44, 24}, {34, 32}}, true); }},
        {"606.2", 0, "Map exchange point", "Místo výměny map", "Miesto výmeny máp", [](P &p) { Shape(p, {{24, 8}, {40, 36}, {8, 36}}, false); Ring(p, 24, 26, 6); }},
        {"606.3", 0, "Leave the control", "Odchod z kontroly", "Odchod z kontroly", [](P &p) { Ring(p, 14, 24, 10); Dashed(p, 24, 24, 48, 24); }},
        {"606.4", 0, "Route between", "Trasa mezi", "Trasa medzi", [](P &p) { Dashed(p, 0, 24, 48, 24); Line(p, 24, 16, 24, 32); }},
        {"606.5", 0, "Back to the route", "Návrat na trasu", "Návrat na trasu", [](P &p) { Dashed(p, 0, 24, 30, 24); Line(p, 30, 12, 30, 36); }},
    };
    // The table is built on the first call and lives until the program ends, so callers may keep
    // the reference and go through it repeatedly. Look entries up by code and not by name: 13.1
    // and 603 share their English name but differ in the drawing, 603 running from edge to edge
    // and 13.1 stopping 4 short on both sides. Names and codes must also fit their fixed record
    // fields, or vesk_pikto stops at that symbol with an error.
    return defs;
}

} // namespace vesk::pikto
