#pragma once
// Logical serial ports ("COM1", "COM2", ...) and the line errors of a port.
// Each logical port n is a device by the user ini setting [Ports] COMn
// (for example COM1=/dev/ttyUSB0); without it COMn is /dev/ttyS<n-1>.
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace vesk {

QString SerialDevicePath(int port);
// The COM number of a port name "COMn" (also "\\.\COMn"); 0 for any other name.
int ComPortOfName(QString name);

// A serial device found on this computer.
struct TSerialDevice {
    QString Path; // "/dev/ttyUSB0"
    QString Description;
    QString Manufacturer;
};
// The devices found (through DevicesPorts.SerialDevices, which tests replace).
QList<TSerialDevice> SerialDevices();
// "/dev/ttyUSB0 - FT232R USB UART (FTDI)", leaving out what the device does not tell.
QString SerialDeviceText(const TSerialDevice &device);
// Whether two paths name one device (a link and its target do).
bool SameSerialDevice(const QString &a, const QString &b);

// The COM numbers of the user ini's [Ports] with the device each names.
QMap<int, QString> ComPortSettings();
// The COM number (1..maxPort) that stands for a device: the first one already
// standing for it (by `mapped`, else the default /dev/ttyS<n-1>), otherwise
// the first one that is not in `mapped`, not `taken` and whose default device
// is not among `present`; 0 when none is left.
int ComPortForDevice(const QString &device, int maxPort, const QMap<int, QString> &mapped, const QSet<int> &taken,
                     const QStringList &present);
// Writes COMn=device into the user ini's [Ports].
void SetComPortDevice(int port, const QString &device);

// Line error counters of a serial device (Linux TIOCGICOUNT).
struct TLineErrorCounts {
    int Frame = 0;
    int Overrun = 0;
    int Parity = 0;
    int Break = 0;
    int BufferOverrun = 0;
};
// Reads the counters of an open device; false where the device keeps none
// (a pty, for one). Tests put their own reader in.
using TLineErrorReader = std::function<bool(int fd, TLineErrorCounts &counts)>;

// The line error texts, in reporting order (bit 0 "ComPort - Break detected"
// .. bit 10 "ComPort - Transmitter full").
QString LineErrorText(int bit);
// Bits of the errors that grew between two readings.
unsigned LineErrorBits(const TLineErrorCounts &before, const TLineErrorCounts &after);
constexpr int leBreak = 0;
constexpr int leIO = 3;
constexpr int leOverrun = 6;
constexpr int leRxOver = 8;
constexpr int leParity = 9;
constexpr int leFrame = 2;

} // namespace vesk
