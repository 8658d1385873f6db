/*
 * Shows one competitor's runs, a row per stage, in a modal window and edits them in place. The
 * grid keeps no run data: each cell is read and written through the competitor ID, the stage
 * number, which is the row number, and the column. ShowCompetitorStages checks the competitor,
 * runs the window and publishes its pointer while it is open.
 */
#include "entries/ui/ZavEtap.h"

#include "datastore/CompetitorLookups.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "entries/CompetitorStages.h"
#include "foundation/Lang.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace vesk {

namespace {
QPointer<TFZavEtap> g_window;
}

TZavEtap::TZavEtap(qint32 competitorId, QWidget *parent) : TMyEditGrid(parent), m_competitorId(competitorId)
{
    SetColCount(scColumnCount);
    // Heading plus one row per stage: three stages give 4 rows. Without stages one blank row
    // remains, so that GotoCell below has a row to go to.
    SetRowCount(1 + qMax(1, StageCount()));
    verticalHeader()->setDefaultSectionSize(18);
    const int widths[scColumnCount] = {40, 30, 60, 50, 30, 45, 30, 30, 30, 30, 30, 30};
    const quint8 kinds[scColumnCount] = {0,       ckCheckBox, ckText,  ckDigits, ckCheckBox, ckDigits,
                                         ckNumber, ckDigits,  ckDigits, ckDigits, ckDigits,  ckCheckBox};
    for (int c = 0; c < scColumnCount; ++c)
        SetColWidth(c, widths[c]);
    // Starts at 1, because the kind of column 0 holds the rights to add and delete rows.
    for (int c = 1; c < scColumnCount; ++c)
        ColKind[size_t(c)] = kinds[c];
    ColKind[0] = 0; // rows are neither added nor deleted
    GotoCell(scClass, 1);
}

void TZavEtap::GetCellText(int col, int row, QString &text)
{
    if (row == 0) {
        text = StageColumnTitle(col);
        return;
    }
    TKeepBuffer keepRun(rkRun);
    text = StageRunCellText(m_competitorId, row, col);
}

void TZavEtap::SetCellText(int col, int row, const QString &text)
{
    // Refuses the heading and the spare row shown when there are no stages; neither stands for a
    // stage.
    if (row < 1 || row > StageCount())
        return;
    StoreStageRunCell(m_competitorId, row, col, text);
    RedrawRow(row);
}

TFZavEtap::TFZavEtap(qint32 competitorId, QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FZavEtap"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 5, 20, 5);
    lbName = new QLabel(this);
    layout->addWidget(lbName);
    Grid = new TZavEtap(competitorId, this);
    layout->addWidget(Grid, 1);
    btClose = new TBitBtn(bkClose, this);
    layout->addWidget(btClose, 0, Qt::AlignRight);
    // The height follows the stages at 18 pixels a row: three stages give 79 + 18 * 5 = 169.
    resize(520, 79 + 18 * (StageCount() + 2));
    FormCreate();
    setWindowTitle(GetLangText("Etapy závodníka", "Comepetitor`s stages"));
    Grid->setFocus();
}

void ShowCompetitorStages(qint32 competitorId)
{
    // The load is more than a check: it also fills CompetitorBuf, from which the name is taken
    // next.
    if (competitorId <= 0 || !LoadCompetitor(competitorId, false))
        return;
    const QString name = GetText(CompetitorBuf, CompetitorField::Name, 40);
    TFZavEtap form(competitorId, QApplication::activeWindow());
    form.lbName->setText(name);
    // The form lives on the stack, so the pointer is set just around exec and is null again before
    // the form goes.
    g_window = &form;
    form.exec();
    g_window = nullptr;
}

TFZavEtap *CompetitorStagesWindow() { return g_window; }

} // namespace vesk
