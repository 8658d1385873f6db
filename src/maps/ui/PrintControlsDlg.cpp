/*
 * Lets the user gather entries from two trees into a print list and sends that list to the output
 * its mode selects. List.Items is the real list and DstList only mirrors it: actions change List,
 * then fillList redraws the view and SetButtons adjusts the buttons. ControlsSide says which tree
 * the shared buttons act on and follows both the radio group and the keyboard focus. While the
 * window is open it holds a lock on the caller's print commands, given back once through
 * releasePrintLock however the window ends. ShowPrintControlsDialog is the entry point and allows
 * one visible dialog at a time.
 */
#include "maps/ui/PrintControlsDlg.h"

#include "foundation/LangPair.h"
#include "foundation/Lang.h"
#include "maps/MapOutputJobs.h"
#include "maps/MapsPorts.h"
#include "maps/ui/MapPreview.h"
#include "reports/ui/ViewForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

QPointer<TPrintControlsDlg> PrintControlsDlg;

namespace {

// Adds the nodes depth first, so the tree keeps the order of the vectors. A null parent marks the
// top level, and the recursion passes the new item as the parent of its children.
void addNodes(QTreeWidgetItem *parent, QTreeWidget *tree, const std::vector<TPrintTreeNode> &nodes)
{
    for (const TPrintTreeNode &node : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, node.Text);
        addNodes(item, tree, node.Children);
    }
}

// The texts of the item and its ancestors, the top-level first.
QStringList pathOf(const QTreeWidgetItem *item)
{
    QStringList path;
    // An item "H21" under "A" gives {"A", "H21"}; a null item gives an empty path.
    for (; item; item = item->parent())
        path.prepend(item->text(0));
    return path;
}

void setExpandedAll(QTreeWidgetItem *item, bool expanded)
{
    item->setExpanded(expanded);
    for (int i = 0; i < item->childCount(); ++i)
        setExpandedAll(item->child(i), expanded);
}

QString captionOfMode(int mode)
{
    switch (mode) {
    case 1:
        return L("popisů", "descriptions");
    case 3:
        return L("průkazů", "cards");
    // Mode 2 ends up here, as does a value outside 1 to 3.
    default:
        return L("tratí (na mapy)", "courses (onto the map)");
    }
}

} // namespace

TPrintControlsDlg::TPrintControlsDlg(int mode, QWidget *parent) : TKWMForm(parent), Mode(mode)
{
    setObjectName(QStringLiteral("PrintControlsDlg"));
    setWindowTitle(L("Vyber položky pro tisk", "Select item for print")
                   + QLatin1Char(' ') + captionOfMode(mode));
    setModal(false);
    lbCourses = new QLabel(L("Tratě\\Kategorie", "Courses\\Classes"), this);
    lbControls = new QLabel(L("Skupiny\\Kontroly", "Groups\\Controls"), this);
    lbDstList = new QLabel(L("Seznam pro tisk", "List for print"), this);
    SrcList = new QTreeWidget(this);
    ContList = new QTreeWidget(this);
    for (QTreeWidget *tree : {SrcList, ContList}) {
        tree->setHeaderHidden(true);
        tree->installEventFilter(this);
        // Qt already opens and closes an item with children on a double-click, so only items
        // without children are moved this way; the ">" button takes both kinds.
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
            if (item->childCount() == 0)
                MoveItem(item);
        });
    }
    DstList = new QListWidget(this);
    DstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Items run down and on into further columns.
    DstList->setFlow(QListView::TopToBottom);
    DstList->setWrapping(true);
    DstList->setResizeMode(QListView::Adjust);
    IncludeBtn = new QPushButton(QStringLiteral(">"), this);
    ExcludeBtn = new QPushButton(QStringLiteral("<"), this);
    ExAllBtn = new QPushButton(QStringLiteral("<<"), this);
    RadioGroup1 = new TRadioGroup(this);
    RadioGroup1->SetItems({L("Tratě", "Courses"),
                           L("Kontroly", "Controls")});
    RadioGroup1->SetItemIndex(0);
    btExpandItem = new QPushButton(L("Rozbal položku", "Expand item"), this);
    btExpandList = new QPushButton(this);
    btAllClasses = new QPushButton(L("Vš. kategorie", "All classes"), this);
    btAllCourses = new QPushButton(L("Vš. tratě", "All courses"), this);
    btAllControls = new QPushButton(L("Vš. kontroly", "All controls"), this);
    btAllGroups = new QPushButton(L("Vš. skupiny", "All groups"), this);
    btOptimClasses = new QPushButton(L("Kat. pro kopír.", "Classes for copy"), this);
    btPreview = new QPushButton(L("Náhled", "Preview"), this);
    chbBitmap = new QCheckBox(L("Mapa", "Map"), this);
    btSetup = new QPushButton(L("Nastav", "Setup"), this);
    // The enabled state of this button doubles as a flag: while it is off in mode 2, btPrintClick
    // asks for the map settings first and SetButtons labels the print button "Next >>". The first
    // completed print turns it on.
    btSetup->setEnabled(false);
    btPrint = new QPushButton(this);
    btClose = new TBitBtn(bkClose, this);
    btClose->setText(L("Zavřít", "Close"));
    HelpBtn = new TBitBtn(bkHelp, this);

    // Visibility by mode.
    btOptimClasses->setVisible(Mode == 1);
    for (QWidget *w : {static_cast<QWidget *>(btSetup), static_cast<QWidget *>(btPreview), static_cast<QWidget *>(chbBitmap)})
        w->setVisible(Mode == 2);
    for (QWidget *w : {static_cast<QWidget *>(ContList), static_cast<QWidget *>(lbControls),
                       static_cast<QWidget *>(RadioGroup1), static_cast<QWidget *>(btAllControls),
                       static_cast<QWidget *>(btAllGroups)})
        w->setVisible(Mode != 3);

    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton *b : {IncludeBtn, ExcludeBtn, ExAllBtn})
        moves->addWidget(b);
    moves->addStretch();
    auto *lists = new QGridLayout;
    lists->addWidget(lbCourses, 0, 0);
    lists->addWidget(lbControls, 0, 1);
    lists->addWidget(lbDstList, 0, 3);
    lists->addWidget(SrcList, 1, 0);
    lists->addWidget(ContList, 1, 1);
    lists->addLayout(moves, 1, 2);
    lists->addWidget(DstList, 1, 3);
    auto *side = new QVBoxLayout;
    side->addWidget(RadioGroup1);
    for (QPushButton *b : {btExpandItem, btExpandList, btAllClasses, btAllCourses, btAllControls, btAllGroups, btOptimClasses})
        side->addWidget(b);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(lists, 1);
    top->addLayout(side);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(HelpBtn);
    buttons->addStretch();
    buttons->addWidget(chbBitmap);
    buttons->addWidget(btPreview);
    buttons->addWidget(btSetup);
    buttons->addWidget(btPrint);
    buttons->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // The trees of the current stage, built once.
    m_courses = BuildCourseTree();
    // The nodes are kept in m_courses after the widget is filled, because the "all courses" and
    // "all classes" buttons work from them, not from the tree items.
    addNodes(nullptr, SrcList, m_courses);
    for (int i = 0; i < SrcList->topLevelItemCount(); ++i)
        if (SrcList->topLevelItem(i)->childCount() > 0)
            SrcList->topLevelItem(i)->setExpanded(true);
    SrcExpanded = true;
    if (Mode != 3) {
        m_controls = BuildControlsTree();
        addNodes(nullptr, ContList, m_controls);
        // A single group starts collapsed; with two or more, the whole tree is opened. The flag
        // must match what is shown, since the list button flips it.
        ContExpanded = m_controls.size() > 1;
        if (ContExpanded)
            ContList->expandAll();
    }

    connect(IncludeBtn, &QPushButton::clicked, this, &TPrintControlsDlg::IncludeBtnClick);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TPrintControlsDlg::ExcludeBtnClick);
    connect(ExAllBtn, &QPushButton::clicked, this, &TPrintControlsDlg::ExAllBtnClick);
    connect(RadioGroup1, &TRadioGroup::ItemClicked, this, [this](int index) {
        ControlsSide = index == 1;
        SetButtons();
    });
    connect(btExpandItem, &QPushButton::clicked, this, &TPrintControlsDlg::btExpandItemClick);
    connect(btExpandList, &QPushButton::clicked, this, &TPrintControlsDlg::btExpandListClick);
    connect(btAllCourses, &QPushButton::clicked, this, [this] {
        List.AllCourses(m_courses);
        fillList();
    });
    connect(btAllClasses, &QPushButton::clicked, this, [this] {
        List.AllClasses(m_courses);
        fillList();
    });
    connect(btAllControls, &QPushButton::clicked, this, [this] {
        List.AllControls();
        fillList();
    });
    connect(btAllGroups, &QPushButton::clicked, this, [this] {
        List.AllGroups(m_controls);
        fillList();
    });
    connect(btOptimClasses, &QPushButton::clicked, this, [this] {
        List.OptimClasses();
        fillList();
    });
    connect(btPrint, &QPushButton::clicked, this, &TPrintControlsDlg::btPrintClick);
    connect(btSetup, &QPushButton::clicked, this, &TPrintControlsDlg::btSetupClick);
    connect(btPreview, &QPushButton::clicked, this, &TPrintControlsDlg::btPreviewClick);
    HelpContext = 431;
    SetButtons();
    FormCreate();
}

TPrintControlsDlg::~TPrintControlsDlg()
{
    // Covers a dialog destroyed while still on screen. After closeEvent or done has released the
    // lock the callback is empty, so deleting an old hidden dialog cannot unlock commands that a
    // newer one has locked.
    if (SetPrintLocked && isVisible())
        SetPrintLocked(false);
}

QTreeWidget *TPrintControlsDlg::activeTree() const { return ControlsSide ? ContList : SrcList; }

// Call this after every change to List.Items. It rebuilds all the rows, so row i of DstList is
// again entry i of the list; the selection is lost.
void TPrintControlsDlg::fillList()
{
    DstList->clear();
    DstList->addItems(List.Items);
    SetButtons();
}

void TPrintControlsDlg::MoveItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The side is taken from the item's own tree and not from ControlsSide, so a double-clicked
    // item is handled by where it really is.
    List.MoveItem(pathOf(item), item->treeWidget() == ContList);
    fillList();
}

void TPrintControlsDlg::IncludeBtnClick() { MoveItem(activeTree()->currentItem()); }

void TPrintControlsDlg::ExcludeBtnClick()
{
    // Goes from the last row up, because DstList keeps its old rows until fillList. With rows 1
    // and 3 selected, entry 3 goes first and 1 still matches; removing 1 first would shift entry 3
    // to place 2.
    for (int i = DstList->count() - 1; i >= 0; --i)
        if (DstList->item(i)->isSelected())
            List.Items.removeAt(i);
    fillList();
}

void TPrintControlsDlg::ExAllBtnClick()
{
    List.Items.clear();
    fillList();
}

void TPrintControlsDlg::btExpandItemClick()
{
    if (QTreeWidgetItem *item = activeTree()->currentItem())
        setExpandedAll(item, true);
}

void TPrintControlsDlg::btExpandListClick()
{
    QTreeWidget *tree = activeTree();
    // Each tree has its own flag, and the flag decides the direction, not the state of single
    // items. Only top-level items are opened or closed; deeper ones keep their state.
    bool &expanded = ControlsSide ? ContExpanded : SrcExpanded;
    expanded = !expanded;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->childCount() > 0)
            tree->topLevelItem(i)->setExpanded(expanded);
    SetButtons();
}

// Works out the buttons afresh from the list, the mode and the expansion flags, so it has to run
// after a change to any of these.
void TPrintControlsDlg::SetButtons()
{
    const bool listed = !List.Items.isEmpty();
    IncludeBtn->setEnabled(SrcList->topLevelItemCount() > 0);
    for (QWidget *w : {static_cast<QWidget *>(ExcludeBtn), static_cast<QWidget *>(ExAllBtn),
                       static_cast<QWidget *>(btPrint), static_cast<QWidget *>(btPreview),
                       static_cast<QWidget *>(chbBitmap)})
        w->setEnabled(listed);
    btPrint->setText(Mode == 2 && !btSetup->isEnabled()
                         ? L("Další", "Next") + QStringLiteral(" >>")
                         : L("Dokončit", "Finish"));
    const bool expanded = ControlsSide ? ContExpanded : SrcExpanded;
    btExpandList->setText(expanded ? L("Sbal seznam", "Collapse list")
                                   : L("Rozbal seznam", "Expand list"));
}

void TPrintControlsDlg::btPrintClick()
{
    if (List.Items.isEmpty())
        return;
    // A copy, so the job keeps its items even if the dialog's list changes while it prints.
    const QStringList items = List.Items;
    switch (Mode) {
    case 1:
        if (MapsPorts.ShowDescriptions)
            MapsPorts.ShowDescriptions(9, items, true);
        break;
    case 2:
        // The first map print asks for settings and keeps them in MapSettings; later prints go
        // straight ahead with the same values until btSetupClick changes them. Cancelling returns
        // before btSetup is enabled, so the next click asks again.
        if (!btSetup->isEnabled()) {
            const TMapPrintChoice choice = ShowMapPrintDialog(int(items.size()), true);
            if (!choice.ok)
                return;
            MapSettings = choice;
        }
        PrintMapItems(items, MapSettings.sheetsX, MapSettings.sheetsY, MapSettings.zoom, MapSettings.dpi,
                      MapSettings.outputKind, MapSettings.printTemplate, MapSettings.oneSheet, false, nullptr);
        break;
    case 3:
        if (MapsPorts.ShowPunchCardsForList)
            MapsPorts.ShowPunchCardsForList(items);
        break;
    default:
        break;
    }
    btSetup->setEnabled(true);
    SetButtons();
}

void TPrintControlsDlg::btSetupClick()
{
    // Cancelling here keeps the earlier settings.
    const TMapPrintChoice choice = ShowMapPrintDialog(int(List.Items.size()), false);
    if (choice.ok)
        MapSettings = choice;
}

void TPrintControlsDlg::btPreviewClick()
{
    if (!List.Items.isEmpty())
        ShowMapPreview(List.Items, chbBitmap->isChecked());
}

bool TPrintControlsDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Entering a tree selects its side.
    if (event->type() == QEvent::FocusIn && (watched == SrcList || watched == ContList)) {
        // Sets the radio group along with ControlsSide, so that the shared buttons and the visible
        // choice agree when the user tabs or clicks into a tree.
        ControlsSide = watched == ContList;
        RadioGroup1->SetItemIndex(ControlsSide ? 1 : 0);
        SetButtons();
    }
    // The event is passed on, since swallowing it would keep the tree from handling its own focus.
    return TKWMForm::eventFilter(watched, event);
}

// One closing can pass through both closeEvent and done. Emptying the callback after its first use
// makes the second call do nothing.
void TPrintControlsDlg::releasePrintLock()
{
    if (SetPrintLocked)
        SetPrintLocked(false);
    SetPrintLocked = nullptr;
}

void TPrintControlsDlg::closeEvent(QCloseEvent *event)
{
    // The base class goes first because it may refuse the close, and then the lock must stay.
    TKWMForm::closeEvent(event);
    if (event->isAccepted())
        releasePrintLock();
}

// Escape ends the dialog without a close event; the main window's print
// commands must come back all the same, and an MDI frame must not stay
// behind empty.
void TPrintControlsDlg::done(int result)
{
    TKWMForm::done(result);
    releasePrintLock();
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
}

void ShowPrintControlsDialog(int mode, const std::function<void(bool locked)> &setLocked)
{
    // A visible dialog wins even if another mode is asked for; the request is dropped and
    // setLocked is not called.
    if (PrintControlsDlg && PrintControlsDlg->isVisible())
        return;
    // A hidden one was built for the data of its time.
    if (PrintControlsDlg)
        PrintControlsDlg->deleteLater();
    // With MDI windows the dialog is a child of the area and freed when
    // closed; otherwise it stays on top and is only hidden.
    const bool mdi = !ViewerMdiArea.isNull();
    // Without a parent in the MDI case, because addSubWindow puts the dialog into a frame of its
    // own.
    auto *dialog = new TPrintControlsDlg(mode, mdi ? nullptr : ViewerMainWindow.data());
    // The pointer moves to the new dialog at once, so the delayed deletion of the old one does not
    // clear it.
    PrintControlsDlg = dialog;
    dialog->SetPrintLocked = setLocked;
    if (mdi) {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        ViewerMdiArea->addSubWindow(dialog)->show();
    } else {
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    if (setLocked)
        setLocked(true);
    dialog->show();
}

} // namespace vesk
