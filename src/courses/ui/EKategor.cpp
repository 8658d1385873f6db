/*
 * Shows and edits class records in grids with one class per row, in a window that holds the class
 * list, the start intervals, or tabs for fees, drawing, reports and results. The grids keep no
 * field values: to draw or store a cell they load the row's class into the shared ClassBuf, read
 * or change a field there and have the record written back. Many columns depend on CurrentStage.
 * Because drawing a cell replaces ClassBuf, code that opens a list or dialog reloads its record
 * before changing it.
 */
#include "courses/ui/EKategor.h"

#include "courses/EditorCells.h"
#include "courses/ui/EditorWindows.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFeeFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "foundation/LangPair.h"
#include "foundation/ScopeGuard.h"
#include "courses/ui/Seznam.h"
#include "courses/RecordList.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "foundation/Lang.h"
#include "foundation/VeskConfig.h"
#include "foundation/ui/SmallDialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace vesk {

namespace K = ClassField;
namespace C = CourseField;

namespace {

// Check box cells carry their state as this text in both directions; IsOne takes anything other
// than 1 as off.
QString Bool01(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
bool IsOne(const QString &text) { return text == QLatin1String("1"); }

// A QPointer turns null when the window is destroyed, so ShowClassesEditor can test it without
// meeting a dangling pointer.
QPointer<TfEditKateg> g_classesEditor;

QString ClassName() { return GetText(ClassBuf, K::Name, 30); }

// Name of the class's course in the current stage, empty when none.
QString CourseNameOfClass()
{
    const int id = ClassCourseId(ClassBuf, CurrentStage);
    if (id <= 0)
        return QString();
    // CourseBuf may hold a course in use elsewhere, so it is kept while the name is read. A
    // deleted course gives the same empty text as no course.
    TKeepBuffer keep(rkCourse);
    if (!LoadRecord(rkCourse, id) || IsRecordDeleted(rkCourse))
        return QString();
    return GetText(CourseBuf, C::Name, 30);
}

// Halves round away from zero, so a stored 2.5 shows as 3.
QString Minutes(int offset) { return QString::number(std::lround(GetReal(ClassBuf, offset))); }

// A whole number typed into a real field of minutes: never wider than it.
bool WholeMinutes(const QString &text, double &value)
{
    // Negative minutes are accepted down to -WordMax; on refusal value stays as the caller had it.
    qint64 v = 0;
    if (!CellWholeNumber(text, -WordMax, WordMax, v))
        return false;
    value = double(v);
    return true;
}

// The pop-up list under the cell; the chosen item from 1, 0 when none.
int PopupChoice(TMyEditGrid *grid, int col, int extraY, int current, const QStringList &items)
{
    return ShowGridCombo(grid->PopupX, grid->PopupY + extraY, qMax(grid->ColWidth(col), 120), current, items);
}

} // namespace

// ---- the classes

TKategGrid::TKategGrid(QWidget *parent) : TMyEditGrid(parent)
{
    // The combined legs column exists only in relay stages. Elsewhere its number is -1, which
    // matches no column, so the tests on CombLegsCol fail and EMIT takes column 7 instead of 8.
    const bool relay = StageRelay(CurrentStage);
    CombLegsCol = relay ? 7 : -1;
    EmitCol = relay ? 8 : 7;
    SetColCount(EmitCol + 1);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setDefaultSectionSize(60);
    ColKind[0] = RowsInsert | RowsDelete;
    ColKind[1] = ckText;
    ColKind[2] = ckPopupList;
    ColKind[3] = ColKind[4] = ckDigits;
    ColKind[5] = ColKind[6] = ckCheckBox;
    ColKind[EmitCol] = ckCheckBox;
    const int widths[] = {90, 90, 50, 50, 50, 50};
    for (int c = 1; c <= 6; ++c)
        SetColWidth(c, widths[c - 1]);
    if (relay) {
        ColKind[CombLegsCol] = ckDigits;
        SetColWidth(CombLegsCol, 70);
    }
    SetColWidth(EmitCol, relay ? 60 : 50);
    ColMaxLen[1] = EventBuf[EventField::EventClassLength];
    ColMaxLen[3] = ColMaxLen[4] = 4;
    LoadRows();
}

int TKategGrid::MaxTextLength(int col) const
{
    // Read from the event record at each call, so a changed name length takes effect while the
    // grid is open, unlike the value put in ColMaxLen at construction.
    return col == 1 ? int(EventBuf[EventField::EventClassLength]) : TMyEditGrid::MaxTextLength(col);
}

// Row n has its key at RowKeys[n - 1], because row 0 is the header. Methods that rename, add or
// delete a class must keep this list in step with the rows. Deleted records get no row.
void TKategGrid::LoadRows()
{
    RowKeys.clear();
    TKeepBuffer keep(rkClass);
    for (qint32 r = FirstRecord(rkClass); r > 0; r = NextRecord(rkClass)) {
        ReadRecordInPlace(rkClass);
        if (!IsRecordDeleted(rkClass))
            RowKeys << ClassKey(ClassName());
    }
    SetRowCount(int(RowKeys.size()) + 1);
}

// Finds the class by its key and leaves it in ClassBuf for the caller. A row without a class
// clears ClassBuf, so drawing does not show the values of the class read before.
bool TKategGrid::ReadRowClass(int row)
{
    if (row >= 1 && row <= RowKeys.size() && FindRecord(rkClass, RowKeys[row - 1]) > 0) {
        ReadRecordInPlace(rkClass);
        return true;
    }
    ClearClassRecord();
    return false;
}

void TKategGrid::GetCellText(int col, int row, QString &text)
{
    text.clear();
    const int s = CurrentStage;
    if (row == 0) {
        if (col == 1)
            text = L("Název", "Name");
        else if (col == 2)
            text = L("Trať", "Course");
        else if (col == 3)
            text = StageRelay(s) ? L("Štafet", "Teams") : L("Závodn.", "Compet.");
        else if (col == 4)
            text = L("Prv.číslo", "First NO.");
        else if (col == 5)
            text = L("Text.pop.", "Text.des.");
        else if (col == 6)
            text = L("Etapa ", "Stage ") + QString::number(s);
        else if (col == CombLegsCol)
            text = L("Komb.úseků", "Comb.legs");
        else if (col == EmitCol)
            text = QStringLiteral("EMIT");
        return;
    }
    if (col == 0) {
        text = QString::number(row);
        return;
    }
    ReadRowClass(row);
    if (col == 1)
        text = ClassName();
    else if (col == 2)
        text = CourseNameOfClass();
    else if (col == 3)
        text = QString::number(GetU16(ClassBuf, K::CompetitorCount));
    else if (col == 4)
        text = QString::number(GetU16(ClassBuf, K::FirstStartNo(s)));
    else if (col == 5)
        text = Bool01(ClassBuf[K::TextDescriptions(s)] == 1);
    else if (col == 6)
        text = Bool01(ClassRunsInStage(ClassBuf, s));
    else if (col == CombLegsCol)
        text = QString::number(ClassCombinedCount(ClassBuf, s));
    else if (col == EmitCol)
        text = Bool01(GetU16(ClassBuf, K::EmitFlag(s)) == 1);
}

void TKategGrid::SetCellText(int col, int row, const QString &text)
{
    // Runs on every way out of the method, so a refused entry gives way to the value in the
    // record.
    const TScopeGuard shown([&] { ShowStoredValue(this, col, row); });
    if (!ReadRowClass(row))
        return;
    const int s = CurrentStage;
    qint64 value = 0;
    if (col == 1) {
        QString key;
        // ReadRowClass finds the class by this key; with the old key the renamed row would no
        // longer find its record.
        if (RenameClass(RowKeys[row - 1], text, key))
            RowKeys[row - 1] = key;
    } else if (col == 2) {
        if (StageRelay(s) && ClassCombinedCount(ClassBuf, s) > 0) {
            MyMessageDlg(QString(),
                         L("Štafety v kategori %s jsou kombinované z více tratí",
                           "Teams in the class %s are combined from more courses")
                             .replace(QStringLiteral("%s"), ClassName()),
                         mtWarning, mbOK);
            return;
        }
        // The course list may replace ClassBuf while it is open, so the record number is noted and
        // the class loaded again before the change. Zero or less in SelectedCourseRecord means
        // that there is nothing to store.
        const qint32 self = GetRecordId(rkClass);
        SelectCourseFromList(L("Trať pro kategorii ", "Course for class") + QLatin1Char(' ') + ClassName());
        if (SelectedCourseRecord <= 0 || !LoadRecordInPlace(rkClass, self))
            return;
        SetI16(ClassBuf, K::CourseId(s), qint16(SelectedCourseRecord));
        WriteRecordBack(rkClass);
    } else if (col == 3) {
        SetClassCompetitorCount(text);
    } else if (col == 4) {
        if (!CellWholeNumber(text, 0, WordMax, value))
            return;
        SetU16(ClassBuf, K::FirstStartNo(s), quint16(value));
        WriteRecordBack(rkClass);
    } else if (col == 5) {
        ClassBuf[K::TextDescriptions(s)] = IsOne(text) ? 1 : 0;
        WriteRecordBack(rkClass);
    } else if (col == 6) {
        SetClassStage(IsOne(text));
        // The whole row is redrawn, as other columns show values of the same stage.
        RedrawRow(row);
    } else if (col == CombLegsCol) {
        SetClassCombinedCount(text);
        viewport()->update();
    } else if (col == EmitCol) {
        SetU16(ClassBuf, K::EmitFlag(s), IsOne(text) ? 1 : 0);
        WriteRecordBack(rkClass);
    }
}

void TKategGrid::DeleteCurrentRow()
{
    // An edit still open is stored first, so ClassMayBeDeleted judges the class as it now stands.
    // A refusal leaves the row in place, because the base class is not called.
    CommitEdit();
    if (!ReadRowClass(Row()) || !ClassMayBeDeleted())
        return;
    TMyEditGrid::DeleteCurrentRow();
}

void TKategGrid::AppendRowRecord()
{
    // The new class has no name yet, so it gets the key of an empty one. The cursor goes to the
    // name column, where SetCellText replaces the key once a name is accepted.
    AppendNewRecord(rkClass);
    RowKeys << ClassKey(QString());
    GotoCell(1, RowCount() - 1);
}

void TKategGrid::DeleteRowRecord()
{
    // The class is loaded before its key is dropped, because ReadRowClass needs the key. If it is
    // not found the method stops, so that DeleteRecord does not run with no class loaded.
    const int row = Row();
    if (!ReadRowClass(row))
        return;
    RowKeys.removeAt(row - 1);
    DeleteRecord(rkClass);
}

bool TKategGrid::IsCellValid(int col)
{
    if (col != 1)
        return true;
    // The check loads the row's class, so ClassBuf is kept for the caller. A stored name of
    // nothing but blanks makes the cell invalid.
    TKeepBuffer keep(rkClass);
    // A row without a class (an event with none yet) holds nothing to refuse.
    return !ReadRowClass(Row()) || !ClassName().trimmed().isEmpty();
}

// ---- the grids of one class per row

TKateg1::TKateg1(QWidget *parent) : TMyEditGrid(parent)
{
    verticalHeader()->setDefaultSectionSize(18);
}

void TKateg1::MyCanISelectCell(int col, int row, int)
{
    SelectedCol = col;
    SelectedRow = row;
}

// Rows are matched to classes by count, not by a key list as in TKategGrid; the name column is
// read-only in the grids built on this one.
void TKateg1::LoadRows() { SetRowCount(RecordCount(rkClass) + 1); }

bool TKateg1::ReadRowClass(int row)
{
    if (row >= 1 && NthRecord(rkClass, row) > 0) {
        ReadRecordInPlace(rkClass);
        return true;
    }
    ClearClassRecord();
    return false;
}

// The derived constructors call this last. The first element of widths and kinds belongs to column
// 1, since column 0 numbers the rows. The cursor starts at firstCol if there is at least one
// class.
void TKateg1::Columns(const int *widths, const quint8 *kinds, int count, int defaultWidth, int firstCol)
{
    SetColCount(count + 1);
    horizontalHeader()->setDefaultSectionSize(defaultWidth);
    for (int c = 1; c <= count; ++c) {
        SetColWidth(c, widths[c - 1]);
        ColKind[c] = kinds[c - 1];
    }
    LoadRows();
    if (RowCount() > 1)
        GotoCell(firstCol, 1);
}

// True means that text is final: a header, a row number or the class name. False means that the
// row's class is now in ClassBuf and the caller fills in its own column from there, so this call
// must come before any read of ClassBuf.
bool TKateg1::CommonCell(int col, int row, QString &text, const char *const (*headers)[2], int count)
{
    text.clear();
    if (row == 0) {
        if (col >= 1 && col <= count)
            text = L(headers[col - 1][0], headers[col - 1][1]);
        return true;
    }
    if (col == 0) {
        text = QString::number(row);
        return true;
    }
    ReadRowClass(row);
    if (col == 1) {
        text = ClassName();
        return true;
    }
    return false;
}

// Changes ClassBuf only; writing the record is left to the caller. The limit follows the field
// width, so with bytes = 1 an entry of 256 is refused instead of being cut to 0, and the field
// keeps its old value.
bool TKateg1::WholeInto(const QString &text, int offset, int bytes)
{
    qint64 value = 0;
    if (!CellWholeNumber(text, 0, bytes == 1 ? ByteMax : WordMax, value))
        return false;
    if (bytes == 1)
        ClassBuf[offset] = quint8(value);
    else
        SetU16(ClassBuf, offset, quint16(value));
    return true;
}

// ---- start intervals

TKatIntGrid::TKatIntGrid(QWidget *parent) : TKateg1(parent)
{
    static const int widths[] = {90, 40, 90, 60, 60, 60, 60};
    static const quint8 kinds[] = {ckText, ckText, ckText, ckText, ckDigits, ckDigits, ckDigits};
    for (int c = 1; c <= 4; ++c)
        ColEditable[c] = false;
    ColMaxLen[5] = 3;
    ColMaxLen[6] = 2;
    ColMaxLen[7] = 3;
    Columns(widths, kinds, 7, 60, 5);
}

void TKatIntGrid::GetCellText(int col, int row, QString &text)
{
    static const char *const headers[][2] = {{"Název", "Name"},        {"Poč.", "No."},       {"Trať", "Course"},
                                             {"1.Kontr.", "1.Control"}, {"1.Start", "1.Start"}, {"Interval", "Interval"},
                                             {"Pos.", "Last"}};
    if (CommonCell(col, row, text, headers, 7))
        return;
    const int s = CurrentStage;
    switch (col) {
    case 2: text = QString::number(GetU16(ClassBuf, K::CompetitorCount)); break;
    case 3: text = CourseNameOfClass(); break;
    case 4:
        // The name is empty for a missing or deleted course, so such a course is not loaded below.
        // The text shown is the code at position 1 of branch 1.
        if (ClassCourseId(ClassBuf, s) > 0 && !CourseNameOfClass().isEmpty()) {
            TKeepBuffer keep(rkCourse);
            LoadRecord(rkCourse, ClassCourseId(ClassBuf, s));
            text = QString::number(GetU16(CourseBuf, C::Code(1, 1)));
        }
        break;
    case 5: text = Minutes(K::FirstStart(s)); break;
    case 6: text = Minutes(K::StartInterval(s)); break;
    case 7: text = Minutes(K::LastStart(s)); break;
    default: break;
    }
}

void TKatIntGrid::SetCellText(int col, int row, const QString &text)
{
    const TScopeGuard shown([&] { ShowStoredValue(this, col, row); });
    double value = 0;
    if (col < 5 || col > 7 || !ReadRowClass(row) || !WholeMinutes(text, value))
        return;
    // The column number, 5 to 7, tells the first start, the interval and the last start apart.
    // Column 7 is redrawn after each of them, so it shows the last start as now stored.
    SetClassStartInterval(col, value);
    RedrawCell(7, row);
}

// ---- fees

TKatFeesGrid::TKatFeesGrid(QWidget *parent) : TKateg1(parent)
{
    static const int widths[] = {90, 40, 40, 60, 60, 60, 60, 60};
    static const quint8 kinds[] = {ckText, ckText, ckDigits, ckNumber, ckNumber, ckNumber, ckNumber, ckNumber};
    // Early, late and in-place fees can be typed only with this setting; the normal fee in column
    // 5 is not tied to it.
    const bool byTime = EventBuf[EventField::TimeFeeType] == 2;
    ColEditable[1] = ColEditable[2] = false;
    ColEditable[4] = ColEditable[6] = ColEditable[7] = byTime;
    ColEditable[8] = EventBuf[EventField::CardRentPerClass] == 1;
    ColMaxLen[4] = 8;
    Columns(widths, kinds, 8, 60, 3);
}

void TKatFeesGrid::GetCellText(int col, int row, QString &text)
{
    static const char *const headers[][2] = {{"Název", "Name"},    {"Počet.", "NO."},     {"Map", "Maps"},
                                             {"Brzká", "Early"},   {"Normální", "Normal"}, {"Pozdní", "Late"},
                                             {"Na místě", "In place"}, {"Průkaz", "Card"}};
    if (CommonCell(col, row, text, headers, 8))
        return;
    const auto amount = [](int offset) { return QStringLiteral("%1").arg(double(GetFloat(ClassBuf, offset)), 8, 'f', 2); };
    if (col == 2)
        text = QString::number(GetU16(ClassBuf, K::CompetitorCount));
    else if (col == 3)
        text = QString::number(GetU16(ClassBuf, K::MapCount(CurrentStage)));
    else if (col >= 4 && col <= 7)
        text = amount(K::Fee(col - 3, FeeStage()));
    else if (col == 8)
        text = amount(K::CardRentalFee);
}

void TKatFeesGrid::SetCellText(int col, int row, const QString &text)
{
    const TScopeGuard shown([&] { ShowStoredValue(this, col, row); });
    if (col < 3 || col > 8 || !ReadRowClass(row))
        return;
    if (col == 3) {
        if (!WholeInto(text, K::MapCount(CurrentStage), 2))
            return;
    } else {
        // Columns 4 to 7 stand for fee kinds 1 to 4, so the late fee in column 6 is kind 3 of
        // FeeStage(). The card fee is one value per class, whatever the stage.
        SetFloat(ClassBuf, col == 8 ? K::CardRentalFee : K::Fee(col - 3, FeeStage()), float(CellRealNumber(text)));
    }
    WriteRecordBack(rkClass);
}

// ---- start-time drawing

TKatDrawGrid::TKatDrawGrid(QWidget *parent) : TKateg1(parent)
{
    static const int widths[] = {90, 40, 40, 40, 40, 100, 40, 100, 40};
    static const quint8 kinds[] = {ckText, ckText, ckNumber, ckDigits, ckDigits,
                                   ckPopupList, ckDigits, ckPopupList, ckDigits};
    ColEditable[1] = ColEditable[2] = false;
    Columns(widths, kinds, 9, 40, 3);
}

void TKatDrawGrid::GetCellText(int col, int row, QString &text)
{
    static const char *const headers[][2] = {{"Název", "Name"},          {"Počet.", "No."},        {"1.Start", "1.Start"},
                                             {"Interval", "Interval"},    {"Posl.", "Last"},        {"Typ losování", "Drawing type"},
                                             {"Vakantů", "Vacants"},      {"Umís.vakantů", "Vac.placing"}, {"1.st.čís.", "1.st.No"}};
    if (CommonCell(col, row, text, headers, 9))
        return;
    // Columns 7 and 8, the vacants and their placing, belong to the class as a whole; the times,
    // the drawing type and the first start number are kept per stage.
    const int s = CurrentStage;
    switch (col) {
    case 2: text = QString::number(GetU16(ClassBuf, K::CompetitorCount)); break;
    case 3: text = Minutes(K::FirstStart(s)); break;
    case 4: text = Minutes(K::StartInterval(s)); break;
    case 5: text = Minutes(K::LastStart(s)); break;
    case 6: DrawMethodText(ClassBuf[K::DrawMethod(s)], text); text = text.left(15); break;
    case 7: text = QString::number(GetU16(ClassBuf, K::VacantCount)); break;
    case 8: VacantPlacingText(GetU16(ClassBuf, K::VacantPlacing), text); text = text.left(15); break;
    case 9: text = QString::number(GetU16(ClassBuf, K::FirstStartNo(s))); break;
    default: break;
    }
}

void TKatDrawGrid::SetCellText(int col, int row, const QString &text)
{
    const TScopeGuard shown([&] { ShowStoredValue(this, col, row); });
    if (col < 3 || !ReadRowClass(row))
        return;
    const int s = CurrentStage;
    // Cells repainted while the list is open may load other classes into ClassBuf, so the number
    // of this one is noted.
    const qint32 self = GetRecordId(rkClass);
    double minutes = 0;
    if (col >= 3 && col <= 5) {
        if (!WholeMinutes(text, minutes))
            return;
        SetReal(ClassBuf, col == 3 ? K::FirstStart(s) : col == 4 ? K::StartInterval(s) : K::LastStart(s), minutes);
    } else if (col == 6 || col == 8) {
        QStringList items;
        col == 6 ? FillDrawMethodList(items) : FillVacantPlacingList(items);
        // Both fields store the item number as the list counts it, from 1, so the choice is stored
        // unchanged.
        const int current = col == 6 ? ClassBuf[K::DrawMethod(s)] : GetU16(ClassBuf, K::VacantPlacing);
        const int chosen = PopupChoice(this, col, 50, current, items);
        // With nothing chosen the record stays as it is. The reload must come before the change,
        // since it would wipe it.
        if (chosen <= 0 || !LoadRecordInPlace(rkClass, self))
            return;
        if (col == 6)
            ClassBuf[K::DrawMethod(s)] = quint8(chosen);
        else
            SetU16(ClassBuf, K::VacantPlacing, quint16(chosen));
    } else if (col == 7 || col == 9) {
        if (!WholeInto(text, col == 7 ? K::VacantCount : K::FirstStartNo(s), 2))
            return;
    } else {
        return;
    }
    WriteRecordBack(rkClass);
}

// ---- special drawing

TKatDraw2Grid::TKatDraw2Grid(QWidget *parent) : TKateg1(parent)
{
    static const int widths[] = {90, 40, 60, 60, 60, 60};
    static const quint8 kinds[] = {ckText, ckText, ckNumber, ckDigits, ckDigits, ckDigits};
    ColEditable[1] = false;
    Columns(widths, kinds, 6, 60, 3);
}

void TKatDraw2Grid::GetCellText(int col, int row, QString &text)
{
    static const char *const headers[][2] = {{"Název", "Name"},           {"Sk.kat.", "Cl.group"},
                                             {"Poř.ve sk.", "No in gr."},  {"Poč.post.", "No. comp."},
                                             {"Konec hand", "End chass."}, {"Sk.los.", "Dr.groups"}};
    if (CommonCell(col, row, text, headers, 6))
        return;
    switch (col) {
    case 2: text = QString::number(ClassBuf[K::ClassGroup]); break;
    case 3: text = QString::number(ClassBuf[K::GroupOrder]); break;
    case 4: text = QString::number(ClassBuf[K::Advancing(CurrentStage)]); break;
    case 5: text = QString::number(GetU16(ClassBuf, K::ChaseEnd)); break;
    case 6: text = QString::number(GetU16(ClassBuf, K::DrawGroupCount)); break;
    default: break;
    }
}

void TKatDraw2Grid::SetCellText(int col, int row, const QString &text)
{
    const TScopeGuard shown([&] { ShowStoredValue(this, col, row); });
    // Indexed by column. Column 4 has 0 because its field depends on the stage and is worked out
    // below; columns 0 and 1 are refused before the table is used.
    static const int offsets[] = {0, 0, K::ClassGroup, K::GroupOrder, 0, K::ChaseEnd, K::DrawGroupCount};
    if (col < 2 || col > 6 || !ReadRowClass(row))
        return;
    const int offset = col == 4 ? K::Advancing(CurrentStage) : offsets[col];
    // Columns 2 to 4 are single bytes and the last two are words. The width must match the field,
    // or a word written to a byte field would overwrite its neighbour.
    if (WholeInto(text, offset, col <= 4 ? 1 : 2))
        WriteRecordBack(rkClass);
}

// ---- report templates

namespace {

// In the order of columns 6 to 11 of TKatRepGrid, which uses col - 6 as index: column 8 takes
// entry 2, the results template. The columns and this table must change together.
const int TemplateFields[] = {K::StartListTemplate,      K::StartListTotalTemplate, K::ResultsTemplate,
                                  K::ResultsTotalTemplate,   K::RelayStartListTemplate, K::RelayResultsTemplate};

} // namespace

TKatRepGrid::TKatRepGrid(QWidget *parent) : TKateg1(parent)
{
    static const int widths[] = {90, 40, 40, 40, 40, 80, 80, 80, 80, 80, 80};
    static const quint8 kinds[] = {ckText,      ckText,      ckDigits,    ckDigits,    ckDigits,   ckPopupList,
                                   ckPopupList, ckPopupList, ckPopupList, ckPopupList, ckPopupList};
    ColEditable[1] = false;
    Columns(widths, kinds, 11, 80, 2);
}

void TKatRepGrid::GetCellText(int col, int row, QString &text)
{
    static const char *const headers[][2] = {
        {"Název", "Name"},           {"Sk.tisku", "Print gr."},     {"Poř.ve sk.", "No in gr."},
        {"Diplomů", "Prizes"},       {"Novin.", "Press"},           {"Startovka", "Start list"},
        {"Start.celk.", "St.list total"}, {"Výsledky", "Results"},  {"Výsl. celk.", "Res. total"},
        {"Start.štafet", "St.list relay"}, {"Výsl.štafet", "Res. relay"}};
    if (CommonCell(col, row, text, headers, 11))
        return;
    switch (col) {
    case 2: text = QString::number(GetU16(ClassBuf, K::PrintGroup)); break;
    case 3: text = QString::number(GetU16(ClassBuf, K::PrintGroupOrder)); break;
    case 4: text = QString::number(GetU16(ClassBuf, K::AwardCertificates)); break;
    case 5: text = QString::number(GetU16(ClassBuf, K::PressCopies)); break;
    default:
        if (col >= 6 && col <= 11)
            text = GetText(ClassBuf, TemplateFields[col - 6], MaxTemplateName);
        break;
    }
}

void TKatRepGrid::SetCellText(int col, int row, const QString &text)
{
    const TScopeGuard shown([&] { ShowStoredValue(this, col, row); });
    static const int offsets[] = {0, 0, K::PrintGroup, K::PrintGroupOrder, K::AwardCertificates, K::PressCopies};
    if (col < 2 || col > 11 || !ReadRowClass(row))
        return;
    if (col <= 5) {
        if (WholeInto(text, offsets[col], 2))
            WriteRecordBack(rkClass);
        return;
    }
    const qint32 self = GetRecordId(rkClass);
    QString name;
    // The typed text plays no part in a template column; the name comes from the chooser. The
    // class is loaded again afterwards in case the dialog replaced ClassBuf.
    if (!ChooseReportTemplate(name) || !LoadRecordInPlace(rkClass, self))
        return;
    SetText(ClassBuf, TemplateFields[col - 6], MaxTemplateName, name);
    WriteRecordBack(rkClass);
}

// ---- results

TKatResGrid::TKatResGrid(QWidget *parent) : TKateg1(parent)
{
    static const int widths[] = {90, 60, 90, 60, 40, 60, 60, 60, 60, 140};
    static const quint8 kinds[] = {ckText, ckCheckBox, ckPopupList, ckText,   ckText,
                                   ckText, ckCheckBox, ckDigits,    ckText, ckPopupList};
    ColEditable[1] = false;
    Columns(widths, kinds, 10, 60, 4);
}

void TKatResGrid::GetCellText(int col, int row, QString &text)
{
    static const char *const headers[][2] = {
        {"Název", "Name"},      {"Platná et.", "Valid st."},   {"Druh vyhodnocení", "Evaluation type"},
        {"Přirážka", "Penalty"}, {"Limit", "Limit"},            {"Ztratit", "Loss"},
        {"Desetiny", "Tens"},   {"Předč.konec", "Early end"}, {"Vyn.úsek", "Omit leg"},
        {"Druh týmů", "Team kind"}};
    if (CommonCell(col, row, text, headers, 10))
        return;
    const int s = CurrentStage;
    switch (col) {
    case 2: text = Bool01(ClassBuf[K::ValidStage(s)] == 1); break;
    case 3: ResultTypeText(ClassBuf[K::ResultKind(s)], text); text = text.left(10); break;
    case 4: text = QString::number(ClassBuf[K::PenaltyMinutes]); break;
    case 5: text = QString::number(GetU16(ClassBuf, K::TimeLimit(s))); break;
    case 6: text = QString::number(ClassBuf[K::Loss(s)]); break;
    case 7: text = Bool01(ClassBuf[K::TimePrecision(s)] == 1); break;
    // A stored 0 shows as an empty cell here, while the penalty and the loss show their 0.
    case 8: text = ClassBuf[K::EarlyEnd(s)] == 0 ? QString() : QString::number(ClassBuf[K::EarlyEnd(s)]); break;
    case 9: text = ClassOmittedLegsText(ClassBuf, s); break;
    case 10: TeamTypeText(ClassBuf[K::TeamKind(s)], text); text = text.left(30); break;
    default: break;
    }
}

void TKatResGrid::SetCellText(int col, int row, const QString &text)
{
    const TScopeGuard shown([&] { ShowStoredValue(this, col, row); });
    if (col < 2 || !ReadRowClass(row))
        return;
    const int s = CurrentStage;
    const qint32 self = GetRecordId(rkClass);
    switch (col) {
    case 2: ClassBuf[K::ValidStage(s)] = IsOne(text) ? 1 : 0; break;
    case 7: ClassBuf[K::TimePrecision(s)] = IsOne(text) ? 1 : 0; break;
    case 4:
    case 6:
    case 8:
        // These three are single bytes and refuse more than 255; the time limit below is a word.
        if (!WholeInto(text, col == 4 ? K::PenaltyMinutes : col == 6 ? K::Loss(s) : K::EarlyEnd(s), 1))
            return;
        break;
    case 5:
        if (!WholeInto(text, K::TimeLimit(s), 2))
            return;
        break;
    // Storing is left to SetClassOmittedLegs, so this case skips the common write at the end.
    case 9: SetClassOmittedLegs(text); return;
    case 3:
    case 10: {
        QStringList items;
        col == 3 ? FillResultTypeList(items) : FillTeamTypeList(items);
        const int offset = col == 3 ? K::ResultKind(s) : K::TeamKind(s);
        // These bytes count from 0 while the list counts from 1: a stored 2 preselects item 3, and
        // choosing item 3 stores 2. Without the shift an item would come back as its neighbour.
        const int chosen = PopupChoice(this, col, 0, ClassBuf[offset] + 1, items);
        if (chosen <= 0 || !LoadRecordInPlace(rkClass, self))
            return;
        ClassBuf[offset] = quint8(chosen - 1);
        break;
    }
    default: return;
    }
    // Refused entries have returned by now, so the record is written only after a field was
    // accepted.
    WriteRecordBack(rkClass);
}

// ---- the window

TfEditKateg::TfEditKateg(int mode, QWidget *parent) : TKWMForm(parent), m_mode(mode)
{
    // Mode 1 builds the class list with its buttons, mode 2 the start intervals, and other values
    // the tabs. AddClick, DeleteClick and LegsClick use Grid without a test, so they are connected
    // only in mode 1, where it is created.
    setObjectName(QStringLiteral("fEditKateg"));
    RememberPosition = true;
    PlaceEditorWindow(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 1);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    BitBtnHelp = new TBitBtn(bkHelp, this);
    if (mode == 1) {
        setWindowTitle(L("Kategorie", "Classes"));
        HelpContext = 404;
        Grid = new TKategGrid(this);
        BitBtnAdd = new TBitBtn(bkCustom, this);
        BitBtnAdd->setText(L("&Přidat", "&Add"));
        BitBtnDelete = new TBitBtn(bkCustom, this);
        BitBtnDelete->setText(L("&Vymazat", "&Delete"));
        BitBtnLegs = new TBitBtn(bkCustom, this);
        BitBtnLegs->setText(L("Úseky", "Legs"));
        BitBtnLegs->setVisible(StageRelay(CurrentStage));
        buttons->addWidget(BitBtnAdd);
        buttons->addWidget(BitBtnDelete);
        buttons->addWidget(BitBtnLegs);
        layout->addWidget(Grid, 1);
        connect(BitBtnAdd, &QPushButton::clicked, this, &TfEditKateg::AddClick);
        connect(BitBtnDelete, &QPushButton::clicked, this, &TfEditKateg::DeleteClick);
        connect(BitBtnLegs, &QPushButton::clicked, this, &TfEditKateg::LegsClick);
        const int rowHeight = Grid->verticalHeader()->defaultSectionSize() + Grid->lineWidth();
        resize(560, rowHeight * 20 + 28);
    } else if (mode == 2) {
        setWindowTitle(L("Startovní intervaly", "Start intervals"));
        HelpContext = 405;
        IntGrid = new TKatIntGrid(this);
        layout->addWidget(IntGrid, 1);
        resize(560, 400);
    } else {
        setWindowTitle(L("Kategorie", "Classes"));
        HelpContext = 511;
        PageControl1 = new QTabWidget(this);
        // Created without a parent, because addTab hands each page to the tab widget, which
        // deletes it along with itself.
        FeesGrid = new TKatFeesGrid;
        DrawGrid = new TKatDrawGrid;
        Draw2Grid = new TKatDraw2Grid;
        RepGrid = new TKatRepGrid;
        ResGrid = new TKatResGrid;
        PageControl1->addTab(FeesGrid, L("Poplatky", "Fees"));
        PageControl1->addTab(DrawGrid, L("Los. start. časů", "Start time drawing"));
        PageControl1->addTab(Draw2Grid, L("Spec. losování", "Spec. drawing"));
        PageControl1->addTab(RepGrid, L("Sestavy", "Reports"));
        PageControl1->addTab(ResGrid, L("Výsledky", "Results"));
        PageControl1->setCurrentIndex(0);
        layout->addWidget(PageControl1, 1);
        resize(760, 420);
        // Every tab shows the values the others stored.
        connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
            // Edits still open in any tab are stored first. update() only schedules a repaint, so
            // even the grids early in the list are painted after all the commits. The connection
            // is made after the tabs are added, so adding them does not trigger it.
            for (TMyEditGrid *g : {static_cast<TMyEditGrid *>(FeesGrid), static_cast<TMyEditGrid *>(DrawGrid),
                                   static_cast<TMyEditGrid *>(Draw2Grid), static_cast<TMyEditGrid *>(RepGrid),
                                   static_cast<TMyEditGrid *>(ResGrid)}) {
                g->CommitEdit();
                g->viewport()->update();
            }
        });
    }
    buttons->addStretch(1);
    buttons->addWidget(BitBtnHelp);
    FormCreate();
}

void TfEditKateg::AddClick()
{
    // The click may have taken the focus from the grid; it is given back so that typing goes on
    // there.
    Grid->AddNewRow();
    Grid->setFocus();
}

void TfEditKateg::DeleteClick()
{
    Grid->DeleteCurrentRow();
    Grid->setFocus();
}

void TfEditKateg::LegsClick()
{
    // An edit still open is stored before the class is read again. OpenCombinedLegs takes no
    // argument, so the row's class must be in ClassBuf when it is called.
    Grid->CommitEdit();
    if (!Grid->ReadRowClass(Grid->Row()))
        return;
    if (OpenCombinedLegs())
        Grid->viewport()->update();
}

TfEditKateg *ShowClassesEditor(int mode)
{
    // The mode is set when a window is built, so another mode needs a new window. If close() has
    // already destroyed the old one, the QPointer is null and the delete does nothing. Pointers to
    // the old window held elsewhere are invalid from here on.
    if (g_classesEditor && g_classesEditor->Mode() != mode) {
        g_classesEditor->close();
        delete g_classesEditor.data();
    }
    if (!g_classesEditor)
        g_classesEditor = new TfEditKateg(mode);
    ShowEditorWindow(g_classesEditor);
    return g_classesEditor;
}

} // namespace vesk
