/*
 * Writes map output as DXF text through DeviceWrite, as pairs of lines: a group code, then its
 * value. A job settles the symbol numbers and DeviceState.ScaleFactor first, then calls
 * DxfFileStart, the entity writers and DxfFileEnd. The order matters because the blocks written at
 * the start take both settings, and DxfInsert names its block later by the same formatted number.
 * Polylines go out without a window test here, while texts and symbols are dropped when
 * PointRegion is not 0.
 */
#include "maps/DxfOutput.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "maps/MapOutputDevice.h"
#include "maps/MapSymbols.h"
#include "platform/CodePage.h"

#include <QSet>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>

namespace vesk {

double DxfStartSymbol = 601.0;
double DxfControlSymbol = 602.0;
double DxfFinishSymbol = 604.0;

namespace {

// The table's entries in tenths: 6010, 6020 ... 6100.
quint16 defaultSymbolTenths(int k) { return quint16(6010 + 10 * k); }

// An entry of 0 counts as empty and falls back to the default, so entry 3 left empty gives 6010 +
// 30 = 6040 tenths, which is 604.0.
double symbolNumber(int k)
{
    quint16 tenths = GetU16(EventBuf, EventField::DxfSymbols(k));
    if (tenths == 0)
        tenths = defaultSymbolTenths(k);
    return tenths / 10.0;
}

// The strings must come in whole pairs of group code and value, since a reader tells the two apart
// by position alone.
void writeLines(std::initializer_list<QString> lines)
{
    for (const QString &line : lines)
        DeviceWrite(ToCodePage(line));
}

QString scaled(double v) { return DxfCoordinate(v * DeviceState.ScaleFactor); }

} // namespace

// Entry 2 of the table is passed over, so the finish reads index 3. Later changes to EventBuf do
// not reach the globals by themselves.
void ReadDxfSymbolNumbers()
{
    DxfStartSymbol = symbolNumber(0);
    DxfControlSymbol = symbolNumber(1);
    DxfFinishSymbol = symbolNumber(3);
}

// Changes EventBuf alone, so ReadDxfSymbolNumbers has to run afterwards for the globals to follow.
// The control entry keeps its setting.
void ResetDxfStartFinishSymbols()
{
    SetU16(EventBuf, EventField::DxfSymbols(0), defaultSymbolTenths(0));
    SetU16(EventBuf, EventField::DxfSymbols(3), defaultSymbolTenths(3));
}

// The width is a minimum that pads with blanks; a longer number runs over it uncut.
QString DxfNumber(double value) { return QString::asprintf("%5.1f", value); }
QString DxfCoordinate(double value) { return QString::asprintf("%6.2f", value); }

// Code 66 with value 1 announces that vertices follow, so the entity stays open until DxfSeqEnd.
// The point given becomes the first vertex.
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
    // In continuous mode the start point is dropped, as the open polyline is taken to end there
    // already; the caller opens it with DxfPolyline and closes it with DxfSeqEnd.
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

// The number serves as layer (code 8) and as block name (code 2), formatted as in writeBlocks so
// that the reference matches. No scale is written, because the block geometry is already scaled.
void DxfInsert(double symbolNumber, double x, double y, double angle)
{
    if (PointRegion(x, y) != 0)
        return;
    writeLines({QStringLiteral("0"), QStringLiteral("INSERT"), QStringLiteral("8"), DxfNumber(symbolNumber),
                QStringLiteral("2"), DxfNumber(symbolNumber), QStringLiteral("10"), scaled(x), QStringLiteral("20"),
                scaled(y), QStringLiteral("50"), DxfCoordinate(angle)});
}

namespace {

// Block geometry lies on layer 0, so each reference shows on its own layer.
void blockLine(double x1, double y1, double x2, double y2)
{
    writeLines({QStringLiteral("0"), QStringLiteral("LINE"), QStringLiteral("8"), QStringLiteral("0"),
                QStringLiteral("10"), scaled(x1), QStringLiteral("20"), scaled(y1), QStringLiteral("11"), scaled(x2),
                QStringLiteral("21"), scaled(y2)});
}

// Joins neighbours and does not close the shape, so a closed outline has to repeat its first
// point; fewer than two points draw nothing.
void blockRun(const std::vector<TMapPoint> &points)
{
    for (size_t i = 1; i < points.size(); ++i)
        blockLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

void blockCircle(double x, double y, double diameter)
{
    writeLines({QStringLiteral("0"), QStringLiteral("CIRCLE"), QStringLiteral("8"), QStringLiteral("0"),
                QStringLiteral("10"), scaled(x), QStringLiteral("20"), scaled(y), QStringLiteral("40"),
                scaled(diameter / 2)});
}

// Angles in degrees, counter-clockwise from the start to the end.
void blockArc(double x, double y, double radius, double fromDeg, double toDeg)
{
    writeLines({QStringLiteral("0"), QStringLiteral("ARC"), QStringLiteral("8"), QStringLiteral("0"),
                QStringLiteral("10"), scaled(x), QStringLiteral("20"), scaled(y), QStringLiteral("40"),
                scaled(radius), QStringLiteral("50"), DxfCoordinate(fromDeg), QStringLiteral("51"),
                DxfCoordinate(toDeg)});
}

// The symbols as the other devices draw them, unturned: the reference
// carries the turn (a start points up at angle 0, a crossing runs along x).
void startBlock()
{
    std::vector<TMapPoint> v;
    for (const double deg : {90.0, 210.0, 330.0, 90.0}) {
        const double a = deg * std::numbers::pi / 180;
        v.push_back({StartTriangleRadius * std::cos(a), StartTriangleRadius * std::sin(a)});
    }
    blockRun(v);
}

void controlBlock()
{
    const double d = GetReal(EventBuf, EventField::CourseCircleDiameter);
    blockCircle(0, 0, d > 0 ? d : 5.0);
}

void finishBlock()
{
    blockCircle(0, 0, FinishInnerDiameter);
    blockCircle(0, 0, FinishOuterDiameter);
}

void crossingBlock()
{
    blockArc(0, -CrossingArcOffset, CrossingArcRadius, 60, 120);
    blockArc(0, CrossingArcOffset, CrossingArcRadius, 240, 300);
}

void refreshmentBlock()
{
    // With s about 0.707 the corner (3s, 3s) is (2.12, 2.12), the 45 degree point of a circle of
    // radius 3. The second centre at 6s, about 4.24, mirrors the first arc across the height of
    // those corners.
    const double s = std::sin(std::numbers::pi / 4);
    blockArc(0, 0, RefreshmentArcRadius, 45, 135);
    blockArc(0, 6 * s, RefreshmentArcRadius, 225, 315);
    blockRun({{3 * s, 3 * s}, {3 * s - 1, 3 * s - 4}, {1 - 3 * s, 3 * s - 4}, {-3 * s, 3 * s}});
}

void firstAidBlock() { blockRun(FirstAidOutline(0, 0)); }

void registrationBlock()
{
    const double h = RegistrationCrossSize / 2;
    blockLine(-h, 0, h, 0);
    blockLine(0, -h, 0, h);
}

// Every symbol a reference may name, each block once even when the
// settings give two symbols one number.
void writeBlocks()
{
    const std::pair<double, std::function<void()>> blocks[] = {
        {DxfStartSymbol, startBlock},           {DxfControlSymbol, controlBlock},
        {DxfFinishSymbol, finishBlock},         {DxfCrossingSymbol, crossingBlock},
        {DxfFirstAidSymbol, firstAidBlock},     {DxfRefreshmentSymbol, refreshmentBlock},
        {DxfRegistrationSymbol, registrationBlock}};
    QSet<QString> written;
    // The table order settles a clash: if start and control are both 601.0, the triangle is
    // written and control references show it as well.
    for (const auto &[number, draw] : blocks) {
        const QString name = DxfNumber(number);
        if (number == 0 || written.contains(name))
            continue;
        written.insert(name);
        // The base point is 0,0, the origin the symbols are drawn around, so an insert puts that
        // origin on the map point.
        writeLines({QStringLiteral("0"), QStringLiteral("BLOCK"), QStringLiteral("8"), QStringLiteral("0"),
                    QStringLiteral("2"), name, QStringLiteral("70"), QStringLiteral("0"), QStringLiteral("10"),
                    DxfCoordinate(0), QStringLiteral("20"), DxfCoordinate(0), QStringLiteral("3"), name});
        draw();
        writeLines({QStringLiteral("0"), QStringLiteral("ENDBLK"), QStringLiteral("8"), QStringLiteral("0")});
    }
}

} // namespace

// Leaves the ENTITIES section open for the entity writers; DxfFileEnd closes it.
void DxfFileStart()
{
    // The blocks that the references of the entities name come first, so
    // that a reader keeps the symbols.
    writeLines({QStringLiteral("  0"), QStringLiteral("SECTION"), QStringLiteral("  2"), QStringLiteral("BLOCKS")});
    writeBlocks();
    writeLines({QStringLiteral("  0"), QStringLiteral("ENDSEC")});
    writeLines({QStringLiteral("  0"), QStringLiteral("SECTION"), QStringLiteral("  2"), QStringLiteral("ENTITIES")});
}

void DxfFileEnd() { writeLines({QStringLiteral("  0"), QStringLiteral("ENDSEC"), QStringLiteral("  0"), QStringLiteral("EOF")}); }

} // namespace vesk
