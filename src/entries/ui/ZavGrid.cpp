/*
 * Holds the shared grid for runs and its two forms, one for individual runs and one for relay
 * legs. RowKeys lists the runs in display order, with row r at index r - 1, while Columns maps
 * grid columns to codes; cell reads and writes go through that pair to the rule functions.
 * BuildColumns has to come before LoadRows, which places the cursor by the first column. The
 * individual grid adds a row that waits for input and has no competitor until EnterNewGridRow
 * accepts a value.
 */
#include "entries/ui/ZavGrid.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunFields.h"
#include "foundation/Desktop.h"
#include "foundation/VeskConfig.h"
#include "foundation/ui/SmallDialogs.h"
#include "entries/EntriesPorts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScopeGuard>

#include <utility>

namespace vesk {

// Makes the record of a new row only once there is something to put in it. An empty text in a list
// column opens the list, and a choice of 0 or less makes nothing. A text of blanks makes nothing
// either. The chooser comes by reference, since it is swapped below for the time of the store.
void EnterNewGridRow(const QString &text, const QStringList *items, int current, TChooseFromList &chooseFromList,
                     const std::function<int()> &make, const std::function<void(int row)> &store)
{
    if (text.isEmpty() && items) {
        const int chosen = chooseFromList ? chooseFromList(*items, current) : 0;
        if (chosen <= 0)
            return;
        // The store asks the chooser again for the same cell. For its duration the chooser just
        // repeats the answer, say 2, so the user is not asked twice; the guard puts the real one
        // back however the block is left.
        const auto keep = std::exchange(chooseFromList, [chosen](const QStringList &, int) { return chosen; });
        const auto restore = qScopeGuard([&] { chooseFromList = keep; });
        // The record is made first, because the store needs the row that make returns.
        store(make());
        return;
    }
    if (!text.trimmed().isEmpty())
        store(make());
}


TZavGrid::TZavGrid(QWidget *parent) : TMyEditGrid(parent)
{
    verticalHeader()->setDefaultSectionSize(18);
    ChooseFromList = [this](const QStringList &items, int current) {
        return ShowGridCombo(PopupX, PopupY, ColWidth(Col()), current, items);
    };
}

// An empty key means the row has no run: the heading, a waiting row or the blank row of an empty
// list. Callers test for that.
QString TZavGrid::RowKey(int row) const
{
    return row >= 1 && row <= RowKeys.size() ? RowKeys.at(row - 1) : QString();
}

void TZavGrid::BuildColumns(int layout)
{
    // Saves the current widths by column code before Columns is replaced. A column the user
    // widened at position 4 thus keeps its width when the new layout puts it at 6.
    for (int c = 2; c < ColCount() && c < Columns.ColCount(); ++c)
        ShownWidths.insert(Columns.CodeOfCol(c), ColWidth(c));
    Columns = BuildZavColumns(layout, EventGridColumns());
    SetColCount(Columns.ColCount());
    SetColWidth(0, 30);
    SetColWidth(1, 30);
    ColKind[1] = zkDigits;
    ColEditable.fill(false);
    // Columns 0 and 1 are fixed and have no definition, so grid column 5 is described by Cols[3].
    // MaxDataCols bounds the per-column arrays.
    for (int c = 2; c < Columns.ColCount() && c <= MaxDataCols; ++c) {
        const TZavColumnDef &def = Columns.Cols[size_t(c - 2)];
        SetColWidth(c, ShownWidths.value(def.Code, def.Width));
        ColKind[size_t(c)] = def.Kind;
        ColMaxLen[size_t(c)] = def.MaxLen;
        ColEditable[size_t(c)] = def.Editable;
    }
    QStringList titles;
    for (int c = 1; c < Columns.ColCount(); ++c) {
        QString title;
        GetCellText(c, 0, title);
        titles << title;
    }
    setHorizontalHeaderLabels(titles);
    if (Columns.FirstCol > 0 && RowCount() > 1)
        GotoCell(Columns.FirstCol, qMax(Row(), 1));
}

void TZavGrid::GetCellText(int col, int row, QString &text)
{
    text.clear();
    const int code = Columns.CodeOfCol(col);
    if (row == 0) {
        if (col == 0)
            return;
        text = ZavColumnTitle(code);
        return;
    }
    if (col == 0) {
        text = QString::number(row);
        return;
    }
    const QString key = RowKey(row);
    if (key.isEmpty() || code == 0)
        return;
    // The cell function reports missing data through this flag, and the user hears a beep instead
    // of getting a message.
    bool missing = false;
    text = ZavCellText(code, key, &missing);
    if (missing)
        Beep();
}

void TZavGrid::SetCellText(int col, int row, const QString &text)
{
    const int code = Columns.CodeOfCol(col);
    const QString key = RowKey(row);
    // Codes below zcClub are not stored from here, and a row without a key has no run to store
    // into.
    if (row < 1 || code < zcClub || key.isEmpty())
        return;
    TZavEditContext context;
    context.Editor = &State();
    context.ChooseFromList = ChooseFromList;
    StoreZavCell(code, key, text, context);
    if (context.RedrawRow && !DrawingSuppressed())
        RedrawRow(row);
    viewport()->update();
}

bool TZavGrid::IsCellValid(int col)
{
    // The empty row of a grid without runs holds nothing to refuse.
    const QString key = RowKey(Row());
    return key.isEmpty() || IsZavCellValid(Columns.CodeOfCol(col), key);
}

void TZavGrid::LoadRows()
{
    // Sorting and filtering can move a run, so the cursor follows its run key and not its row
    // number. It must be read before RowKeys is replaced; if the run is no longer listed, the
    // cursor goes to row 1.
    const qint64 remembered = Row() >= 1 ? RowRunKey(RowKey(Row())) : 0;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    RowKeys = LoadZavRowKeys(RelayRuns, State());
    SetRowCount(qMax<int>(1, int(RowKeys.size())) + 1);
    int row = 1;
    if (remembered != 0)
        for (int i = 0; i < RowKeys.size(); ++i)
            if (RowRunKey(RowKeys.at(i)) == remembered) {
                row = i + 1;
                break;
            }
    GotoCell(qMax(Col(), Columns.FirstCol > 0 ? Columns.FirstCol : 1), row);
    viewport()->update();
    QGuiApplication::restoreOverrideCursor();
}

void TZavGrid::GridKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    TMyEditGrid::GridKeyDown(key, modifiers);
    // The base grid handles the key first. Ctrl+S then saves the event, provided the port is set.
    if (key == Qt::Key_S && modifiers == Qt::ControlModifier && EntriesPorts.SaveEvent)
        EntriesPorts.SaveEvent();
}

void TZavGrid::GridClick()
{
    const QString key = RowKey(Row());
    if (!key.isEmpty())
        ZavRowClicked(key);
}

// Loads the run of the cursor row and then its competitor, whose ID is read from RunBuf, so the
// order is fixed. Returns false when the row has no key or its run does not load.
bool TZavGrid::LoadCurrentRow()
{
    const QString key = RowKey(Row());
    if (key.isEmpty() || !LoadRowRun(key))
        return false;
    TKeepBuffer keep(rkRun);
    LoadRecordInPlace(rkCompetitor, GetU16(RunBuf, RunField::CompetitorId));
    return true;
}

QList<qint64> TZavGrid::RowRunKeys() const
{
    QList<qint64> keys;
    keys.reserve(RowKeys.size());
    for (const QString &key : RowKeys)
        keys << RowRunKey(key);
    return keys;
}

// ---- individual runs -----------------------------------------------------------------

TJednGrid::TJednGrid(QWidget *parent) : TZavGrid(parent)
{
    build();
    // An event without competitors shows one empty row; the competitor is
    // made when something is typed into it (SetCellText), not on opening.
    LoadRows();
    if (Columns.FirstCol > 0)
        GotoCell(Columns.FirstCol, qMax(Row(), 1));
}

// Builds the columns but loads no rows, unlike the constructor above; the list stays empty until
// LoadRows is called.
TJednGrid::TJednGrid(TZavEditorState *editor, QWidget *parent) : TZavGrid(parent)
{
    Editor = editor;
    build();
}

void TJednGrid::build()
{
    RelayRuns = false;
    ColKind[0] = RowsInsert | RowsDelete;
    horizontalHeader()->setDefaultSectionSize(60);
    BuildColumns(zlEntries);
    connect(this, &QTableWidget::cellClicked, this, [this] { GridClick(); });
}

// The row after the last run is new in two cases: the user added it, or there are no runs at all
// and no filter is hiding them. With seven runs and m_newRow set, that is row 8.
bool TJednGrid::IsNewRow(int row)
{
    return row >= 1 && row == RowKeys.size() + 1 && (m_newRow || (RowKeys.isEmpty() && State().Filter == zfAll));
}

int TJednGrid::MakeNewRowRecord()
{
    // AddRowKey gives an index from 0, hence the + 1 for the grid row on return.
    const int index = AddRowKey(AppendZavCompetitor());
    m_newRow = false;
    SetRowCount(int(RowKeys.size()) + 1);
    return index + 1;
}

void TJednGrid::GetCellText(int col, int row, QString &text)
{
    // Column 0 is left to the base class, which puts the row number there.
    if (col >= 1 && IsNewRow(row))
        text = NewZavRowCellText(Columns.CodeOfCol(col));
    else
        TZavGrid::GetCellText(col, row, text);
}

void TJednGrid::SetCellText(int col, int row, const QString &text)
{
    if (!IsNewRow(row)) {
        TZavGrid::SetCellText(col, row, text);
        return;
    }
    QStringList items;
    int current = 0;
    // Tells whether the column is filled from a list, and gives the list and its current entry for
    // the chooser.
    const bool list = NewZavRowChoices(Columns.CodeOfCol(col), items, current);
    EnterNewGridRow(
        text, list ? &items : nullptr, current, ChooseFromList, [this] { return MakeNewRowRecord(); },
        [&](int made) { TZavGrid::SetCellText(col, made, text); });
}

void TJednGrid::LoadRows()
{
    // The base class sizes the grid by the keys alone, so a waiting row is lost on reload and its
    // flag must go too.
    m_newRow = false;
    TZavGrid::LoadRows();
}

void TJednGrid::AppendRowRecord()
{
    // The competitor is made when something is entered (SetCellText): a
    // program that dies before leaves no empty one, here or on a server.
    m_newRow = true;
    const int row = int(RowKeys.size()) + 1;
    SetRowCount(row + 1);
    // The cursor starts at the class or the club, depending on the CopyClass setting. If that
    // column is not in the layout, it stays in the current column.
    const int col = ColOfCode(VeskConfig.CopyClass ? zcClass : zcClub);
    GotoCell(col > 0 ? col : qMax(Col(), 1), row);
    viewport()->update();
}

// Drops only the flag for a waiting row, which has no record, and otherwise removes the key and
// then the run. When no keys are left the count is set to 3, heading and two rows, so that one
// blank row remains after the base grid removes one.
void TJednGrid::DeleteRowRecord()
{
    const int row = Row();
    if (IsNewRow(row)) {
        m_newRow = false;
    } else {
        // A copy of the key, still valid for DeleteZavRow after the list entry is removed.
        const QString key = RowKey(row);
        if (key.isEmpty())
            return;
        RowKeys.removeAt(row - 1);
        DeleteZavRow(key);
    }
    // The base grid takes the row away; one empty row stays.
    if (RowKeys.isEmpty())
        SetRowCount(3);
    viewport()->update();
}

// ---- relay legs -------------------------------------------------------------------------

TUsekyGrid::TUsekyGrid(QWidget *parent) : TZavGrid(parent)
{
    // Must be set before LoadRows, which passes it on to choose the runs to list.
    RelayRuns = true;
    // Rows cannot be added or deleted by the user here; the team grid adds them when it creates a
    // team.
    ColKind[0] = 0;
    BuildColumns(zlRelay);
    LoadRows();
}

} // namespace vesk
