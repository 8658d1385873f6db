#pragma once
// The relay variants editor: the course variant every relay team of a class
// runs in the current stage, typed by hand.
#include "foundation/ui/EditGrid.h"
#include "foundation/ui/KWMForms.h"

namespace vesk {

class TVariantyGrid : public TMyEditGrid {
    Q_OBJECT
public:
    explicit TVariantyGrid(qint32 classId, QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
    void AppendRowRecord() override {}
    void DeleteRowRecord() override {}
    bool IsCellValid(int) override { return true; }
    void LoadRows() override;
    qint32 ClassId;
};

class TfEditVariant : public TKWMForm {
    Q_OBJECT
public:
    explicit TfEditVariant(qint32 classId, QWidget *parent = nullptr);
    TVariantyGrid *Grid;
};

// "Edit variants": chooses a class of the current stage and opens the
// editor when its course has variants. The editor, or null.
TfEditVariant *ShowVariantsEditor();

} // namespace vesk
