#pragma once
// The finish (or start) queue grid: one row per queue row of its lane and
// status in the current stage, times and competitors typed in place.
#include "epunch/FinishQueue.h"
#include "foundation/ui/EditGrid.h"

#include <functional>

namespace vesk {

class TCilFrontaGrid : public TMyEditGrid {
    Q_OBJECT
public:
    TCilFrontaGrid(int lane, int status, QWidget *parent = nullptr);

    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
    void AppendRowRecord() override;
    void DeleteRowRecord() override;
    bool IsCellValid(int col) override;
    void LoadRows() override;
    // The queue record of the row: the reader adds rows while a question is open.
    QString RowIdentity(int row) const override { return QString::number(m_rows.KeyOfRow(row)); }

    TFinishQueueRows &Rows() { return m_rows; }
    // Shows tenths, and the time column takes a decimal comma.
    void SetSubSeconds(bool on);
    // Appends a row bound to the run (or none) with the time.
    void AddQueueRow(qint32 runId, double time) { m_rows.AddQueueRow(runId, time); }
    // Shows the competitor of the row in the competitor detail form.
    void ShowRowCompetitor(int row);
    // Keeps the row count and the current row after the rows changed.
    void SyncRows(int selectRow);
    // Shows anew the row, and the rows bound to the run (0: none), after
    // something other than the queue changed them.
    void RefreshRow(int row, qint32 runId = 0);

private:
    TFinishQueueRows m_rows;
    bool m_loaded = false;
};

// Shows the run's competitor in the competitor detail form when it is open.
void ShowRunCompetitor(qint32 runId);

} // namespace vesk
