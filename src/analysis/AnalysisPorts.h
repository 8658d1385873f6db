#pragma once
// The calls of this area that go up to windows and parts above it. The
// composition root of the shell (InstallPorts in shell/StartUp.cpp) fills
// every member at start-up through the Install...Ports routine of the
// library that serves it; shell/PortsCheck.cpp lists them all.

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vesk {

struct TAnalysisPorts {
    // Lets the course-setting tool bar take the event's new state after an
    // import; filled at start-up.
    // Filled by the shell (InstallShellPorts).
    std::function<void()> AnalysisImportUpdateFromEvent;
    // Opens the map template of the current stage; filled by the main window.
    // Filled by the shell (InstallMainWindowPorts).
    std::function<void(const QString &path)> AnalysisOpenMap;
    // The template picture the map window shows and its millimetres per
    // pixel; false when it shows none (the web export then cuts no tiles).
    // Filled by the shell (InstallShellPorts).
    std::function<bool(QImage &picture, double &mmPerPixel)> MapTemplatePicture;
};

extern TAnalysisPorts AnalysisPorts;

} // namespace vesk
