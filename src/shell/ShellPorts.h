#pragma once
// The calls of this area that go up to windows and parts above it. The
// composition root of the shell (InstallPorts in shell/StartUp.cpp) fills
// every member at start-up through the Install...Ports routine of the
// library that serves it; shell/PortsCheck.cpp lists them all.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFont;
class QPainter;
class QRect;
class QWidget;

namespace vesk {
struct TEventFileDialogRequest;
struct TPunchCardSettings;
}

namespace vesk {

// What a member does until the start-up fills it, defined beside the code it stands for.
std::function<void(int exitCode)> DefaultEndProgram();
std::function<void(int splitTime)> DefaultTimedResultsExport();
std::function<QString(const TEventFileDialogRequest &request)> DefaultEventFileDialog();
std::function<bool(QFont &font, QWidget *parent)> DefaultChooseFontDialog();
std::function<QString(const QString &startFolder, QWidget *parent)> DefaultChooseFolderDialog();
std::function<void(QPainter &painter, const QRect &rect, const TPunchCardSettings &card, bool foldAcross)> DefaultPaintExampleCard();
std::function<bool(const TPunchCardSettings &card)> DefaultCardFoldsAcross();

struct TShellPorts {
    // The print selection dialog: 1 descriptions, 2 courses on the map, 3 control
    // cards. While it is open it locks the three print items
    // (TMainForm::SetCoursePrintLocked).
    // Filled by nothing in the program yet; empty: the map printing dialogs are not built yet.
    std::function<void(int mode)> ShowPrintSelectionDialog;
    // The description editor (0: the whole event).
    // Filled by nothing in the program yet; empty: the description editor is not built yet.
    std::function<void(int mode)> ShowDescriptionEditor;
    // Ends the program after a fatal error (exit code); tests put in their own.
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<void(int exitCode)> EndProgram = DefaultEndProgram();
    // The national results export the timed exports run (kind 3, with the split
    // time): the Czech results export of all classes; tests put in their own.
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<void(int splitTime)> TimedResultsExport = DefaultTimedResultsExport();
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<QString(const TEventFileDialogRequest &request)> EventFileDialog = DefaultEventFileDialog();
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<bool(QFont &font, QWidget *parent)> ChooseFontDialog = DefaultChooseFontDialog();
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<QString(const QString &startFolder, QWidget *parent)> ChooseFolderDialog = DefaultChooseFolderDialog();
    // Draws the example card into the rectangle; filled by the control cards.
    // Until then the example is the card's outline, one per printed side.
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<void(QPainter &painter, const QRect &rect, const TPunchCardSettings &card, bool foldAcross)> PaintExampleCard = DefaultPaintExampleCard();
    // Whether two-sided cards of that size are doubled across the page (else
    // down); filled by the control cards, until then across.
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<bool(const TPunchCardSettings &card)> CardFoldsAcross = DefaultCardFoldsAcross();
};

extern TShellPorts ShellPorts;

} // namespace vesk
