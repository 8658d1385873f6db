/*
 * Maps logical COM numbers to device paths and back, and turns driver error counters into numbered
 * error bits. The mapping lives in the [Ports] section of the user ini, which each lookup opens
 * anew, so no copy is kept here. ComPortForDevice works only on the map and lists passed to it;
 * storing its result takes a separate SetComPortDevice call. For line errors, two counter readings
 * are compared and each resulting bit has its text.
 */
#include "devices/ComPorts.h"

#include "devices/DevicesPorts.h"
#include "foundation/AppConfig.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace vesk {

// Numbers below 1 count as port 1, which keeps the fallback from becoming /dev/ttyS-1. Without an
// ini entry port 3 gives /dev/ttyS2.
QString SerialDevicePath(int port)
{
    if (port < 1)
        port = 1;
    const QString set = IniFile(UserIniPath()).ReadString(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(port), QString());
    if (!set.trimmed().isEmpty())
        return QDir::fromNativeSeparators(set.trimmed());
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

// One to three digits are accepted in either letter case: "com12" gives 12, "COM1000" gives 0.
// "COM0" gives 0 too, so a result above 0 is the test for a usable name.
int ComPortOfName(QString name)
{
    if (name.startsWith(QLatin1String("\\\\.\\")))
        name = name.mid(4);
    static const QRegularExpression com(QStringLiteral("^COM(\\d{1,3})$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(name.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

std::function<QList<TSerialDevice>()> DefaultSerialDevices()
{
    return [] {
        QList<TSerialDevice> out;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            out.append({info.systemLocation(), info.description().trimmed(), info.manufacturer().trimmed()});
        return out;
    };
}

QList<TSerialDevice> SerialDevices()
{
    return DevicesPorts.SerialDevices ? DevicesPorts.SerialDevices() : QList<TSerialDevice>{};
}

QString SerialDeviceText(const TSerialDevice &device)
{
    QString text = device.Path;
    if (!device.Description.isEmpty())
        text += QStringLiteral(" - ") + device.Description;
    if (!device.Manufacturer.isEmpty() && device.Manufacturer != device.Description)
        text += QStringLiteral(" (") + device.Manufacturer + QLatin1Char(')');
    return text;
}

bool SameSerialDevice(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // The comparison by name comes first because canonicalFilePath is empty for a path that does
    // not exist; an unplugged device still equals itself.
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

QMap<int, QString> ComPortSettings()
{
    QMap<int, QString> out;
    const IniFile ini(UserIniPath());
    for (const QString &key : ini.ReadSection(QStringLiteral("Ports"))) {
        const int port = ComPortOfName(key);
        const QString device = ini.ReadString(QStringLiteral("Ports"), key, QString()).trimmed();
        // Other keys of the section, such as LPT1, give port 0 and are passed over, as are entries
        // without a device.
        if (port > 0 && !device.isEmpty())
            out.insert(port, QDir::fromNativeSeparators(device));
    }
    return out;
}

// `taken` matters only in the second pass; a port already standing for the device is returned even
// if taken. Example with maxPort 5, nothing taken: COM1 is mapped to /dev/ttyUSB0, /dev/ttyS1 is
// present and the device is /dev/ttyACM0. No port stands for it, COM1 is mapped, COM2 belongs to
// /dev/ttyS1, so the result is 3.
int ComPortForDevice(const QString &device, int maxPort, const QMap<int, QString> &mapped, const QSet<int> &taken,
                     const QStringList &present)
{
    const auto standardDevice = [](int port) { return QStringLiteral("/dev/ttyS%1").arg(port - 1); };
    for (int port = 1; port <= maxPort; ++port)
        if (SameSerialDevice(mapped.value(port, standardDevice(port)), device))
            return port;
    // A port whose standard device is there stays that device's.
    for (int port = 1; port <= maxPort; ++port) {
        const bool standardPresent = std::any_of(present.begin(), present.end(), [&](const QString &p) {
            return SameSerialDevice(p, standardDevice(port));
        });
        if (!mapped.contains(port) && !taken.contains(port) && !standardPresent)
            return port;
    }
    return 0;
}

void SetComPortDevice(int port, const QString &device)
{
    IniFile(UserIniPath()).WriteString(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(port), device);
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
    // The position in this table is the bit number used by the le constants; reordering it would
    // name the wrong error.
    static const char *texts[11] = {"ComPort - Break detected", "ComPort - Device not selected",
                                    "ComPort - Frame error",    "ComPort - IO error",
                                    "ComPort - Mode error",     "ComPort - Out of paper",
                                    "ComPort - Overrun error",  "ComPort - Device timeout",
                                    "ComPort - Receiver overflow", "ComPort - Parity error",
                                    "ComPort - Transmitter full"};
    return bit >= 0 && bit < 11 ? QString::fromLatin1(texts[bit]) : QString();
}

// Only growth sets a bit; an equal or smaller count sets none. Break going from 0 to 1 and Parity
// from 2 to 5 sets bits 0 and 9, which is 513.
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
