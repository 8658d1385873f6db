/*
 * Puts the globals that map drawing depends on into a known state, captures the bytes sent to the
 * device, and turns captured HPGL or DXF text back into values a test can compare. A test builds
 * the fixture for one device, draws, collects the output with take and passes it to a parser. As
 * the state is global, one fixture should live at a time.
 */
#pragma once
// Puts the map output device layer into a known state for a test and
// collects what it writes to its output.
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "maps/MapOutputDevice.h"
#include "maps/PlotterDrivers.h"
#include "maps/MapsPorts.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>

namespace vesk::test {

struct TDeviceFixture {
    QByteArray written;
    QList<double> replyWaits;

    explicit TDeviceFixture(qint16 device, double left = -100, double top = 700, double right = 700, double bottom = -100)
    {
        MapOutputDevice = device;
        PrintAborted = false;
        CurrentPlotterDriver = BuiltInPlotterDriver();
        DeviceState = {};
        ScreenCanvas = PrinterCanvas = BitmapCanvas = PreviewCanvas = nullptr;
        ScreenView = nullptr;
        // Both hooks hold this object's address, so the fixture must not be copied or moved while
        // they are installed.
        MapsPorts.DeviceOutputSink = [this](const QByteArray &bytes) {
            written += bytes;
            return true;
        };
        MapsPorts.DeviceReplyReader = [this](double seconds) {
            replyWaits << seconds;
            // Replies at once and notes the wait asked for, so no test has to sit through it.
            return QByteArray("0");
        };
        SetPrintWindow(left, top, right, bottom);
        SetReal(EventBuf, EventField::CourseLineWidth, 0.4);
        SetI16(EventBuf, EventField::PlotterFontOrientation, 0);
        EventBuf[EventField::CourseColor] = 255;
        EventBuf[EventField::CourseColor + 1] = 0;
        EventBuf[EventField::CourseColor + 2] = 255;
        ResetPrintWindow();
    }
    ~TDeviceFixture()
    {
        MapsPorts.DeviceOutputSink = nullptr;
        MapsPorts.DeviceReplyReader = nullptr;
        ScreenCanvas = PrinterCanvas = BitmapCanvas = PreviewCanvas = nullptr;
        DeviceState.CurrentCanvas = nullptr;
        ScreenView = nullptr;
        MapOutputDevice = odScreen;
    }
    static void SetPrintWindow(double left, double top, double right, double bottom)
    {
        SetReal(EventBuf, EventField::PrintWindowX1, left);
        SetReal(EventBuf, EventField::PrintWindowY1, top);
        SetReal(EventBuf, EventField::PrintWindowX2, right);
        SetReal(EventBuf, EventField::PrintWindowY2, bottom);
    }
    // Draws a polyline: a move to the first point, then lines.
    static void Polyline(std::initializer_list<TMapPoint> points)
    {
        bool first = true;
        for (const TMapPoint &p : points) {
            MoveDrawTo(p.x, p.y);
            // The pen goes down after the first move, so the way to the starting point isn't
            // drawn.
            if (first)
                DevicePenDown();
            first = false;
        }
        DevicePenUp();
    }
    // Empties the buffer, so the next call returns just what was written since.
    QByteArray take()
    {
        QByteArray out = written;
        written.clear();
        return out;
    }
};

struct TSegment {
    TMapPoint a, b;
};

// The pen-down moves of an HPGL text, in map mm.
inline QList<TSegment> PlottedSegments(const QByteArray &hpgl)
{
    QList<TSegment> out;
    // The scale is that of the device active now, so parse before switching devices or ending the
    // fixture.
    const double step = DeviceStep();
    qint64 px = 0, py = 0;
    bool down = false;
    for (const QByteArray &command : hpgl.split(';')) {
        if (command == "PD")
            down = true;
        else if (command == "PU")
            down = false;
        else if (command.startsWith("PR")) {
            const QList<QByteArray> v = command.mid(2).split(',');
            // Positions add up in whole steps and are scaled on output, so rounding doesn't build
            // up. With a step of 0.025, PR40,0 is 1 mm. A missing number counts as 0.
            const qint64 nx = px + v.value(0).toLongLong(), ny = py + v.value(1).toLongLong();
            if (down)
                out.append(TSegment{{px * step, py * step}, {nx * step, ny * step}});
            // Pen-up moves count too, because the next move is relative to them.
            px = nx;
            py = ny;
        }
    }
    return out;
}

// The values of one kind of DXF entity: for each, its group code/value pairs.
inline QList<QMap<QString, QString>> DxfEntities(const QByteArray &dxf, const QString &kind)
{
    const QStringList lines = QString::fromLatin1(dxf).split(QStringLiteral("\r\n"));
    QList<QMap<QString, QString>> out;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != QLatin1String("0") || lines[i + 1] != kind)
            continue;
        QMap<QString, QString> values;
        // Code and value lines alternate until the next code 0, which starts another entity. For a
        // code that repeats, the last value stays.
        for (int j = i + 2; j + 1 < lines.size() && lines[j] != QLatin1String("0"); j += 2)
            values.insert(lines[j], lines[j + 1]);
        out << values;
    }
    return out;
}

} // namespace vesk::test
