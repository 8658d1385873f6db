/*
 * Builds and runs the competitors window: a filter and sort bar, tabs for entries, drawing and
 * registration, and below them a page of single runs and a page of relay teams. The controls put
 * their choices into State, which the grids hold by pointer, and ReloadGrids then loads the grids
 * of the page in PageMode. Records pass through shared buffers such as RunBuf, ClubBuf and
 * ClassBuf, so a handler loads a record first and takes what it needs before another load. Two
 * flags, m_suppressReload and m_suppressStore, tell changes made by code from the user's. Card
 * numbers from the reader are queued and go one by one into the rows of the single grid.
 */
#include "entries/ui/EZavodni.h"

#include "courses/EditorCells.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/RunFields.h"
#include "entries/ClubAccounts.h"
#include "entries/EntryCommands.h"
#include "entries/Registration.h"
#include "entries/ui/TeamGrid.h"
#include "entries/ui/ZavEtap.h"
#include "entries/ui/ZavGrid.h"
#include "foundation/Desktop.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/VeskConfig.h"
#include "entries/EntriesPorts.h"
#include "datastore/DatastoreNotifier.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

// Kept outside the window, so the number survives closing and reopening it. ShowClassDrawSettings
// puts it into seCount, and each change of that box writes it back.
int SplitClubsCount = 1;

namespace {

// Set while OpenCompetitorsEditor runs its form. It does not own the window, and as a QPointer it
// turns null by itself if the window is destroyed.
QPointer<TfEditZavodnik> g_editor;

// The parent owns the new button, so callers need not delete it. An empty hint leaves the button
// without a tooltip.
TBitBtn *Button(QWidget *parent, const QString &caption, const QString &hint = QString())
{
    auto *b = new TBitBtn(bkCustom, parent);
    b->setText(caption);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// A label draws its Window colour only while autoFillBackground is on, so both are set. Switching
// the fill off again is enough to take the colour away, as ShowClassDrawSettings does with lbMaps.
void Paint(QLabel *label, const QColor &color)
{
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, color);
    label->setPalette(p);
}

// Returning false from the callback ends the walk, so one class record is enough for the answer;
// the list builders below return true to go on.
bool EventHasClass()
{
    bool any = false;
    ForEachRecord(rkClass, [&](qint32) {
        any = true;
        return false;
    });
    return any;
}

} // namespace

// The order of the steps matters: the filter lists need the controls, the grids need a filled
// State, and ApplyTab needs the grids and PageMode. The tab signals are connected after the first
// ApplyTab, so setting the start pages does not run the handlers.
TfEditZavodnik::TfEditZavodnik(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("Competitors"));
    RememberPosition = true;
    HelpContext = 501;
    BuildControls();
    FillClassFilterList();
    FillGroupFilterList();
    FillClubFilterList();
    State.FilterClass = cbClass->currentText();
    State.FilterGroup = cbGroup->currentText();
    State.FilterClub = cbClub->currentText();

    // The grids: individual runs on Single, relay teams and legs on Teams.
    // The grid's rows come with the first tab applied below.
    JednGrid = new TJednGrid(&State);
    // The grid is created without a parent; adding it to the page's layout hands it to the page,
    // which deletes it with the window.
    PageControl2->widget(0)->layout()->addWidget(JednGrid);
    const bool relay = StageRelay(CurrentStage);
    // The team and leg grids exist only when the current stage is a relay. Code that may run in
    // other stages therefore tests TeamGrid or UsekyGrid before using them.
    if (relay) {
        auto *teams = PageControl2->widget(1);
        UsekyGrid = new TUsekyGrid;
        UsekyGrid->Editor = &State;
        // The team grid takes the leg grid in its constructor, so the leg grid has to be created
        // first.
        TeamGrid = new TTeamGrid(UsekyGrid, &State);
        TeamGrid->setFixedHeight(140);
        teams->layout()->addWidget(TeamGrid);
        teams->layout()->addWidget(UsekyGrid);
    }
    PageControl2->setTabEnabled(1, relay);

    // The club fees line shows whatever club the grids book into.
    connect(&DatastoreNotifier(), &TDatastoreNotifier::ClubFeesChanged, this, [this] { UpdateClubFeesLabel(); });

    // The port may be unset and may also return nothing. m_reader is then null, and each use of it
    // below tests for that.
    if (EntriesPorts.CreateEntryCardReader)
        m_reader = EntriesPorts.CreateEntryCardReader();
    if (m_reader) {
        m_reader->OnCardDetected = [this] { Paint(ShapeSI, Qt::yellow); };
        m_reader->OnCardRead = [this](qint32 cardNo) { CardReadForRegistration(cardNo); };
    }
    // Works without a reader too, and gives the label and the lamp their first state: OFF and red.
    SwitchCardReader(false);

    PageControl2->setCurrentIndex(relay ? 1 : 0);
    // Set by hand because PageChanged is not connected yet. ApplyTab below depends on it to choose
    // the grids it loads.
    PageMode = relay ? 1 : 0;
    PageControl1->setCurrentIndex(0);
    ApplyTab(0);
    UpdatePageControls();
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int tab) { ApplyTab(tab); });
    connect(PageControl2, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    setWindowTitle(L("Závodníci", "Competitors"));
    FormCreate();
    if (relay)
        UsekyGrid->setFocus();
    else
        JednGrid->setFocus();
}

// The reader's callbacks hold a pointer to this window, so the reader is stopped while the window
// still exists, also when no close event came before.
TfEditZavodnik::~TfEditZavodnik()
{
    if (m_reader)
        m_reader->SwitchOff();
}

// Creates all controls first and connects them at the end, so the starting values set on the way
// reach no handler. This matters because the grids, which many handlers use, are created only
// after this method returns.
void TfEditZavodnik::BuildControls()
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);

    // Filter, sort and the window's buttons.
    auto *top = new QHBoxLayout;
    gpFilter = new QGroupBox(L("Filtr", "Filter"), this);
    auto *filterLayout = new QHBoxLayout(gpFilter);
    cbFilter = new QComboBox(gpFilter);
    // The position in this list is the filter code: FilterChanged stores the index in State.Filter
    // and compares it with zfAll, zfClass, zfGroup and zfClub. New entries must keep the two in
    // step.
    cbFilter->addItems({L("Vše", "All"), L("Kategorie", "Class"), L("Skup. kat.", "Group of cl."), L("Oddíl", "Club")});
    cbClass = new QComboBox(gpFilter);
    cbGroup = new QComboBox(gpFilter);
    cbClub = new QComboBox(gpFilter);
    for (QComboBox *c : {cbFilter, cbClass, cbGroup, cbClub})
        filterLayout->addWidget(c);
    gpSort = new QGroupBox(L("Třídit", "Sort"), this);
    auto *sortLayout = new QHBoxLayout(gpSort);
    cbSort = new QComboBox(gpSort);
    // The index is stored as State.Sort, so the order here is part of the meaning. ApplyTab also
    // picks by position: 0 (competitor id) for the entries tab and 1 (class and start) for the
    // other two.
    cbSort->addItems({L("Id záv.", "Id comp."), L("Kat.+start", "Class+start"), L("Oddíl", "Club"), L("Jméno", "Name"),
                      L("Reg.č.", "Nat.code"), L("Čip", "e-card"), L("Kat.+ranking", "Class+ranking"),
                      L("Kat.+licence", "Class+licence")});
    sortLayout->addWidget(cbSort);
    btAdd = Button(this, L("&Přidat", "&Add"));
    btDelete = Button(this, L("&Vymazat", "&Delete"));
    btFind = Button(this, L("&Najít", "&Find"));
    btFindNext = Button(this, L("Na&jít další", "F&ind next"));
    // There is nothing to repeat until btFindClick has taken a search text, and that handler
    // enables the button.
    btFindNext->setEnabled(false);
    sbSave = Button(this, L("Ulož", "Save"), L("Uložit data", "Save data"));
    sbFields = Button(this, L("Sl.", "Col."), L("Nastavení sloupců", "Collumn setting"));
    sbRefresh = Button(this, QStringLiteral("R"), L("Obnovit data", "Refresh data"));
    top->addWidget(gpFilter);
    top->addWidget(gpSort);
    for (QWidget *w : {static_cast<QWidget *>(btAdd), static_cast<QWidget *>(btDelete), static_cast<QWidget *>(btFind),
                       static_cast<QWidget *>(btFindNext), static_cast<QWidget *>(sbSave),
                       static_cast<QWidget *>(sbFields), static_cast<QWidget *>(sbRefresh)})
        top->addWidget(w);
    top->addStretch(1);
    main->addLayout(top);

    PageControl1 = new QTabWidget(this);
    main->addWidget(PageControl1);

    // Entries.
    auto *entries = new QWidget;
    auto *el = new QGridLayout(entries);
    rgEntries = new TRadioGroup(entries);
    rgEntries->setTitle(L("Přihláška", "Entry"));
    QStringList feeTypes;
    FillFeeTypeList(feeTypes);
    rgEntries->SetItems(feeTypes);
    // The event stores fee types from 1, the radio group counts from 0. The bounds keep an odd
    // stored value selectable: 3 selects index 2, 0 is raised to 1 and selects index 0, 9 is cut
    // to 4 and selects index 3.
    rgEntries->SetItemIndex(qBound(1, int(GetU8(EventBuf, EventField::DefaultFeeType)), 4) - 1);
    lbClub = new QLabel(entries);
    gbReadSI = new QGroupBox(entries);
    auto *si = new QHBoxLayout(gbReadSI);
    chbSI = new QCheckBox(L("Číst SPORTident", "Read SPORTident"), gbReadSI);
    lbSIVersion = new QLabel(QStringLiteral("OFF"), gbReadSI);
    ShapeSI = new QLabel(gbReadSI);
    ShapeSI->setFixedSize(16, 16);
    si->addWidget(chbSI);
    si->addWidget(lbSIVersion);
    si->addWidget(ShapeSI);
    // Reading cards makes sense only when the event uses a punching system, so with 0 the whole
    // group is disabled.
    gbReadSI->setEnabled(PunchingSystem() != 0);
    btNewClub = Button(entries, L("Nový oddíl", "New club"));
    btEditClub = Button(entries, L("Upravit oddíl", "Edit club"));
    btStages = Button(entries, L("Etapy", "Stages"));
    btMakeClass = Button(entries, L("Rozděl do kat.", "Sort to cl."));
    btImport = Button(entries, L("Import", "Import"));
    btExport = Button(entries, L("Export", "Export"));
    btImportReg = Button(entries, L("Aktual. dle klíče", "Upd. by key"));
    btImportSetup = Button(entries, L("Nast. imp/exp", "Imp/exp setup"));
    btChooseDB = Button(entries, L("Archiv závodníků", "Competitors archive"));
    // Starts with the configured archive file; closeEvent writes the text back to VeskConfig.
    edDB = new QLineEdit(VeskConfig.PersonArchiveFile, entries);
    btViewArchive = Button(entries, L("Zobrazit", "View"));
    el->addWidget(rgEntries, 0, 0, 3, 1);
    el->addWidget(lbClub, 0, 1, 1, 4);
    el->addWidget(gbReadSI, 1, 1, 1, 2);
    el->addWidget(btNewClub, 2, 1);
    el->addWidget(btEditClub, 2, 2);
    el->addWidget(btStages, 2, 3);
    el->addWidget(btMakeClass, 2, 4);
    el->addWidget(btImport, 0, 5);
    el->addWidget(btExport, 0, 6);
    el->addWidget(btImportReg, 1, 5);
    el->addWidget(btImportSetup, 1, 6);
    el->addWidget(btChooseDB, 2, 5);
    el->addWidget(edDB, 2, 6);
    el->addWidget(btViewArchive, 2, 7);
    PageControl1->addTab(entries, L("Přihlášky", "Entries"));

    // Drawing.
    auto *drawing = new QWidget;
    auto *dl = new QGridLayout(drawing);
    auto label = [](QWidget *parent, const QString &text) { return new QLabel(text, parent); };
    seFirstStart = new QDoubleSpinBox(drawing);
    seFirstStart->setDecimals(2);
    // A spin box clamps the value it is given, and an edit of one drawing box stores them all. A
    // range narrower than the stored values would therefore change them as soon as the user edits
    // another box.
    seFirstStart->setRange(-9999, 9999);
    seInterval = new QDoubleSpinBox(drawing);
    seInterval->setDecimals(2);
    seInterval->setRange(0, 9999);
    seFirstNo = new QSpinBox(drawing);
    seFirstNo->setRange(0, 65535);
    seVacants = new QSpinBox(drawing);
    seVacants->setRange(0, 9999);
    cbVacants = new QComboBox(drawing);
    QStringList items;
    FillVacantPlacingList(items);
    // As with the drawing methods below, the list position plus 1 is the value stored for the
    // class, so the order of the items must not change by itself.
    cbVacants->addItems(items);
    cbDrawType = new QComboBox(drawing);
    FillDrawMethodList(items);
    cbDrawType->addItems(items);
    lbVacants = label(drawing, L("Vakantů", "Vacants"));
    lbCount = label(drawing, L("Oddělit oddíly", "Split clubs"));
    seCount = new QSpinBox(drawing);
    seCount->setRange(0, 99);
    lbX = label(drawing, QStringLiteral("x"));
    chbDrawStartNo = new QCheckBox(L("Přidělit st. čísla", "Set start numbers"), drawing);
    btDrawClass = Button(drawing, L("Losovat kategorii", "Draw class st.times"));
    btDrawAll = Button(drawing, L("Losovat vše", "Draw all st.times"));
    btReadStartSeq = Button(drawing, L("Načíst st./rank.pořadí", "Read st./ran. place"));
    btUp = Button(drawing, QStringLiteral("^"), L("Posun nahoru", "Move Up"));
    btDown = Button(drawing, QStringLiteral("v"), L("Posun dolů", "Move down"));
    btNumbers = Button(drawing, L("Očíslovat", "Set numbers"));
    btMoveBy = Button(drawing, QStringLiteral("<>"), L("Posunout starty", "Move starts"));
    seMoveBy = new QSpinBox(drawing);
    seMoveBy->setRange(-999, 999);
    dl->addWidget(label(drawing, L("První start", "First start")), 0, 0);
    dl->addWidget(seFirstStart, 0, 1);
    dl->addWidget(label(drawing, L("Interval", "Interval")), 1, 0);
    dl->addWidget(seInterval, 1, 1);
    dl->addWidget(label(drawing, L("1.st.č.", "First st.No.")), 2, 0);
    dl->addWidget(seFirstNo, 2, 1);
    dl->addWidget(lbVacants, 0, 2);
    dl->addWidget(seVacants, 0, 3);
    dl->addWidget(cbVacants, 1, 2, 1, 2);
    dl->addWidget(cbDrawType, 2, 2, 1, 2);
    dl->addWidget(lbCount, 0, 4);
    dl->addWidget(seCount, 0, 5);
    dl->addWidget(lbX, 0, 6);
    dl->addWidget(chbDrawStartNo, 1, 4, 1, 3);
    dl->addWidget(btDrawClass, 0, 7);
    dl->addWidget(btDrawAll, 1, 7);
    dl->addWidget(btReadStartSeq, 2, 7);
    dl->addWidget(btUp, 0, 8);
    dl->addWidget(btDown, 1, 8);
    dl->addWidget(btNumbers, 2, 8);
    dl->addWidget(btMoveBy, 0, 9);
    dl->addWidget(seMoveBy, 1, 9);
    PageControl1->addTab(drawing, L("Losování", "Drawing"));

    // Registration.
    auto *reg = new QWidget;
    auto *rl = new QGridLayout(reg);
    edCompId = new QLineEdit(reg);
    btCompId = Button(reg, L("Najdi ID závodníka", "Find competitor ID"));
    btVakant = Button(reg, L("Najdi 1.&vakant", "Find 1.&vacant"));
    btDalsiVakant = Button(reg, L("Najdi d&alší", "Find n&ext"));
    // Enabled by the first search for a vacant place and disabled again when the class or the tab
    // changes, since the search then has to start anew.
    btDalsiVakant->setEnabled(false);
    btOdhlasit = Button(reg, L("&Odhlásit", "&Cancel registration"));
    btDohlasit = Button(reg, L("&Nové místo", "&New place"));
    btStages1 = Button(reg, L("Etapy", "Stages"));
    btNewClub1 = Button(reg, L("Nový oddíl", "New club"));
    lbMaps = new QLabel(reg);
    lbCompet = new QLabel(reg);
    rl->addWidget(label(reg, L("ID závodníka:", "Competitor ID:")), 0, 0);
    rl->addWidget(edCompId, 0, 1);
    rl->addWidget(btCompId, 0, 2);
    rl->addWidget(btVakant, 1, 0);
    rl->addWidget(btDalsiVakant, 1, 1);
    rl->addWidget(btOdhlasit, 1, 2);
    rl->addWidget(btDohlasit, 1, 3);
    rl->addWidget(btStages1, 0, 3);
    rl->addWidget(btNewClub1, 0, 4);
    rl->addWidget(lbMaps, 1, 4);
    rl->addWidget(lbCompet, 1, 5);
    PageControl1->addTab(reg, L("Registrace", "Registration"));

    PageControl2 = new QTabWidget(this);
    // The page index is what PageMode holds, 0 for single and 1 for teams, and the constructor
    // puts the grids into the pages by the same numbers.
    for (const QString &title : {L("Jednotlivci", "Single"), L("Štafety", "Teams")}) {
        auto *page = new QWidget;
        auto *pl = new QVBoxLayout(page);
        pl->setContentsMargins(2, 2, 2, 2);
        PageControl2->addTab(page, title);
    }
    main->addWidget(PageControl2, 1);
    resize(900, 600);

    connect(btAdd, &QPushButton::clicked, this, &TfEditZavodnik::btAddClick);
    connect(btDelete, &QPushButton::clicked, this, &TfEditZavodnik::btDeleteClick);
    connect(btFind, &QPushButton::clicked, this, &TfEditZavodnik::btFindClick);
    connect(btFindNext, &QPushButton::clicked, this, &TfEditZavodnik::btFindNextClick);
    connect(sbSave, &QPushButton::clicked, this, [] {
        if (EntriesPorts.SaveEvent)
            EntriesPorts.SaveEvent();
    });
    connect(sbFields, &QPushButton::clicked, this, &TfEditZavodnik::sbFieldsClick);
    // Refreshing applies the tab again, so besides loading the rows it also returns filter and
    // sort to the tab's defaults and switches the card reader off.
    connect(sbRefresh, &QPushButton::clicked, this, [this] { ApplyTab(PageControl1->currentIndex()); });
    connect(cbFilter, &QComboBox::currentIndexChanged, this, [this] { FilterChanged(); });
    // State gets the new class before the reload because the grids read it from there. The draw
    // settings follow the reload, as they also show State.CompetitorCount, which the grids share.
    connect(cbClass, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        State.FilterClass = text;
        ReloadGrids();
        ShowClassDrawSettings();
        btDalsiVakant->setEnabled(false);
    });
    connect(cbGroup, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        State.FilterGroup = text;
        ReloadGrids();
    });
    connect(cbClub, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        State.FilterClub = text;
        ReloadGrids();
    });
    // The sort code is stored even while reloads are held back, so the single reload at the end of
    // ApplyTab already uses it.
    connect(cbSort, &QComboBox::currentIndexChanged, this, [this](int index) {
        State.Sort = index;
        if (!m_suppressReload)
            ReloadGrids();
    });
    // The counterpart of the selection above: index 2 is stored as fee type 3. It goes straight
    // into the event buffer.
    connect(rgEntries, &TRadioGroup::ItemClicked, this,
            [](int index) { SetU8(EventBuf, EventField::DefaultFeeType, quint8(index + 1)); });
    // Cards are entered into the current row of the single grid, so the focus returns there after
    // the box is clicked. ApplyTab reaches this handler too when it clears a checked box.
    connect(chbSI, &QCheckBox::toggled, this, [this](bool on) {
        SwitchCardReader(on);
        if (PageMode == 0 && JednGrid)
            JednGrid->setFocus();
    });
    connect(btNewClub, &QPushButton::clicked, this, &TfEditZavodnik::btNewClubClick);
    connect(btNewClub1, &QPushButton::clicked, this, &TfEditZavodnik::btNewClubClick);
    connect(btEditClub, &QPushButton::clicked, this, &TfEditZavodnik::btEditClubClick);
    connect(btStages, &QPushButton::clicked, this, &TfEditZavodnik::btStagesClick);
    connect(btStages1, &QPushButton::clicked, this, &TfEditZavodnik::btStagesClick);
    connect(btMakeClass, &QPushButton::clicked, this, &TfEditZavodnik::btMakeClassClick);
    // These signals also come when ShowClassDrawSettings fills the boxes; m_suppressStore keeps
    // those from being written back.
    for (QDoubleSpinBox *spin : {seFirstStart, seInterval})
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { StoreClassDrawSettings(); });
    for (QSpinBox *spin : {seFirstNo, seVacants})
        connect(spin, &QSpinBox::valueChanged, this, [this] { StoreClassDrawSettings(); });
    for (QComboBox *combo : {cbVacants, cbDrawType})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { StoreClassDrawSettings(); });
    connect(seCount, &QSpinBox::valueChanged, this, [](int value) { SplitClubsCount = value; });
    connect(btDrawClass, &QPushButton::clicked, this, &TfEditZavodnik::btDrawClassClick);
    connect(btDrawAll, &QPushButton::clicked, this, &TfEditZavodnik::btDrawAllClick);
    connect(btReadStartSeq, &QPushButton::clicked, this, &TfEditZavodnik::btReadStartSeqClick);
    connect(btUp, &QPushButton::clicked, this, [this] { MoveRow(-1); });
    connect(btDown, &QPushButton::clicked, this, [this] { MoveRow(1); });
    connect(btNumbers, &QPushButton::clicked, this, &TfEditZavodnik::btNumbersClick);
    connect(btMoveBy, &QPushButton::clicked, this, &TfEditZavodnik::btMoveByClick);
    connect(btCompId, &QPushButton::clicked, this, &TfEditZavodnik::btCompIdClick);
    connect(btVakant, &QPushButton::clicked, this, [this] { btVakantClick(true); });
    connect(btDalsiVakant, &QPushButton::clicked, this, [this] { btVakantClick(false); });
    connect(btOdhlasit, &QPushButton::clicked, this, &TfEditZavodnik::btOdhlasitClick);
    connect(btDohlasit, &QPushButton::clicked, this, &TfEditZavodnik::btDohlasitClick);
    ConnectEntryCommands();
}

// ---- lists, tabs and pages

void TfEditZavodnik::FillClassFilterList()
{
    QStringList names;
    // Only classes that run in the current stage are offered, so a class can exist and still be
    // absent here. btCompIdClick allows for this and adds the name it needs.
    ForEachRecord(rkClass, [&](qint32) {
        if (ClassRunsInStage(ClassBuf, CurrentStage))
            names << GetText(ClassBuf, ClassField::Name, 30);
        return true;
    });
    // Clearing and filling the box would send a text change for intermediate states, each with a
    // reload. With the signals blocked the handler does not run, which is why State.FilterClass is
    // set by hand at the end.
    const QSignalBlocker block(cbClass);
    cbClass->clear();
    cbClass->addItems(names);
    cbClass->setCurrentIndex(names.isEmpty() ? -1 : 0);
    State.FilterClass = cbClass->currentText();
}

void TfEditZavodnik::FillGroupFilterList()
{
    // Many classes share a group, and the set keeps each number once. A set has no order, so the
    // texts are sorted afterwards; they compare as text, which puts 10 before 2.
    QSet<int> groups;
    ForEachRecord(rkClass, [&](qint32) {
        groups.insert(ClassBuf[ClassField::ClassGroup]);
        return true;
    });
    QStringList texts;
    for (const int g : groups)
        texts << QString::number(g);
    texts.sort();
    const QSignalBlocker block(cbGroup);
    cbGroup->clear();
    cbGroup->addItems(texts);
    cbGroup->setCurrentIndex(texts.isEmpty() ? -1 : 0);
    State.FilterGroup = cbGroup->currentText();
}

// Lists the clubs in the order ForEachRecord delivers them and selects the first. With no clubs
// the index is -1 and the filter text in State becomes empty.
void TfEditZavodnik::FillClubFilterList()
{
    QStringList names;
    ForEachRecord(rkClub, [&](qint32) {
        names << GetText(ClubBuf, ClubField::ShortName, 10);
        return true;
    });
    const QSignalBlocker block(cbClub);
    cbClub->clear();
    cbClub->addItems(names);
    cbClub->setCurrentIndex(names.isEmpty() ? -1 : 0);
    State.FilterClub = cbClub->currentText();
}

// Brings the window into the default state of a tab. Entries shows the whole event and lets the
// user choose the filter; drawing and registration are fixed to one class, sorted by class and
// start. All reloads caused on the way are held back, and FilterChanged then does a single one.
void TfEditZavodnik::ApplyTab(int tab)
{
    const bool entries = tab == 0;
    cbFilter->setEnabled(entries);
    State.RegistrationTab = tab == 2;
    m_suppressReload = true;
    {
        // FilterChanged is called explicitly further down, so the signal of this change is not
        // wanted.
        const QSignalBlocker block(cbFilter);
        cbFilter->setCurrentIndex(entries ? zfAll : zfClass);
    }
    cbSort->setCurrentIndex(entries ? 0 : 1);
    // The box sends no signal when its index stays the same, so the sort code is copied here in
    // any case.
    State.Sort = cbSort->currentIndex();
    m_suppressReload = false;
    if (tab == 1)
        ShowClassDrawSettings();
    // The rows are loaded before the columns change: a grid of the whole
    // event changes its columns slowly, a grid of one class quickly.
    FilterChanged();
    // The single grid has a column layout for each tab, chosen by the tab number; the leg grid
    // uses the relay layout on all of them.
    if (PageMode == 0)
        JednGrid->BuildColumns(tab);
    else if (UsekyGrid)
        UsekyGrid->BuildColumns(zlRelay);
    // The registration tab compares the number of maps with the number of competitors, so its
    // settings are shown after the rows are loaded. The drawing tab does not show these counts and
    // could be filled before.
    if (tab == 2)
        ShowClassDrawSettings();
    btDalsiVakant->setEnabled(false);
    // Clearing the box switches the reader off only if it was checked, as otherwise no signal
    // comes. The direct call below covers the other case.
    chbSI->setChecked(false);
    SwitchCardReader(false);
}

// Shows the selection box that belongs to the filter, or none for the whole event. Adding and
// deleting are allowed only in the unfiltered view.
void TfEditZavodnik::FilterChanged()
{
    State.Filter = cbFilter->currentIndex();
    cbClass->setVisible(State.Filter == zfClass);
    cbGroup->setVisible(State.Filter == zfGroup);
    cbClub->setVisible(State.Filter == zfClub);
    btAdd->setEnabled(State.Filter == zfAll);
    btDelete->setEnabled(State.Filter == zfAll);
    // Has to follow the setVisible calls above, because it enables btMakeClass according to
    // whether cbGroup is hidden.
    UpdatePageControls();
    if (!m_suppressReload)
        ReloadGrids();
}

void TfEditZavodnik::PageChanged()
{
    // Setting the index sends the signal again, and that inner call sets PageMode and the
    // controls. The outer call therefore just returns.
    if (!StageRelay(CurrentStage) && PageControl2->currentIndex() != 0) {
        PageControl2->setCurrentIndex(0);
        return;
    }
    PageMode = PageControl2->currentIndex();
    UpdatePageControls();
}

void TfEditZavodnik::UpdatePageControls()
{
    const bool single = PageMode == 0;
    for (QWidget *w : {static_cast<QWidget *>(btStages), static_cast<QWidget *>(btStages1),
                       static_cast<QWidget *>(btCompId), static_cast<QWidget *>(btVakant),
                       static_cast<QWidget *>(btOdhlasit), static_cast<QWidget *>(btDohlasit)})
        w->setEnabled(single);
    // Can only switch the button off: on the single page it keeps the state it had, so a search
    // already begun can go on.
    btDalsiVakant->setEnabled(single && btDalsiVakant->isEnabled());
    btImportReg->setEnabled(single);
    for (QWidget *w : {static_cast<QWidget *>(seVacants), static_cast<QWidget *>(cbVacants),
                       static_cast<QWidget *>(lbVacants), static_cast<QWidget *>(btDrawAll),
                       static_cast<QWidget *>(btUp), static_cast<QWidget *>(btDown), static_cast<QWidget *>(lbCount),
                       static_cast<QWidget *>(seCount), static_cast<QWidget *>(lbX),
                       static_cast<QWidget *>(btNumbers), static_cast<QWidget *>(btMoveBy),
                       static_cast<QWidget *>(seMoveBy)})
        w->setVisible(single);
    // isHidden reports whether the box itself was hidden. isVisible would also be false while the
    // window is not shown yet, as during the constructor.
    btMakeClass->setEnabled(!cbGroup->isHidden());
    btReadStartSeq->setText(single ? L("Načíst st./rank.pořadí", "Read st./ran. place")
                                   : L("Očíslovat štafety", "Do team numbers"));
    btReadStartSeq->setEnabled(true);
}

// The flag is tested here as well as in some callers, so any handler may call this during ApplyTab
// without causing an extra load. On the team page the teams are loaded before their legs.
void TfEditZavodnik::ReloadGrids()
{
    if (m_suppressReload)
        return;
    if (PageMode == 0) {
        JednGrid->LoadRows();
        JednGrid->viewport()->update();
        JednGrid->RefreshEditor();
    } else if (TeamGrid) {
        TeamGrid->LoadRows();
        TeamGrid->RefreshEditor();
        UsekyGrid->LoadRows();
        UsekyGrid->RefreshEditor();
    }
}

// On the team page this is the leg grid and not the team grid, so Find searches the legs there.
TZavGrid *TfEditZavodnik::ActiveRunGrid() const
{
    if (PageMode == 1 && UsekyGrid)
        return UsekyGrid;
    return JednGrid;
}

// The class is looked up by its shown name at each call. Callers take 0 or less as no class and do
// nothing.
qint32 TfEditZavodnik::ShownClassId() const { return FindClassByName(cbClass->currentText().trimmed()); }

// Loads the run of the current row into RunBuf as a side effect; returns 0 when no row can be
// loaded.
qint32 TfEditZavodnik::CurrentRowCompetitor() const
{
    if (!JednGrid->LoadCurrentRow())
        return 0;
    return GetU16(RunBuf, RunField::CompetitorId);
}

// ---- class draw settings

void TfEditZavodnik::ShowClassDrawSettings()
{
    // Each setValue below sends a change signal. Without the flag the first one would store the
    // new class with its own first start but with the interval and numbers still shown from the
    // class before.
    m_suppressStore = true;
    seCount->setValue(SplitClubsCount);
    TClassDrawSettings s;
    // For an unknown class the boxes keep what they show, and StoreClassDrawSettings refuses to
    // write for the same reason.
    if (ReadClassDrawSettings(ShownClassId(), s)) {
        seFirstStart->setValue(s.FirstStart);
        seInterval->setValue(s.Interval);
        seFirstNo->setValue(s.FirstStartNo);
        seVacants->setValue(s.VacantCount);
        // Stored values count from 1 and list positions from 0, so placing 1 selects the first
        // item.
        cbVacants->setCurrentIndex(s.VacantPlacing - 1);
        cbDrawType->setCurrentIndex(s.DrawMethod - 1);
        lbMaps->setText(L("Map", "Maps") + QStringLiteral(":") + QString::number(s.MapCount));
        lbCompet->setText(L("Záv.", "Comp.") + QStringLiteral(":") + QString::number(State.CompetitorCount));
        // Yellow means the maps are just used up, red that they are too few. With 40 maps, 40
        // competitors give yellow, 41 give red, and 39 leave the label uncoloured.
        if (s.MapCount == State.CompetitorCount)
            Paint(lbMaps, Qt::yellow);
        else if (State.CompetitorCount > s.MapCount)
            Paint(lbMaps, Qt::red);
        else
            lbMaps->setAutoFillBackground(false);
    }
    m_suppressStore = false;
}

// Reads the stored settings first and replaces only the six values that have a box here, so the
// others, such as the map count, go back as they were read.
void TfEditZavodnik::StoreClassDrawSettings()
{
    if (m_suppressStore)
        return;
    TClassDrawSettings s;
    const qint32 classId = ShownClassId();
    if (!ReadClassDrawSettings(classId, s))
        return;
    s.FirstStart = seFirstStart->value();
    s.Interval = seInterval->value();
    s.FirstStartNo = seFirstNo->value();
    s.VacantCount = seVacants->value();
    s.VacantPlacing = cbVacants->currentIndex() + 1;
    s.DrawMethod = cbDrawType->currentIndex() + 1;
    // The method has the same name as the free function and hides it, so the namespace has to be
    // written out; without it the call would look for a member with these arguments.
    vesk::StoreClassDrawSettings(classId, s);
}

// ---- entries

void TfEditZavodnik::UpdateClubFeesLabel()
{
    // The club shown is the one currently loaded in the club table, so whoever wants another club
    // here must load its record first, as btEditClubClick does.
    CurrentClubId = GetRecordId(rkClub);
    lbClub->setText(ClubFeesLine());
}

void TfEditZavodnik::btAddClick()
{
    if (PageMode == 1 && TeamGrid)
        TeamGrid->AddNewRow();
    else
        JednGrid->AddNewRow();
}

void TfEditZavodnik::btDeleteClick()
{
    // Teams are not deleted with this button; the user only gets a notice.
    if (PageMode == 1) {
        WarnTeamNotDeleted();
        return;
    }
    JednGrid->DeleteCurrentRow();
}

void TfEditZavodnik::btFindClick()
{
    // The text is kept in the grid itself, so the single and the leg grid each remember their own.
    // Cancelling the question leaves the old text in place.
    QString text = ActiveRunGrid()->LastSearchText;
    if (!MyInputQuery(L("Hledat text", "Find text"), L("Text", "Text"), text))
        return;
    ActiveRunGrid()->LastSearchText = text;
    ActiveRunGrid()->FindText(text, true);
    btFindNext->setEnabled(true);
}

void TfEditZavodnik::btFindNextClick() { ActiveRunGrid()->FindText(ActiveRunGrid()->LastSearchText, false); }

void TfEditZavodnik::sbFieldsClick()
{
    if (EntriesPorts.ShowEventAdminOptions)
        EntriesPorts.ShowEventAdminOptions(5);
    // Applying the tab builds the columns again, which makes changed column settings visible at
    // once.
    ApplyTab(PageControl1->currentIndex());
}

void TfEditZavodnik::btNewClubClick()
{
    if (AddClub(QString()))
        FillClubFilterList();
}

void TfEditZavodnik::btEditClubClick()
{
    // No club, or the club that stands for having none, gives an empty name, and there is nothing
    // to edit.
    const QString shortName = CurrentClubId > 0 && CurrentClubId != NoClubId ? ClubShortNameText(CurrentClubId)
                                                                               : QString();
    if (shortName.isEmpty())
        return;
    LoadRecord(rkClub, CurrentClubId);
    if (EditClub(shortName, 1)) {
        // The club is loaded again after OK, because the label takes the current club record and
        // the form may have left another state in the buffer.
        LoadRecord(rkClub, CurrentClubId);
        UpdateClubFeesLabel();
    }
}

void TfEditZavodnik::btStagesClick()
{
    const qint32 competitorId = CurrentRowCompetitor();
    if (competitorId <= 0)
        return;
    ShowCompetitorStages(competitorId);
    JednGrid->viewport()->update();
}

void TfEditZavodnik::btMoveByClick()
{
    const qint32 classId = ShownClassId();
    if (classId <= 0)
        return;
    if (MyMessageDlg(QString(),
                     FormatPercentS(L("Posunout starty všech závodníků v %s o %s minut?",
                                      "Move starts of all competitors in %s by %s minutes?"),
                                    {cbClass->currentText(), QString::number(seMoveBy->value())}),
                     mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // Moves the runs that are in the grid, not a class looked up anew. It matches the class named
    // in the question because the drawing tab fixes the filter to one class.
    MoveRunStarts(JednGrid->RowRunKeys(), seMoveBy->value());
    JednGrid->viewport()->update();
}

// ---- registration

void TfEditZavodnik::btCompIdClick()
{
    // Text that is not a number becomes 0 and is ignored like an id beyond the last record.
    const qint32 id = edCompId->text().trimmed().toInt();
    if (id <= 0 || id > LastRecordNo(rkCompetitor))
        return;
    if (!LoadCompetitorRunOfStage(id)) {
        MyMessageDlg(QString(), FormatPercentS(L("Závodník č. %s nenalezen", "Competitor No. %s not found"),
                                               {QString::number(id)}),
                     mtWarning, mbOK);
        return;
    }
    const qint64 runKey = RunKey(CurrentStage, 0, 0, id);
    // The class comes from the run just loaded into RunBuf. It is read before the reload below,
    // which may put other runs into that buffer.
    const QString className = ClassNameText(GetU16(RunBuf, RunField::ClassId));
    int index = cbClass->findText(className);
    if (index < 0) {
        cbClass->addItem(className);
        index = cbClass->count() - 1;
    }
    // Choosing the class already selected sends no signal, so the grid is loaded directly.
    // Otherwise the change handler of cbClass stores the filter and does the load.
    if (cbClass->currentIndex() == index)
        ReloadGrids();
    else
        cbClass->setCurrentIndex(index);
    const QList<qint64> keys = JednGrid->RowRunKeys();
    // Data rows count from 1 and list positions from 0: the first key gives row 1, while a missing
    // key gives -1 + 1 = 0 and the cursor stays where it is.
    const int row = int(keys.indexOf(runKey)) + 1;
    if (row >= 1)
        JednGrid->GotoCell(qMax(JednGrid->Col(), 1), row);
    JednGrid->setFocus();
}

// Vacant places are found by their fixed name in the name column, so nothing is searched when that
// column is not among the shown ones.
void TfEditZavodnik::btVakantClick(bool fromTop)
{
    const int col = JednGrid->ColOfCode(zcName);
    if (col < 0)
        return;
    JednGrid->FindInColumn(col, VacantName, fromTop);
    btDalsiVakant->setEnabled(true);
}

void TfEditZavodnik::btOdhlasitClick()
{
    const qint32 competitorId = CurrentRowCompetitor();
    if (competitorId <= 0 || !CancelRegistration(competitorId))
        return;
    JednGrid->RedrawRow(JednGrid->Row());
    // The rows are not loaded again here, so the count is corrected by hand before the map label
    // is coloured. With 40 maps and 41 competitors, one cancellation turns it from red to yellow.
    --State.CompetitorCount;
    ShowClassDrawSettings();
}

void TfEditZavodnik::btDohlasitClick()
{
    const qint32 classId = ShownClassId();
    if (classId <= 0)
        return;
    if (MyMessageDlg(QString(), L("Přidat nového závodníka ?", "Add a new competitor ?"), mtConfirmation,
                     mbYes | mbNo) != mrYes)
        return;
    // Answering No to this question does not cancel; it puts the new place at the end of the
    // class.
    const bool toBeginning = MyMessageDlg(QString(), L("Na začátek kategorie ?", "To beginning of class ?"),
                                          mtConfirmation, mbYes | mbNo) == mrYes;
    if (AddNewPlaceAt(classId, toBeginning) <= 0)
        return;
    ReloadGrids();
    const int rows = int(JednGrid->RowKeys.size());
    // After the reload the new place is looked for at the edge it was added to, row 1 or the last
    // row.
    if (rows > 0)
        JednGrid->GotoCell(qMax(JednGrid->Col(), 1), toBeginning ? 1 : rows);
}

// ---- the card reader

void TfEditZavodnik::SwitchCardReader(bool on)
{
    // Port and speed are taken from the event at each switching on, so changed settings apply the
    // next time. If there is no reader or it does not start, the display stays as it was.
    if (on) {
        const int port = GetU8(EventBuf, EventField::ReadoutPort1);
        const int baud = GetU8(EventBuf, EventField::ReadoutBaud1);
        if (m_reader && m_reader->SwitchOn(port, baud)) {
            m_readerOn = true;
            lbSIVersion->setText(QStringLiteral("ON"));
            lbSIVersion->setStyleSheet(QStringLiteral("color: green"));
            Paint(ShapeSI, Qt::green);
        }
        return;
    }
    // May be called when the reader is already off: the constructor, each change of tab and
    // closing the window all rely on that.
    if (m_reader)
        m_reader->SwitchOff();
    m_readerOn = false;
    lbSIVersion->setText(QStringLiteral("OFF"));
    lbSIVersion->setStyleSheet(QStringLiteral("color: red"));
    Paint(ShapeSI, Qt::red);
}

void TfEditZavodnik::CardReadForRegistration(qint32 cardNo)
{
    // A card read while the one before still asks (a card in use, the
    // firmware notice) waits for it: both would go into the same row.
    m_cardsWaiting << cardNo;
    // A message box runs its own event loop, so a second card can arrive while the first is still
    // being handled. The inner call only queues its number and returns; the loop of the outer call
    // takes it afterwards.
    if (m_registering)
        return;
    // The window may be destroyed while a question is open. The pointer then turns null, and
    // neither the guard nor the loop touches a member any more.
    const QPointer<TfEditZavodnik> self(this);
    m_registering = true;
    const auto done = qScopeGuard([&] {
        if (self)
            m_registering = false;
    });
    while (self && !m_cardsWaiting.isEmpty())
        RegisterCard(m_cardsWaiting.takeFirst());
}

void TfEditZavodnik::RegisterCard(qint32 cardNo)
{
    const QPointer<TfEditZavodnik> self(this);
    Paint(ShapeSI, QColor(128, 0, 128));
    if (PageMode != 0) {
        MyMessageDlg(QString(), L("Je možné číst SI čipy jen pro jednotlivce", "It is possible to read SI cards for single only"),
                     mtWarning, mbOK);
    } else if (cardNo > 0) {
        // A cell still being edited is stored first, so the typed text is not lost when the row
        // changes. This may ask questions as well, hence the test of self on the lines that
        // follow.
        JednGrid->CommitEdit();
        int row = self ? JednGrid->Row() : 0;
        // A card read into the row Add made is its first entry.
        if (self && JednGrid->IsNewRow(row))
            row = JednGrid->MakeNewRowRecord();
        // The row is remembered by its key, as its number may no longer fit once the questions are
        // answered.
        const QString key = self ? JednGrid->RowKey(row) : QString();
        if (!key.isEmpty() && LoadRowRun(key)) {
            const bool filled = RegisterCardForRun(RowRunKey(key), cardNo);
            // The questions may have let the rows change: the row is found again.
            row = self ? int(JednGrid->RowKeys.indexOf(key)) + 1 : 0;
            if (row > 0) {
                // If the registration filled in the run, the whole row is drawn again; otherwise
                // only the card cell.
                if (filled)
                    JednGrid->RedrawRow(row);
                else
                    JednGrid->RedrawCell(qMax(1, JednGrid->ColOfCode(zcCard)), row);
                // The cursor moves on so that the next card goes into the next row. On the last of
                // 10 rows the test 10 < 10 fails and it stays there.
                if (row < int(JednGrid->RowKeys.size()))
                    JednGrid->GotoCell(qMax(JednGrid->Col(), 1), row + 1);
            }
        }
    }
    if (self)
        Paint(ShapeSI, Qt::green);
}

// ---- window

void TfEditZavodnik::keyPressEvent(QKeyEvent *event)
{
    // Needs exactly Ctrl: with Shift added, the key goes to the base form. The shortcut is used up
    // here even when no save routine is installed.
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
        if (EntriesPorts.SaveEvent)
            EntriesPorts.SaveEvent();
        return;
    }
    TKWMForm::keyPressEvent(event);
}

void TfEditZavodnik::closeEvent(QCloseEvent *event)
{
    // Stores a cell still being edited before anything else, while the grid and its row are in
    // use.
    JednGrid->CommitEdit();
    VeskConfig.PersonArchiveFile = edDB->text();
    SwitchCardReader(false);
    TKWMForm::closeEvent(event);
}

// Without a class the user is asked first, and any answer but Yes leaves the window closed. The
// form lives on the stack and exec returns when it closes, so g_editor is valid just for that
// time.
void OpenCompetitorsEditor()
{
    if (!EventHasClass()
        && MyMessageDlg(QString(),
                        L("Nebyla definována žádná kategorie", "No class has been defined") + QLatin1Char('.')
                            + L("Pokračovat?", "Continue?"),
                        mtWarning, mbYes | mbNo) != mrYes)
        return;
    TfEditZavodnik form(QApplication::activeWindow());
    g_editor = &form;
    form.exec();
    g_editor = nullptr;
}

// Null while the window is not open, so callers have to test the result.
TfEditZavodnik *CompetitorsEditorWindow() { return g_editor; }

} // namespace vesk
