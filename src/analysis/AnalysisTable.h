#pragma once
// The figures of the analysis table and of its CSV files, worked out from
// ClassAnalysis: per runner a block of rows (the ticked groups) and per
// course position one column; the cell colour by the runner's loss on the
// leg against the best leg time; the CSV export of every class.
#include "analysis/ClassAnalysis.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

struct TVeskConfig;

// The row groups of a runner, in the order they fill his rows.
struct TAnalTableOptions {
    bool AccTim = true; // accumulated times
    bool AccMin = false; // accumulated loss [min]
    bool AccPro = false; // accumulated loss [%]
    bool SplTim = true; // leg times
    bool SplMin = false; // leg loss [min]
    bool SplPro = false; // leg loss [%]
    bool Places = true; // places after the times (no row of its own)
    bool Aver = false;  // average per km
    bool Hodiny = false; // times as H:MM:SS

    // Rows per runner: the ticked groups.
    int RowsPerRunner() const;
};

// The texts of runner slot r at position w, one per ticked group, top first.
// The web pages show the accumulated loss as a time, like the leg loss
// (accLossAsTime); the window shows it in minutes.seconds.
QStringList AnalysisCellTexts(const TClassAnalysis &a, int r, int w, const TAnalTableOptions &o, int precision,
                              bool accLossAsTime = false);

// The whole grid: row 0 the header, then RowsPerRunner rows per runner slot;
// columns: place, name, result, then one per position (finish last).
struct TAnalTableGrid {
    int Rows = 1;
    int Columns = 3;
    int RowsPerRunner = 0;
    std::vector<QStringList> Cells; // [row][column]
};
// The class is the one the analysis was computed for (its time precision
// and the result texts).
TAnalTableGrid BuildAnalysisTableGrid(const TClassAnalysis &a, const QString &className,
                                      const TAnalTableOptions &o, bool accLossAsTime = false);

// The leg loss in % of runner r at position w against the best leg time;
// NaN (no loss at all) when the runner has no leg time there, there is no
// best leg time or it is zero.
double LegLossPercent(const TClassAnalysis &a, int r, int w);
// The colour of a leg with that loss by the thresholds and colours of the
// settings; nothing for a leg between good and small mistake, nor for NaN.
std::optional<QColor> LegLossColor(double v, const TVeskConfig &config);
// A Windows colour value (red in the low byte) as a colour.
QColor WinColor(qint32 value);
qint32 WinColorValue(const QColor &c);

// Keeps the analysis run list and ClassAnalysis while an export works
// through every class, and puts them back when it ends, so that the window
// that shows one class goes on showing it.
class TKeepAnalysis {
public:
    TKeepAnalysis();
    ~TKeepAnalysis();
    TKeepAnalysis(const TKeepAnalysis &) = delete;
    TKeepAnalysis &operator=(const TKeepAnalysis &) = delete;

private:
    QStringList m_list;
    std::unique_ptr<TClassAnalysis> m_analysis;
};

// One CSV line of runner slot r, CR LF included.
QString AnalysisCsvLine(const TClassAnalysis &a, int r, const TAnalTableOptions &o, int precision);
// Writes "<class>.csv" into the folder for every class, in order, in the
// configured code page. A class whose name cannot be a file name gets an
// error and is left out; a file that cannot be written ends the export with
// an error (files written stay). The analysis run list and ClassAnalysis
// are as before afterwards. True when every file was written.
bool ExportAnalysisCsv(const QString &folder, const QStringList &classes, const TAnalTableOptions &o);

} // namespace vesk
