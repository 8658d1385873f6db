/*
 * Lists the times of one leg in a grid and colours each row like its runner's route on the map or
 * in the running animation. CollectRuns fetches the runs of the chosen class, and ShowLeg turns
 * them into rows and may zoom the map to the leg. The row delegate then asks RowColour during
 * painting, so colours follow the current state of FSimulation or RouteLegendList without the rows
 * being rebuilt. RunIds, RunCountries and m_runCompetitors are matched by position and must stay
 * in step.
 */
#include "analysis/ui/AnalSpli.h"

#include "analysis/AnimationCore.h"
#include "analysis/LegSplits.h"
#include "analysis/ui/AnalAnim.h"
#include "analysis/ui/SelectRunners.h"
#include "datastore/ClassRecord.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunFields.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/VeskConfig.h"
#include "foundation/TimeUtils.h"
#include "maps/LineDrawing.h"
#include "maps/ui/MapForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vesk {

// A QPointer, because the window deletes itself on closing and the pointer then turns null by
// itself. The flag below has no such help and is cleared in the destructor.
QPointer<TFAnalSplittimes> FAnalSplittimes;
bool LegSplitTimesOpen = false;

namespace {

// Rows in the colour of their runner's route or trail, the flag over the
// country's cell; a selected white row keeps the grid's own look.
class TLegRowDelegate : public QStyledItemDelegate {
public:
    // The form is also the delegate's parent, so m_form stays valid as long as the delegate
    // exists.
    explicit TLegRowDelegate(TFAnalSplittimes *form) : QStyledItemDelegate(form), m_form(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The row number column keeps the normal look. So does the single blank row that ShowLeg
        // leaves in an empty grid, for which there is no entry in LegRows.
        if (index.column() == 0 || m_form->LegRows.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QString country;
        const quint32 colour = m_form->RowColour(index.row(), &country);
        // Only white rows show the selection; a row with a runner's colour is painted over it, so
        // that the colour stays readable.
        if ((option.state & QStyle::State_Selected) && colour == 0xFFFFFF) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The view uses one painter for many cells, so the pen set here must not carry over to the
        // next.
        painter->save();
        painter->fillRect(option.rect, ColourOfBgr(colour));
        painter->setPen(Qt::black);
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data().toString());
        const QString code = country.trimmed();
        // A country code names a file in the images folder and nothing else.
        const bool plainCode = !code.isEmpty() && !code.startsWith(QLatin1Char('.'))
            && !code.contains(QLatin1Char('/')) && !code.contains(QLatin1Char('\\'));
        // The flag is stretched over the whole cell and hides the text just drawn. Without a
        // loadable picture the country's text stays visible.
        if (index.column() == 2 && plainCode) {
            const QString flag = GetImagesFolder() + QLatin1Char('/') + code + QStringLiteral(".bmp");
            QImage picture;
            if (QFileInfo::exists(flag) && picture.load(flag))
                painter->drawImage(option.rect, picture);
        }
        painter->restore();
    }

private:
    TFAnalSplittimes *m_form;
};

} // namespace

TFAnalSplittimes::TFAnalSplittimes(QWidget *parent) : TKWMForm(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FAnalSplittimes"));
    setAttribute(Qt::WA_DeleteOnClose);
    RememberPosition = true;
    setWindowTitle(L("Mezičasy na úseku (k postupům)", "Leg split-times (for routes)"));
    cbClass = new QComboBox(this);
    cbClass->setObjectName(QStringLiteral("cbClass"));
    cbClass->setMaxVisibleItems(15);
    cbNumber = new QComboBox(this);
    cbNumber->setObjectName(QStringLiteral("cbNumber"));
    chbRoutes = new QCheckBox(L("Jen závodníky se zobrazeným postupem", "Competitors with displayed route only"), this);
    chbRoutes->setObjectName(QStringLiteral("chbRoutes"));
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(8, 36);
    TrackBar1->setValue(8);
    TrackBar1->setToolTip(L("Velikost písma", "Font size"));
    sgComp = new QTableWidget(1, 4, this);
    sgComp->setObjectName(QStringLiteral("sgComp"));
    sgComp->horizontalHeader()->hide();
    sgComp->verticalHeader()->hide();
    // Row heights and column widths follow the font bar, not the font's
    // own size.
    sgComp->verticalHeader()->setMinimumSectionSize(1);
    sgComp->horizontalHeader()->setMinimumSectionSize(1);
    sgComp->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgComp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgComp->setItemDelegate(new TLegRowDelegate(this));
    const TLegGridGeometry g = LegGridGeometry(8);
    for (int c = 0; c < 4; ++c)
        sgComp->setColumnWidth(c, g.Widths[c]);

    auto *top = new QHBoxLayout;
    top->addWidget(cbClass, 1);
    top->addWidget(cbNumber);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(chbRoutes);
    layout->addWidget(sgComp, 1);
    layout->addWidget(TrackBar1);
    resize(g.WindowWidth, 400);

    // Opening the window during an animation must not move the map. Set before the first
    // CollectRuns, which ends in ShowLeg.
    ZoomToLeg = !FSimulation;
    FormCreate();
    // Filled before the signals are connected, so that adding classes does not start a collection
    // each time; the call at the end does the first one.
    FillClassCombo(cbClass, QString());
    connect(cbClass, &QComboBox::currentIndexChanged, this, [this] { CollectRuns(true); });
    connect(chbRoutes, &QCheckBox::toggled, this, [this] { CollectRuns(false); });
    // Picking a leg by hand switches zooming on, also during an animation, and it stays on for
    // later refreshes.
    connect(cbNumber, &QComboBox::currentIndexChanged, this, [this] {
        ZoomToLeg = true;
        if (StrToIntRoundDef(cbNumber->currentText()) != 0)
            ShowLeg();
    });
    connect(TrackBar1, &QSlider::valueChanged, this, &TFAnalSplittimes::TrackBar1Change);
    CollectRuns(true);
}

// Runs before QObject clears the pointer, so the newest window still finds itself there. Closing
// an older window while a newer one is open leaves the flag set.
TFAnalSplittimes::~TFAnalSplittimes()
{
    if (FAnalSplittimes == this || !FAnalSplittimes)
        LegSplitTimesOpen = false;
}

// The legs are refilled only for a new class; ticking the route box keeps the chosen leg. When the
// class is not found, the previous rows stay.
void TFAnalSplittimes::CollectRuns(bool refillLegs)
{
    const qint32 classId = FindClassByName(cbClass->currentText());
    if (classId <= 0)
        return;
    CollectLegRuns(classId, chbRoutes->isChecked(), RunIds, RunCountries);
    if (refillLegs)
        FillLegNumbers();
    ShowLeg();
}

void TFAnalSplittimes::FillLegNumbers()
{
    // Clearing and filling would emit currentIndexChanged, which would switch ZoomToLeg on and
    // call ShowLeg with a half-filled list. CollectRuns calls ShowLeg itself afterwards.
    const QSignalBlocker block(cbNumber);
    cbNumber->clear();
    cbNumber->addItems(LegNumbers(FindClassByName(cbClass->currentText())));
    cbNumber->setCurrentIndex(cbNumber->count() > 0 ? 0 : -1);
}

void TFAnalSplittimes::ShowLeg()
{
    const qint32 classId = FindClassByName(cbClass->currentText());
    const int leg = int(StrToIntRoundDef(cbNumber->currentText()));
    int from = 0, to = 0;
    if (ZoomToLeg && LegEnds(classId, leg, from, to))
        ZoomMapToLeg(from, to);
    // Qualified because the member of the same name hides the free function.
    LegRows = vesk::LegRows(RunIds, leg);
    m_runCompetitors.clear();
    // An entry is added even when the run cannot be loaded, which keeps the positions equal to
    // those in RunIds: if the second of three runs fails, the third still has index 2. The loop
    // overwrites the shared RunBuf.
    for (const QString &id : std::as_const(RunIds)) {
        QString competitor;
        if (LoadRecordInPlace(rkRun, id.toInt()))
            competitor = QString::number(GetU16(RunBuf, RunField::CompetitorId));
        m_runCompetitors << competitor;
    }
    sgComp->clearContents();
    sgComp->setRowCount(std::max<int>(1, int(LegRows.size())));
    for (int r = 0; r < LegRows.size(); ++r) {
        const QString &row = LegRows[r];
        // The row is fixed-width text: characters 0 to 5 fill the second column and the 40 from
        // position 6 the last.
        const QString cells[] = {QString::number(r + 1), row.left(6), LegRowCountry(row), row.mid(6, 40)};
        for (int c = 0; c < 4; ++c)
            sgComp->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Gives the newly made rows the height that belongs to the current font size.
    TrackBar1Change(TrackBar1->value());
    sgComp->viewport()->update();
}

// Works on the row's text; a row number out of range gives an empty text instead of failing.
quint32 TFAnalSplittimes::RowColour(int row, QString *country) const
{
    const QString text = LegRows.value(row);
    const QString competitor = LegRowCompetitor(text);
    if (country)
        *country = LegRowCountry(text);
    quint32 colour = 0xFFFFFF;
    if (FSimulation) {
        // Entry i of RunIds is the animation's runner of slot i.
        const int i = int(m_runCompetitors.indexOf(competitor));
        bool animated = false;
        for (const TZavSim &z : FSimulation->Runners)
            animated = animated || QString::number(z.CompetitorId) == competitor;
        if (i >= 0 && animated) {
            colour = GetAnimRouteColor(i + 1);
            if (country)
                *country = RunCountries.value(i);
        }
    } else {
        colour = LegRowColour(competitor, RouteLegendList);
    }
    return LegShownColour(colour);
}

// Sets both the present rows and the default for rows added later. The window's width is reset to
// fit the columns, while the height chosen by the user is kept.
void TFAnalSplittimes::TrackBar1Change(int p)
{
    const TLegGridGeometry g = LegGridGeometry(p);
    QFont font = sgComp->font();
    font.setPointSize(g.FontSize);
    sgComp->setFont(font);
    for (int r = 0; r < sgComp->rowCount(); ++r)
        sgComp->setRowHeight(r, g.RowHeight);
    sgComp->verticalHeader()->setDefaultSectionSize(g.RowHeight);
    for (int c = 0; c < 4; ++c)
        sgComp->setColumnWidth(c, g.Widths[c]);
    resize(g.WindowWidth, height());
}

// The window has no parent and frees itself on closing, so nobody else may delete it. An earlier
// window stays open but is no longer the one FAnalSplittimes refers to.
void ShowLegSplitTimes()
{
    auto *form = new TFAnalSplittimes;
    FAnalSplittimes = form;
    LegSplitTimesOpen = true;
    form->show();
}

// The box is worked out from the map window's present size and scale. Nothing moves when there is
// no map window, which is tested first because the other arguments need it, or when no box can be
// found for the two objects.
void ZoomMapToLeg(int a, int b)
{
    TMapForm *map = MapWindowForm();
    TLegBox box;
    if (!map || !LegBoxOfObjects(a, b, map->ClientWidth(), map->ClientHeight(), map->MmPerPixel(), box))
        return;
    map->SetZoomAt(box.Zoom, box.Left, box.Top);
    map->CenterAt(box.Zoom, box.CentreX(), box.CentreY());
}

} // namespace vesk
