#pragma once
// Puts the map output device layer into a known state for a test and
// collects what it writes to its output.
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/RecordOffsets.h"
#include "maps/MapOutputDevice.h"
#include "maps/PlotterDrivers.h"

#include <QByteArray>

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
        DeviceOutputSink = [this](const QByteArray &bytes) {
            written += bytes;
            return true;
        };
        DeviceReplyReader = [this](double seconds) {
            replyWaits << seconds;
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
        DeviceOutputSink = nullptr;
        DeviceReplyReader = nullptr;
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
            if (first)
                DevicePenDown();
            first = false;
        }
        DevicePenUp();
    }
    QByteArray take()
    {
        QByteArray out = written;
        written.clear();
        return out;
    }
};

} // namespace vesk::test
