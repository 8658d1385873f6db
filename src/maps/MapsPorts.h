#pragma once
// The calls of this area that go up to windows and parts above it. The
// composition root of the shell (InstallPorts in shell/StartUp.cpp) fills
// every member at start-up through the Install...Ports routine of the
// library that serves it; shell/PortsCheck.cpp lists them all.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "datastore/DataV.h"

#include <QByteArray>
#include <QPoint>

#include <array>

class QPainter;

namespace vesk {
struct TPlotterMoveResult;
class TMapPrinter;
}

namespace vesk {

// What a member does until the start-up fills it, defined beside the code it stands for.

struct TMapsPorts {
    // The description rows first..last (0, 0 all) of CurrentCourse at a device
    // point, at the job's zoom, with the device's mm per pixel. Empty until the
    // description sets exist.
    // Filled by nothing in the program yet; empty: the description sets are not built yet.
    std::function<void(QPainter *canvas, QPoint at, double zoom, double mmPerPixelX, double mmPerPixelY, int firstRow, int lastRow)> DrawDescriptionsOnMap;
    // The pen dialog, shown modally; the pen dialog window fills it.
    // Filled by the map windows (InstallMapsPorts).
    std::function<TPlotterMoveResult(bool offsetMode, bool takeCoordinates)> ShowPlotterMoveDialog;
    // The map window's comment filters: whether the lines of that comment show.
    // Empty shows them all.
    // Filled by the map windows (InstallMapsPorts).
    std::function<bool(qint32 commentId)> CommentLinesVisible;
    // The line type dialog on a record; true after OK (the caller writes it).
    // Filled by the map windows (InstallMapsPorts).
    std::function<bool(std::array<quint8, LineBufSize> &record)> EditLineStyle;
    // The picker of the next line's kind; the line picker window fills it.
    // Filled by the map windows (InstallMapsPorts).
    std::function<void()> ShowLineSelect;
    // Refreshes the comment list window when it is open.
    // Filled by the map windows (InstallMapsPorts).
    std::function<void()> RefreshCommentList;
    // Filled by nothing in the program yet; empty: tests take the device output through it; empty writes to the
    // device.
    std::function<bool(const QByteArray &bytes)> DeviceOutputSink;
    // Waits that many seconds and returns what the plotter sent meanwhile; in
    // place of the port's reply when set.
    // Filled by nothing in the program yet; empty: tests answer for the plotter through it; empty reads the
    // port.
    std::function<QByteArray(double seconds)> DeviceReplyReader;
    // The program's printer for the map output jobs.
    // Filled by the map windows (InstallMapsPorts).
    std::function<TMapPrinter *()> MapPrinter;
    // Shows the print-abort window when none is shown; abortPrinter lets its
    // Abort abandon the printer's document too.
    // Filled by the map windows (InstallMapsPorts).
    std::function<void(bool abortPrinter)> ShowPrintAbort;
    // Filled by the map windows (InstallMapsPorts).
    std::function<void()> ClosePrintAbort;
    // The description sheets of a print list (mode 9, one sheet per class).
    // Filled by the shell (InstallShellPorts).
    std::function<void(int mode, const QStringList &items, bool sheetPerClass)> ShowDescriptions;
    // The control cards of a print list.
    // Filled by the shell (InstallShellPorts).
    std::function<void(const QStringList &items)> ShowPunchCardsForList;
    // The runner picker behind "Select": the run chosen as a runner text, empty
    // when none. The shell fills it with the analysis' runner selection.
    // Filled by the shell (InstallShellPorts).
    std::function<QString()> SelectRunnerText;
    // The main window's co-ordinate label, shown or hidden, and its text.
    // Filled by the shell (InstallMainWindowPorts).
    std::function<void(bool shown)> ShowCoordinatesLabel;
    // Filled by the shell (InstallMainWindowPorts).
    std::function<void(const QString &text)> SetCoordinatesText;
    // Switches the current stage; false when refused (with its own message).
    // Filled by the shell (InstallMainWindowPorts).
    std::function<bool(int stage)> SelectStage;
    // The course-setting bar was shown or hidden: the View item's tick and the
    // dock follow.
    // Filled by the shell (InstallMainWindowPorts).
    std::function<void(bool shown)> CourseBarShown;
    // The bar was dragged out of its dock, or onto it.
    // Filled by the shell (InstallMainWindowPorts).
    std::function<void()> CourseBarUndocked;
    // Filled by the shell (InstallMainWindowPorts).
    std::function<void()> CourseBarDocked;
    // The comment list opened or closed: "Comments..." is disabled meanwhile.
    // Filled by the shell (InstallMainWindowPorts).
    std::function<void(bool open)> CommentListOpen;
    // The description editor for a point object ("IOF Descriptions" of the
    // point-object menu, disabled while this is empty).
    // Filled by the shell (InstallShellPorts).
    std::function<void(int number)> ShowDescriptionEditor;
    // The runners' routes picker of the split-time analysis.
    // Filled by the analysis windows (InstallAnalysisPorts).
    std::function<void()> ShowSelectRoutes;
    // The trails of the running animation, drawn over the map at every full
    // repaint of the map window; empty draws none.
    // Filled by the analysis windows (InstallAnalysisPorts).
    std::function<void(QPainter &painter)> DrawAnimationTrails;
};

extern TMapsPorts MapsPorts;

} // namespace vesk
