#pragma once
// The split times of a run, one row per control and the finish; the times
// can be corrected, places are left to the result passes.
#include "entries/RunPunches.h"
#include "foundation/ui/EditGrid.h"
#include "foundation/ui/KWMForms.h"

class QLabel;
class QPushButton;

namespace vesk {

class TMezZavGrid : public TMyEditGrid {
    Q_OBJECT
public:
    TMezZavGrid(TRunSplitEditor &editor, QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
    void AppendRowRecord() override;
    void DeleteRowRecord() override;
    bool IsCellValid(int col) override;
    void LoadRows() override;

private:
    TRunSplitEditor &m_editor;
};

class TfEditMezZav : public TKWMForm {
    Q_OBJECT
public:
    TfEditMezZav(TRunSplitEditor &editor, QWidget *parent = nullptr);

    TMezZavGrid *Grid;
    QLabel *lbName;
    QPushButton *btClose;
    QPushButton *btAdd;
    QPushButton *btDelete;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// The split-times window of the run, modal; nothing when the run or its
// course is missing (a class without a course is warned about).
void ShowRunSplitTimes(qint32 runId);

} // namespace vesk
