/*
 * Edits a course for individuals as a list of entries. The buttons, a double click and typed codes
 * all change the Course object, and fillDst then rebuilds the visible list from it, so the widgets
 * are never the source of the data. SetButtons derives what is allowed from the selected row.
 * OKBtnClick is the handler that calls Save. ShowCourseByCodes is the way in: it lets the user
 * pick a course, turns away those with several legs and announces a map change after the window
 * closes.
 */
#include "courses/ui/Tratestv.h"

#include "courses/CourseAccess.h"
#include "courses/RecordList.h"
#include "courses/ui/EditorWindows.h"
#include "courses/ui/Seznam.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "courses/CoursesNotifier.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <memory>

namespace vesk {

TFTrateStv::TFTrateStv(qint32 courseId, QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FTrateStv"));
    setWindowTitle(L("Stavba trati jednotlivců", "Set single course"));
    HelpContext = 51;
    // Opened before the widgets are made, because the caption, the control list and both combo
    // boxes are filled from it.
    Course.Open(courseId);

    lbCourse = new QLabel(course::Name(Course.Data()), this);
    DstList = new QListWidget(this);
    DstList->setObjectName(QStringLiteral("DstList"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Fixed row captions beside the course list: the start and then 1 to 19, padded to two
    // characters. The list is disabled since it only labels its neighbour.
    ListBox1->addItem(QStringLiteral(" S"));
    for (int i = 1; i <= 19; ++i)
        ListBox1->addItem(QString::number(i).rightJustified(2, QLatin1Char(' ')));
    ListBox1->setEnabled(false);
    ListBox1->setMaximumWidth(36);
    lbControls = new QLabel(L("Všechny kontroly", "All controls"), this);
    SrcList = new QListWidget(this);
    SrcList->setObjectName(QStringLiteral("SrcList"));
    lbControl = new QLabel(L("Kontrola", "Control point"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    lbStart = new QLabel(L("Start", "Start"), this);
    cbStart = new QComboBox(this);
    cbStart->setObjectName(QStringLiteral("cbStart"));
    lbFinish = new QLabel(L("Cíl", "Finish"), this);
    cbFinish = new QComboBox(this);
    cbFinish->setObjectName(QStringLiteral("cbFinish"));
    IncludeBtn = new QPushButton(QStringLiteral(">"), this);
    ExcludeBtn = new QPushButton(QStringLiteral("<"), this);
    IncAllBtn = new QPushButton(QStringLiteral(">>"), this);
    ExAllBtn = new QPushButton(QStringLiteral("<<"), this);
    // A custom button with the OK caption; its click goes to OKBtnClick, which saves before it
    // closes the window.
    OKBtn = new TBitBtn(bkCustom, this);
    OKBtn->setText(TBitBtn::KindCaption(bkOK));
    CancelBtn = new TBitBtn(bkCancel, this);
    HelpBtn = new TBitBtn(bkHelp, this);

    auto *grid = new QGridLayout;
    grid->addWidget(lbControls, 0, 0);
    grid->addWidget(SrcList, 1, 0, 5, 1);
    auto *moves = new QVBoxLayout;
    for (QPushButton *bt : {IncludeBtn, ExcludeBtn, IncAllBtn, ExAllBtn})
        moves->addWidget(bt);
    moves->addStretch(1);
    grid->addLayout(moves, 1, 1, 5, 1);
    grid->addWidget(lbCourse, 0, 2, 1, 2);
    grid->addWidget(ListBox1, 1, 2, 5, 1);
    grid->addWidget(DstList, 1, 3, 5, 1);
    grid->addWidget(lbControl, 6, 0);
    grid->addWidget(Edit1, 7, 0);
    grid->addWidget(lbStart, 6, 2, 1, 2);
    grid->addWidget(cbStart, 7, 2, 1, 2);
    grid->addWidget(lbFinish, 8, 2, 1, 2);
    grid->addWidget(cbFinish, 9, 2, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *bt : {static_cast<QPushButton *>(OKBtn), static_cast<QPushButton *>(CancelBtn),
                            static_cast<QPushButton *>(HelpBtn)})
        buttons->addWidget(bt);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Opening: the combo boxes show their first item; the course keeps its
    // own start and finish until one is chosen.
    SrcList->addItems(Course.SourceCodes);
    for (int s : Course.Starts)
        cbStart->addItem(QString::number(s));
    for (int f : Course.Finishes)
        cbFinish->addItem(QString::number(f));
    fillDst(0);
    if (SrcList->count() > 0)
        SrcList->setCurrentRow(0);

    connect(IncludeBtn, &QPushButton::clicked, this, &TFTrateStv::IncludeBtnClick);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TFTrateStv::ExcludeBtnClick);
    connect(IncAllBtn, &QPushButton::clicked, this, &TFTrateStv::IncAllBtnClick);
    connect(ExAllBtn, &QPushButton::clicked, this, &TFTrateStv::ExAllBtnClick);
    connect(SrcList, &QListWidget::itemDoubleClicked, this, &TFTrateStv::IncludeBtnClick);
    // Return in the code field adds the code and goes no further: the dialog
    // would also press its default button (">") and add the code again.
    Edit1->installEventFilter(this);
    // The activated signal comes only from a choice by the user, so showing the first item does
    // not change the start or finish of the course.
    connect(cbStart, &QComboBox::activated, this, &TFTrateStv::cbStartChange);
    connect(cbFinish, &QComboBox::activated, this, &TFTrateStv::cbFinishChange);
    connect(DstList, &QListWidget::currentRowChanged, this, &TFTrateStv::SetButtons);
    connect(SrcList, &QListWidget::currentRowChanged, this, &TFTrateStv::SetButtons);
    connect(OKBtn, &QPushButton::clicked, this, &TFTrateStv::OKBtnClick);
    FormCreate();
    SetButtons();
}

// Gives -1 when no row is selected; callers have to allow for that.
int TFTrateStv::selectedDst() const { return DstList->currentRow(); }

void TFTrateStv::fillDst(int selected)
{
    // Clearing and refilling would report passing row changes to SetButtons. They are held back,
    // and SetButtons is called once at the end with the final row.
    const QSignalBlocker block(DstList);
    DstList->clear();
    DstList->addItems(Course.Entries());
    // The wanted row is brought into the list: row 5 of a list that now has 4 entries becomes row
    // 3, and -1 becomes 0.
    DstList->setCurrentRow(qBound(0, selected, DstList->count() - 1));
    SetButtons();
}

void TFTrateStv::SetButtons()
{
    const int e = selectedDst();
    // The control list is greyed together with the button, because a double click in it does the
    // same as the button.
    const bool canInclude = Course.CanInclude(e);
    IncludeBtn->setEnabled(canInclude);
    SrcList->setEnabled(canInclude);
    // The count is tested first, so Course is not asked about row -1 of an empty list.
    ExcludeBtn->setEnabled(DstList->count() > 0 && Course.CanExclude(e));
    IncAllBtn->setEnabled(SrcList->count() > 0);
    ExAllBtn->setEnabled(DstList->count() > 0);
}

void TFTrateStv::IncludeBtnClick()
{
    const int e = selectedDst();
    QListWidgetItem *source = SrcList->currentItem();
    // Tested again here because the double click arrives without passing through the button.
    if (!source || !Course.CanInclude(e))
        return;
    // The list text may be padded, hence the trimming. A negative result means there is no new
    // entry to select, and the old row is kept.
    const int entry = Course.Include(source->text().trimmed().toInt(), e);
    fillDst(entry >= 0 ? entry : e);
}

void TFTrateStv::ExcludeBtnClick()
{
    const int e = selectedDst();
    // Selecting the same row number again lets repeated clicks carry on from there. After the last
    // of three entries is removed, row 2 is brought back to row 1.
    if (Course.Exclude(e))
        fillDst(e);
}

// Without a selected row the position would be -1, so 0 is passed instead.
void TFTrateStv::IncAllBtnClick() { Course.IncludeAll(qMax(0, selectedDst())); fillDst(selectedDst()); }

void TFTrateStv::ExAllBtnClick()
{
    Course.ExcludeAll();
    fillDst(0);
}

// Takes a typed code. TypeCode gets the selected row and reports the matching line of the control
// list through source, which stays -1 when there is none.
void TFTrateStv::Edit1Enter()
{
    const int e = selectedDst();
    int source = -1;
    const int entry = Course.TypeCode(Edit1->text(), e, source);
    // A different count shows that the source codes have changed. The list is refilled before its
    // row is set, because clearing it drops the current row.
    if (SrcList->count() != Course.SourceCodes.size()) {
        SrcList->clear();
        SrcList->addItems(Course.SourceCodes);
    }
    if (source >= 0)
        SrcList->setCurrentRow(source);
    if (entry >= 0)
        fillDst(entry);
    // The text stays selected, so the next code typed replaces it and codes can be entered one
    // after another.
    Edit1->selectAll();
}

bool TFTrateStv::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edit1Enter();
            // Returning true stops the key here; other keys take the usual path below.
            return true;
        }
    }
    return TKWMForm::eventFilter(watched, event);
}

void TFTrateStv::cbStartChange()
{
    Course.SetStart(cbStart->currentText().remove(QLatin1Char(' ')).toInt());
    // The list is rebuilt from Course after the change, with the same row selected.
    fillDst(selectedDst());
}

void TFTrateStv::cbFinishChange()
{
    Course.SetFinish(cbFinish->currentText().remove(QLatin1Char(' ')).toInt());
    fillDst(selectedDst());
}

void TFTrateStv::OKBtnClick()
{
    Course.Save();
    accept();
}

void ShowCourseByCodes()
{
    if (RecordCount(rkCourse) <= 0) {
        MyMessageDlg(QString(), L("Tratě nebyly zadány", "No courses"), mtWarning, mbOK);
        return;
    }
    // Clears an earlier choice, which would otherwise be taken for a new one after a cancel.
    ClearRecordListSelection(rkCourse);
    ChooseFromRecordList(L("Trať pro zadání kódů", "Set the course"), rkCourse);
    // A record number of 0 means nothing was picked, and the load is then skipped. The load must
    // come before the leg test, which reads CourseBuf.
    if (SelectedCourseRecord <= 0 || !LoadRecordInPlace(rkCourse, SelectedCourseRecord))
        return;
    // A relay course has forks and legs this window cannot show.
    if (course::Legs(CourseBuf) > 1) {
        MyMessageDlg(QString(),
                     L("Stavba pomocí kódů je možná jen pro tratě jednotlivců", "Only single courses can be set here"),
                     mtInformation, mbOK);
        return;
    }
    auto form = std::make_unique<TFTrateStv>(SelectedCourseRecord);
    form->exec();
    // The window is destroyed before the signal goes out, so receivers run without it. The signal
    // is sent after a cancel too.
    form.reset();
    emit CoursesNotifier().MapViewChanged();
}

} // namespace vesk
