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
class TViewPikto;
}

namespace vesk {

struct TDescriptionsPorts {
    // Fills the rows of a report view for its description mode: the
    // description sets, filled by the description windows.
    std::function<void(TViewPikto &view)> FillDescriptionRows;
};

extern TDescriptionsPorts DescriptionsPorts;

} // namespace vesk
