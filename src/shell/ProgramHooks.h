#pragma once
// The program's replaceable hooks: the lower floors call upward through them
// and the start-up fills them. Every hook is listed here with a probe of
// whether it is filled; the ones that may stay empty after the start-up say
// why (the window that fills them is not built yet, they are filled only
// while their window is open, or only tests put something in).
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vesk {

class TMainForm;

struct TProgramHook {
    QString Name;                // as declared: "Hook", "Struct.Member", "Class::Member"
    std::function<bool()> IsSet; // whether something is in it now
    QString MayStayEmpty = {};   // why it may be empty after the start-up; empty: it never may
};

// Every hook of the program.
const std::vector<TProgramHook> &ProgramHooks();
// The hooks still empty that the start-up should have filled.
QStringList UnfilledProgramHooks();

// The start-up's installation of the windows and routines behind the hooks,
// before the main window exists ...
void InstallProgramHooks();
// ... and those that need the main window.
void InstallMainWindowHooks(TMainForm &window);

// The finish commands reach the rows of the open finish queue.
void InstallFinishQueueRows();

} // namespace vesk
