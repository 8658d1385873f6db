#pragma once
// The calls of this area that go up to windows and parts above it. The
// composition root of the shell (InstallPorts in shell/StartUp.cpp) fills
// every member at start-up through the Install...Ports routine of the
// library that serves it; shell/PortsCheck.cpp lists them all.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <QDateTime>

namespace vesk {

// What a member does until the start-up fills it, defined beside the code it stands for.
std::function<QDateTime()> DefaultClockNow();
std::function<void(int &hour, int &minute)> DefaultRaceZeroTime();

struct TFoundationPorts {
    // The clock every "current time" routine reads; tests replace it.
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<QDateTime()> ClockNow = DefaultClockNow();
    // Zero time (hour, minute) of the current stage; the event settings fill it.
    // Filled by its window while it is open (datastore/EventRecord.cpp); holds its own routine until then.
    std::function<void(int &hour, int &minute)> RaceZeroTime = DefaultRaceZeroTime();
};

extern TFoundationPorts FoundationPorts;

} // namespace vesk
