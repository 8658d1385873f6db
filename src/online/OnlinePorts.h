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

struct TOnlinePorts {
    // Set while the remote split-time ticket window is open: finishes received
    // then go to its ticket list instead of the queue.
    // Filled by its window while it is open (shell/MainSplits.cpp); empty: filled while the split-time printing
    // window is open.
    std::function<void(int runId)> AddSplitTicket;
    // A split shown by a live-results window with [Speaker] ShowMap: the map
    // window centres on the control of the current stage and draws the class's
    // course.
    // Filled by the shell (InstallShellPorts).
    std::function<void(int controlCode, qint32 classId)> ShowSplitOnMap;
    // The online event store saves the open event into its event file before
    // it uploads it, and opens a downloaded event file as the current event.
    // Filled by the main window (shell/StartUp.cpp, InstallMainWindowPorts).
    std::function<void()> SaveEvent;
    std::function<void(const QString &fileName)> OpenEvent;
};

extern TOnlinePorts OnlinePorts;

} // namespace vesk
