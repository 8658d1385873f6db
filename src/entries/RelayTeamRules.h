#pragma once
// What the relay team grid does without a window: its columns, the row keys
// of the current stage's relay teams by the editor's sort and filter, the
// cell texts, and storing an edited cell, which keeps the team's leg runs
// and their competitors in step and books the team's entry fee.
#include "entries/ZavGridRules.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace vesk {

enum TTeamColumn {
    tcNumber = 0,
    tcTeamId = 1,
    tcClass = 2,
    tcClub = 3,
    tcName = 4,
    tcNoOrder = 5,
    tcEntry = 6,
    tcNoInClass = 7,
    tcTeamNo = 8,
    tcVariant = 9,
    tcColumnCount = 10
};

QString TeamColumnTitle(int col);
// The sort key cut or padded to 20 characters, then the team ID in 15.
QString TeamRowKey(const QString &sortKey, qint32 teamId);
qint32 RowTeamId(const QString &rowKey);
// The relay teams of the current stage by the editor's filter and sort.
QStringList LoadTeamRowKeys(const TZavEditorState &editor);
// The text of a column for the relay team (a cleared team when it is gone).
QString TeamCellText(int col, qint32 teamId);

struct TTeamEditContext {
    // The pop-up list of the Entry cell: gives the chosen position from 1,
    // 0 when closed without a choice.
    std::function<int(const QStringList &items, int current)> ChooseFromList;
    // Set by the edit.
    bool RedrawRow = false;     // the team's row shows new values
    bool LegsChanged = false;   // leg runs were added or deleted: reload the legs grid
    bool LegsRepaint = false;   // leg runs were changed
    bool ClickRow = false;      // the row counts as clicked afterwards
};
void StoreTeamCell(int col, qint32 teamId, const QString &text, TTeamEditContext &context);
// The row Add makes holds no team until something is entered into it (a
// program that dies before leaves no empty team). Its cells show the class
// and club the team is then made with.
QString NewTeamRowCellText(int col, qint32 clubId, qint32 classId);
// The pop-up list of a drop-down cell of that row: its items and the
// preselected position; false for a cell without a list.
bool NewTeamRowChoices(int col, QStringList &items, int &current);

// The relay team's club becomes the current club and the fee line shows it.
void TeamRowClicked(qint32 teamId);
// The team part of a leg run key.
inline qint32 TeamOfRunKey(qint64 runKey) { return qint32((runKey % 10000000000LL) / 1000000LL); }

} // namespace vesk
