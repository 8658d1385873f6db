/*
 * Provides two dialogs for pin-punch patterns: an editor that steps through the pattern file and
 * changes it, and a grid from which one pattern is chosen by name. The editor shows one record at
 * a time as check boxes; m_pos is its number from 1, or 0 for a blank form, and Save and Delete
 * find their record by the name in the field. The chooser numbers its cells row by row, and its
 * delegate and SelectedNumber must agree on that numbering. The courses code reaches the chooser
 * and the pattern drawing through CoursesPorts.
 */
#include "descriptions/ui/Punc_frm.h"

#include "courses/EditorCells.h"
#include "foundation/Errors.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "courses/CoursesPorts.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace vesk {

namespace {

constexpr int PinPitch = 24;
constexpr int CellSize = 30;

void ShowFileError(const EVeskError &e) { MyMessageDlg(QString(), e.message(), mtError, mbOK); }

// Paints each cell of the choice grid as the pattern of its number.
class TPunchCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        // Row by row from 1, so the second row starts at Columns + 1. SelectedNumber uses the same
        // formula; if the two differed, the user would get another pattern than the one seen.
        const int n = index.row() * TfSelectPunch::Columns + index.column() + 1;
        DrawPunchPattern(option.rect.left(), option.rect.top(), painter, plByNumber, CellSize, CellSize,
                         QString::number(n));
    }
};

} // namespace

// ---- the editor

TPunchEditDlg::TPunchEditDlg(QWidget *parent) : TKWMForm(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PunchEditDlg"));
    setModal(true);
    HelpContext = 930;
    setFixedSize(2 * 8 + PunchGrid * PinPitch + 100, 2 * 8 + PunchGrid * PinPitch + 70);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setGeometry(8, 8, PunchGrid * PinPitch + 8, PunchGrid * PinPitch + 8);
    // Index i runs along the rows of the grid and is also the pin's place in the record, so
    // ShowPattern and StorePattern rely on this order.
    for (int i = 0; i < PunchPinCount; ++i) {
        CheckBox[i] = new QCheckBox(this);
        CheckBox[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        CheckBox[i]->setGeometry(14 + (i % PunchGrid) * PinPitch, 14 + (i / PunchGrid) * PinPitch, 20, 20);
    }
    const int below = 8 + PunchGrid * PinPitch + 16;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, below, 60, 22);
    btPrevious = new QPushButton(QStringLiteral("<"), this);
    btPrevious->setObjectName(QStringLiteral("btPrevious"));
    btPrevious->setGeometry(76, below, 28, 22);
    btNext = new QPushButton(QStringLiteral(">"), this);
    btNext->setObjectName(QStringLiteral("btNext"));
    btNext->setGeometry(108, below, 28, 22);
    const int right = 8 + PunchGrid * PinPitch + 20;
    btSave = new QPushButton(this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setGeometry(right, 8, 80, 26);
    btDelete = new QPushButton(this);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    btDelete->setGeometry(right, 40, 80, 26);
    CancelBtn = new TBitBtn(bkCancel, this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(right, below, 80, 26);
    connect(btSave, &QPushButton::clicked, this, &TPunchEditDlg::btSaveClick);
    connect(btDelete, &QPushButton::clicked, this, &TPunchEditDlg::btDeleteClick);
    connect(btPrevious, &QPushButton::clicked, this, &TPunchEditDlg::btPreviousClick);
    connect(btNext, &QPushButton::clicked, this, &TPunchEditDlg::btNextClick);
    FormCreate();
    setWindowTitle(L("Editace vzorů ražení", "Edit punches"));
    btSave->setText(L("Ulož", "Save"));
    btDelete->setText(L("Smaž", "Delete"));

    // Comes last because ShowRecord fills the widgets made above. An EVeskError thrown here leaves
    // the constructor and is reported by RunPunchEditDlg before a window is shown.
    m_file = std::make_unique<TPunchPatternFile>(PunchPatternFile());
    ShowRecord(m_file->Count() > 0 ? 1 : 0);
}

TPunchEditDlg::~TPunchEditDlg() = default;

void TPunchEditDlg::ShowPattern(const TPunchPatternRec &rec)
{
    Edit1->setText(PunchPatternName(rec));
    // A nonzero byte counts as a pin.
    for (int i = 0; i < PunchPinCount; ++i)
        CheckBox[i]->setChecked(rec[size_t(PunchPinsOffset + i)] != 0);
}

TPunchPatternRec TPunchEditDlg::StorePattern() const
{
    std::array<bool, PunchPinCount> pins{};
    for (int i = 0; i < PunchPinCount; ++i)
        pins[size_t(i)] = CheckBox[i]->isChecked();
    return MakePunchPattern(FormName(), pins);
}

// Save, the search for an existing name and Delete all take the name from here, cut to the same
// length, so a long name typed again finds the record it was saved under.
QString TPunchEditDlg::FormName() const { return Edit1->text().left(PunchNameMax); }

// A number outside 1 to Count gives a blank form with m_pos 0. Whatever the form held is replaced,
// as only btSaveClick writes it to the file.
void TPunchEditDlg::ShowRecord(int n)
{
    if (n >= 1 && n <= m_file->Count()) {
        m_pos = n;
        ShowPattern(m_file->Record(n));
    } else {
        m_pos = 0;
        ShowPattern(TPunchPatternRec{});
    }
    UpdateNavigation();
}

// With 3 records, position 1 enables Next alone, 2 both buttons and 3 Previous alone. A blank form
// at 0 can still go on to record 1.
void TPunchEditDlg::UpdateNavigation()
{
    btNext->setEnabled(m_pos < m_file->Count());
    btPrevious->setEnabled(m_pos > 1);
}

void TPunchEditDlg::btNextClick()
{
    if (m_pos < m_file->Count())
        ShowRecord(m_pos + 1);
    UpdateNavigation();
}

void TPunchEditDlg::btPreviousClick()
{
    if (m_pos > 1)
        ShowRecord(m_pos - 1);
    UpdateNavigation();
}

void TPunchEditDlg::btSaveClick()
{
    if (Edit1->text().isEmpty()) {
        MyMessageDlg(QString(), L("Není zadán název", "Name was not entered"), mtWarning, mbOK);
        return;
    }
    const QString name = FormName();
    // The name decides which record is written, not m_pos: saving a shown pattern under a new name
    // adds a record and leaves the old one. With 5 patterns a new name goes to number 6.
    int n = m_file->FindByName(name);
    if (n > 0) {
        const QString question =
            L("Vzor %s již existuje. Přepsat?", "Pattern %s already exist. Overwrite it?").replace(QLatin1String("%s"), name);
        if (MyMessageDlg(QString(), question, mtConfirmation, mbYes | mbNo) != mrYes)
            return;
    } else {
        n = m_file->Count() + 1;
    }
    try {
        m_file->Write(n, StorePattern());
        // Reached when Write has not thrown; after an error the position stays on the earlier
        // record and the form keeps its contents.
        m_pos = n;
    } catch (const EVeskError &e) {
        ShowFileError(e);
    }
    UpdateNavigation();
}

void TPunchEditDlg::btDeleteClick()
{
    if (m_file->Count() == 0)
        return;
    try {
        // Deletes by the name in the field, which may differ from the record last shown. On an
        // error the form stays as it is.
        m_file->DeleteName(FormName());
    } catch (const EVeskError &e) {
        ShowFileError(e);
        return;
    }
    // The numbers may have shifted, so start again from the first record, or from a blank form
    // when the file is now empty.
    ShowRecord(m_file->Count() > 0 ? 1 : 0);
}

void RunPunchEditDlg()
{
    // Declared outside the try block so that the dialog outlives it; errors from construction are
    // caught here, those from Save and Delete in their own handlers.
    std::unique_ptr<TPunchEditDlg> dialog;
    try {
        dialog = std::make_unique<TPunchEditDlg>();
    } catch (const EVeskError &e) {
        ShowFileError(e);
        return;
    }
    dialog->exec();
}

// ---- the choice

TfSelectPunch::TfSelectPunch(const QString &nameInUse, QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("fSelectPunch"));
    setModal(true);
    std::vector<TPunchPatternRec> records;
    ReadPunchPatterns(PunchPatternSource(), records);
    const int count = int(records.size());
    // Rounds up to whole rows: exactly Columns patterns need one row, one more needs two. With no
    // patterns the division gives 0 and one row remains.
    sgPunch = new QTableWidget((count - 1) / Columns + 1, Columns, this);
    sgPunch->setObjectName(QStringLiteral("sgPunch"));
    sgPunch->horizontalHeader()->hide();
    sgPunch->verticalHeader()->hide();
    sgPunch->horizontalHeader()->setMinimumSectionSize(CellSize);
    sgPunch->verticalHeader()->setMinimumSectionSize(CellSize);
    sgPunch->horizontalHeader()->setDefaultSectionSize(CellSize);
    sgPunch->verticalHeader()->setDefaultSectionSize(CellSize);
    sgPunch->setSelectionMode(QAbstractItemView::SingleSelection);
    sgPunch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPunch->setItemDelegate(new TPunchCellDelegate(sgPunch));
    sgPunch->setGeometry(8, 8, Columns * CellSize + 4, 4 * CellSize + 4);
    // When the name is not found the first cell is preselected; of several equal names the first
    // wins.
    int selected = 0;
    for (int n = 1; n <= count; ++n)
        if (PunchPatternName(records[size_t(n - 1)]) == nameInUse) {
            selected = n - 1;
            break;
        }
    sgPunch->setCurrentCell(selected / Columns, selected % Columns);
    // Closing a dialog this way does not give the OK result, so the flag tells SelectPunchPattern
    // that a choice was made.
    connect(sgPunch, &QTableWidget::cellDoubleClicked, this, [this] {
        DoubleClicked = true;
        close();
    });
    OKBtn = new TBitBtn(bkOK, this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(Columns * CellSize - 160, 4 * CellSize + 20, 80, 26);
    CancelBtn = new TBitBtn(bkCancel, this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(Columns * CellSize - 70, 4 * CellSize + 20, 80, 26);
    setFixedSize(Columns * CellSize + 20, 4 * CellSize + 56);
    FormCreate();
    setWindowTitle(L("Vybrat vzor ražení", "Select punch pattern"));
    CancelBtn->setText(L("Storno", "Cancel"));
}

int TfSelectPunch::SelectedNumber() const
{
    // Without a current cell Qt reports -1 for row and column; both are raised to 0, which gives
    // pattern 1.
    return qMax(0, sgPunch->currentRow()) * Columns + qMax(0, sgPunch->currentColumn()) + 1;
}

QString SelectPunchPattern(const QString &nameInUse)
{
    // "-1" stands for no choice, both when there is no pattern source to show and when the dialog
    // is cancelled, so callers must test for it before using the result as a name.
    if (PunchPatternSource().isEmpty())
        return QStringLiteral("-1");
    TfSelectPunch form(nameInUse);
    const int result = form.exec();
    if (result != mrOk && !form.DoubleClicked)
        return QStringLiteral("-1");
    return PunchPatternNameAt(form.SelectedNumber());
}

void InstallPunchPatternWindows()
{
    CoursesPorts.SelectPunchPattern = SelectPunchPattern;
    CoursesPorts.DrawPunchPattern = DrawPunchPattern;
}

} // namespace vesk
