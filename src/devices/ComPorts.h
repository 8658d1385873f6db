#pragma once
// Logical serial ports ("COM1", "COM2", ...) and the line errors of a port.
// Each logical port n is a device by the user ini setting [Ports] COMn
// (for example COM1=/dev/ttyUSB0); without it COMn is /dev/ttyS<n-1>.
#include <QString>
#include <QStringList>
#include <functional>

namespace vesk {

QString SerialDevicePath(int port);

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
