/*
 * Edits the courses of the current stage in two grids, one for general data and one for winner
 * times, which share their row handling. A row is known by its course key; to show or change it,
 * the key is looked up, the record is loaded into the shared CourseBuf and, after a change,
 * written back whole. The grids keep separate key lists, so switching tabs commits the grid being
 * left and reloads the other. Deleting checks first that the course may go, then drops record and
 * key together.
 */
#include "courses/ui/ETrati.h"

#include "courses/EditorCells.h"
#include "courses/ui/EditorWindows.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventCourseSettingFields.h"
#include "foundation/LangPair.h"
#include "foundation/ScopeGuard.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "foundation/Lang.h"
#include "courses/CoursesPorts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

namespace C = CourseField;

namespace {

QPointer<TfEditTrati> g_coursesEditor;

} // namespace

// ---- the courses grid

TTrateGrid::TTrateGrid(QWidget *parent) : TMyEditGrid(parent)
{
    SetColCount(9);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setDefaultSectionSize(60);
    SetColWidth(1, 90);
    ColKind[0] = RowsDelete;
    ColKind[1] = ckText;
    ColKind[2] = ckNumber;
    for (int c : {3, 4, 5, 6, 8})
        ColKind[c] = ckDigits;
    ColKind[7] = ckCheckBox;
    ColMaxLen[1] = 30;
    ColMaxLen[2] = 6;
    ColMaxLen[3] = 4;
    ColMaxLen[4] = 2;
    ColMaxLen[8] = 2;
    ColEditable[1] = !LanMode;
    ColEditable[2] = GetU16(EventBuf, EventField::AutoLength) == 0;
    ColEditable[3] = GetU16(EventBuf, EventField::AutoClimb) == 0;
    ColEditable[4] = ColEditable[5] = ColEditable[6] = false;
    LoadRows();
}

// Collects the keys of the undeleted courses of this stage in the order of index 2; row r uses
// RowKeys[r - 1]. The index selected before is put back after the walk.
void TTrateGrid::LoadRows()
{
    RowKeys.clear();
    const int keep = SelectedIndex(rkCourse);
    SelectIndex(rkCourse, 2);
    for (qint32 r = FirstRecord(rkCourse); r > 0; r = NextRecord(rkCourse)) {
        ReadRecordInPlace(rkCourse);
        if (!IsRecordDeleted(rkCourse) && GetU16(CourseBuf, C::Stage) == CurrentStage)
            RowKeys << CourseKey(CurrentStage, GetText(CourseBuf, C::Name, 30));
    }
    SelectIndex(rkCourse, keep);
    SetRowCount(int(RowKeys.size()) + 1);
}

// Loads the course of a row into CourseBuf. For the header, a row past the end or a key no longer
// found it clears the buffer instead, so cells do not show the course read before.
bool TTrateGrid::ReadRowCourse(int row)
{
    if (row >= 1 && row <= RowKeys.size() && FindRecord(rkCourse, RowKeys[row - 1]) > 0) {
        ReadRecordInPlace(rkCourse);
        return true;
    }
    ClearCourseRecord();
    return false;
}

// Returns true when the cell is fully handled. False for a data row means ReadRowCourse has set up
// CourseBuf for it, and the GetCellText methods rely on that for their own columns.
bool TTrateGrid::NameCell(int col, int row, QString &text)
{
    if (row == 0) {
        text = col == 0 ? QString() : col == 1 ? L("Název", "Name") : text;
        return col <= 1;
    }
    if (col == 0) {
        text = QString::number(row);
        return true;
    }
    ReadRowCourse(row);
    if (col == 1) {
        text = GetText(CourseBuf, C::Name, 30);
        return true;
    }
    return false;
}

bool TTrateGrid::SetNameCell(int col, int row, const QString &text)
{
    if (col != 1)
        return false;
    QString key;
    // The key is built from the name, so after a rename the old key would no longer find the row.
    // The result is true even when the rename fails, since column 1 has no other handling.
    if (RenameCourse(RowKeys.value(row - 1), text, key))
        RowKeys[row - 1] = key;
    return true;
}

void TTrateGrid::GetCellText(int col, int row, QString &text)
{
    text.clear();
    if (NameCell(col, row, text))
        return;
    if (row == 0) {
        static const char *const headers[][2] = {{"Délka", "Length"},     {"Stoupání", "Climb"},
                                                 {"Kontrol", "Controls"},  {"Linie", "Mar.route"},
                                                 {"Úseků", "Legs"},        {"Lib.pořadí", "Free seq."},
                                                 {"Řádků pikt.", "Rows of descr."}};
        if (col >= 2 && col <= 8)
            text = L(headers[col - 2][0], headers[col - 2][1]);
        return;
    }
    switch (col) {
    case 2: text = QStringLiteral("%1").arg(GetReal(CourseBuf, C::Length), 4, 'f', 1); break;
    case 3: text = QString::number(GetU16(CourseBuf, C::Climb)); break;
    case 4: text = QString::number(GetU16(CourseBuf, C::ControlCount)); break;
    case 5: text = QString::number(GetU16(CourseBuf, C::MarkedRoute)); break;
    case 6: text = QString::number(CourseBuf[C::Legs]); break;
    case 7: text = CourseBuf[C::FreeOrder] == 1 ? QStringLiteral("1") : QStringLiteral("0"); break;
    case 8: text = QString::number(CourseBuf[C::DescriptionRows]); break;
    default: break;
    }
}

void TTrateGrid::SetCellText(int col, int row, const QString &text)
{
    // Runs on each way out, so after refused input the cell goes back to the stored value.
    const TScopeGuard shown([&] { ShowStoredValue(this, col, row); });
    if (SetNameCell(col, row, text) || !ReadRowCourse(row))
        return;
    qint64 value = 0;
    switch (col) {
    case 2: SetReal(CourseBuf, C::Length, CellRealNumber(text)); break;
    case 3:
        // Rejected text leaves before the buffer changes; the limit also has to keep the value
        // within the 16 bits of the cast.
        if (!CellWholeNumber(text, 0, WordMax, value))
            return;
        SetU16(CourseBuf, C::Climb, quint16(value));
        break;
    case 7: CourseBuf[C::FreeOrder] = text == QLatin1String("1") ? 1 : 0; break;
    case 8:
        if (!CellWholeNumber(text, 0, ByteMax, value))
            return;
        CourseBuf[C::DescriptionRows] = quint8(value);
        break;
    default: return; // the counts are worked out, not typed
    }
    WriteRecordBack(rkCourse);
}

void TTrateGrid::DeleteCurrentRow()
{
    CommitEdit();
    // Reading the row first loads its course, which CourseMayBeDeleted, having no argument, can
    // then judge.
    if (!ReadRowCourse(Row()) || !CourseMayBeDeleted())
        return;
    TMyEditGrid::DeleteCurrentRow();
}

void TTrateGrid::DeleteRowRecord()
{
    const int row = Row();
    if (!ReadRowCourse(row))
        return;
    // Keys must stay in step with the rows: with A, B and C, deleting row 2 makes C the new row 2.
    RowKeys.removeAt(row - 1);
    DeleteRecord(rkCourse);
    if (CoursesPorts.RefillToolBarCourses)
        CoursesPorts.RefillToolBarCourses();
}

// ---- the time limits grid

TTrateCasyGrid::TTrateCasyGrid(QWidget *parent) : TTrateGrid(parent)
{
    // The base constructor has already set nine columns and loaded the rows; this replaces the
    // setup from column 2 on and leaves the name column alone.
    SetColCount(6);
    for (int c = 2; c <= 5; ++c)
        ColKind[c] = ckDigits;
    ColMaxLen[2] = 3;
    ColMaxLen[3] = 3;
    ColMaxLen[4] = 5;
    ColMaxLen[5] = 0;
    ColEditable[2] = ColEditable[3] = ColEditable[4] = true;
    ColEditable[5] = false;
    if (RowCount() > 1)
        GotoCell(2, 1);
}

void TTrateCasyGrid::GetCellText(int col, int row, QString &text)
{
    text.clear();
    // The colour is a member kept between calls, so without the reset a red winner time would tint
    // the cells drawn after it.
    TextColor = QColor();
    if (NameCell(col, row, text))
        return;
    if (row == 0) {
        static const char *const headers[][2] = {
            {"Min", "Min"}, {"Max", "Max"}, {"Průměr vítěze", "Winners average"}, {"Čas vítěze", "Winners time"}};
        if (col >= 2 && col <= 5)
            text = L(headers[col - 2][0], headers[col - 2][1]);
        return;
    }
    switch (col) {
    case 2: text = QString::number(GetU16(CourseBuf, C::WinnerTimeMin)); break;
    case 3: text = QString::number(GetU16(CourseBuf, C::WinnerTimeMax)); break;
    // Stored as a hundred times the typed figure: 65000 shows as 650, and the integer division
    // drops any remainder.
    case 4: text = QString::number(GetU16(CourseBuf, C::WinnerPace) / 100); break;
    case 5:
        text = QString::number(WinnerTime(CourseBuf));
        TextColor = WinnerTimeOutOfLimits(CourseBuf) ? QColor(Qt::red) : QColor(Qt::black);
        break;
    default: break;
    }
}

void TTrateCasyGrid::SetCellText(int col, int row, const QString &text)
{
    const TScopeGuard shown([&] { ShowStoredValue(this, col, row); });
    if (SetNameCell(col, row, text) || !ReadRowCourse(row))
        return;
    qint64 value = 0;
    switch (col) {
    case 2:
    case 3:
        if (!CellWholeNumber(text, 0, WordMax, value))
            return;
        SetU16(CourseBuf, col == 2 ? C::WinnerTimeMin : C::WinnerTimeMax, quint16(value));
        break;
    case 4:
        if (!CellWholeNumber(text, 0, PaceMax, value))
            return;
        // The product has to fit 16 bits: 655 gives 65500, while 656 would give 65600, above
        // 65535, so PaceMax must not exceed 655.
        SetU16(CourseBuf, C::WinnerPace, quint16(value * 100));
        break;
    default: return;
    }
    WriteRecordBack(rkCourse);
    // Column 5 is worked out from the record, so an edit in this row can change its value or
    // colour.
    RedrawCell(5, row);
}

// ---- the window

TfEditTrati::TfEditTrati(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("fEditTrati"));
    setWindowTitle(L("Tratě", "Courses"));
    HelpContext = 403;
    RememberPosition = true;
    PlaceEditorWindow(this);
    resize(620, 420);
    PageControl1 = new QTabWidget(this);
    Grid = new TTrateGrid;
    TimesGrid = new TTrateCasyGrid;
    PageControl1->addTab(Grid, L("Obecné", "General"));
    PageControl1->addTab(TimesGrid, L("Časy", "Times"));
    BitBtnDelete = new TBitBtn(bkCustom, this);
    BitBtnDelete->setText(L("&Vymazat", "&Delete"));
    BitBtnAdd = new TBitBtn(bkCustom, this);
    BitBtnAdd->setText(L("&Přidat", "&Add"));
    BitBtnAdd->hide();
    BitBtnHelp = new TBitBtn(bkHelp, this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnAdd);
    buttons->addWidget(BitBtnDelete);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(PageControl1, 1);
    connect(BitBtnDelete, &QPushButton::clicked, this, &TfEditTrati::DeleteClick);
    // Connected after the tabs are added, since adding the first one already emits currentChanged.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfEditTrati::TabChanged);
    FormCreate();
    Grid->setFocus();
}

void TfEditTrati::TabChanged(int index)
{
    TTrateGrid *from = m_lastTab == 0 ? Grid : TimesGrid;
    TTrateGrid *to = index == 0 ? Grid : TimesGrid;
    m_lastTab = index;
    // Committing comes before the reload so that a rename just typed is in the keys the other grid
    // collects.
    from->CommitEdit();
    const int row = from->Row();
    to->LoadRows();
    if (row >= 1 && row < to->RowCount())
        to->GotoCell(1, row);
    to->viewport()->update();
    to->setFocus();
}

void TfEditTrati::DeleteClick()
{
    Grid->DeleteCurrentRow();
    Grid->setFocus();
}

TfEditTrati *ShowCoursesEditor()
{
    // The pointer turns null when the window is destroyed, and the next call then builds a new
    // one.
    if (!g_coursesEditor)
        g_coursesEditor = new TfEditTrati;
    ShowEditorWindow(g_coursesEditor);
    return g_coursesEditor;
}

} // namespace vesk
