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

struct TPlatformPorts {
    // Told of every pause the engine makes while it waits for the lock of
    // another program (milliseconds); tests count the waits through it.
    // Filled by nothing in the program yet; empty: tests count the lock waits through it; the program needs no
    // notice.
    std::function<void(int ms)> OnLockWait;
};

extern TPlatformPorts PlatformPorts;

} // namespace vesk
