/*
 * Turns a computed TClassAnalysis into text: a grid of cells for display, a colour for each leg
 * loss, and CSV files for whole classes. The grid and the CSV export share the same small helpers
 * for losses, percentages and pace, but format them separately. The helpers take the analysis as a
 * parameter, while class and club data come through the shared record buffers, which are therefore
 * kept around each load. The export also recomputes the global run list and ClassAnalysis class by
 * class, so it holds a TKeepAnalysis that puts both back at the end.
 */
#include "analysis/AnalysisTable.h"

#include "analysis/RunSelection.h"
#include "datastore/ClassRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClubFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/WholeFiles.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace vesk {

int TAnalTableOptions::RowsPerRunner() const
{
    // Places and Hodiny are not counted because they only change the text inside a cell. The sum
    // must equal the number of cells AnalysisCellTexts returns, since the grid reserves exactly
    // this many rows for a runner.
    return int(AccTim) + int(AccMin) + int(AccPro) + int(SplTim) + int(SplMin) + int(SplPro) + int(Aver);
}

namespace {

// A time cell. H:MM:SS shows the time itself in hours, minutes and seconds.
QString TimeText(const TPackedTime &t, int precision, bool clock)
{
    if (!clock)
        return FormatPackedTime(t, precision, false);
    // A missing time becomes eight blanks here, not an empty string.
    return IsNoTime(t) ? Spaces(8) : PackedTimeToHmsText(t);
}

// Without a place the slash still stands alone, so a cell with places reads "time/".
QString PlaceSuffix(int place) { return QLatin1Char('/') + (place > 0 ? QString::number(place) : QString()); }

bool HasLoss(const TPackedTime &t, const TPackedTime &best) { return !IsNoTime(t) && !IsNoTime(best); }

double Loss(const TPackedTime &t, const TPackedTime &best)
{
    return SubtractTimes(PackedTimeToReal(t), PackedTimeToReal(best));
}

bool HasPercent(const TPackedTime &t, const TPackedTime &best)
{
    // A best time of zero is refused because Percent divides by it.
    return !IsNoTime(t) && !IsNoTime(best) && PackedTimeToReal(best) != 0;
}

double Percent(const TPackedTime &t, const TPackedTime &best)
{
    // The ratio needs decimal minutes: 5:30 against 5:00 is 5.5 / 5 - 1, a loss of 10 %, while
    // minutes.seconds would give 5.30 / 5.00 and only 6 %.
    return (PackedDecimalMinutes(t) / PackedDecimalMinutes(best) - 1) * 100;
}

// "+" and the loss as a time cell.
QString LossTimeText(const TPackedTime &t, const TPackedTime &best, int precision, bool clock)
{
    TPackedTime loss;
    RealToPackedTime(loss, Loss(t, best));
    return QLatin1Char('+') + TimeText(loss, precision, clock);
}

// Distances are cumulative, so the first leg reads slot 0 as the start.
double LegKm(const TClassAnalysis &a, int w) { return a.CumDistance[w] - a.CumDistance[w - 1]; }

// Minutes.seconds per kilometre on the leg; nothing without a length or a time.
bool Average(const TClassAnalysis &a, int r, int w, double &value)
{
    const double km = LegKm(a, w);
    if (km == 0 || IsNoTime(a.SplitTime[r][w]))
        return false;
    // The division is done in decimal minutes and converted back: 6:00 over 0.8 km is 7.5 minutes,
    // shown as 7.30.
    value = DecimalMinutesToTime(PackedDecimalMinutes(a.SplitTime[r][w]) / km);
    return true;
}

bool ValidSlot(const TClassAnalysis &, int r, int w)
{
    // The limits are those of the arrays, not the analysis's own runner and position counts, so a
    // slot past the filled part still passes.
    return r >= 1 && r <= AnalMaxRunners && w >= 1 && w <= AnalMaxPositions;
}

} // namespace

// Each chosen option adds exactly one cell, empty when there is nothing to show, so index i means
// the same row at every position. The order of the blocks is the order of the rows. An invalid
// slot gives no cells at all.
QStringList AnalysisCellTexts(const TClassAnalysis &a, int r, int w, const TAnalTableOptions &o, int precision,
                              bool accLossAsTime)
{
    QStringList cells;
    if (!ValidSlot(a, r, w))
        return cells;
    const TPackedTime cum = a.CumTime[r][w];
    const TPackedTime leg = a.SplitTime[r][w];
    const TPackedTime bestCum = a.BestCumTime[w];
    const TPackedTime bestLeg = a.BestSplitTime[w];
    if (o.AccTim)
        cells << TimeText(cum, precision, o.Hodiny) + (o.Places ? PlaceSuffix(a.CumPlace[r][w]) : QString());
    if (o.AccMin)
        cells << (!HasLoss(cum, bestCum) ? QString()
                  : accLossAsTime        ? LossTimeText(cum, bestCum, precision, o.Hodiny)
                                         : QLatin1Char('+') + RealToStrF(6, 2, Loss(cum, bestCum)));
    if (o.AccPro)
        cells << (HasPercent(cum, bestCum) ? QLatin1Char('+') + RealToStrF(5, 1, Percent(cum, bestCum)) + QLatin1Char('%')
                                           : QString());
    if (o.SplTim)
        cells << TimeText(leg, precision, o.Hodiny) + (o.Places ? PlaceSuffix(a.SplitPlace[r][w]) : QString());
    if (o.SplMin)
        cells << (HasLoss(leg, bestLeg) ? LossTimeText(leg, bestLeg, precision, o.Hodiny) : QString());
    if (o.SplPro)
        cells << (HasPercent(leg, bestLeg) ? QLatin1Char('+') + RealToStrF(5, 1, Percent(leg, bestLeg)) + QLatin1Char('%')
                                           : QString());
    if (o.Aver) {
        double v = 0;
        cells << (Average(a, r, w, v) ? RealToStrF(5, 2, v) : QString());
    }
    return cells;
}

TAnalTableGrid BuildAnalysisTableGrid(const TClassAnalysis &a, const QString &className, const TAnalTableOptions &o,
                                      bool accLossAsTime)
{
    TKeepBuffer keepClass(rkClass);
    TKeepBuffer keepClub(rkClub);
    const qint32 classId = FindClassByName(className);
    // Without a class record the buffer is emptied, so the precision and the result texts below
    // cannot come from a class loaded earlier.
    if (classId <= 0 || !LoadRecordInPlace(rkClass, classId))
        ClearRecord(rkClass);
    const int precision = ClassTimePrecision(ClassBuf, CurrentStage);
    const int positions = a.PositionCount();

    TAnalTableGrid g;
    g.RowsPerRunner = o.RowsPerRunner();
    // Place, name and result take columns 0 to 2 and position w takes column w + 2. With 10
    // positions there are 13 columns and the finish is in column 12. Row 0 is the header.
    g.Columns = 3 + positions;
    g.Rows = a.RunnerCount * g.RowsPerRunner + 1;
    g.Cells.assign(size_t(g.Rows), QStringList());
    for (QStringList &row : g.Cells)
        row.resize(g.Columns);
    for (int w = 1; w < positions; ++w)
        g.Cells[0][w + 2] = QString::number(w);
    g.Cells[0][positions + 2] = GetLangText(QStringLiteral("Cíl"), QStringLiteral("Finish"));
    // With no row chosen only the header row exists, so filling in runners would write past the
    // end of the grid.
    if (g.RowsPerRunner == 0)
        return g;

    for (int r = 1; r <= a.RunnerCount; ++r) {
        // With 4 rows per runner, the third runner starts at (3 - 1) * 4 + 1 = 9 and ends at row
        // 12.
        const int top = (r - 1) * g.RowsPerRunner + 1;
        QStringList &first = g.Cells[size_t(top)];
        first[0] = a.ResultPlace[r] > 0 ? QString::number(a.ResultPlace[r]) : QString();
        first[1] = a.RunnerName[r];
        if (a.RunId[r] > 0)
            first[2] = RunResultText(a.RunCopy[r].data(), ClassBuf, CurrentStage, false);
        // The club name goes under the runner's name and needs a second row; with one row per
        // runner it would land on the next runner, or past the end for the last.
        if (g.RowsPerRunner > 1 && a.ClubId[r] > 0 && LoadRecordInPlace(rkClub, a.ClubId[r]))
            g.Cells[size_t(top + 1)][1] = GetText(ClubBuf, ClubField::Name, 40).trimmed();
        for (int w = 1; w <= positions; ++w) {
            const QStringList texts = AnalysisCellTexts(a, r, w, o, precision, accLossAsTime);
            for (int i = 0; i < texts.size(); ++i)
                g.Cells[size_t(top + i)][w + 2] = texts[i];
        }
    }
    return g;
}

double LegLossPercent(const TClassAnalysis &a, int r, int w)
{
    // A missing leg time is no loss, and so no colour of a good leg.
    if (!ValidSlot(a, r, w) || !HasPercent(a.SplitTime[r][w], a.BestSplitTime[w]))
        return std::numeric_limits<double>::quiet_NaN();
    return Percent(a.SplitTime[r][w], a.BestSplitTime[w]);
}

std::optional<QColor> LegLossColor(double v, const TVeskConfig &c)
{
    // Values from the good limit up to the small mistake limit, both included, stay uncoloured, as
    // does the NaN that LegLossPercent gives for a leg without a percentage.
    if (std::isnan(v) || !(v < c.ValueGoodSplittime || v > c.ValueSmallMistake))
        return std::nullopt;
    qint32 colour = 0;
    if (v < c.ValueGoodSplittime)
        colour = c.ColorGoodSplittime;
    // The exact comparison works because a time equal to the best gives a ratio of exactly 1.
    if (v == 0)
        colour = c.ColorBestSplittime;
    // Later tests overwrite earlier ones, so the mistake limits have to rise. With limits 20, 40
    // and 80, a loss of 50 takes the small mistake colour first and ends with the mistake colour.
    if (v > c.ValueSmallMistake)
        colour = c.ColorSmallMistake;
    if (v > c.ValueMistake)
        colour = c.ColorMistake;
    if (v > c.ValueBigMistake)
        colour = c.ColorBigMistake;
    return WinColor(colour);
}

// Red is the low byte, so 255 is pure red and 16711680 pure blue; higher bits are ignored.
QColor WinColor(qint32 value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

qint32 WinColorValue(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Unlike the grid, places get fields of their own, losses carry no plus or percent sign, and
// Hodiny has no effect. Missing values still write an empty field, which keeps the columns aligned
// between runners. Every field ends with a semicolon, the last one too.
QString AnalysisCsvLine(const TClassAnalysis &a, int r, const TAnalTableOptions &o, int precision)
{
    QString line;
    auto field = [&line](const QString &text) { line += text + QLatin1Char(';'); };
    if (r < 1 || r > AnalMaxRunners)
        return line;
    const int positions = a.PositionCount();
    field(a.ResultPlace[r] > 0 ? QString::number(a.ResultPlace[r]) : QString());
    field(a.RunnerName[r]);
    // The cumulative time at the last position, the finish, serves as the runner's total; the
    // precision applies to this field alone.
    field(PackedTimeToTextTenths(a.CumTime[r][positions], precision));
    {
        TKeepBuffer keepClub(rkClub);
        // Clearing the buffer gives a runner without a club three empty fields instead of the
        // previous runner's club.
        if (a.ClubId[r] <= 0 || !LoadRecordInPlace(rkClub, a.ClubId[r]))
            ClearRecord(rkClub);
        field(GetText(ClubBuf, ClubField::ShortName, 10).trimmed());
        field(GetText(ClubBuf, ClubField::Name, 40).trimmed());
        field(GetText(ClubBuf, ClubField::Country, 3).trimmed());
    }
    auto place = [&field](int p) { field(p > 0 ? QString::number(p) : QString()); };
    for (int w = 1; w <= positions; ++w) {
        const TPackedTime cum = a.CumTime[r][w];
        const TPackedTime leg = a.SplitTime[r][w];
        const TPackedTime bestCum = a.BestCumTime[w];
        const TPackedTime bestLeg = a.BestSplitTime[w];
        if (o.AccTim) {
            field(PackedTimeToText(cum).trimmed());
            if (o.Places)
                place(a.CumPlace[r][w]);
        }
        if (o.AccMin)
            field(HasLoss(cum, bestCum) ? RealToStrF(6, 2, Loss(cum, bestCum)) : QString());
        if (o.AccPro)
            field(HasPercent(cum, bestCum) ? RealToStrF(5, 1, Percent(cum, bestCum)) : QString());
        if (o.SplTim) {
            field(PackedTimeToText(leg).trimmed());
            if (o.Places)
                place(a.SplitPlace[r][w]);
        }
        if (o.SplMin)
            field(HasLoss(leg, bestLeg) ? RealToStrF(6, 2, Loss(leg, bestLeg)) : QString());
        if (o.SplPro)
            field(HasPercent(leg, bestLeg) ? RealToStrF(5, 1, Percent(leg, bestLeg)) : QString());
        if (o.Aver) {
            double v = 0;
            field(Average(a, r, w, v) ? RealToStrF(5, 2, v) : QString());
        }
    }
    return line + QStringLiteral("\r\n");
}

namespace {

// A class name that names a file in the folder and nothing else.
bool UsableFileName(const QString &name)
{
    return !name.trimmed().isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

} // namespace

// Takes full copies, because the globals are overwritten while this object lives.
TKeepAnalysis::TKeepAnalysis()
    : m_list(AnalRunList.Items()), m_analysis(std::make_unique<TClassAnalysis>(ClassAnalysis))
{
}

// Running in the destructor, the restore also covers an early return after a failed write.
TKeepAnalysis::~TKeepAnalysis()
{
    AnalRunList.Clear();
    for (const QString &line : m_list)
        AnalRunList.Add(line);
    ClassAnalysis = *m_analysis;
}

bool ExportAnalysisCsv(const QString &folder, const QStringList &classes, const TAnalTableOptions &o)
{
    // The export works through every class; the shown analysis stays.
    const TKeepAnalysis keep;

    bool all = true;
    for (const QString &className : classes) {
        if (!UsableFileName(className)) {
            MyMessageDlg(QString(),
                         GetLangText(QStringLiteral("Kategorii %s nelze uložit do souboru"),
                                     QStringLiteral("Class %s cannot be written to a file"))
                             .replace(QStringLiteral("%s"), className),
                         mtError, mbOK);
            // An unusable name skips only its own class: the others are still exported, but the
            // result is false. A failed write below ends the export at once, and files already
            // written stay.
            all = false;
            continue;
        }
        // Both calls replace global state, and the loop below reads the ClassAnalysis they leave,
        // so they must come before it for each class.
        FillAnalysisRunList(className, true);
        ComputeClassAnalysis(className);
        // Stays 0 when the class record cannot be found or loaded.
        int precision = 0;
        {
            TKeepBuffer keepClass(rkClass);
            const qint32 classId = FindClassByName(className);
            if (classId > 0 && LoadRecordInPlace(rkClass, classId))
                precision = ClassTimePrecision(ClassBuf, CurrentStage);
        }
        QString text;
        for (int r = 1; r <= ClassAnalysis.RunnerCount; ++r)
            text += AnalysisCsvLine(ClassAnalysis, r, o, precision);
        const QString path = QDir(folder).filePath(className + QStringLiteral(".csv"));
        QString error;
        if (!WriteFileWhole(path, ToCodePage(text), &error)) {
            MyMessageDlg(QString(), error, mtError, mbOK);
            return false;
        }
    }
    return all;
}

} // namespace vesk
