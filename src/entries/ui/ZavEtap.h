#pragma once
// The competitor's stages window: one row per stage with the competitor's
// individual run of that stage, edited in place.
#include "foundation/ui/EditGrid.h"
#include "foundation/ui/KWMForms.h"

class QLabel;

namespace vesk {

class TZavEtap : public TMyEditGrid {
    Q_OBJECT
public:
    TZavEtap(qint32 competitorId, QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
    void AppendRowRecord() override {}
    void DeleteRowRecord() override {}
    bool IsCellValid(int) override { return true; }

private:
    qint32 m_competitorId;
};

class TFZavEtap : public TKWMForm {
    Q_OBJECT
public:
    TFZavEtap(qint32 competitorId, QWidget *parent = nullptr);
    QLabel *lbName = nullptr;
    TZavEtap *Grid = nullptr;
    TBitBtn *btClose = nullptr;
};

// Shows the window modally for the competitor; nothing when it does not exist.
void ShowCompetitorStages(qint32 competitorId);
// The window being shown by ShowCompetitorStages (null otherwise): lets the
// caller's tests reach it.
TFZavEtap *CompetitorStagesWindow();

} // namespace vesk
