#pragma once
// The analysis chart window: one series per runner of a class over the
// course positions (places, losses or the average per km, cumulative or per
// leg), drawn as lines, bars or points; and the leg comparison window.
#include "analysis/AnalysisChart.h"
#include "analysis/LegComparison.h"
#include "foundation/ui/KWMForms.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QTableWidget;

namespace vesk {

// The chart itself: a white back wall, the value axis from 0 with whole
// steps, the positions 1..finish along the bottom and a legend of the series.
class TAnalChartView : public QWidget {
    Q_OBJECT
public:
    explicit TAnalChartView(QWidget *parent = nullptr);
    void SetSeries(const QString &title, std::vector<TChartSeries> series, TChartKind kind);
    const std::vector<TChartSeries> &Series() const { return m_series; }
    QString Title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    std::vector<TChartSeries> m_series;
    TChartKind m_kind = TChartKind::Line;
};

class TFAnalChart : public TKWMForm {
    Q_OBJECT
public:
    explicit TFAnalChart(QWidget *parent = nullptr);

    QComboBox *cbClass;
    TRadioGroup *rgSplits;
    TRadioGroup *rgPlaceLoss;
    QCheckBox *chbAver;
    QComboBox *cbType;
    QSpinBox *SpinEdit1;
    QPushButton *btSelRun;
    QPushButton *btPrint;
    TAnalChartView *Chart1;

    // Only the first 10 runners of the list while set.
    bool FirstTen = true;
    void BuildAnalysisChart();

private:
    QString m_shownClass;
};

void ShowAnalysisChart();

// A leg compared across the runs of the stage; stays on top, one new window
// for every use.
class TFAnalLegs : public TKWMForm {
    Q_OBJECT
public:
    explicit TFAnalLegs(QWidget *parent = nullptr);

    QSpinBox *seCont1;
    QSpinBox *seCont2;
    QCheckBox *chbAllClasses;
    QComboBox *cbClasses;
    QPushButton *btDo;
    QTableWidget *StringGrid1;

    void CompareLegs();
};

void ShowCompareLegs();

} // namespace vesk
