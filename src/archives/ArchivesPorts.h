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
std::function<QString(const QString &countryName)> DefaultGetCountryShort();
std::function<QString(const QString &countryShort)> DefaultGetCountryName();

struct TArchivesPorts {
    // Opens the event administration options on a page (1 the archive formats);
    // the shell installs it. Without it nothing opens.
    // Filled by the shell (InstallShellPorts).
    std::function<void(int page)> ShowEventAdminOptions;
    // The country archive's lookups: the code of a country name and the name of
    // a code, empty when not found. The hooks hold the archive's lookups; tests
    // put their own in.
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<QString(const QString &countryName)> GetCountryShort = DefaultGetCountryShort();
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<QString(const QString &countryShort)> GetCountryName = DefaultGetCountryName();
};

extern TArchivesPorts ArchivesPorts;

} // namespace vesk
