#pragma once
// The connection of a plot: the parallel port LPT1, a file, or the serial
// ports COM1 and COM2 (each a device path by the [Ports] settings). Opens and
// closes it for a plot, writes command texts to it (on a serial port with
// software flow control after asking the plotter for free buffer space) and
// collects what a serial plotter sends back.
#include "maps/PlotterDrivers.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace vesk {

// Port kinds as the driver's connection numbers them (1 is the file).
enum TDevicePortKind { dpkLpt1 = 0, dpkCom1 = 2, dpkCom2 = 3 };

// The output devices that need this layer: the pen plotter and DXF files.
constexpr int OutputDevicePlotter = 2;
constexpr int OutputDeviceDxf = 3;

// Opens what the current device and driver need: a file for the File
// connection and for DXF (the driver's external name, else name, else the
// user's choice in the export folder), otherwise the driver's port. False
// when a file is needed and none is obtained or it cannot be created.
bool OpenDeviceOutput(const QString &name);
// Closes the output file when open, then the port of the driver's connection.
// An output file that could not be written whole is removed: the reason is
// then kept for TakeDeviceOutputError.
void CloseDeviceOutput();
// Why the last output file failed (its first write that failed); empty when
// none did. Taking it clears it.
QString TakeDeviceOutputError();

// The output file of the File connection and of DXF output.
bool DeviceOutputFileOpen();
QString DeviceOutputFileName();
// Writes to the open output file and flushes it; false when none is open or
// the write fails (then every later write of that file fails too).
bool WriteDeviceOutputFile(const QByteArray &bytes);

void OpenDevicePort(TDevicePortKind kind, const TSerialSettings &settings, const QByteArray &bufferQuery);
void CloseDevicePort(TDevicePortKind kind);
bool DevicePortIsOpen(TDevicePortKind kind);
// Sends the bytes as they are, no line end; nothing for an empty text.
void WriteDevicePort(TDevicePortKind kind, const QByteArray &text);
// Waits the seconds (events keep flowing), then gives and empties what the
// serial plotter has sent.
void ReadDeviceReply(TDevicePortKind kind, QByteArray &reply, double seconds);

// The texts of the serial line errors, bit 0 "Break detected" .. bit 10
// "Transmitter full"; one error box for every bit set.
void ReportDeviceLineErrors(unsigned bits);

// Program end: closes LPT1 and the serial port, empties the receive buffer.
void CloseAllDevicePorts();

} // namespace vesk
