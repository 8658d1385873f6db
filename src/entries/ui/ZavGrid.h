#pragma once
// The competitor grids: one row per run of the current stage, with the
// columns of the editor's page. TJednGrid holds the individual runs, the
// relay legs grid TUsekyGrid the runs of relay teams. The rules behind the
// cells live in entries/ZavGridRules.
#include "entries/ZavGridRules.h"
#include "foundation/ui/EditGrid.h"

#include <QHash>
#include <QList>
#include <functional>

namespace vesk {

using TChooseFromList = std::function<int(const QStringList &items, int current)>;

// An entry into the new row of a grid, which holds no record yet. A
// drop-down cell (items given) shows its list first. The record is made
// (make: the row that then holds it) only for a choice or a text that is not
// blank; the entry then goes into that row (store), the list answering with
// the choice made.
void EnterNewGridRow(const QString &text, const QStringList *items, int current, TChooseFromList &chooseFromList,
                     const std::function<int()> &make, const std::function<void(int row)> &store);

class TZavGrid : public TMyEditGrid {
    Q_OBJECT
public:
    explicit TZavGrid(QWidget *parent = nullptr);

    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
    bool IsCellValid(int col) override;
    void LoadRows() override;
    void GridKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    void AppendRowRecord() override {}
    void DeleteRowRecord() override {}
    // The OnClick of the individual grid: the row's club becomes the current one.
    void GridClick();

    // Layout 0 Entries, 1 Drawing, 2 Registration, 3 Relay, under the
    // event's column mask.
    void BuildColumns(int layout);
    // The run and competitor of the current row into their buffers.
    bool LoadCurrentRow();
    // Run keys of all rows in row order.
    QList<qint64> RowRunKeys() const;
    // The row key of a data row (empty when there is none).
    QString RowKey(int row) const;
    // Grid column of a code, -1 when it is hidden.
    int ColOfCode(int code) const { return code >= 0 && code <= ZavLastCode ? Columns.ColOfCode[size_t(code)] : -1; }

    TZavColumns Columns;
    // The width of every column shown so far, by its code: a layout that
    // shows a column again gives it the width it had.
    QHash<int, int> ShownWidths;
    // Runs with a team (relay legs grid) or without.
    bool RelayRuns = false;
    // The editor the grid sits in; without one the grid keeps its own state.
    TZavEditorState *Editor = nullptr;
    // The pop-up list of the Set and Entry cells; the grid combo at the
    // clicked cell unless replaced.
    TChooseFromList ChooseFromList;

protected:
    TZavEditorState m_ownState;
    TZavEditorState &State() { return Editor ? *Editor : m_ownState; }
};

class TJednGrid : public TZavGrid {
    Q_OBJECT
public:
    explicit TJednGrid(QWidget *parent = nullptr);
    // The grid of an editor window: it shows the editor's rows, which the
    // window loads when it applies its filter, not here.
    explicit TJednGrid(TZavEditorState *editor, QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    // Entering something into the new row makes its competitor.
    void SetCellText(int col, int row, const QString &text) override;
    void LoadRows() override;
    // Add shows a new last row without storing anything.
    void AppendRowRecord() override;
    void DeleteRowRecord() override;
    // The new row: the one Add made, or the empty row of a grid of all runs
    // that has none. It holds no record until something is entered.
    bool IsNewRow(int row);
    // Makes the new row's competitor; the row that holds it then.
    int MakeNewRowRecord();

private:
    void build();

    bool m_newRow = false; // Add made a row that holds nothing yet
};

class TUsekyGrid : public TZavGrid {
    Q_OBJECT
public:
    explicit TUsekyGrid(QWidget *parent = nullptr);
};

} // namespace vesk
