#pragma once
// The calls of this area that go up to windows and parts above it. The
// composition root of the shell (InstallPorts in shell/StartUp.cpp) fills
// every member at start-up through the Install...Ports routine of the
// library that serves it; shell/PortsCheck.cpp lists them all.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vesk {
struct TLineErrorCounts;
}

namespace vesk {

// What a member does until the start-up fills it, defined beside the code it stands for.
std::function<bool(int fd, TLineErrorCounts &counts)> DefaultReadLineErrorCounts();

struct TDevicesPorts {
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<bool(int fd, TLineErrorCounts &counts)> ReadLineErrorCounts = DefaultReadLineErrorCounts();
};

extern TDevicesPorts DevicesPorts;

} // namespace vesk
