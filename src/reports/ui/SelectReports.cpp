/*
 * Lets the user pick classes or clubs from a grouped tree into a list and gives the chosen names
 * back to the report dialogs. Tree members and list rows both carry the full source line as hidden
 * data, while the text shown is only a caption made from it. Adding copies that line from tree to
 * list, and Chosen turns the lines into names once the dialog has closed with OK. The OK button
 * follows the list, so whatever changes the list must call updateButtons afterwards.
 */
#include "reports/ui/SelectReports.h"

#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "reports/ReportDialogs.h"
#include "reports/ReportsPorts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {
// Used for the rows of the chosen list as well, so a line passes from tree to list unchanged.
constexpr int LineRole = Qt::UserRole;     // the full tree line of a member
constexpr int GroupRole = Qt::UserRole + 1; // set on group nodes
} // namespace

TFSelectReports::TFSelectReports(int Kind, const QString &Caption, QWidget *parent) : TKWMForm(parent), m_kind(Kind)
{
    setObjectName(QStringLiteral("FSelectReports"));
    setWindowTitle(Caption);
    resize(560, 420);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    auto makeButton = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    btnAdd = makeButton(QStringLiteral(">"), "btnAdd");
    btnAddAll = makeButton(QStringLiteral(">>"), "btnAddAll");
    btnRemove = makeButton(QStringLiteral("<"), "btnRemove");
    btnClear = makeButton(QStringLiteral("<<"), "btnClear");
    btnExpand = makeButton(QString(), "btnExpand");
    BitBtn1 = new TBitBtn(bkOK, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setText(GetLangText(QStringLiteral("Dokončit"), QStringLiteral("Finish")));
    BitBtn2 = new TBitBtn(bkCancel, this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    // Group nodes get only the group mark and members only their line; AddNode tells the two apart
    // by that mark.
    for (const TPickerGroup &group : ReportPickerGroups(ReportPickerLines(Kind))) {
        auto *node = new QTreeWidgetItem(TreeView1, {group.Caption});
        node->setData(0, GroupRole, true);
        for (const QString &line : group.Lines) {
            auto *child = new QTreeWidgetItem(node, {ReportPickerCaption(Kind, line)});
            child->setData(0, LineRole, line);
        }
    }

    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    for (QPushButton *b : {btnAdd, btnAddAll, btnRemove, btnClear})
        middle->addWidget(b);
    middle->addStretch(1);
    auto *panes = new QHBoxLayout;
    panes->addWidget(TreeView1, 1);
    panes->addLayout(middle);
    panes->addWidget(ListBox1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnExpand);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addLayout(buttons);

    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { AddNode(item); });
    // With nothing current in the tree this passes null, which AddNode ignores.
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddNode(TreeView1->currentItem()); });
    connect(btnAddAll, &QPushButton::clicked, this, &TFSelectReports::AddAll);
    connect(btnRemove, &QPushButton::clicked, this, &TFSelectReports::RemoveSelected);
    connect(btnClear, &QPushButton::clicked, this, &TFSelectReports::ClearChosen);
    connect(btnExpand, &QPushButton::clicked, this, &TFSelectReports::ToggleExpanded);

    // The flag starts false, so this first call turns it true, opens the tree and gives the button
    // its first text. It must come after the tree is filled, because expandAll works on the nodes
    // already there.
    ToggleExpanded(); // opens fully expanded
    updateButtons();
    FormCreate();
}

// Giving the list as parent appends the row and makes the list its owner. Nothing looks for
// duplicates: a member added twice stands there twice and comes back twice from Chosen.
void TFSelectReports::appendLine(const QString &line)
{
    auto *item = new QListWidgetItem(ReportPickerCaption(m_kind, line), ListBox1);
    item->setData(LineRole, line);
}

// A group node adds its members in tree order and never its own caption; a member node adds just
// itself. The tree is left as it was.
void TFSelectReports::AddNode(QTreeWidgetItem *node)
{
    if (!node)
        return;
    if (node->data(0, GroupRole).toBool()) {
        for (int i = 0; i < node->childCount(); ++i)
            appendLine(node->child(i)->data(0, LineRole).toString());
    } else {
        appendLine(node->data(0, LineRole).toString());
    }
    updateButtons();
}

// Goes through the top nodes, which are all groups, so groups of 3 and 2 members add 5 rows behind
// those already chosen.
void TFSelectReports::AddAll()
{
    for (int g = 0; g < TreeView1->topLevelItemCount(); ++g)
        AddNode(TreeView1->topLevelItem(g));
}

void TFSelectReports::RemoveSelected()
{
    // Deleting an item also takes it out of its list widget, and with no current row the pointer
    // is null and the delete does nothing.
    delete ListBox1->currentItem();
    updateButtons();
}

void TFSelectReports::ClearChosen()
{
    ListBox1->clear();
    updateButtons();
}

// The flag is turned first, so the button text names what the next click will do, not the present
// state.
void TFSelectReports::ToggleExpanded()
{
    m_expanded = !m_expanded;
    if (m_expanded)
        TreeView1->expandAll();
    else
        TreeView1->collapseAll();
    btnExpand->setText(m_expanded ? GetLangText(QStringLiteral("Sbalit strom"), QStringLiteral("Collapse tree"))
                                  : GetLangText(QStringLiteral("Rozbalit strom"), QStringLiteral("Expand tree")));
}

void TFSelectReports::updateButtons() { BitBtn1->setEnabled(ListBox1->count() > 0); }

// The names come from the stored lines, not from the captions on screen, so a caption can change
// its form without changing the result.
QStringList TFSelectReports::Chosen() const
{
    QStringList names;
    for (int i = 0; i < ListBox1->count(); ++i)
        names << ReportPickerValue(m_kind, ListBox1->item(i)->data(LineRole).toString());
    return names;
}

bool SelectReportItems(QStringList &List, int Kind, const QString &Caption)
{
    // The form lives on the stack and exec blocks until it closes, so the list is still there to
    // be read afterwards.
    TFSelectReports form(Kind, Caption, QApplication::activeWindow());
    if (form.exec() != mrOk)
        return false;
    List = form.Chosen();
    return true;
}

bool SelectClassesOrClubs(QStringList &List, int Kind)
{
    // Any kind other than pkClubs is captioned as classes; the kind itself is passed on unchanged.
    const QString what = Kind == pkClubs ? GetLangText(QStringLiteral("oddíly"), QStringLiteral("clubs"))
                                         : GetLangText(QStringLiteral("kategorie"), QStringLiteral("classes"));
    return SelectReportItems(List, Kind, GetLangText(QStringLiteral("Vybrat"), QStringLiteral("Select")) +
                                             QLatin1Char(' ') + what);
}

void InstallReportPicker()
{
    // The list goes through by reference, so the caller of the port sees the choice in its own
    // list.
    ReportsPorts.SelectItems = [](QStringList &List, int Kind) { return SelectClassesOrClubs(List, Kind); };
}

} // namespace vesk
