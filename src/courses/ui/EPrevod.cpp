/*
 * Lets the user set, row by row, the course and source leg behind each leg of one class. The grid
 * holds no leg data: cells come from CombinedLegCell, edits go through SetCombinedCourse or
 * SetCombinedSourceLeg, and the cell is then shown again from the store. Closing commits the open
 * edit and then asks CombinedLegsMayClose, which can keep the window open. The CoursesPorts hook
 * works once InstallCombinedLegsEditor has run.
 */
#include "courses/ui/EPrevod.h"

#include "courses/EditorCells.h"
#include "courses/RecordList.h"
#include "courses/RelayLegEditing.h"
#include "courses/ui/EditorWindows.h"
#include "courses/ui/Seznam.h"
#include "datastore/DataV.h"
#include "courses/CoursesPorts.h"
#include "foundation/LangPair.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPointer>
#include <QVBoxLayout>

namespace vesk {

namespace {
QPointer<TfEditPrevod> g_combinedEditor;
} // namespace

TPrevodGrid::TPrevodGrid(qint32 classId, QWidget *parent) : TMyEditGrid(parent), ClassId(classId)
{
    SetColCount(5);
    horizontalHeader()->setDefaultSectionSize(60);
    verticalHeader()->setDefaultSectionSize(18);
    SetColWidth(1, 90);
    SetColWidth(3, 90);
    ColKind[0] = RowsDelete;
    ColKind[3] = ckPopupList;
    ColKind[4] = ckDigits;
    ColMaxLen[3] = 30;
    ColMaxLen[4] = 2;
    ColEditable[1] = ColEditable[2] = false;
    ColEditable[3] = ColEditable[4] = true;
    // Row 0 is the header, so three legs give four rows and row r stands for leg r.
    SetRowCount(CombinedLegCount(ClassId) + 1);
    if (RowCount() > 1)
        GotoCell(4, 1);
}

void TPrevodGrid::GetCellText(int col, int row, QString &text)
{
    text.clear();
    if (row == 0) {
        static const char *const headers[][2] = {
            {"", ""}, {"Kategorie", "Class"}, {"Úsek", "Leg"}, {"Trať", "Course"}, {"Úsek", "Leg"}};
        if (col >= 1 && col <= 4)
            text = L(headers[col][0], headers[col][1]);
        return;
    }
    text = col == 0 ? QString::number(row) : CombinedLegCell(ClassId, row, col);
}

void TPrevodGrid::SetCellText(int col, int row, const QString &text)
{
    if (row < 1)
        return;
    // Typed text is ignored here: the course comes from the list, and with none chosen the stored
    // one stays.
    if (col == 3) {
        ClearRecordListSelection(rkCourse);
        ChooseFromRecordList(L("Trať pro kategorii ", "Course for class") + QLatin1Char(' ')
                                 + CombinedLegCell(ClassId, row, 1) + QLatin1Char(' ') + L("úsek", "leg")
                                 + QLatin1Char(' ') + QString::number(row),
                             rkCourse);
        if (SelectedCourseRecord > 0)
            SetCombinedCourse(ClassId, row, SelectedCourseRecord);
    } else if (col == 4) {
        SetCombinedSourceLeg(ClassId, row, text);
    }
    ShowStoredValue(this, col, row);
}

TfEditPrevod::TfEditPrevod(qint32 classId, QWidget *parent) : TKWMForm(parent), ClassId(classId)
{
    setObjectName(QStringLiteral("fEditPrevod"));
    HelpContext = 403;
    PlaceEditorWindow(this);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    resize(420, 300);
    Grid = new TPrevodGrid(classId, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 25, 0, 0);
    layout->addWidget(Grid);
    FormCreate();
    setWindowTitle(CombinedLegCell(classId, 1, 1));
}

void TfEditPrevod::closeEvent(QCloseEvent *event)
{
    // The check below has to judge the legs with the last typed value included.
    Grid->CommitEdit();
    // Ignoring the event makes close() return false, which OpenCombinedLegsEditor relies on to
    // keep its pointer.
    if (!CombinedLegsMayClose(ClassId)) {
        event->ignore();
        return;
    }
    TKWMForm::closeEvent(event);
}

TfEditPrevod *OpenCombinedLegsEditor(qint32 classId)
{
    // One editor at a time; one open for another class closes first, unless
    // its check keeps it open.
    if (g_combinedEditor && g_combinedEditor->ClassId != classId && g_combinedEditor->close())
        g_combinedEditor = nullptr;
    // After a refused close the pointer is still set, so the window of the earlier class is shown
    // and returned.
    if (!g_combinedEditor)
        g_combinedEditor = new TfEditPrevod(classId);
    ShowEditorWindow(g_combinedEditor);
    return g_combinedEditor;
}

void InstallCombinedLegsEditor()
{
    CoursesPorts.ShowCombinedLegsEditor = [](qint32 classId) { OpenCombinedLegsEditor(classId); };
}

} // namespace vesk
