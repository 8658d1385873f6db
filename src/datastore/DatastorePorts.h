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

// What a member does until the start-up fills it, defined beside the code it stands for.
std::function<QString(const QString &startFolder)> DefaultChooseDataFolder();

struct TDatastorePorts {
    // The club form of the entries subsystem: edits ClubBuf with the short name
    // given (locked when not empty); true on OK. Until that form is installed
    // the club is taken as it is with the short name filled in.
    // Filled by the entry windows (InstallEntriesPorts).
    std::function<bool(const QString &shortName, int mode)> EditClub;
    // Works out length, climb and control counts of CourseBuf; filled by the
    // course-setting side.
    // Filled by the shell (InstallShellPorts).
    std::function<void()> CalcCourseLengthClimb;
    // Shows what station firmware a card of that number needs; the station
    // driver installs it.
    // Filled by the shell (InstallShellPorts).
    std::function<void(qint32 cardNo)> CardFirmwareNotice;
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<QString(const QString &startFolder)> ChooseDataFolder = DefaultChooseDataFolder();
};

extern TDatastorePorts DatastorePorts;

} // namespace vesk
