/*
 * Lets the user correct the punches of one run's card in a modal window. The grid draws its texts
 * from a TRunPunchEditor and writes changes back to it, so the editor holds all state and the grid
 * only follows its row count. The buttons insert a row at the cursor, delete one, or mark the
 * punches to be written to the split times. ShowRunPunches opens the editor, runs the window,
 * stores the last cell and only then closes the editor.
 */
#include "entries/ui/EditRazZav.h"

#include "foundation/Lang.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

namespace vesk {

TRazZavGrid::TRazZavGrid(TRunPunchEditor &editor, QWidget *parent) : TMyEditGrid(parent), m_editor(editor)
{
    SetColCount(4);
    ColKind[0] = RowsInsert | RowsDelete;
    // Codes are digits only, at most 3 of them; the course column beside them cannot be edited.
    ColKind[1] = ColKind[2] = ckDigits;
    ColKind[3] = ckNumberAnySep;
    ColMaxLen[2] = 3;
    ColMaxLen[3] = 6;
    ColEditable[1] = false;
    horizontalHeader()->setDefaultSectionSize(60);
    SetColWidth(0, 30);
    verticalHeader()->setDefaultSectionSize(18);
    LoadRows();
}

// Includes the header row, so an editor without punches still gives one grid row.
void TRazZavGrid::LoadRows() { SetRowCount(m_editor.Rows() + 1); }

void TRazZavGrid::GetCellText(int col, int row, QString &text)
{
    if (row == 0) {
        static const char *const headers[][2] = {{"", ""}, {"TRAŤ", "COURSE"}, {"KÓD", "CODE"}, {"ČAS", "TIME"}};
        text = col >= 0 && col <= 3 ? GetLangText(QString::fromUtf8(headers[col][0]), QString::fromUtf8(headers[col][1]))
                                    : QString();
        return;
    }
    text = col == 0 ? QString::number(row) : m_editor.CellText(col, row);
}

void TRazZavGrid::SetCellText(int col, int row, const QString &text) { m_editor.SetCellText(col, row, text); }

// The grid grows when AppendRow returns false, the opposite sense to the row number the split
// times editor returns.
void TRazZavGrid::AppendRowRecord()
{
    if (!m_editor.AppendRow())
        SetRowCount(m_editor.Rows() + 1);
}

void TRazZavGrid::DeleteRowRecord() { m_editor.DeleteRow(Row()); }

// Only the column under the cursor is put to the editor, as the check needs the current row; other
// columns pass at once.
bool TRazZavGrid::IsCellValid(int col) { return col != Col() || m_editor.CellValid(col, Row()); }

TfEditRazZav::TfEditRazZav(TRunPunchEditor &editor, QWidget *parent) : TKWMForm(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("fEditRazZav"));
    setWindowTitle(GetLangText(QStringLiteral("Ražení v průkazu"), QStringLiteral("Punches in card")));
    resize(420, 420);
    lbCard = new QLabel(GetLangText(QStringLiteral("Ražení pro e-průkaz"), QStringLiteral("Punching for e-card")), this);
    lbCardNo = new QLabel(QString::number(editor.CardNo), this);
    lbCardUse = new QLabel(QString::number(editor.CardUse), this);
    lbName = new QLabel(QStringLiteral("(") + editor.CompetitorName + QStringLiteral(")"), this);
    lbCard->setGeometry(20, 8, 130, 20);
    lbCardNo->setGeometry(150, 8, 80, 20);
    lbCardUse->setGeometry(230, 8, 30, 20);
    lbName->setGeometry(260, 8, 150, 20);
    Grid = new TRazZavGrid(editor, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    btClose = new QPushButton(GetLangText(QStringLiteral("Zavřít"), QStringLiteral("Close")), this);
    btAdd = new QPushButton(GetLangText(QStringLiteral("&Vložit řádek"), QStringLiteral("&Insert row")), this);
    btDelete = new QPushButton(GetLangText(QStringLiteral("&Vymazat řádek"), QStringLiteral("&Delete row")), this);
    btWrite = new QPushButton(GetLangText(QStringLiteral("Zapsat do mezičasů"), QStringLiteral("Write to splittimes")),
                              this);
    for (QPushButton *b : {btClose, btAdd, btDelete, btWrite}) {
        b->setAutoDefault(false);
        SetComponentTag(b, NoTranslateTag);
    }
    for (QLabel *l : {lbCard, lbCardNo, lbCardUse, lbName})
        SetComponentTag(l, NoTranslateTag);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAdd, &QPushButton::clicked, this, [this] { btAddClick(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
    // Only sets a flag; the split times are rebuilt when the editor is closed, so later edits are
    // included.
    connect(btWrite, &QPushButton::clicked, this, [this] { m_editor.Written = true; });
    HelpContext = 404;
    FormCreate();
}

// At 420 by 420 the grid is 220 wide and ends at x 240, and the four buttons start at x 255, from
// y 35 down to 143. They need more room than in the split times window because their captions are
// longer.
void TfEditRazZav::resizeEvent(QResizeEvent *event)
{
    TKWMForm::resizeEvent(event);
    const QSize c = size();
    Grid->setGeometry(20, 35, qMax(50, c.width() - 200), qMax(50, c.height() - 69));
    int y = 35;
    for (QPushButton *b : {btAdd, btDelete, btWrite, btClose}) {
        b->setGeometry(c.width() - 165, y, 150, 28);
        y += 36;
    }
}

// Inserts at the cursor by adding a row first and then opening a gap. With 5 punches and the
// cursor on row 2, the editor grows to 6, the gap is opened at 2 and the cursor returns there to
// take the new code.
void TfEditRazZav::btAddClick()
{
    // Read before the row is added, since adding may move the cursor; the header counts as row 1.
    const int row = qMax(1, Grid->Row());
    const int before = m_editor.Rows();
    Grid->AddNewRow();
    // An unchanged count means no row was added, and a gap must not be opened then.
    if (m_editor.Rows() == before)
        return;
    m_editor.OpenGapAt(row);
    Grid->viewport()->update();
    Grid->GotoCell(qMax(1, Grid->Col()), row);
}

void TfEditRazZav::btDeleteClick()
{
    // The edit is stored first: what storing asks may change the rows.
    Grid->CommitEdit();
    const int row = Grid->Row();
    // Row 0 is the header, and after the store above the cursor may stand past the last punch.
    if (row < 1 || row > m_editor.Rows())
        return;
    m_editor.DeleteRow(row);
    // The editor has lost a row, so the grid is cut to match before it repaints and asks for
    // texts.
    Grid->SetRowCount(m_editor.Rows() + 1);
    Grid->viewport()->update();
}

void ShowRunPunches(qint32 runId)
{
    TRunPunchEditor editor;
    if (!editor.Open(runId))
        return;
    {
        // The inner block destroys the form, and the grid with its reference, before the editor is
        // closed.
        TfEditRazZav form(editor, QApplication::activeWindow());
        form.exec();
        // Stored before Close, so a punch still in edit counts as edited when the split times are
        // decided on.
        form.Grid->CommitEdit();
    }
    editor.Close();
}

} // namespace vesk
