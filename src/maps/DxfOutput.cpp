#include "maps/DxfOutput.h"

#include "maps/MapOutputDevice.h"
#include "platform/CodePage.h"

#include <initializer_list>

namespace vesk {

namespace {

void writeLines(std::initializer_list<QString> lines)
{
    for (const QString &line : lines)
        DeviceWrite(ToCodePage(line));
}

QString scaled(double v) { return DxfCoordinate(v * DeviceState.ScaleFactor); }

} // namespace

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
