/*
 * Draws per-runner series as a chart and fills a grid that compares one leg across runs. For the
 * chart, a class choice passes through CheckAnalysisCourse, FillAnalysisRunList and
 * ComputeClassAnalysis before BuildAnalysisChart turns the shared ClassAnalysis and the state of
 * the controls into series for the view. The drawing reads whatever ClassAnalysis holds at that
 * moment, so the computation has to come first. Changes to the display options skip the
 * computation and only rebuild the series. The leg grid does not use that data: it asks the free
 * function CompareLegs for its rows each time it is filled.
 */
#include "analysis/ui/AnalChar.h"

#include "analysis/AnalysisTable.h"
#include "analysis/RunSelection.h"
#include "analysis/ui/AnalysisWidgets.h"
#include "analysis/ui/SelectRunners.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/VeskConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vesk {

// --- TAnalChartView

TAnalChartView::TAnalChartView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Chart1"));
    setMinimumSize(400, 300);
}

// Takes over the series and only schedules a repaint; the drawing happens later in paintEvent,
// from these members. Title, series and kind are replaced together, so a repaint never mixes two
// charts.
void TAnalChartView::SetSeries(const QString &title, std::vector<TChartSeries> series, TChartKind kind)
{
    m_title = title;
    m_series = std::move(series);
    m_kind = kind;
    update();
}

void TAnalChartView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QFontMetrics fm = p.fontMetrics();
    int legendWidth = 0;
    for (const TChartSeries &s : m_series)
        legendWidth = std::max(legendWidth, fm.horizontalAdvance(s.Title) + 36);
    // Long names may take at most a third of the window; the legend text is elided to fit what
    // remains.
    legendWidth = std::min(legendWidth, width() / 3);
    // The plot leaves 50 pixels on the left for the value labels and 20 on the right besides the
    // legend. With a width of 900 and a legend of 150 it is 680 wide and ends at x 729; the legend
    // text then starts at 757 and is at most 120 wide, ending by 877.
    const QRect plot(50, fm.height() * 2, width() - 70 - legendWidth, height() - fm.height() * 4);
    p.drawText(QRect(0, 0, width(), fm.height() * 2), Qt::AlignCenter, m_title);
    // A window too small for a plot shows just its title. This also keeps the divisions below away
    // from a zero or negative size.
    if (plot.width() < 10 || plot.height() < 10)
        return;
    p.fillRect(plot, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(plot);

    int positions = 0;
    // Starting from 1 keeps top above zero, so yOf can divide by it even when the values are all
    // zero or missing.
    double top = 1;
    for (const TChartSeries &s : m_series) {
        positions = std::max(positions, int(s.Values.size()));
        // A NaN does not disturb the maximum: std::max(top, v) returns its first argument when the
        // comparison is false, as it is with NaN. Swapping the arguments would let NaN through.
        for (double v : s.Values)
            top = std::max(top, v);
    }
    top = std::ceil(top);
    // Without positions there is no slot width to compute, so the empty frame is left as it is.
    if (positions == 0)
        return;
    // The value axis from 0 in whole steps, thinned out to fit.
    const int step = std::max(1, int(std::ceil(top / std::max(1, plot.height() / (fm.height() + 4)))));
    // Values below zero are drawn on the zero line.
    auto yOf = [&](double v) { return plot.bottom() - (std::max(v, 0.0) / top) * plot.height(); };
    const double slot = double(plot.width()) / positions;
    // Position w, counted from 1, lies in the middle of its slot. For a plot 600 wide with 12
    // positions a slot is 50, so position 1 is 25 pixels from the left edge and position 2 is 75.
    auto xOf = [&](int w) { return plot.left() + slot * (w - 0.5); };
    // With top 37, a plot height of 400 and a font height of 16, 20 labels fit; 37 / 20 rounds up
    // to a step of 2, giving ticks at 0, 2, 4 up to 36.
    for (int v = 0; v <= int(top); v += step) {
        const int y = int(yOf(v));
        p.setPen(QColor(220, 220, 220));
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(Qt::black);
        p.drawText(QRect(0, y - fm.height() / 2, plot.left() - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v));
    }
    for (int w = 1; w <= positions; ++w)
        p.drawText(QRectF(xOf(w) - slot / 2, plot.bottom() + 2, slot, fm.height()), Qt::AlignCenter, QString::number(w));

    const int count = int(m_series.size());
    for (int i = 0; i < count; ++i) {
        const TChartSeries &s = m_series[size_t(i)];
        QPen pen(s.Colour, s.Width, s.Style);
        p.setPen(pen);
        // A missing value (NaN) is left out: the line breaks there.
        if (m_kind == TChartKind::Line) {
            QPolygonF line;
            // The loop goes one past the last value so that the final stretch is drawn by the same
            // code as one ended by NaN. For the values 3, NaN, 5, 6 it draws a point at position 1
            // and a line from 3 to 4. A lone value needs drawPoint, since a polyline of one point
            // shows nothing.
            for (int w = 1; w <= s.Values.size() + 1; ++w) {
                if (w <= s.Values.size() && !std::isnan(s.Values[w - 1])) {
                    line << QPointF(xOf(w), yOf(s.Values[w - 1]));
                    continue;
                }
                if (line.size() == 1)
                    p.drawPoint(line.first());
                else if (line.size() > 1)
                    p.drawPolyline(line);
                line.clear();
            }
        } else if (m_kind == TChartKind::Bar) {
            // The bars of a position share 80 % of its slot, centred on xOf(w). With a slot of 50
            // and four series each bar is 10 wide, starting at -20, -10, 0 and +10 from the
            // centre. A series keeps its place when another has no value there.
            const double barWidth = slot * 0.8 / std::max(1, count);
            for (int w = 1; w <= s.Values.size(); ++w) {
                if (std::isnan(s.Values[w - 1]))
                    continue;
                const double x = xOf(w) - slot * 0.4 + barWidth * i;
                p.fillRect(QRectF(x, yOf(s.Values[w - 1]), barWidth, plot.bottom() - yOf(s.Values[w - 1])), s.Colour);
            }
        } else {
            p.setBrush(s.Colour);
            for (int w = 1; w <= s.Values.size(); ++w)
                if (!std::isnan(s.Values[w - 1]))
                    p.drawEllipse(QPointF(xOf(w), yOf(s.Values[w - 1])), 3, 3);
            p.setBrush(Qt::NoBrush);
        }
        // The legend.
        const int y = plot.top() + i * (fm.height() + 2);
        p.fillRect(plot.right() + 10, y + 2, 14, fm.height() - 4, s.Colour);
        p.setPen(Qt::black);
        p.drawText(plot.right() + 28, y + fm.ascent(), fm.elidedText(s.Title, Qt::ElideRight, legendWidth - 30));
    }
}

// --- TFAnalChart

TFAnalChart::TFAnalChart(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FAnalChart"));
    setWindowTitle(L("Analýza závodu - graf", "Event analysis - chart"));
    RememberPosition = true;
    cbClass = new QComboBox(this);
    cbClass->setObjectName(QStringLiteral("cbClass"));
    rgSplits = new TRadioGroup(this);
    rgSplits->setObjectName(QStringLiteral("rgSplits"));
    rgSplits->SetItems({L("Průběžné časy", "Accumulated times"), L("Mezičasy", "Splittimes")});
    rgSplits->SetItemIndex(0);
    rgPlaceLoss = new TRadioGroup(this);
    rgPlaceLoss->setObjectName(QStringLiteral("rgPlaceLoss"));
    rgPlaceLoss->SetItems({L("Umístění", "Place"), L("Ztráta", "Loss") + QStringLiteral(" [min]"),
                           L("Ztráta", "Loss") + QStringLiteral(" [%]")});
    rgPlaceLoss->SetItemIndex(0);
    chbAver = new QCheckBox(L("Průměr na km", "Average per km"), this);
    chbAver->setObjectName(QStringLiteral("chbAver"));
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->addItems({L("Čára", "Line"), L("Sloupec", "Bar"), L("Bod", "Point")});
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(1, 5);
    SpinEdit1->setValue(1);
    btSelRun = AnalButton(this, "btSelRun", L("Vybrat závodníky", "Select runners"));
    btPrint = AnalButton(this, "btPrint", L("Tisk", "Print"));
    Chart1 = new TAnalChartView(this);

    auto *controls = new QGridLayout;
    controls->addWidget(cbClass, 0, 0);
    controls->addWidget(rgSplits, 0, 1, 2, 1);
    controls->addWidget(rgPlaceLoss, 0, 2, 2, 1);
    controls->addWidget(chbAver, 0, 3);
    controls->addWidget(cbType, 1, 3);
    controls->addWidget(SpinEdit1, 1, 4);
    controls->addWidget(btSelRun, 0, 5);
    controls->addWidget(btPrint, 1, 5);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(Chart1, 1);
    FormCreate();
    resize(900, 600);

    // The combo is filled before its signal is connected, so the first class is loaded by the
    // explicit calls below and not by the handler.
    FillClassCombo(cbClass, QString());
    m_shownClass = cbClass->currentText();
    CheckAnalysisCourse(m_shownClass);
    FillAnalysisRunList(m_shownClass, true);
    ComputeClassAnalysis(m_shownClass);
    BuildAnalysisChart();

    // m_shownClass is the last class accepted by CheckAnalysisCourse. A refused choice puts the
    // combo back to it, and the chart and its data stay unchanged.
    connect(cbClass, &QComboBox::currentIndexChanged, this, [this] {
        if (!CheckAnalysisCourse(cbClass->currentText())) {
            // Without the blocker, setting the index back would emit currentIndexChanged and run
            // this handler again.
            const QSignalBlocker block(cbClass);
            cbClass->setCurrentIndex(cbClass->findText(m_shownClass));
            return;
        }
        m_shownClass = cbClass->currentText();
        FillAnalysisRunList(m_shownClass, true);
        ComputeClassAnalysis(m_shownClass);
        BuildAnalysisChart();
    });
    connect(rgSplits, &TRadioGroup::ItemClicked, this, [this] { BuildAnalysisChart(); });
    connect(rgPlaceLoss, &TRadioGroup::ItemClicked, this, [this] { BuildAnalysisChart(); });
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { BuildAnalysisChart(); });
    // The average replaces both the splits and the place or loss choice, so those groups are
    // disabled while it is on; they keep their selection for when it is switched off.
    connect(chbAver, &QCheckBox::clicked, this, [this] {
        rgSplits->setEnabled(!chbAver->isChecked());
        rgPlaceLoss->setEnabled(!chbAver->isChecked());
        BuildAnalysisChart();
    });
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] {
        // Changing the chart type goes back to the first ten runners, even after a selection made
        // with btSelRun.
        FirstTen = true;
        SpinEdit1->setEnabled(cbType->currentIndex() == 0);
        BuildAnalysisChart();
    });
    connect(btSelRun, &QPushButton::clicked, this, [this] {
        if (!SelectRunners(m_shownClass, false, true))
            return;
        // The analysis is computed again for the new selection before the chart reads it; FirstTen
        // is cleared so that the chosen runners are not cut to ten.
        ComputeClassAnalysis(m_shownClass);
        FirstTen = false;
        BuildAnalysisChart();
    });
    connect(btPrint, &QPushButton::clicked, this, [this] { PrintWindowImage(this); });
}

void TFAnalChart::BuildAnalysisChart()
{
    TAnalChartOptions o;
    o.Legs = rgSplits->ItemIndex() == 1;
    // ItemIndex is -1 when nothing is selected; this and the clamp below turn that into the first
    // choice.
    o.PlaceLoss = std::max(0, rgPlaceLoss->ItemIndex());
    o.Aver = chbAver->isChecked();
    // The cast ties the order of the items in cbType to the values of TChartKind: reordering one
    // means reordering the other.
    o.Kind = TChartKind(std::clamp(cbType->currentIndex(), 0, 2));
    o.LineWidth = SpinEdit1->value();
    o.FirstTen = FirstTen;
    Chart1->SetSeries(AnalysisChartTitle(o), BuildAnalysisChartSeries(ClassAnalysis, o), o.Kind);
}

void ShowAnalysisChart()
{
    // The form lives on the stack and exec() blocks, so it is gone when this function returns.
    TFAnalChart form;
    form.exec();
}

// --- TFAnalLegs

TFAnalLegs::TFAnalLegs(QWidget *parent) : TKWMForm(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FAnalLegs"));
    setWindowTitle(L("Porovnání úseků", "Compare legs"));
    // The window deletes itself when closed, so it must be created with new, as ShowCompareLegs
    // does, and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    RememberPosition = true;
    seCont1 = new QSpinBox(this);
    seCont1->setObjectName(QStringLiteral("seCont1"));
    seCont1->setRange(1, 599);
    seCont1->setValue(31);
    seCont2 = new QSpinBox(this);
    seCont2->setObjectName(QStringLiteral("seCont2"));
    seCont2->setRange(1, 599);
    seCont2->setValue(32);
    chbAllClasses = new QCheckBox(L("Všechny kategorie", "All classes"), this);
    chbAllClasses->setObjectName(QStringLiteral("chbAllClasses"));
    chbAllClasses->setChecked(true);
    cbClasses = new QComboBox(this);
    cbClasses->setObjectName(QStringLiteral("cbClasses"));
    cbClasses->setEnabled(false);
    btDo = AnalButton(this, "btDo", L("Naplnit", "Fill"));
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setColumnCount(7);
    StringGrid1->setHorizontalHeaderLabels({QString(), L("Čas", "Time"), L("Ztráta", "Loss"), L("Procent", "Percent"),
                                            L("Kategorie", "Class"), L("Jméno", "Name"), L("Oddíl", "Club")});
    StringGrid1->setColumnWidth(4, 60);
    StringGrid1->setColumnWidth(5, 100);
    StringGrid1->setColumnWidth(6, 60);

    auto *controls = new QHBoxLayout;
    controls->addWidget(new QLabel(L("Od", "From"), this));
    controls->addWidget(seCont1);
    controls->addWidget(new QLabel(L("Do", "To"), this));
    controls->addWidget(seCont2);
    controls->addWidget(new QLabel(L("1-start, 21-cíl", "1-start, 21-finish"), this));
    controls->addWidget(chbAllClasses);
    controls->addWidget(cbClasses);
    controls->addWidget(btDo);
    controls->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(StringGrid1, 1);
    FormCreate();
    resize(640, 480);

    FillClassCombo(cbClasses, QString());
    connect(chbAllClasses, &QCheckBox::clicked, this, [this] { cbClasses->setEnabled(!chbAllClasses->isChecked()); });
    connect(btDo, &QPushButton::clicked, this, [this] { CompareLegs(); });
}

void TFAnalLegs::CompareLegs()
{
    TLegComparison c;
    // The vesk:: prefix is needed: inside the class the plain name finds this member, which takes
    // no arguments. When the comparison returns false the grid keeps its earlier rows.
    if (!vesk::CompareLegs(seCont1->value(), seCont2->value(), chbAllClasses->isChecked(), cbClasses->currentText(), c))
        return;
    StringGrid1->setRowCount(int(c.Rows.size()));
    for (int r = 0; r < int(c.Rows.size()); ++r) {
        // Percent runs parallel to Rows, one entry per row. The colour is optional; without one
        // the cells keep the default background.
        const auto colour = LegLossColor(c.Percent[size_t(r)], VeskConfig);
        for (int col = 0; col < 7; ++col) {
            auto *item = new QTableWidgetItem(c.Rows[size_t(r)][col]);
            if (col == 0)
                item->setBackground(palette().color(QPalette::Button));
            else if (colour)
                item->setBackground(*colour);
            // The grid takes ownership of the item and deletes the one it replaces, so filling
            // again needs no clearing first.
            StringGrid1->setItem(r, col, item);
        }
    }
}

void ShowCompareLegs()
{
    auto *window = new TFAnalLegs;
    window->show();
}

} // namespace vesk
