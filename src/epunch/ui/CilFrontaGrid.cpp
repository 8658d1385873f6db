/*
 * Shows queue rows held by a TFinishQueueRows object in an editable grid and passes what is typed
 * back to that object. Cell texts are fetched from the rows each time they are asked for, and the
 * rows report back through callbacks that end in SyncRows, which fits the row count and repaints.
 * Grid rows count from 1 with the heading as row 0. Showing a competitor loads the run into the
 * shared RunBuf, so earlier contents of that buffer are gone afterwards.
 */
#include "epunch/ui/CilFrontaGrid.h"

#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/FinishTable.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/FinishQueueFields.h"
#include "datastore/fields/RunFields.h"
#include "entries/ui/Zavodnik.h"

#include <QHeaderView>

namespace vesk {

void ShowRunCompetitor(qint32 runId)
{
    TFZavodnik *form = CompetitorForm();
    if (!form || runId <= 0 || !LoadRecordInPlace(rkRun, runId))
        return;
    const int team = GetU16(RunBuf, RunField::TeamId);
    // A run with a team id is named by its team and leg, any other by its competitor number.
    form->ShowCompetitor(team > 0 ? TeamIdLegText(team, GetU8(RunBuf, RunField::Leg))
                                  : QString::number(GetU16(RunBuf, RunField::CompetitorId)),
                         false);
}

TCilFrontaGrid::TCilFrontaGrid(int lane, int status, QWidget *parent)
    : TMyEditGrid(parent), m_rows(lane, status)
{
    SetColCount(12);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setDefaultSectionSize(60);
    const int widths[] = {30, 60, 40, 35, 100, 30, 40, 70, 50, 50, 24, 0};
    for (int c = 0; c < 12; ++c)
        SetColWidth(c, widths[c]);
    setTabKeyNavigation(false);
    ColKind[0] = RowsInsert | RowsDelete;
    ColKind[1] = ckNumber;
    ColKind[2] = ckText;
    ColKind[10] = ckCheckBox;
    ColMaxLen[1] = 8;
    ColMaxLen[2] = 6;
    // Matches SetCellText, which passes on columns 1 and 2 and ignores the rest.
    for (int c = 3; c <= 11; ++c)
        ColEditable[size_t(c)] = false;
    m_rows.OnSelectRow = [this](int row) { SyncRows(row); };
    m_rows.OnReloaded = [this] { SyncRows(0); };
    m_rows.OnShowRun = [](qint32 runId) {
        ShowRunCompetitor(runId);
    };
    // Set only now: until then LoadRows returns at once, so the first load has to be asked for
    // here.
    m_loaded = true;
    LoadRows();
}

void TCilFrontaGrid::SetSubSeconds(bool on)
{
    m_rows.Tenths = on;
    ColKind[1] = on ? ckNumberAnySep : ckNumber;
    viewport()->update();
}

void TCilFrontaGrid::SyncRows(int selectRow)
{
    // The heading and at least one blank line are counted: 0 entries give 2 rows, 5 entries give
    // 6.
    SetRowCount(std::max(1, m_rows.RowCount()) + 1);
    if (selectRow >= 1 && selectRow <= m_rows.RowCount())
        GotoCell(2, selectRow);
    // Only the rows that changed are drawn again: a card read adds a row
    // and changes the rows of its run, not the whole window.
    QList<int> rows;
    // True asks for a full repaint; otherwise the list names the changed rows, numbered from 1,
    // hence the row - 1 below.
    if (m_rows.TakeChangedRows(rows)) {
        viewport()->update();
        return;
    }
    for (const int row : std::as_const(rows))
        viewport()->update(QRect(0, rowViewportPosition(row - 1), viewport()->width(), rowHeight(row - 1)));
}

void TCilFrontaGrid::RefreshRow(int row, qint32 runId)
{
    m_rows.RefreshRow(row, runId);
    viewport()->update();
}

void TCilFrontaGrid::LoadRows()
{
    // The base constructor calls this before the rows exist.
    if (!m_loaded)
        return;
    m_rows.LoadRows();
}

void TCilFrontaGrid::GetCellText(int col, int row, QString &text) { text = m_rows.CellText(col, row); }

void TCilFrontaGrid::SetCellText(int col, int row, const QString &text)
{
    if (col != 1 && col != 2)
        return;
    m_rows.SetCellText(col, row, text);
    RedrawRow(row);
}

void TCilFrontaGrid::AppendRowRecord()
{
    const int row = m_rows.AppendEmptyRow();
    GotoCell(1, row);
}

void TCilFrontaGrid::DeleteRowRecord()
{
    const int row = Row();
    // Removed here first, so the count tested next is the one after the removal. With a single
    // entry the grid has 2 rows; one is added to make 3, and the base's removal leaves 2 again.
    m_rows.DeleteRow(row);
    // The base grid takes one row off; an emptied grid keeps its blank row.
    if (m_rows.RowCount() == 0)
        SetRowCount(RowCount() + 1);
}

bool TCilFrontaGrid::IsCellValid(int col)
{
    if (col != 1)
        return true;
    QString text;
    GetCellText(1, Row(), text);
    // An entry must keep a time, but the blank line of an empty queue lies beyond the row count
    // and may be left empty.
    return !text.trimmed().isEmpty() || Row() > m_rows.RowCount();
}

void TCilFrontaGrid::ShowRowCompetitor(int row)
{
    if (!m_rows.LoadRow(row))
        return;
    const qint32 runId = GetI32(FinishQueueBuf, FinishQueueField::RunId);
    if (runId > 0)
        ShowRunCompetitor(runId);
}

} // namespace vesk
