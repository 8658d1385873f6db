/*
 * Offers the palette's symbols sorted by group and reads or changes the description slots, route
 * type and distance of one point object of the current stage. The writers go through EditObject,
 * which loads the object into the shared ControlBuf, edits it there and then propagates it. The
 * readers take a TKeepBuffer before they load, and answer an empty string or 0 when the stage
 * lacks the object.
 */
#include "descriptions/PiktoEditor.h"

#include "courses/Kontroly.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "descriptions/DescriptionSets.h"
#include "descriptions/Pikto.h"
#include "foundation/Errors.h"
#include "foundation/TimeUtils.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace C = ControlField;

QString SymbolSortKey(const QString &code)
{
    // Plain text order would put "1.10" before "1.2", so both parts are padded to two places:
    // "1.1" becomes " 1.01", "1.10" becomes " 1.10" and "10.1" becomes "10.01". A code without a
    // dot is its own key.
    QString key = code;
    const int dot = key.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return key;
    const int after = int(key.size()) - dot - 1;
    if (after == 1 || (after > 0 && !key[dot + 1].isDigit()))
        key.insert(dot + 1, QLatin1Char('0'));
    if (dot == 1)
        key.prepend(QLatin1Char(' '));
    return key;
}

TSymbolLists BuildSymbolLists()
{
    // Index 0 and EmptyPaletteGroup are not filled, so a column mapped to group 9 gets an empty
    // list.
    TSymbolLists lists;
    std::array<std::vector<std::pair<QString, QString>>, 10> keyed;
    const int count = SymbolRecordCount();
    for (int n = 1; n <= count; ++n) {
        const QString code = ReadSymbolField(n, sfSymbols, 1);
        const int group = ReadSymbolField(n, sfSymbols, 2).toInt();
        if (!code.isEmpty() && group >= 1 && group <= 8)
            keyed[size_t(group)].push_back({SymbolSortKey(code), code});
    }
    for (size_t g = 1; g <= 8; ++g) {
        // The stable sort leaves codes with equal keys in the order of the symbol file.
        std::stable_sort(keyed[g].begin(), keyed[g].end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &k : keyed[g])
            lists[g] << k.second;
    }
    // Appended after sorting, so that D's symbols follow E's own instead of mixing with them.
    lists[3] += lists[2];
    return lists;
}

int PaletteGroupOfColumn(int column, bool fSymbol)
{
    switch (column) {
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    // Without the F type "Symbol" column F has nothing to pick, yet SlotOfColumn still gives F1
    // for it.
    case 6: return fSymbol ? 4 : EmptyPaletteGroup;
    case 7: return 7;
    case 8: return 8;
    default: return EmptyPaletteGroup;
    }
}

int SlotOfColumn(int column)
{
    static const int slotOf[] = {0, 0, 0, dsC, dsD, dsE, dsF1, dsG, dsH};
    // 0 lies below dsC, so the slot functions refuse it.
    return column >= 3 && column <= 8 ? slotOf[column] : 0;
}

namespace {

// Runs edit on the object's record and carries it to the stages sharing it.
bool EditObject(int number, const std::function<void()> &edit)
{
    if (!LoadControl(CurrentStage, number))
        return false;
    // The edit has to come between loading and propagating, because it works on what LoadControl
    // left in ControlBuf.
    edit();
    PropagateControlToStages();
    return true;
}

} // namespace

QString DescriptionSlot(int number, int slot)
{
    TKeepBuffer keep(rkControl);
    if (slot < dsC || slot > dsH || !LoadControl(CurrentStage, number))
        return QString();
    return GetText(ControlBuf, C::DescColumn(slot), SymbolCodeKept);
}

bool WriteDescriptionSlot(int number, int slot, const QString &text)
{
    if (slot < dsC || slot > dsH)
        return false;
    return EditObject(number, [&] { SetText(ControlBuf, C::DescColumn(slot), SymbolCodeKept, text.left(SymbolCodeKept)); });
}

bool WriteFType(int number, int type)
{
    return EditObject(number, [&] {
        // One edit covers the three slots, so the new type is not propagated together with F1 and
        // F2 values of the old one.
        SetText(ControlBuf, C::DescColumn(dsFType), SymbolCodeKept, QString::number(type));
        SetText(ControlBuf, C::DescColumn(dsF1), SymbolCodeKept, QString());
        SetText(ControlBuf, C::DescColumn(dsF2), SymbolCodeKept, QString());
    });
}

bool WriteRouteType(int number, int routeType)
{
    return EditObject(number, [&] { ControlBuf[C::RouteType] = quint8(qBound(0, routeType, 9)); });
}

bool WriteRouteDistance(int number, const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    double value = 0;
    try {
        value = digits.isEmpty() ? 0 : StrToReal(digits);
    } catch (const EVeskError &) {
        value = 0;
    }
    if (!std::isfinite(value))
        return false;
    // Rounding comes before the range test: 32767.4 is stored as 32767, 32767.5 is refused, and
    // -0.4 is stored as 0.
    const double rounded = std::nearbyint(value);
    // The distance is a signed 16-bit field: a number it cannot hold is not
    // stored at all rather than stored wrapped.
    if (rounded < 0 || rounded > 32767)
        return false;
    return EditObject(number, [&] { SetI16(ControlBuf, C::RouteLength, qint16(rounded)); });
}

int RouteType(int number)
{
    TKeepBuffer keep(rkControl);
    return LoadControl(CurrentStage, number) ? ControlBuf[C::RouteType] : 0;
}

int RouteDistance(int number)
{
    TKeepBuffer keep(rkControl);
    return LoadControl(CurrentStage, number) ? GetI16(ControlBuf, C::RouteLength) : 0;
}

QList<int> StageObjectNumbers()
{
    QList<int> numbers;
    for (const TSheetObject &o : StageSheetObjects())
        numbers << o.Number;
    return numbers;
}

} // namespace vesk
