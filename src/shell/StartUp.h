#pragma once
// The program's start-up: one running copy, folders, log, settings,
// translation table, installation check, options of this run, first-start
// copies, splash screen, main window, message loop.
#include "foundation/FileUtils.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace vesk {

class IniFile;
class TMainForm;
class TSingleInstance;

// Installation files beside the program, tested in this order. The animation
// player of the web export is an outside component that is not shipped, so
// the check leaves it out.
const QStringList &InstallationFiles();
// The first installation file missing from the folder, or "".
QString MissingInstallationFile(const QString &folder);
// Reads the options of this run (the [Database], [Speaker], [Development],
// [Options], [Timers] and [ToolBars] keys) into RunOptions and applies them.
void ReadRunOptions(const IniFile &ini);
// First start: offers the template folders, each only when its target is empty.
void OfferTemplateCopies();
// Every start: the country list and its import format when missing.
void CopyCountryFiles();

// Shows the main window where [Windows] of the ini puts it, else maximised.
void PlaceMainWindow(QWidget &window, const IniFile &ini);

// Once the window is exposed and painted: prints "ready" and the wall-clock
// time in nanoseconds, then ends the message loop (start-up measurements).
void QuitWhenPainted(QWidget &window);

// The composition root: fills the ports of every area (see PortsCheck.h) ...
void InstallPorts();
// ... and those that act on the main window, once it exists.
void InstallMainWindowPorts(TMainForm &window);

// The start-up between the application object (with its prompt windows)
// and the message loop: the main window shown, or null when the program is
// to end (a second copy, a folder or installation fault). The instance keeps
// the one-copy lock while the window lives.
std::unique_ptr<TMainForm> StartProgram(const QString &firstArgument, TSingleInstance &instance);
// After the message loop: the window goes (saving as its event asks), then
// the device ports and the log close.
void CloseProgram(std::unique_ptr<TMainForm> mainForm);

// The program's message loop: it runs until the main window closes, also
// while other windows are still shown; an exception that leaves it gets a
// box. Its exit code.
int RunMessageLoop();
// Ends RunMessageLoop, when it runs, once the current event is done.
void EndMessageLoop();
// The whole start-up and the message loop; the program's exit code.
int RunProgram(int argc, char *argv[]);
// The box of an exception that escaped a window event: shown without
// holding the caller, one box for errors that come again.
void ReportEscapedError(const QString &text);

} // namespace vesk
