#pragma once
// The combined legs editor: for each leg of a combined relay class in the
// current stage, the course it takes and the leg of that course.
#include "foundation/ui/EditGrid.h"
#include "foundation/ui/KWMForms.h"

namespace vesk {

class TPrevodGrid : public TMyEditGrid {
    Q_OBJECT
public:
    explicit TPrevodGrid(qint32 classId, QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
    void AppendRowRecord() override {}
    // A deleted row only shortens the grid; the class keeps its legs.
    void DeleteRowRecord() override {}
    bool IsCellValid(int) override { return true; }
    void LoadRows() override {}
    qint32 ClassId;
};

class TfEditPrevod : public TKWMForm {
    Q_OBJECT
public:
    explicit TfEditPrevod(qint32 classId, QWidget *parent = nullptr);
    TPrevodGrid *Grid;
    qint32 ClassId;

protected:
    void closeEvent(QCloseEvent *event) override;
};

// Opens the editor for the class (the one open for it, or a new one in
// place of one open for another class).
TfEditPrevod *OpenCombinedLegsEditor(qint32 classId);
// The classes editor's "Legs" button and legs column open this editor.
void InstallCombinedLegsEditor();

} // namespace vesk
