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

struct TReportsPorts {
    // Filled by the report windows (InstallReportsPorts).
    std::function<int(const QString &caption, const QStringList &items, int preselected)> ReportListChooser;
    // The country's name for a code (the country archive); filled at start-up.
    // Without it, or for an unknown code, the code itself is written.
    // Filled by the shell (InstallShellPorts).
    std::function<QString(const QString &code)> IofCountryName;
    // The picker the dialogs open for "Selected" (kind 1 classes, 2 clubs);
    // false when cancelled. Filled by the report windows.
    // Filled by the report windows (InstallReportsPorts).
    std::function<bool(QStringList &List, int Kind)> SelectItems;
    // The lists the report dialogs start beside the class lists.
    std::function<void(const QStringList &Classes)> SplitTimes;
    std::function<void(const QStringList &Classes)> RelayResults;
    // Relay results straight to the printer (automatic printing).
    std::function<void(const QStringList &Classes)> RelayResultsPrint;
    std::function<void(int Total, const QStringList &Classes)> Awards;
    std::function<void(int Total, const QStringList &Clubs)> ClubStartList;
    std::function<void(int Start)> StarterStartList;
    std::function<void()> ECardStartList;
    std::function<void(const QStringList &Classes)> RelayStartList;
};

extern TReportsPorts ReportsPorts;

} // namespace vesk
