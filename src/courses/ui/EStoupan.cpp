/*
 * Shows the legs of one course branch and stores the climb typed for each direction of a leg.
 * Choosing a course refills the branch list and choosing a branch reloads the grid; both end in
 * FillGrid, which loads the course into the shared CurrentCourse and copies it into the grid. The
 * grid asks the form for the unit and contour interval whenever it formats or stores a cell, so a
 * change of either needs just a repaint. ShowClimbEditor runs the window modally, and the settings
 * are written once when it ends.
 */
#include "courses/ui/EStoupan.h"

#include "courses/ClimbEntry.h"
#include "courses/CourseAccess.h"
#include "courses/ui/EditorWindows.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseFields.h"
#include "foundation/LangPair.h"
#include "foundation/VeskConfig.h"
#include "foundation/ui/MySpin.h"
#include "courses/CoursesPorts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace vesk {

namespace C = CourseField;

// ---- the grid

TStoupGrid::TStoupGrid(TfEditStoupani *form, QWidget *parent) : TMyEditGrid(parent), m_form(form)
{
    SetColCount(5);
    horizontalHeader()->setDefaultSectionSize(40);
    verticalHeader()->setDefaultSectionSize(18);
    ColKind[3] = ckDigits;
    ColKind[4] = ckText;
    ColEditable[1] = ColEditable[2] = false;
    ColEditable[3] = ColEditable[4] = true;
    // cellClicked counts data rows from 0, while the grid's own row 0 is the header: the first leg
    // arrives as 0 and becomes row 1.
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int) { GridClick(row + 1); });
}

// Row r is the leg from Codes[r - 1] to Codes[r], so row 1 joins the first two positions. The
// bound is on r, the larger index, which keeps ToCode within the positions too; a row outside
// gives 0.
int TStoupGrid::FromCode(int row) const
{
    return row >= 1 && row < CoursePositionCount ? Course.Codes[size_t(row - 1)] : 0;
}

int TStoupGrid::ToCode(int row) const { return row >= 1 && row < CoursePositionCount ? Course.Codes[size_t(row)] : 0; }

void TStoupGrid::GetCellText(int col, int row, QString &text)
{
    text.clear();
    if (row == 0) {
        static const char *const headers[][2] = {
            {"Bod", "Point"}, {"Kontrola", "Control"}, {"Kód", "Code"}, {"Stoupání", "Climb"}, {"Klesání", "Failing"}};
        if (col >= 0 && col <= 4)
            text = L(headers[col][0], headers[col][1]);
        return;
    }
    if (row >= CoursePositionCount)
        return;
    switch (col) {
    case 0: text = QString::number(row); break;
    case 1:
        if (Course.ControlOrdinal[size_t(row)] != 0)
            text = QString::number(Course.ControlOrdinal[size_t(row)]);
        break;
    case 2: text = QString::number(ToCode(row)); break;
    case 3: text = LegClimbText(FromCode(row), ToCode(row), m_form->Contours(), m_form->Interval()); break;
    // The descent is the climb of the same leg taken backwards: for a leg from 31 to 45 this asks
    // for 45 to 31.
    case 4: text = LegClimbText(ToCode(row), FromCode(row), m_form->Contours(), m_form->Interval()); break;
    default: break;
    }
}

void TStoupGrid::SetCellText(int col, int row, const QString &text)
{
    if (row < 1 || row >= CoursePositionCount || (col != 3 && col != 4))
        return;
    // Typing in column 4 swaps the ends, matching the way GetCellText reads that column.
    const int from = col == 3 ? FromCode(row) : ToCode(row);
    const int to = col == 3 ? ToCode(row) : FromCode(row);
    SetLegClimb(m_form->CourseName(), from, to, text, m_form->Contours(), m_form->Interval());
    ShowStoredValue(this, col, row);
}

void TStoupGrid::GridClick(int row)
{
    if (row < 1 || row >= RowCount())
        return;
    m_form->lbInfo->setText(QString::number(FromCode(row)) + QStringLiteral(" -> ") + QString::number(ToCode(row)));
    if (CoursesPorts.ShowLegOnMap) {
        // The leg clicked, whatever the waiting events do to the window.
        const int from = FromCode(row);
        const int to = ToCode(row);
        // Handling pending events can destroy the grid; self then turns null and the map call is
        // skipped.
        const QPointer<TStoupGrid> self(this);
        QCoreApplication::processEvents();
        if (self)
            CoursesPorts.ShowLegOnMap(from, to);
    }
}

// ---- the window

TfEditStoupani::TfEditStoupani(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("fEditStoupani"));
    setWindowTitle(L("Zadání stoupání", "Enter climbing"));
    HelpContext = 301;
    resize(360, 460);
    auto *top = new QGridLayout;
    lbCourses = new QLabel(L("Tratě", "Courses"), this);
    cbCourse = new QComboBox(this);
    cbCourse->setObjectName(QStringLiteral("cbCourse"));
    lbBranches = new QLabel(L("Větve", "Branches"), this);
    cbBranches = new QComboBox(this);
    cbBranches->setObjectName(QStringLiteral("cbBranches"));
    rg1 = new TRadioGroup(this);
    rg1->setObjectName(QStringLiteral("rg1"));
    rg1->setTitle(L("Způsob zadávání", "Type of entering"));
    rg1->SetItems({L("Metry", "Metres"), L("Vrstevnice", "Contours")});
    lbEkvidistance = new QLabel(L("Ekvidistance", "Equidistantiton"), this);
    seEkv = new TMySpinEdit(this);
    seEkv->setObjectName(QStringLiteral("seEkv"));
    seEkv->MinValue = 1;
    seEkv->MaxValue = 255;
    seEkv->Devider = 1;
    seEkv->Decimal = 0;
    lbInfo = new QLabel(this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    top->addWidget(lbCourses, 0, 0);
    top->addWidget(cbCourse, 1, 0);
    top->addWidget(lbBranches, 0, 1);
    top->addWidget(cbBranches, 1, 1);
    top->addWidget(rg1, 0, 2, 3, 1);
    top->addWidget(lbEkvidistance, 2, 0);
    top->addWidget(seEkv, 2, 1);
    top->addWidget(lbInfo, 3, 0, 1, 3);
    Grid = new TStoupGrid(this, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 4, 1, 1);
    layout->addLayout(top);
    layout->addWidget(Grid, 1);

    // Opening
    seEkv->SetValue(ContourInterval());
    // The scan needs index 1, so the index selected before it is remembered and put back
    // afterwards for the code that relies on it.
    const int keep = SelectedIndex(rkCourse);
    SelectIndex(rkCourse, 1);
    for (qint32 n = 1; n <= LastRecordNo(rkCourse); ++n)
        if (LoadRecordInPlace(rkCourse, n) && !IsRecordDeleted(rkCourse)
            && GetU16(CourseBuf, C::Stage) == CurrentStage)
            cbCourse->addItem(course::Name(CourseBuf));
    SelectIndex(rkCourse, keep);
    rg1->SetItemIndex(VeskConfig.UseContourEnter ? 1 : 0);
    // Connected after the list is filled, because adding the first item to an empty combo box
    // changes its index and would call cbCourseChange too early; the call at the end does the
    // first load.
    connect(cbCourse, &QComboBox::currentIndexChanged, this, &TfEditStoupani::cbCourseChange);
    connect(cbBranches, &QComboBox::currentIndexChanged, this, &TfEditStoupani::cbBranchesChange);
    connect(rg1, &TRadioGroup::ItemClicked, Grid, [this] { Grid->viewport()->update(); });
    connect(seEkv, &QLineEdit::textChanged, Grid, [this] { Grid->viewport()->update(); });
    FormCreate();
    cbCourseChange();
}

TfEditStoupani::~TfEditStoupani() = default;

bool TfEditStoupani::Contours() const { return rg1->ItemIndex() == 1; }

// Bounded here whatever the box holds: a value of 0 counts as 1 and 300 as 255.
int TfEditStoupani::Interval() const { return qBound(1, seEkv->Value(), 255); }

QString TfEditStoupani::CourseName() const { return cbCourse->currentText(); }

void TfEditStoupani::cbCourseChange()
{
    const QString name = CourseName();
    if (CoursesPorts.ChooseToolBarCourse && !name.isEmpty())
        CoursesPorts.ChooseToolBarCourse(name);
    // A course that is not found or cannot be loaded counts as having one branch, which hides the
    // branch box.
    int branches = 1;
    const qint32 id = FindCourseByName(CurrentStage, name);
    if (id > 0 && LoadRecordInPlace(rkCourse, id))
        branches = course::Branches(CourseBuf);
    // Clearing and refilling would fire cbBranchesChange for half-built lists; with the signals
    // blocked, the grid is filled once, by the explicit call below.
    const QSignalBlocker block(cbBranches);
    cbBranches->clear();
    for (int b = 1; b <= branches; ++b)
        cbBranches->addItem(QString::number(b));
    cbBranches->setCurrentIndex(0);
    lbBranches->setVisible(branches > 1);
    cbBranches->setVisible(branches > 1);
    FillGrid();
}

void TfEditStoupani::cbBranchesChange() { FillGrid(); }

void TfEditStoupani::FillGrid()
{
    Grid->CommitEdit();
    ClearCourseBuffer(Grid->Course);
    const qint32 id = FindCourseByName(CurrentStage, CourseName());
    int rows = 0;
    if (id > 0) {
        LoadCourseByIdFlagsFirst(true, true, id, false, 1, 0, cbBranches->currentIndex() + 1, 1);
        Grid->Course = CurrentCourse;
        // With Len at 10 there are 11 leg rows, and the header makes 12 grid rows; without a
        // course the header alone remains.
        rows = Grid->Course.Len + 1;
    }
    Grid->SetRowCount(rows + 1);
    Grid->viewport()->update();
    Grid->RefreshEditor();
}

void TfEditStoupani::StoreSettings()
{
    // Both closeEvent and ShowClimbEditor call this, so that a dialog ended in another way is
    // stored too; the flag lets the first call do the work.
    if (m_stored)
        return;
    m_stored = true;
    Grid->CommitEdit();
    SetContourInterval(Interval());
    VeskConfig.UseContourEnter = Contours();
    WriteVeskConfig();
}

void TfEditStoupani::closeEvent(QCloseEvent *event)
{
    StoreSettings();
    TKWMForm::closeEvent(event);
}

void ShowClimbEditor()
{
    auto form = std::make_unique<TfEditStoupani>();
    form->exec();
    form->StoreSettings();
}

} // namespace vesk
