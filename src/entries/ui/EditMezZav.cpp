/*
 * Shows one run's split times in a modal window and passes corrections straight to a
 * TRunSplitEditor. The grid keeps no data of its own: it asks the editor for cell texts and hands
 * typed texts back, and only its row count has to be kept in step. ShowRunSplitTimes owns the
 * editor, opens it for the run and stores the last open cell after the window closes.
 */
#include "entries/ui/EditMezZav.h"

#include "foundation/Lang.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

namespace vesk {

TMezZavGrid::TMezZavGrid(TRunSplitEditor &editor, QWidget *parent) : TMyEditGrid(parent), m_editor(editor)
{
    SetColCount(6);
    // Column 0 shows the row number, and its kind carries the rights to insert and delete rows.
    ColKind[0] = RowsInsert | RowsDelete;
    ColKind[2] = ColKind[4] = ckNumberAnySep;
    ColMaxLen[2] = ColMaxLen[4] = 8;
    // Of the data columns only the two times, 2 and 4, can be typed into.
    ColEditable[1] = ColEditable[3] = ColEditable[5] = false;
    horizontalHeader()->setDefaultSectionSize(60);
    SetColWidth(0, 30);
    SetColWidth(1, 30);
    SetColWidth(3, 40);
    SetColWidth(5, 40);
    verticalHeader()->setDefaultSectionSize(18);
    LoadRows();
}

// One row more than the editor has, for the header: 8 splits give 9 grid rows.
void TMezZavGrid::LoadRows() { SetRowCount(m_editor.Rows() + 1); }

void TMezZavGrid::GetCellText(int col, int row, QString &text)
{
    if (row == 0) {
        static const char *const headers[][2] = {
            {"", ""}, {"KÓD", "CODE"}, {"ČAS", "SPLIT TIME"}, {"UM.", "PLACE"}, {"ÚSEK", "LAP TIME"}, {"UM.", "PLACE"}};
        text = col >= 0 && col <= 5 ? GetLangText(QString::fromUtf8(headers[col][0]), QString::fromUtf8(headers[col][1]))
                                    : QString();
        return;
    }
    // Grid rows and editor rows share numbers from 1, so no shift is needed.
    text = col == 0 ? QString::number(row) : m_editor.CellText(col, row);
}

void TMezZavGrid::SetCellText(int col, int row, const QString &text) { m_editor.SetCellText(col, row, text); }

// The row count is taken again whatever the outcome, but the cursor moves, to the split time in
// column 2, only when a row number above 0 came back.
void TMezZavGrid::AppendRowRecord()
{
    const int row = m_editor.AppendRow();
    SetRowCount(m_editor.Rows() + 1);
    if (row > 0)
        GotoCell(2, row);
}

void TMezZavGrid::DeleteRowRecord() { m_editor.DeleteRow(Row()); }

// No cell is refused here; the text goes to the editor as typed.
bool TMezZavGrid::IsCellValid(int) { return true; }

TfEditMezZav::TfEditMezZav(TRunSplitEditor &editor, QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("fEditMezZav"));
    setWindowTitle(GetLangText(QStringLiteral("Mezičasy závodníka"), QStringLiteral("Comepetitor`s split times")));
    resize(420, 420);
    lbName = new QLabel(editor.CompetitorName, this);
    lbName->setGeometry(20, 8, 380, 20);
    Grid = new TMezZavGrid(editor, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    btClose = new QPushButton(GetLangText(QStringLiteral("Zavřít"), QStringLiteral("Close")), this);
    btAdd = new QPushButton(GetLangText(QStringLiteral("&Přidat"), QStringLiteral("&Add")), this);
    btDelete = new QPushButton(GetLangText(QStringLiteral("&Vymazat"), QStringLiteral("&Delete")), this);
    for (QPushButton *b : {btClose, btAdd, btDelete}) {
        // Otherwise Enter in the dialog could press one of these buttons while a time is being
        // typed.
        b->setAutoDefault(false);
        SetComponentTag(b, NoTranslateTag);
    }
    SetComponentTag(lbName, NoTranslateTag);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAdd, &QPushButton::clicked, this, [this] { Grid->AddNewRow(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { Grid->DeleteCurrentRow(); });
    HelpContext = 404;
    FormCreate();
}

// Keeps the buttons in a column on the right. At 420 by 420 the grid is 310 by 351 from x 20, and
// the buttons stand at x 338, 36 apart from y 35. The floor of 50 keeps the grid usable in a tiny
// window.
void TfEditMezZav::resizeEvent(QResizeEvent *event)
{
    TKWMForm::resizeEvent(event);
    const QSize c = size();
    Grid->setGeometry(20, 35, qMax(50, c.width() - 110), qMax(50, c.height() - 69));
    int y = 35;
    for (QPushButton *b : {btAdd, btDelete, btClose}) {
        b->setGeometry(c.width() - 82, y, 75, 28);
        y += 36;
    }
}

void ShowRunSplitTimes(qint32 runId)
{
    // Declared before the form, so it outlives the grid that holds a reference to it.
    TRunSplitEditor editor;
    if (!editor.Open(runId))
        return;
    TfEditMezZav form(editor, QApplication::activeWindow());
    form.exec();
    // Closing the window may leave a cell in edit; it is stored while both grid and editor still
    // exist.
    form.Grid->CommitEdit();
}

} // namespace vesk
