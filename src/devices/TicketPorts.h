#pragma once
// The ports of the roll ticket printers: one serial port per ticket channel
// (COM1-COM5 through the logical port mapping, or a named device) or the
// parallel port LPT1 (device connection 0), the printers' control bytes and
// the wait for the printer's ready line.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace vesk {

// Printer kinds of the event setting TicketPrinterKind.
enum TTicketPrinterKind { tpkSystem = 0, tpkTMU200 = 1, tpkCitizen = 2, tpkSportident = 3 };

// Set by the ticket printing at the start of every print, cleared when the
// user declines to wait for the printer; nothing goes to a serial port while
// it is clear.
extern bool TicketPortReady;
// The user's "No" to the retry question during the current print.
extern bool TicketPrintCancelled;

// Bytes sent after each batch.
QByteArray TicketEndBytes(int kind);
QByteArray TicketBoldOn();
QByteArray TicketBoldOff();

// The port device of a channel: "COM1".."COM5" for settings 0-4, the
// channel's port name for 5, "COM1" otherwise; and the device path it maps to.
QString TicketPortDeviceName(int channel);
// Empty for a name that is neither "COMn" (also "\\.\COMn") nor a /dev path.
QString TicketPortDevicePath(int channel);
// The device a port name stands for, by the same rules.
QString SerialPortNameDevicePath(QString name);

void SetTicketPortActive(int channel, bool open);
bool TicketPortIsOpen(int channel);
// Baud rate of the channel's open serial port; 0 when closed.
int TicketPortBaudRate(int channel);

// Sends one batch; false when the printer refused it (the user declined to
// wait, or the port is not open) so the caller keeps its tickets.
bool SendTicketLines(int channel, const QStringList &lines, const QStringList &boldMarks, const QString &init);
// Old ticket layout: lines, footers and end bytes without init and bold bytes.
bool SendOldTicketLines(int channel, const QStringList &lines, const QStringList &footers);
bool WriteTicketPort(int channel, const QByteArray &bytes);
// Why the last write to the channel's port failed (empty after a write that
// went out whole, and when the user declined to wait for the printer).
QString TicketPortError(int channel);
bool TicketPrinterReady(int channel);

// The ready line of the channel's printer (CTS for the SPORTident printer,
// DSR for the others); tests put in their own, a pty has no modem lines.
using TTicketReadyLine = std::function<bool(int channel, bool clearToSend)>;
TTicketReadyLine SetTicketReadyLine(TTicketReadyLine line);

// The device connections (connection 0 is LPT1): a raw writer to the device
// path of [Ports] LPTn, by default /dev/usb/lp0 or else /dev/lp0.
struct TDevicePortHooks {
    std::function<bool(int connection)> Open;
    std::function<qint64(int connection, const QByteArray &bytes)> Write;
    std::function<void(int connection)> Close;
};
TDevicePortHooks SetDevicePortHooks(TDevicePortHooks hooks);
bool OpenDevicePort(int connection);
qint64 WriteDevicePort(int connection, const QByteArray &bytes);
void CloseDevicePort(int connection);
QString DevicePortPath(int connection);

// Closes every ticket port (program end, tests).
void CloseAllTicketPorts();

} // namespace vesk
