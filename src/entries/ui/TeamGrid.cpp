/*
 * Shows and edits the relay teams and keeps the legs grid beside it in step. Grid row r stands for
 * RowKeys[r - 1]; a row added by the user has no key and no team until a value is entered, when
 * SetCellText makes the team and then stores the value. New legs are pushed into the legs grid as
 * the team is created, and a click on a team scrolls that grid to its legs.
 */
#include "entries/ui/TeamGrid.h"

#include "datastore/CompetitionTables.h"
#include "datastore/EntryChecks.h"
#include "datastore/RecordFields.h"
#include "entries/ui/ZavGrid.h"
#include "foundation/Desktop.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SmallDialogs.h"

#include <QHeaderView>

namespace vesk {

void WarnTeamNotDeleted()
{
    MyMessageDlg(QString(),
                 GetLangText("Štafetu nelze smazat. Použijte ji pro jinou štafetu nebo ji nechte prázdnou.",
                             "It is not possible to delete a team. Use it for other team or let it empty."),
                 mtWarning, mbOK);
}

// Without an editor the grid sorts and filters by its own state; a given editor is only pointed to
// and must outlive the grid.
TTeamGrid::TTeamGrid(TUsekyGrid *legs, TZavEditorState *editor, QWidget *parent)
    : TMyEditGrid(parent), m_legs(legs), m_editor(editor ? editor : &m_ownState)
{
    SetColCount(tcColumnCount);
    horizontalHeader()->setDefaultSectionSize(45);
    verticalHeader()->setDefaultSectionSize(18);
    ColKind[0] = RowsInsert | RowsDelete;
    const int widths[tcColumnCount] = {30, 30, 40, 60, 200, 45, 60, 45, 45, 45};
    for (int c = 0; c < tcColumnCount; ++c)
        SetColWidth(c, widths[c]);
    ColKind[tcNoOrder] = ckCheckBox;
    ColKind[tcEntry] = ckPopupList;
    ColMaxLen[tcClass] = 30;
    ColMaxLen[tcClub] = 10;
    ColMaxLen[tcName] = 22;
    ColMaxLen[tcEntry] = 1;
    // Editing is closed for the whole grid first, then opened for the five columns listed below.
    ColEditable.fill(false);
    for (int c : {tcClass, tcClub, tcName, tcNoOrder, tcEntry})
        ColEditable[size_t(c)] = true;
    ChooseFromList = [this](const QStringList &items, int current) {
        return ShowGridCombo(PopupX, PopupY, ColWidth(Col()), current, items);
    };
    LoadRows();
    if (RowKeys.isEmpty()) {
        // A relay page always shows a team with at least one leg.
        m_creating = true;
        // With m_creating set, this makes the team at once instead of opening an empty row that
        // waits for input.
        AppendRowRecord();
        m_creating = false;
    }
    connect(this, &QTableWidget::cellClicked, this, [this] { GridClick(); });
    // Until this point GetCellText leaves the team cells blank, so filling the grid above does not
    // read teams too early.
    m_ready = true;
    GotoCell(tcClass, qMax(Row(), 1));
}

// Gives 0 for the heading, for a row waiting for input and for the placeholder row of an empty
// list; callers take 0 as no team.
qint32 TTeamGrid::RowTeam(int row) const
{
    return row >= 1 && row <= RowKeys.size() ? RowTeamId(RowKeys.at(row - 1)) : 0;
}

QList<qint64> TTeamGrid::RowTeamIds() const
{
    QList<qint64> ids;
    for (const QString &key : RowKeys)
        ids << RowTeamId(key);
    return ids;
}

void TTeamGrid::LoadRows()
{
    if (!m_editor)
        return; // the base grid's own call, before this grid is set up
    // The row count is rebuilt from the keys alone, so a row still waiting for input disappears on
    // reload.
    m_newRow = false;
    RowKeys = LoadTeamRowKeys(*m_editor);
    // One heading plus at least one row: no teams give 2 rows, five teams give 6.
    SetRowCount(qMax<int>(1, int(RowKeys.size())) + 1);
    viewport()->update();
}

void TTeamGrid::GetCellText(int col, int row, QString &text)
{
    text.clear();
    if (row == 0) {
        text = TeamColumnTitle(col);
        return;
    }
    if (col == 0) {
        text = QString::number(row);
        return;
    }
    if (!m_ready)
        return;
    // Must come before the team lookup, because this row has no key yet. It is filled from the
    // current club and the last class, the same values MakeTeam passes on.
    if (IsNewRow(row)) {
        text = NewTeamRowCellText(col, CurrentClubId, LastClassId);
        return;
    }
    TKeepBuffer keep(rkTeam);
    text = TeamCellText(col, RowTeam(row));
}

void TTeamGrid::SetCellText(int col, int row, const QString &text)
{
    // MakeTeam clears m_newRow and returns the row of the new team, so the nested SetCellText
    // takes the ordinary path below. When it returns 0 the text is dropped.
    if (IsNewRow(row)) {
        QStringList items;
        int current = 0;
        const bool list = NewTeamRowChoices(col, items, current);
        EnterNewGridRow(
            text, list ? &items : nullptr, current, ChooseFromList, [this] { return MakeTeam(); },
            [&](int made) {
                if (made > 0)
                    SetCellText(col, made, text);
            });
        return;
    }
    const qint32 teamId = RowTeam(row);
    if (teamId <= 0)
        return;
    // StoreTeamCell does the change and reports through this context what must follow: legs
    // reloaded, legs only repainted, the row redrawn, or the row treated as clicked.
    TTeamEditContext context;
    context.ChooseFromList = ChooseFromList;
    StoreTeamCell(col, teamId, text, context);
    if (context.LegsChanged && m_legs) {
        m_legs->LoadRows();
        Beep();
    }
    if (context.LegsRepaint && m_legs)
        m_legs->viewport()->update();
    if (context.RedrawRow && !DrawingSuppressed())
        RedrawRow(row);
    if (context.ClickRow)
        GridClick();
    viewport()->update();
}

void TTeamGrid::AppendRowRecord()
{
    if (m_creating) {
        MakeTeam();
        GotoCell(tcClass, qMax<int>(1, int(RowKeys.size())));
        return;
    }
    // The team is made when something is entered (SetCellText): a program
    // that dies before leaves no empty team with empty legs.
    m_newRow = true;
    // With four teams the waiting row is 5 and the grid has 6 rows, heading included.
    const int row = int(RowKeys.size()) + 1;
    SetRowCount(row + 1);
    GotoCell(tcClass, row);
    viewport()->update();
}

int TTeamGrid::MakeTeam()
{
    m_newRow = false;
    // Blanks the team cells while the keys and the row count do not yet agree; it is switched back
    // on once both are set.
    m_ready = false;
    // Passed to CreateTeamWithMembers to take in row keys of new legs; the legs grid may be
    // absent, as m_legs is a QPointer.
    const auto addLeg = [this](const QString &rowKey) {
        if (!m_legs)
            return;
        m_legs->AddRowKey(rowKey);
        m_legs->SetRowCount(int(m_legs->RowKeys.size()) + 1);
    };
    const qint32 teamId = CreateTeamWithMembers(CurrentClubId, LastClassId, QString(), m_creating,
                                                RowKeyWidth - RowSortKeyWidth, RowSortKeyWidth, addLeg);
    // The filler of z characters stands in for a real sort key and goes with the place at the end
    // of the list; the next LoadRows replaces it.
    if (teamId > 0)
        RowKeys << TeamRowKey(QString(RowSortKeyWidth, QLatin1Char('z')), teamId);
    SetRowCount(qMax<int>(1, int(RowKeys.size())) + 1);
    m_ready = true;
    viewport()->update();
    if (m_legs)
        m_legs->viewport()->update();
    // The new key was appended last, so the number of keys is its grid row: a fourth team is in
    // row 4.
    return teamId > 0 ? int(RowKeys.size()) : 0;
}

void TTeamGrid::DeleteRowRecord() {}

void TTeamGrid::DeleteCurrentRow() { WarnTeamNotDeleted(); }

// Finds the first leg whose run belongs to the team and scrolls the legs grid to it; key index i
// is grid row i + 1. If no leg is listed, for instance under a filter, the legs grid stays where
// it is.
void TTeamGrid::GridClick()
{
    const qint32 teamId = RowTeam(Row());
    if (teamId <= 0)
        return;
    if (m_legs) {
        for (int i = 0; i < m_legs->RowKeys.size(); ++i)
            if (TeamOfRunKey(RowRunKey(m_legs->RowKeys.at(i))) == teamId) {
                m_legs->SetTopRow(i + 1);
                break;
            }
    }
    TKeepBuffer keep(rkTeam);
    TeamRowClicked(teamId);
}

} // namespace vesk
