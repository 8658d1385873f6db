#pragma once
// The calls of this area that go up to windows and parts above it. The
// composition root of the shell (InstallPorts in shell/StartUp.cpp) fills
// every member at start-up through the Install...Ports routine of the
// library that serves it; shell/PortsCheck.cpp lists them all.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vesk {
struct TLineErrorCounts;
struct TSerialDevice;
}

namespace vesk {

// What a member does until the start-up fills it, defined beside the code it stands for.
std::function<bool(int fd, TLineErrorCounts &counts)> DefaultReadLineErrorCounts();
std::function<QList<TSerialDevice>()> DefaultSerialDevices();

struct TDevicesPorts {
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<bool(int fd, TLineErrorCounts &counts)> ReadLineErrorCounts = DefaultReadLineErrorCounts();
    // The serial devices of this computer, for the port choices of the
    // settings. Filled by nothing in the program; holds its own routine
    // (Qt's serial port information), which tests replace with a list.
    std::function<QList<TSerialDevice>()> SerialDevices = DefaultSerialDevices();
};

extern TDevicesPorts DevicesPorts;

} // namespace vesk
