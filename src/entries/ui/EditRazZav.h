#pragma once
// The punches of a run's card, row by row, with the course beside them.
#include "entries/RunPunches.h"
#include "foundation/ui/EditGrid.h"
#include "foundation/ui/KWMForms.h"

class QLabel;
class QPushButton;

namespace vesk {

class TRazZavGrid : public TMyEditGrid {
    Q_OBJECT
public:
    TRazZavGrid(TRunPunchEditor &editor, QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
    void AppendRowRecord() override;
    void DeleteRowRecord() override;
    bool IsCellValid(int col) override;
    void LoadRows() override;

private:
    TRunPunchEditor &m_editor;
};

class TfEditRazZav : public TKWMForm {
    Q_OBJECT
public:
    TfEditRazZav(TRunPunchEditor &editor, QWidget *parent = nullptr);

    TRazZavGrid *Grid;
    QLabel *lbCard;
    QLabel *lbName;
    QLabel *lbCardNo;
    QLabel *lbCardUse;
    QPushButton *btClose;
    QPushButton *btAdd;
    QPushButton *btDelete;
    QPushButton *btWrite;

    void btAddClick();
    void btDeleteClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TRunPunchEditor &m_editor;
};

// The punches window of the run, modal; nothing when the run, its card or
// its course is missing. The split times are rebuilt on closing when a punch
// was edited or "Write to splittimes" was pressed.
void ShowRunPunches(qint32 runId);

} // namespace vesk
