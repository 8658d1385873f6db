#pragma once
// What the description editor offers and writes: the symbol lists of its
// palette by column, and the description slots, route type and distance of a
// point object, each change written at once into every stage sharing it.
#include <QString>
#include <QStringList>

#include <array>

namespace vesk {

// Palette groups 1 C, 2 D, 3 E, 4 F, 7 G, 8 H; 9 stays empty.
constexpr int EmptyPaletteGroup = 9;
using TSymbolLists = std::array<QStringList, 10>;

// The key the palette sorts codes by: "1.1" before "1.10", both before "10.1".
QString SymbolSortKey(const QString &code);
// Every symbol of SYMBOLS.DAT with a code and a palette group 1-8, sorted in
// its group; column E offers its own symbols, then those of column D.
TSymbolLists BuildSymbolLists();
// The palette group of column k (3 C .. 8 H); F shows group 4 only for the
// F type "Symbol".
int PaletteGroupOfColumn(int column, bool fSymbol);

// Slots of a point object's description: 1 C, 2 D, 3 E, 4 F1, 5 F2, 6 F type,
// 7 G, 8 H; the slot of column k (3..8; F gives F1).
enum TDescriptionSlot { dsC = 1, dsD, dsE, dsF1, dsF2, dsFType, dsG, dsH };
int SlotOfColumn(int column);

// The point object of the current stage with that number; its slot text.
QString DescriptionSlot(int number, int slot);
// Writes up to 7 characters into the slot and into every stage sharing the
// object. False when the stage has no such object.
bool WriteDescriptionSlot(int number, int slot, const QString &text);
// The F type digit; F1 and F2 are emptied.
bool WriteFType(int number, int type);
bool WriteRouteType(int number, int routeType);
// The typed distance without blanks, rounded: 0..32767 is stored; text that
// is no number stores 0; any other number leaves the distance as it was.
bool WriteRouteDistance(int number, const QString &text);
int RouteType(int number);
int RouteDistance(int number);

// Point object numbers of the current stage in index order.
QList<int> StageObjectNumbers();

// Two palette clicks closer than 3 x 10^-6 day (259.2 ms) make a double click.
constexpr double PaletteDoubleClickMs = 3e-6 * 86400 * 1000;

} // namespace vesk
