#pragma once
// The calls of this area that go up to windows and parts above it. The
// composition root of the shell (InstallPorts in shell/StartUp.cpp) fills
// every member at start-up through the Install...Ports routine of the
// library that serves it; shell/PortsCheck.cpp lists them all.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace vesk {
class TFinishQueueRows;
}

namespace vesk {

// What a member does until the start-up fills it, defined beside the code it stands for.
std::function<void(const QString &text, const QString &key)> DefaultSiShowInformation();

struct TEpunchPorts {
    // The application server relay of a stored split (run, position, code).
    // Filled by the shell (InstallShellPorts).
    std::function<void(qint32, int, int)> RadioSplitSender;
    // The rows of the open finish queue window, or none.
    // Filled by the shell (InstallShellPorts).
    std::function<TFinishQueueRows *()> FinishQueueRows;
    // Filled by the card windows (InstallEpunchPorts).
    std::function<qint32(int classId, qint32 cardNo)> FindCompetitorForCard;
    // Filled by the card windows (InstallEpunchPorts).
    std::function<QString(const QString &caption, const QStringList &lines)> ChooseTextFromList;
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<void(const QString &text, const QString &key)> SiShowInformation = DefaultSiShowInformation();
    // Windows of other parts that the finish queue docks: each gives its window
    // (opened when needed), or none while that part is absent.
    // Filled by the card windows (InstallEpunchPorts).
    std::function<QWidget *()> ShowCompetitorForm;
    // Filled by the card windows (InstallEpunchPorts).
    std::function<QWidget *()> ShowSportIdentWindow;
    // Opens the spectator options, where the station's firmware is set; empty
    // until the shell puts it in.
    // Filled by the shell (InstallShellPorts).
    std::function<void(QWidget *)> ShowRadioSettings;
};

extern TEpunchPorts EpunchPorts;

} // namespace vesk
