#pragma once
// The relay teams of the current stage, above the relay legs grid of the
// competitors editor. Editing a team's class, club or not-competing flag
// keeps its leg runs and their competitors in step. The rules behind the
// cells live in entries/RelayTeamRules.
#include "entries/RelayTeamRules.h"
#include "foundation/ui/EditGrid.h"

#include <QList>
#include <QPointer>
#include <functional>

namespace vesk {

class TUsekyGrid;

class TTeamGrid : public TMyEditGrid {
    Q_OBJECT
public:
    // legs: the relay legs grid that gets a row per new leg; editor: the
    // sort and filter of the competitors editor (the grid's own without).
    TTeamGrid(TUsekyGrid *legs, TZavEditorState *editor, QWidget *parent = nullptr);

    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
    void AppendRowRecord() override;
    void DeleteRowRecord() override;
    // Teams are not deleted: their legs' competitors and runs would stay
    // behind. The key says so, as the editor's Delete button does.
    void DeleteCurrentRow() override;
    bool IsCellValid(int) override { return true; }
    void LoadRows() override;
    void GridClick();

    QList<qint64> RowTeamIds() const;
    qint32 RowTeam(int row) const;
    // The row Add made, which holds no team until something is entered.
    bool IsNewRow(int row) const { return m_newRow && row >= 1 && row == RowKeys.size() + 1; }

    // The pop-up list of the Entry cell; the grid combo at the cell unless replaced.
    std::function<int(const QStringList &items, int current)> ChooseFromList;

private:
    QPointer<TUsekyGrid> m_legs;
    TZavEditorState *m_editor;
    TZavEditorState m_ownState;
    bool m_ready = false;
    bool m_creating = false;
    bool m_newRow = false; // Add made a row that holds nothing yet
    // Makes the team of the row Add made (or of the grid's first row); the
    // row that holds it, 0 when none was made.
    int MakeTeam();
};

// The warning of the editor's Delete on the relay page and of Ctrl+Delete here.
void WarnTeamNotDeleted();

} // namespace vesk
