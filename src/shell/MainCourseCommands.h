#pragma once
// What the main window's menus ask of the windows that print courses and
// descriptions, work with pin punches, plotters and printer files, list the
// comments and import or set up the split-time analysis. Each is filled in
// when its window is built in; the menu item of an empty one stays disabled.
#include <QString>
#include <QStringList>
#include <functional>

namespace vesk {

// The print selection dialog: 1 descriptions, 2 courses on the map, 3 control
// cards. While it is open it locks the three print items
// (TMainForm::SetCoursePrintLocked).
extern std::function<void(int mode)> ShowPrintSelectionDialog;
// The description editor (0: the whole event).
extern std::function<void(int mode)> ShowDescriptionEditor;
// The pin-punch pattern editor TPunchEditDlg, shown modally.
extern std::function<void()> ShowPunchEditDlgHook;
extern std::function<void()> ExportControlPunchPatternsHook;
extern std::function<void()> ImportControlPunchPatternsHook;
// Control coordinates taken with the plotter's pen, and the plotter driver.
extern std::function<void()> TakeCoordinatesByPlotter;
extern std::function<void()> ShowPlotterDriverDialog;

// The texts of the printer-file conversion dialog, in the user's language.
struct TPrintToBmpTexts {
    QString caption;
    QString findButton;
    QString printerTypeLabel;
    QStringList printerTypes;
    QString coloursLabel;
    QStringList colours;
};
extern std::function<void(const TPrintToBmpTexts &texts)> ShowPrintToBmpDialog;

// The comment list window.
extern std::function<void()> ShowCommentList;

// Split-time imports of the analysis and its options window (page 1 first).
extern std::function<void()> ShowImportForeignResults;
extern std::function<void()> ImportResultsWithSplits;
extern std::function<void()> ImportSweSplitTimes;
extern std::function<void()> ImportWocTextSplits;
extern std::function<void()> ImportWocCsvSplits;
extern std::function<void(int page)> ShowAnalysisOptions;
// The analysis table, the analysis chart and the leg comparison windows.
extern std::function<void()> ShowAnalysisTableHook;
extern std::function<void()> ShowAnalysisChartHook;
extern std::function<void()> ShowCompareLegsHook;

} // namespace vesk
