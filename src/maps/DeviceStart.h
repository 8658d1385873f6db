#pragma once
// The device start and end of every map output job, with the registration of
// a pen plotter against the paper map: the pen is brought onto a reference
// mark (the plotter pen position 620 or registration cross 621) and every
// move after that is relative to it. The pen dialog's workings live here too;
// its window is in maps/ui and is reached through MapsPorts.ShowPlotterMoveDialog.
#include "maps/MapOutputDevice.h"

#include <QString>
#include <array>
#include <functional>

namespace vesk {

constexpr int PlotterPenMark = 620;

// Set once the plotter's init codes went out in this program run.
extern bool PlotterInitialised;
// Registration cross 1 minus the pen position under registration by the pen.
extern TMapPoint CrossOffset;

// Mode 1 registers against cross 1 (taking coordinates); anything else as 0.
bool BeginDeviceJob(int mode);
void EndDeviceJob();
void InitPlotter();
// Mark 620 + i of the current stage.
bool GetMarkPosition(int i, double &x, double &y);
bool CheckMarkInWindow(int i, double x, double y);
void PlotRegistrationCrosses(int count, double size, double dx, double dy);

struct TPlotterMoveResult {
    bool ok = false;
    double offsetX = 0;
    double offsetY = 0;
};
// False, after the warning and with the device reset, while no plotter
// driver is chosen.
bool CheckPlotterDriverName();
// The main window's command: registers against cross 1 and takes control
// coordinates with the pen.
void TakeCoordinatesWithPlotter();

// The step sizes of the pen dialog (small, middle, large), kept for the
// program run.
extern std::array<double, 3> PlotterSteps;

// What the pen dialog does, without its widgets.
class TPlotterMoveCore {
public:
    enum TArrow { Up, Left, Down, Right };
    TPlotterMoveCore(bool offsetMode, bool takeCoordinates);

    QString Caption() const;
    int HelpContext() const;
    bool ArrowsMovePen() const { return !offsetMode; }
    bool ShowsCoordinates() const { return offsetMode || takeCoordinates; }
    bool ShowsCodeEntry() const { return takeCoordinates; }
    bool ShowsPrintCrosses() const { return !takeCoordinates; }

    void Arrow(TArrow arrow, double step);
    // "[x,y]" each 5 wide with two decimals.
    QString CoordinatesText() const;
    void PrintCrosses();
    // The code typed; creates or, after asking, moves the point object.
    void SetControl(const QString &codeText);

    bool offsetMode = false;
    bool takeCoordinates = false;
    double offsetX = 0;
    double offsetY = 0;
    double crossSize = 4;
};

} // namespace vesk
