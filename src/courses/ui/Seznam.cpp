/*
 * Shows the records of one kind in a modal list and stores the chosen one as the selection of that
 * kind. ShowRecordList clears the old selection first, so a caller can tell a cancel from a
 * choice, and then finds the record by the number of the list line. ChooseFromRecordList prefers
 * the installed port, while the Select functions open the window directly.
 */
#include "courses/ui/Seznam.h"

#include "courses/RecordList.h"
#include "datastore/DataV.h"
#include "foundation/Prompts.h"
#include "courses/CoursesPorts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

namespace vesk {

TF_Seznam::TF_Seznam(int kind, const QString &title, QWidget *parent) : TKWMForm(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("F_Seznam"));
    setWindowTitle(title);
    resize(430, 270);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Short names in columns, as many as fit.
    ListBox1->setFlow(QListView::TopToBottom);
    ListBox1->setWrapping(true);
    ListBox1->setResizeMode(QListView::Adjust);
    // Uses the width set by resize above, so that call must come first. From 430 pixels clubs get
    // cells of 107 and the other kinds 71.
    ListBox1->setGridSize(QSize(width() / (kind == rkClub ? 4 : 6), 18));
    ListBox1->setFont(QFont(QStringLiteral("Microsoft Sans Serif")));
    BitBtn1 = new TBitBtn(bkOK, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new TBitBtn(bkCancel, this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(buttons);
    for (const TRecordListEntry &entry : RecordListEntries(kind))
        ListBox1->addItem(entry.Text);
    // With the first line preselected, OK works at once. An empty list keeps line -1, which
    // ShowRecordList ignores.
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    FormCreate();
}

void TF_Seznam::ListBox1DblClick() { done(mrOk); }

void ShowRecordList(const QString &title, int kind)
{
    ClearRecordListSelection(kind);
    TF_Seznam form(kind, title, QApplication::activeWindow());
    if (form.exec() != mrOk)
        return;
    const int line = form.ListBox1->currentRow();
    // The records are walked again; the line's record sets the globals.
    const std::vector<TRecordListEntry> entries = RecordListEntries(kind);
    // The line number fits only while both walks give the same order; the size test covers a list
    // that has become shorter.
    if (line >= 0 && size_t(line) < entries.size())
        SetRecordListSelection(kind, entries[size_t(line)]);
}

void ChooseFromRecordList(const QString &title, int kind)
{
    if (CoursesPorts.ShowRecordList)
        CoursesPorts.ShowRecordList(title, kind);
    else
        ShowRecordList(title, kind);
}

void SelectClassFromList(const QString &title) { ShowRecordList(title, rkClass); }
void SelectCourseFromList(const QString &title) { ShowRecordList(title, rkCourse); }
void SelectClubFromList(const QString &title) { ShowRecordList(title, rkClub); }

void InstallRecordListWindow() { CoursesPorts.ShowRecordList = ShowRecordList; }

} // namespace vesk
