/*
 * Implements the control points editor: a window with two tabs, each holding a grid over the point
 * objects of the current stage. Both grids share a base that collects the record ids of the stage
 * and turns a grid row into a record loaded in the shared ControlBuf. Painting and editing both go
 * through that buffer, so a row has to be read before its fields are touched. An edit changes the
 * buffer and then hands it on with PropagateControlToStages. Switching tabs commits the open edit,
 * reloads the other grid and carries the row position over.
 */
#include "courses/ui/EKontrol.h"

#include "courses/EditorCells.h"
#include "courses/Kontroly.h"
#include "courses/ui/EditorWindows.h"
#include "datastore/fields/ControlDrawingFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "foundation/LangPair.h"
#include "foundation/ScopeGuard.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "foundation/Lang.h"
#include "courses/CoursesPorts.h"

#include <QHeaderView>
#include <QPainter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

namespace F = ControlField;

namespace {

// A QPointer turns null by itself when the window is destroyed, so ShowControlsEditor never reuses
// a dangling pointer.
QPointer<TfEditKontrol> g_controlsEditor;

QString Bool01(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

TPointObjectGrid::TPointObjectGrid(QWidget *parent) : TMyEditGrid(parent) {}

// Rebuilds Records by walking the whole control table and keeping the undeleted objects of
// CurrentStage. It leaves ControlBuf holding whichever record was read last, so callers must read
// their row again.
void TPointObjectGrid::LoadRows()
{
    // The key is stage x 1000 + number: the stage's objects lie together in
    // the first index, in the order of their numbers.
    Records.clear();
    // The selected index is shared state of the table; it is put back after the walk so that other
    // code goes on in its own order.
    const int keep = SelectedIndex(rkControl);
    SelectIndex(rkControl, 1);
    for (qint32 r = FirstRecord(rkControl); r > 0; r = NextRecord(rkControl)) {
        ReadRecordInPlace(rkControl);
        if (!IsRecordDeleted(rkControl) && GetU16(ControlBuf, F::Stage) == CurrentStage)
            Records.push_back(GetRecordId(rkControl));
    }
    SelectIndex(rkControl, keep);
    // One row more than the records, for the header: with 12 objects the rows run from 0 to 12,
    // and row r shows Records[r - 1].
    SetRowCount(int(Records.size()) + 1);
}

// Loads the object of a grid row into ControlBuf and returns whether there is one. The header row,
// a row past the end and a record deleted since LoadRows all give false.
bool TPointObjectGrid::ReadRowObject(int row)
{
    if (row >= 1 && size_t(row) <= Records.size() && LoadRecordInPlace(rkControl, Records[size_t(row - 1)]) &&
        !IsRecordDeleted(rkControl))
        return true;
    // Clears the buffer so that a failed read can't leave the fields of the previous row to be
    // taken for this one.
    ClearRecord(rkControl);
    return false;
}

// Handles what both grids have in common and returns true when the cell is finished. On false,
// ControlBuf holds the row's object and the caller fills in the data column. A row without an
// object counts as finished, with empty text.
bool TPointObjectGrid::FixedCell(int col, int row, QString &text, const char *const (*headers)[2], int count)
{
    text.clear();
    if (row == 0) {
        if (col >= 1 && col <= count)
            text = L(headers[col - 1][0], headers[col - 1][1]);
        return true;
    }
    const bool found = ReadRowObject(row);
    if (col == 0) {
        if (found)
            text = PointObjectLabel(GetU16(ControlBuf, F::Number));
        return true;
    }
    return !found;
}

// ---- General

TKontrolGrid::TKontrolGrid(QWidget *parent) : TPointObjectGrid(parent)
{
    SetColCount(10);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setDefaultSectionSize(55);
    SetColWidth(5, 65);
    ColKind[1] = ColKind[2] = ckNumber;
    ColKind[3] = ColKind[6] = ColKind[7] = ckDigits;
    ColKind[4] = ckOwnerPopup;
    ColKind[5] = ColKind[8] = ColKind[9] = ckCheckBox;
    ColMaxLen[1] = ColMaxLen[2] = 8;
    ColMaxLen[3] = 2;
    ColMaxLen[6] = ColMaxLen[7] = 3;
    LoadRows();
}

void TKontrolGrid::GetCellText(int col, int row, QString &text)
{
    static const char *const headers[][2] = {{"  X", "  X"},
                                             {"  Y", "  Y"},
                                             {"Skupina", "Group"},
                                             {"Vzor ražení", "Punch pattern"},
                                             {"Stejný e-kód", "Same e-code"},
                                             {"Kód", "Code"},
                                             {"Bodů", "Points"},
                                             {"Nepracuje", "Out of order"},
                                             {"Rádio", "Radio"}};
    if (FixedCell(col, row, text, headers, 9))
        return;
    switch (col) {
    // Padded to five characters with two decimals, so 1.5 becomes " 1.50".
    case 1: text = QStringLiteral("%1").arg(GetReal(ControlBuf, F::X), 5, 'f', 2); break;
    case 2: text = QStringLiteral("%1").arg(GetReal(ControlBuf, F::Y), 5, 'f', 2); break;
    case 3: text = QString::number(ControlBuf[F::Group]); break;
    case 4:
        text = GetText(ControlBuf, F::PunchPattern, 3);
        // The grid asks twice while it paints an owner-drawn cell; the
        // second time the cell is drawn.
        if (Canvas() && (m_ownerPass = !m_ownerPass) == false) {
            // The flag flips at each call with a canvas: the call that turns it true only returns
            // the text, the next one turns it false and draws.
            const QRect r = CellRect();
            Canvas()->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
            if (!text.isEmpty())
                CoursesPorts.DrawPunchPattern(r.left() + 16, r.top() + 1, Canvas(), 1, 17, 17, text);
        }
        break;
    case 5: text = Bool01(ControlBuf[F::SameECode]); break;
    case 6: text = QString::number(GetU16(ControlBuf, F::ECode)); break;
    case 7: text = QString::number(ControlBuf[F::Points]); break;
    case 8: text = Bool01(ControlBuf[F::OutOfOrder]); break;
    case 9: text = Bool01(ControlBuf[F::Radio]); break;
    default: break;
    }
}

void TKontrolGrid::SetCellText(int col, int row, const QString &text)
{
    // Runs on every way out, so a refused or cancelled entry is also followed by ShowStoredValue.
    const TScopeGuard shown([&] { ShowStoredValue(this, col, row); });
    if (!ReadRowObject(row))
        return;
    qint64 value = 0;
    switch (col) {
    case 1: SetReal(ControlBuf, F::X, CellRealNumber(text)); break;
    case 2: SetReal(ControlBuf, F::Y, CellRealNumber(text)); break;
    case 3:
    case 7:
        // Both fields are single bytes: an entry such as 300 is refused here instead of being cut
        // down by the cast.
        if (!CellWholeNumber(text, 0, ByteMax, value))
            return;
        ControlBuf[col == 3 ? F::Group : F::Points] = quint8(value);
        break;
    case 4: {
        // The typed text is ignored in this column; the pattern comes from the chooser, which
        // starts from the stored one.
        const QString chosen = CoursesPorts.SelectPunchPattern(GetText(ControlBuf, F::PunchPattern, 3));
        // ControlBuf is shared and may hold another record once the chooser returns, so the row is
        // read again before it is changed.
        ReadRowObject(row);
        // "-1" means nothing was chosen, and the stored pattern stays. An empty answer does get
        // stored.
        if (chosen == QLatin1String("-1"))
            return;
        SetText(ControlBuf, F::PunchPattern, 3, chosen.left(3));
        break;
    }
    case 6:
        if (!CellWholeNumber(text, 0, WordMax, value))
            return;
        SetU16(ControlBuf, F::ECode, quint16(value));
        break;
    case 5: ControlBuf[F::SameECode] = text == QLatin1String("1"); break;
    case 8: ControlBuf[F::OutOfOrder] = text == QLatin1String("1"); break;
    case 9: ControlBuf[F::Radio] = text == QLatin1String("1"); break;
    default: return;
    }
    // Reached only with an accepted value in ControlBuf; the refusals above return first.
    PropagateControlToStages();
}

// ---- Textual descriptions

TPopisyGrid::TPopisyGrid(QWidget *parent) : TPointObjectGrid(parent)
{
    SetColCount(3);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setDefaultSectionSize(60);
    SetColWidth(1, 380);
    SetColWidth(2, 90);
    ColKind[1] = ckText;
    ColKind[2] = ckCheckBox;
    ColMaxLen[1] = 50;
    LoadRows();
}

void TPopisyGrid::GetCellText(int col, int row, QString &text)
{
    static const char *const headers[][2] = {{"Slovní popis", "Textual description"}, {"Použít", "Use text"}};
    if (FixedCell(col, row, text, headers, 2))
        return;
    if (col == 1)
        text = GetText(ControlBuf, F::Text, 40);
    else if (col == 2)
        text = Bool01(ControlBuf[F::UseText]);
}

// Follows the same order as the General grid: read the row, change ControlBuf, propagate. Column 0
// returns without storing.
void TPopisyGrid::SetCellText(int col, int row, const QString &text)
{
    const TScopeGuard shown([&] { ShowStoredValue(this, col, row); });
    if (!ReadRowObject(row))
        return;
    if (col == 1)
        SetText(ControlBuf, F::Text, 40, text.left(40));
    else if (col == 2)
        ControlBuf[F::UseText] = text == QLatin1String("1");
    else
        return;
    PropagateControlToStages();
}

// ---- the window

TfEditKontrol::TfEditKontrol(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("fEditKontrol"));
    setWindowTitle(L("Bodové objekty - kontroly", "Point objects - control points"));
    HelpContext = 401;
    RememberPosition = true;
    PlaceEditorWindow(this);
    resize(640, 420);
    PageControl1 = new QTabWidget(this);
    // Created without a parent because addTab takes the grids over; they are destroyed along with
    // the tab widget.
    Grid = new TKontrolGrid;
    TextGrid = new TPopisyGrid;
    PageControl1->addTab(Grid, L("Obecné", "General"));
    PageControl1->addTab(TextGrid, L("Slovní popisy", "Textual descriptions"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);
    // Connected after the tabs are added, since adding the first tab already emits currentChanged.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfEditKontrol::TabChanged);
    FormCreate();
    Grid->setFocus();
}

void TfEditKontrol::TabChanged(int index)
{
    // Tab 0 is the General grid. The grid being left comes from m_lastTab, because the signal only
    // tells the new index.
    TPointObjectGrid *from = m_lastTab == 0 ? static_cast<TPointObjectGrid *>(Grid) : TextGrid;
    TPointObjectGrid *to = index == 0 ? static_cast<TPointObjectGrid *>(Grid) : TextGrid;
    m_lastTab = index;
    // Must come before LoadRows of the other grid, which reads through the same ControlBuf and
    // should see the committed value.
    from->CommitEdit();
    const int row = from->Row();
    const int top = from->TopRow();
    to->LoadRows();
    // The reload may give fewer rows than before; then the remembered row is skipped and the grid
    // keeps its own selection.
    if (row >= 1 && row < to->RowCount())
        to->GotoCell(1, row);
    to->SetTopRow(top);
    to->viewport()->update();
    to->setFocus();
}

TfEditKontrol *ShowControlsEditor()
{
    if (!g_controlsEditor)
        g_controlsEditor = new TfEditKontrol;
    ShowEditorWindow(g_controlsEditor);
    return g_controlsEditor;
}

} // namespace vesk
