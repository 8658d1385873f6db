#include "devices/ComPorts.h"

#include "foundation/AppConfig.h"
#include "platform/IniFile.h"

#include <QDir>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace vesk {

QString SerialDevicePath(int port)
{
    if (port < 1)
        port = 1;
    const QString set = IniFile(UserIniPath()).ReadString(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(port), QString());
    if (!set.trimmed().isEmpty())
        return QDir::fromNativeSeparators(set.trimmed());
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

namespace {

bool ReadIcount(int fd, TLineErrorCounts &c)
{
#ifdef Q_OS_LINUX
    serial_icounter_struct ic{};
    if (fd < 0 || ioctl(fd, TIOCGICOUNT, &ic) != 0)
        return false;
    c.Frame = ic.frame;
    c.Overrun = ic.overrun;
    c.Parity = ic.parity;
    c.Break = ic.brk;
    c.BufferOverrun = ic.buf_overrun;
    return true;
#else
    Q_UNUSED(fd);
    Q_UNUSED(c);
    return false;
#endif
}

} // namespace

std::function<bool(int fd, TLineErrorCounts &counts)> DefaultReadLineErrorCounts()
{
    return ReadIcount;
}

QString LineErrorText(int bit)
{
    static const char *texts[11] = {"ComPort - Break detected", "ComPort - Device not selected",
                                    "ComPort - Frame error",    "ComPort - IO error",
                                    "ComPort - Mode error",     "ComPort - Out of paper",
                                    "ComPort - Overrun error",  "ComPort - Device timeout",
                                    "ComPort - Receiver overflow", "ComPort - Parity error",
                                    "ComPort - Transmitter full"};
    return bit >= 0 && bit < 11 ? QString::fromLatin1(texts[bit]) : QString();
}

unsigned LineErrorBits(const TLineErrorCounts &a, const TLineErrorCounts &b)
{
    unsigned bits = 0;
    if (b.Break > a.Break)
        bits |= 1u << leBreak;
    if (b.Frame > a.Frame)
        bits |= 1u << leFrame;
    if (b.Overrun > a.Overrun)
        bits |= 1u << leOverrun;
    if (b.BufferOverrun > a.BufferOverrun)
        bits |= 1u << leRxOver;
    if (b.Parity > a.Parity)
        bits |= 1u << leParity;
    return bits;
}

} // namespace vesk
