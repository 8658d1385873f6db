#pragma once
// The series of the analysis chart: one per runner of the analysis run list
// over the course positions, of places, losses or the average per km,
// cumulative or per leg; worked out from ClassAnalysis.
#include "analysis/ClassAnalysis.h"

#include <QColor>
#include <QString>
#include <QVector>
#include <vector>

namespace vesk {

enum class TChartKind { Line, Bar, Point };

struct TAnalChartOptions {
    bool Legs = false;   // leg times, else cumulative
    int PlaceLoss = 0;   // 0 places, 1 loss [min], 2 loss [%]
    bool Aver = false;   // average per km, whatever the two above say
    TChartKind Kind = TChartKind::Line;
    int LineWidth = 1;   // 1-5
    bool FirstTen = true; // only the first 10 runners of the list
};

struct TChartSeries {
    QString Title;
    QVector<double> Values; // [0] position 1 .. the finish; NaN where the runner has none
    QColor Colour;
    Qt::PenStyle Style = Qt::SolidLine;
    int Width = 1;
};

QString AnalysisChartTitle(const TAnalChartOptions &o);
// The pen style of runner q (from 1): by q mod 5, 1 solid, 2 dash-dot-dot,
// 3 dash-dot, 4 dash, 0 dot.
Qt::PenStyle ChartPenStyle(int q);
std::vector<TChartSeries> BuildAnalysisChartSeries(const TClassAnalysis &a, const TAnalChartOptions &o);

} // namespace vesk
