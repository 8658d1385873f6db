/*
 * Lets the user type a course variant for each team of a class picked from a list.
 * ShowVariantsEditor runs the choice and returns null when there are no classes, none is picked or
 * the picked one has no variants; otherwise it builds a new window around a grid for that class.
 * The grid keeps just the class number: TeamVariantCell supplies the cell texts and SetTeamVariant
 * takes the edits.
 */
#include "courses/ui/EStafet.h"

#include "courses/RecordList.h"
#include "courses/RelayTeams.h"
#include "courses/RelayLegEditing.h"
#include "courses/ui/EditorWindows.h"
#include "courses/ui/Seznam.h"
#include "datastore/DataV.h"
#include "foundation/LangPair.h"

#include <QHeaderView>
#include <QPointer>
#include <QVBoxLayout>

namespace vesk {

namespace {
QPointer<TfEditVariant> g_variantsEditor;
} // namespace

TVariantyGrid::TVariantyGrid(qint32 classId, QWidget *parent) : TMyEditGrid(parent), ClassId(classId)
{
    SetColCount(5);
    horizontalHeader()->setDefaultSectionSize(70);
    verticalHeader()->setDefaultSectionSize(18);
    SetColWidth(1, 90);
    ColKind[4] = ckDigits;
    ColMaxLen[4] = 10;
    ColEditable[1] = ColEditable[2] = ColEditable[3] = false;
    ColEditable[4] = true;
    LoadRows();
    if (RowCount() > 1)
        GotoCell(4, 1);
}

// One row per team below the header, so 12 teams give 13 rows; the row number is what
// TeamVariantCell and SetTeamVariant get to find the team.
void TVariantyGrid::LoadRows() { SetRowCount(ClassTeamCount(ClassId) + 1); }

void TVariantyGrid::GetCellText(int col, int row, QString &text)
{
    text.clear();
    if (row == 0) {
        static const char *const headers[][2] = {
            {"", ""}, {"Název", "Name"}, {"Č. v kat.", "No In class"}, {"Číslo", "Number"}, {"Varianta", "Variant"}};
        if (col >= 1 && col <= 4)
            text = L(headers[col][0], headers[col][1]);
        return;
    }
    text = col == 0 ? QString::number(row) : TeamVariantCell(ClassId, row, col);
}

void TVariantyGrid::SetCellText(int col, int row, const QString &text)
{
    // Column 4 is the one column stored from here; for the others the call just shows the stored
    // text again.
    if (col == 4 && row >= 1)
        SetTeamVariant(ClassId, row, text);
    ShowStoredValue(this, col, row);
}

TfEditVariant::TfEditVariant(qint32 classId, QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("fEditVariant"));
    HelpContext = 406;
    PlaceEditorWindow(this);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    resize(420, 360);
    Grid = new TVariantyGrid(classId, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);
    FormCreate();
    setWindowTitle(L("Varianty", "Variants") + QStringLiteral(": ") + TeamVariantCell(classId, 1, 1));
    Grid->setFocus();
}

TfEditVariant *ShowVariantsEditor()
{
    if (RecordCount(rkClass) <= 0)
        return nullptr;
    ClearRecordListSelection(rkClass);
    ChooseFromRecordList(L("Úprava variant", "Change variants"), rkClass);
    const qint32 classId = SelectedClassRecord;
    // These tests come before the open editor is closed, so a cancelled or unsuitable choice
    // leaves it as it was.
    if (classId <= 0 || !ClassHasVariants(SelectedClassOrdinal))
        return nullptr;
    // One editor at a time: a new choice replaces the open one.
    if (g_variantsEditor && g_variantsEditor->close())
        g_variantsEditor = nullptr;
    g_variantsEditor = new TfEditVariant(classId);
    ShowEditorWindow(g_variantsEditor);
    return g_variantsEditor;
}

} // namespace vesk
