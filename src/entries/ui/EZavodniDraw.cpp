// The Drawing tab's commands of the competitors editor and its class
// assignment: the start draw of a class or of all classes, exchanging two
// starts, numbering the rows and the relay teams.
#include "entries/ui/EZavodni.h"

#include "courses/RelayTeams.h"
#include "datastore/ClassRecord.h"
#include "entries/Registration.h"
#include "entries/StartDraw.h"
#include "entries/ui/SelectClassAssign.h"
#include "entries/ui/TeamGrid.h"
#include "entries/ui/ZavGrid.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>

namespace vesk {

namespace {

// True for Yes alone, so No leaves the caller's action undone.
bool Ask(const QString &text) { return MyMessageDlg(QString(), text, mtConfirmation, mbYes | mbNo) == mrYes; }

// The grid takes the rows the draw gave back.
void ShowDrawnRows(TZavGrid *grid)
{
    // Row 0 is the header and at least one row stays below it: no keys give 2 grid rows, 5 keys
    // give 6.
    grid->SetRowCount(qMax<int>(1, int(grid->RowKeys.size())) + 1);
    grid->viewport()->update();
    grid->setFocus();
}

} // namespace

// Taken afresh for each command, so a draw works with the page and split count in force at that
// moment.
TDrawEditor TfEditZavodnik::DrawEditor() const
{
    TDrawEditor editor;
    editor.TeamsPage = PageMode == 1;
    editor.SplitClubs = SplitClubsCount;
    return editor;
}

// Draws the runs on the Single page or the relay legs on the Teams page. The question comes first;
// without a shown class, a Yes still ends with nothing done.
void TfEditZavodnik::btDrawClassClick()
{
    if (!Ask(FormatPercentS(GetLangText("Losovat kategorii %s ?", "Draw class %s ?"), {cbClass->currentText()})))
        return;
    const qint32 classId = ShownClassId();
    if (classId <= 0)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList protocol;
    if (PageMode == 0) {
        // An open cell is stored before RowKeys is handed over, because storing may change the
        // rows.
        JednGrid->CommitEdit();
        DrawClass(JednGrid->RowKeys, DrawEditor(), true, chbDrawStartNo->isChecked(), protocol);
        ShowDrawnRows(JednGrid);
        // Override cursors stack in Qt, so each path restores its own exactly once, here before
        // the protocol window opens.
        QGuiApplication::restoreOverrideCursor();
        ShowProtocol(protocol, SameClubProtocolTitle());
        return;
    }
    if (UsekyGrid) {
        // The teams get their numbers before their legs are drawn.
        NumberRelayTeams(classId);
        UsekyGrid->CommitEdit();
        DrawClass(UsekyGrid->RowKeys, DrawEditor(), false, chbDrawStartNo->isChecked(), protocol);
        ShowDrawnRows(UsekyGrid);
        // The team grid shows the numbers given above, so it is repainted along with the legs.
        TeamGrid->viewport()->update();
    }
    QGuiApplication::restoreOverrideCursor();
}

void TfEditZavodnik::btDrawAllClick()
{
    const QString overwritten = GetLangText("Všechny startovní časy budou přepsány.", "All start times will be overwritten.");
    // One question: it already says what the draw overwrites.
    if (!Ask(GetLangText("Losovat všechny kategorie?", "Draw all classes?") + QLatin1Char('\n') + overwritten))
        return;
    QStringList protocol;
    JednGrid->CommitEdit();
    // The individual grid's rows are used whatever page is shown.
    DrawAllClasses(JednGrid->RowKeys, DrawEditor(), false, chbDrawStartNo->isChecked(), protocol, true);
    ShowDrawnRows(JednGrid);
    ShowProtocol(protocol, SameClubProtocolTitle());
}

// One button with two jobs: on Single it reads a start sequence, on Teams it numbers the relay
// teams of the shown class.
void TfEditZavodnik::btReadStartSeqClick()
{
    if (PageMode == 0) {
        ReadStartSequenceClick();
        return;
    }
    if (!TeamGrid)
        return;
    const qint32 classId = ShownClassId();
    if (classId <= 0)
        return;
    NumberRelayTeams(classId);
    TeamGrid->viewport()->update();
    UsekyGrid->viewport()->update();
}

void TfEditZavodnik::MoveRow(int delta)
{
    // The edit is stored first: what storing asks may change the rows.
    JednGrid->CommitEdit();
    const int row = JednGrid->Row();
    // The target must be a data row: from row 1 a delta of -1 gives 0, the header, and is refused;
    // with 5 rows, row 5 and +1 gives 6 and is refused too.
    const int other = row + delta;
    if (row < 1 || other < 1 || other > JednGrid->RowKeys.size())
        return;
    SwapRunStarts(JednGrid->RowKeys, row, other);
    JednGrid->viewport()->update();
    // The cursor follows the moved run, so repeated presses carry the same run further.
    JednGrid->GotoCell(qMax(1, JednGrid->Col()), other);
}

void TfEditZavodnik::btNumbersClick()
{
    const qint32 classId = ShownClassId();
    if (classId <= 0)
        return;
    SetClassNumbers(JednGrid->RowRunKeys(), classId);
    JednGrid->viewport()->update();
}

void TfEditZavodnik::btMakeClassClick()
{
    const int mode = SelectClassAssignMode();
    if (mode < 1)
        return;
    // Checked before any run is touched, so a refusal leaves the classes as they were.
    if (mode == 2 && CurrentStage == 1) {
        MyMessageDlg(QString(), GetLangText("Finále musí být alespoň 2.etapa", "Final must be at least 2.stage"),
                     mtWarning, mbOK);
        return;
    }
    // A group box text that is not a number counts as group 0.
    AssignRunsToClasses(JednGrid->RowKeys, mode, cbGroup->currentText().trimmed().toInt(), DrawEditor());
    JednGrid->LoadRows();
}

} // namespace vesk
