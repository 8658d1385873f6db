/*
 * Turns a class analysis into what the chart draws: a title and one series per runner.
 * BuildAnalysisChartSeries walks the runners and, for each, the positions from 1 to the finish,
 * and ChartValue picks the number by the options: the average per km first, then places, then a
 * loss in minutes or per cent. Runners and positions count from 1 in the analysis arrays, while
 * the values of a series start at index 0.
 */
#include "analysis/AnalysisChart.h"

#include "foundation/Lang.h"
#include "foundation/LangPair.h"

#include <algorithm>
#include <limits>

namespace vesk {

QString AnalysisChartTitle(const TAnalChartOptions &o)
{
    // The average wins over Legs and PlaceLoss here as it does in ChartValue; the two have to test
    // the options in the same order, or the title would name other values than those drawn.
    if (o.Aver)
        return L("Průměr na km", "Average per km");
    const QString unit = o.PlaceLoss == 1 ? QStringLiteral(" [min]") : QStringLiteral(" [%]");
    if (!o.Legs)
        return o.PlaceLoss == 0 ? L("Průběžné umístění", "Passing places") : L("Celková ztráta", "Accumulated loss") + unit;
    if (o.PlaceLoss == 0)
        return L("Umístění mezi kontrolami", "Splittimes places");
    if (o.PlaceLoss == 1)
        return L("Ztráta mezi kontrolami", "Splitimes loss") + unit;
    return L("Ztráta mezi kontrolami", "Splittimes loss") + unit;
}

Qt::PenStyle ChartPenStyle(int q)
{
    switch (q % 5) {
    case 1:
        return Qt::SolidLine;
    case 2:
        return Qt::DashDotDotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashLine;
    default:
        return Qt::DotLine;
    }
}

namespace {

// The colours the series take in turn.
const QColor SeriesColours[] = {Qt::red, Qt::green, Qt::yellow, Qt::blue, Qt::white, Qt::gray, Qt::magenta,
                                Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::darkYellow, Qt::darkMagenta,
                                Qt::darkCyan, Qt::cyan, Qt::black};

// NaN where the runner has no value: the chart leaves the point out rather
// than show a missing split as a first place or as no loss.
double ChartValue(const TClassAnalysis &a, int r, int w, const TAnalChartOptions &o)
{
    constexpr double Missing = std::numeric_limits<double>::quiet_NaN();
    if (o.Aver) {
        // For the first position this reads CumDistance[0], so that entry has to hold the distance
        // at the start. Two positions at the same distance would divide by zero and give no value.
        const double km = a.CumDistance[w] - a.CumDistance[w - 1];
        if (km == 0 || IsNoTime(a.SplitTime[r][w]))
            return Missing;
        // The division needs decimal minutes, not minutes.seconds: 8:15 over 1.5 km is 8.25 / 1.5
        // = 5.5, which goes back as 5.30.
        return DecimalMinutesToTime(PackedDecimalMinutes(a.SplitTime[r][w]) / km);
    }
    if (o.PlaceLoss == 0) {
        const int place = o.Legs ? a.SplitPlace[r][w] : a.CumPlace[r][w];
        return place > 0 ? place : Missing;
    }
    const TPackedTime t = o.Legs ? a.SplitTime[r][w] : a.CumTime[r][w];
    const TPackedTime best = o.Legs ? a.BestSplitTime[w] : a.BestCumTime[w];
    if (IsNoTime(t) || IsNoTime(best))
        return Missing;
    // Times are minutes.seconds, so a plain minus would be wrong across a minute: 12.10 less 11.50
    // is 0.20.
    if (o.PlaceLoss == 1)
        return SubtractTimes(PackedTimeToReal(t), PackedTimeToReal(best));
    if (PackedTimeToReal(best) == 0)
        return Missing;
    // Per cent above the best, again in decimal minutes: 6:00 against 5:00 is (6 / 5 - 1) * 100 =
    // 20, and the best runner has 0.
    return (PackedDecimalMinutes(t) / PackedDecimalMinutes(best) - 1) * 100;
}

} // namespace

std::vector<TChartSeries> BuildAnalysisChartSeries(const TClassAnalysis &a, const TAnalChartOptions &o)
{
    std::vector<TChartSeries> series;
    const int runners = o.FirstTen ? std::min(a.RunnerCount, 10) : a.RunnerCount;
    const int positions = a.PositionCount();
    for (int q = 1; q <= runners; ++q) {
        TChartSeries s;
        // The time at the last position is the runner's total, so the legend reads as a result
        // list.
        s.Title = PackedTimeToText(a.CumTime[q][positions]) + QLatin1Char(' ') + a.RunnerName[q];
        // The table has 15 colours and q starts at 1, so runner 15 takes the last one and runner
        // 16 the first again.
        s.Colour = SeriesColours[(q - 1) % std::size(SeriesColours)];
        s.Style = o.Kind == TChartKind::Line ? ChartPenStyle(q) : Qt::SolidLine;
        s.Width = o.Kind == TChartKind::Line ? std::clamp(o.LineWidth, 1, 5) : 1;
        for (int w = 1; w <= positions; ++w)
            s.Values << ChartValue(a, q, w, o);
        series.push_back(s);
    }
    return series;
}

} // namespace vesk
