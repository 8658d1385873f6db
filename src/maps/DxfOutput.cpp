#include "maps/DxfOutput.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "maps/MapOutputDevice.h"
#include "platform/CodePage.h"

#include <initializer_list>

namespace vesk {

double DxfStartSymbol = 601.0;
double DxfControlSymbol = 602.0;
double DxfFinishSymbol = 604.0;

namespace {

// The table's entries in tenths: 6010, 6020 ... 6100.
quint16 defaultSymbolTenths(int k) { return quint16(6010 + 10 * k); }

double symbolNumber(int k)
{
    quint16 tenths = GetU16(EventBuf, EventField::DxfSymbols(k));
    if (tenths == 0)
        tenths = defaultSymbolTenths(k);
    return tenths / 10.0;
}

void writeLines(std::initializer_list<QString> lines)
{
    for (const QString &line : lines)
        DeviceWrite(ToCodePage(line));
}

QString scaled(double v) { return DxfCoordinate(v * DeviceState.ScaleFactor); }

} // namespace

void ReadDxfSymbolNumbers()
{
    DxfStartSymbol = symbolNumber(0);
    DxfControlSymbol = symbolNumber(1);
    DxfFinishSymbol = symbolNumber(3);
}

void ResetDxfStartFinishSymbols()
{
    SetU16(EventBuf, EventField::DxfSymbols(0), defaultSymbolTenths(0));
    SetU16(EventBuf, EventField::DxfSymbols(3), defaultSymbolTenths(3));
}

QString DxfNumber(double value) { return QString::asprintf("%5.1f", value); }
QString DxfCoordinate(double value) { return QString::asprintf("%6.2f", value); }

void DxfPolyline(double layer, double x, double y)
{
    writeLines({QStringLiteral("0"), QStringLiteral("POLYLINE"), QStringLiteral("66"), QStringLiteral("1"),
                QStringLiteral("8"), DxfNumber(layer)});
    DxfVertex(layer, x, y);
}

void DxfVertex(double layer, double x, double y)
{
    writeLines({QStringLiteral("0"), QStringLiteral("VERTEX"), QStringLiteral("8"), DxfNumber(layer),
                QStringLiteral("10"), scaled(x), QStringLiteral("20"), scaled(y)});
}

void DxfSeqEnd() { writeLines({QStringLiteral("0"), QStringLiteral("SEQEND")}); }

void DxfSegment(double layer, double x1, double y1, double x2, double y2)
{
    if (DeviceState.DxfMode == 1) {
        DxfVertex(layer, x2, y2);
        return;
    }
    DxfPolyline(layer, x1, y1);
    DxfVertex(layer, x2, y2);
    DxfSeqEnd();
}

void DxfText(const QString &text, double layer, double x, double y, double angle)
{
    if (PointRegion(x, y) != 0)
        return;
    // A line break would end the value early and shift every later line.
    QString value = text;
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    writeLines({QStringLiteral("0"), QStringLiteral("TEXT"), QStringLiteral("8"), DxfNumber(layer), QStringLiteral("10"),
                scaled(x), QStringLiteral("20"), scaled(y), QStringLiteral("1"), value, QStringLiteral("50"),
                DxfCoordinate(angle)});
}

void DxfInsert(double symbolNumber, double x, double y, double angle)
{
    if (PointRegion(x, y) != 0)
        return;
    writeLines({QStringLiteral("0"), QStringLiteral("INSERT"), QStringLiteral("8"), DxfNumber(symbolNumber),
                QStringLiteral("2"), DxfNumber(symbolNumber), QStringLiteral("10"), scaled(x), QStringLiteral("20"),
                scaled(y), QStringLiteral("50"), DxfCoordinate(angle)});
}

void DxfFileStart()
{
    writeLines({QStringLiteral("  0"), QStringLiteral("SECTION"), QStringLiteral("  2"), QStringLiteral("ENTITIES")});
}

void DxfFileEnd() { writeLines({QStringLiteral("  0"), QStringLiteral("ENDSEC"), QStringLiteral("  0"), QStringLiteral("EOF")}); }

} // namespace vesk
