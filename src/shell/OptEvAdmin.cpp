/*
 * Edits the administration settings of the open event: punching system, finish queue and ticket
 * printer, fees, visible columns, readout stations and the column layout used for import. The
 * form's constructor builds the pages, connects the controls and then copies the event record in
 * EventBuf into them; after OK, StoreSettings copies them back and updates VeskConfig too. Radio
 * group indexes, column keys, presets and spin boxes are tied together by position, so their
 * orders must change together. A serial device picked for a COM port waits in m_newComPorts and
 * reaches the port settings only in StoreSettings, so Cancel drops it. ShowEventAdminOptions runs
 * the whole sequence and calls RefreshControls before the window is shown, because the baud rates
 * are first filled there.
 */
#include "shell/OptEvAdmin.h"

#include "archives/ui/ArchiveDefinitionControl.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventEntryFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "devices/ComPorts.h"
#include "devices/TicketPorts.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "platform/IniFile.h"
#include "shell/MainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace vesk {

namespace {

// Item index of EMIT in rgElPunch, which is also the value stored in the event and returned by
// PunchingSystem.
constexpr int PunchEmit = 2;
constexpr int PrinterWindows = 0;
// Serves both as the item index of "other" in the printer port groups and as the number of COM
// items before it. portChoices therefore passes it as the highest COM port a printer can be given.
constexpr int PrinterPortOther = 5;
constexpr int PrinterPortLpt = 6;

// The record position (1..28 of ImportColumns) of each layout key in file
// order: the start-number and start-sequence bytes lie crosswise.
const int ColumnRecordPos[28] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 19, 18,
                                 17, 20, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26, 27, 28};

// The fourteen column fields with their labels, in file order.
struct TColumnField {
    // Prefix of the two keys in a layout file: "Name" gives Name0 and Name1.
    const char *key;
    const char *czech;
    const char *english;
};
// Field f owns seColumns[2 * f] and seColumns[2 * f + 1]. LayoutColumnKeys, the presets and
// ColumnRecordPos follow this same order, so a field can't be moved here alone.
const TColumnField ColumnFields[14] = {
    {"Class", "Kategorie", "Class"},          {"Name", "Jméno", "Name"},
    {"Club", "Oddíl/zkratka", "Club/short name"}, {"Reg", "Reg.číslo", "Reg.code"},
    {"Lic", "Licence", "Licence"},            {"StartTime", "Start. čas", "Start time"},
    {"StartSeq", "Start pořadí", "Start sequence"}, {"StartNum", "Start číslo", "Start number"},
    {"Result", "Výsledek", "Result"},         {"ECard", "El.průkaz", "El.card"},
    {"Ranking", "Pořadí rankingu", "Ranking No."}, {"RankPoints", "Rank. koeficient", "Rank. coefficient"},
    {"WREid", "WRE id", "WRE id"},            {"Country", "Země", "Country"},
};

// Presets by field in file order; -1 keeps the pair.
constexpr int Keep = -1;
// One pair for each entry of ColumnFields. A pair of 0, 0 is written as zeros, which differs from
// Keep, where the spin boxes are left as they are.
struct TPreset {
    int pairs[14][2];
};
// The index is the one buildImport gives to its preset buttons, so the order here must match the
// presets array there.
const TPreset Presets[6] = {
    // Registration
    {{{0, 0}, {22, 50}, {3, 5}, {6, 9}, {73, 73}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {88, 93}, {0, 0}, {Keep, Keep},
      {Keep, Keep}, {Keep, Keep}}},
    // e-entry
    {{{9, 18}, {31, 55}, {1, 3}, {4, 7}, {57, 57}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {20, 29}, {0, 0}, {0, 0},
      {Keep, Keep}, {Keep, Keep}}},
    // Ranking
    {{{0, 0}, {8, 32}, {1, 3}, {4, 7}, {33, 33}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {46, 51}, {35, 38}, {40, 44},
      {Keep, Keep}, {Keep, Keep}}},
    // Results
    {{{1, 10}, {11, 35}, {36, 38}, {39, 42}, {43, 43}, {0, 0}, {0, 0}, {0, 0}, {44, 49}, {0, 0}, {0, 0}, {0, 0},
      {Keep, Keep}, {Keep, Keep}}},
    // OE2000
    {{{124, 129}, {19, 49}, {11, 13}, {14, 17}, {18, 18}, {51, 53}, {0, 0}, {1, 5}, {0, 0}, {6, 10}, {0, 0}, {0, 0},
      {Keep, Keep}, {Keep, Keep}}},
    // Full
    {{{1, 10}, {11, 35}, {36, 38}, {39, 42}, {44, 44}, {65, 70}, {0, 0}, {58, 63}, {0, 0}, {51, 56}, {46, 49}, {0, 0},
      {Keep, Keep}, {Keep, Keep}}},
};

// The item index of groups such as rgElPunch, rgPrinter and rgTimeFee goes into the event record
// as it is. The order of the items passed in is thus part of the stored format, and inserting one
// in the middle changes the meaning of existing events.
TRadioGroup *radioGroup(QWidget *parent, const QString &title, const QStringList &items)
{
    auto *g = new TRadioGroup(parent);
    g->setTitle(title);
    g->SetItems(items);
    return g;
}

// setValue on a QSpinBox clamps to this range, so a record value outside it is shown as the
// nearest limit and stored as that limit after OK.
QSpinBox *spin(QWidget *parent, int lo, int hi)
{
    auto *s = new QSpinBox(parent);
    s->setRange(lo, hi);
    return s;
}

QStringList comPorts(int count)
{
    // Item i stands for COM(i + 1), which is why the port code adds or subtracts one.
    QStringList l;
    for (int i = 1; i <= count; ++i)
        l << QStringLiteral("COM%1").arg(i);
    return l;
}

// The index in this list is stored as the baud choice, not the speed itself: 1 means 38400 here
// but the MTR4 entry in emitBauds.
QStringList siBauds() { return {QStringLiteral("4800"), QStringLiteral("38400 (BSF7/8)")}; }
QStringList emitBauds()
{
    return {QStringLiteral("9600 (RS232)"), QStringLiteral("9600 (MTR4)"), QStringLiteral("19200 (RS485 ASCII)"),
            QStringLiteral("115200 (USB ASCII)")};
}

// A readout station's choices: COM1..COM8 (stored as the COM number), then
// "not used" (stored as 0).
constexpr int StationComPorts = 8;
QStringList stationPorts() { return comPorts(StationComPorts) << L("Nepoužito", "Not used"); }
// Gives 0 both for the "not used" item and when no item is selected, so callers need only test for
// a port above 0.
int stationPort(const TRadioGroup *g)
{
    const int i = g->ItemIndex();
    return i >= 0 && i < StationComPorts ? i + 1 : 0;
}
// Inverse of stationPort: 0 gives item 8, "not used", and 3 gives item 2. A stored port above 8,
// such as 12, is shown as COM8 and becomes 8 when the settings are stored.
int stationItem(int port) { return port <= 0 ? StationComPorts : qMin(port, StationComPorts) - 1; }

// A list of devices that looks for them again each time it opens.
class TDeviceCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Set by the form's constructor after the combo is built, hence the test before the call.
    std::function<void()> BeforePopup;
    void showPopup() override
    {
        // Must run before the base class opens the list, so that the popup is laid out from the
        // refreshed items.
        if (BeforePopup)
            BeforePopup();
        QComboBox::showPopup();
    }
};

QComboBox *deviceCombo(QWidget *parent)
{
    // The form's constructor casts the returned pointer back to TDeviceCombo to set BeforePopup.
    // Every combo listed in portChoices must therefore be made by this function.
    auto *c = new TDeviceCombo(parent);
    // A device the system does not list (a pty, a link of /dev/serial/by-id)
    // is typed in as its path.
    c->setEditable(true);
    // Without this, Enter would add the typed text as an item with no device path behind it;
    // TypeDevice handles the text instead.
    c->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo gets a completer by default, which could turn a typed path into a similar
    // listed one. It has to be removed after setEditable, since the completer belongs to the line
    // edit.
    c->setCompleter(nullptr);
    c->lineEdit()->setPlaceholderText(L("Sériové zařízení", "Serial device"));
    c->setToolTip(L("Sériová zařízení nalezená v počítači, nebo napište cestu k zařízení",
                    "Serial devices found on this computer, or type the path of a device"));
    // Sizes the combo by the fixed character count below instead of by its longest item, so a long
    // device name does not widen the page.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(12);
    return c;
}

void setReal(QLineEdit *e, double v, int width) { e->setText(RealToStrF(width, 2, v).trimmed()); }

} // namespace

// Two keys per field, 28 in all: Class0, Class1, Name0, Name1 and so on. The position of a key is
// also the index of its spin box in seColumns, so "Name1" is at 3. The list is built once, on the
// first call.
const QStringList &LayoutColumnKeys()
{
    static const QStringList keys = [] {
        QStringList l;
        for (const TColumnField &f : ColumnFields)
            l << QString::fromLatin1(f.key) + QLatin1Char('0') << QString::fromLatin1(f.key) + QLatin1Char('1');
        return l;
    }();
    return keys;
}

// The name becomes part of a file path in SaveLayout and LoadLayout, so anything that could lead
// out of the formats folder is refused: separators, a colon and two dots in a row. A single dot is
// accepted, so "a.b" passes while "a..b" does not.
bool IsValidLayoutName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String("..")) && !name.contains(QLatin1Char(':'));
}

// The order matters. All pages are built before the signals are connected, the lists are filled
// before their text is set, and m_devices is read before fillFromSettings, which ends by showing
// the devices. Baud rates stay without a selection until the first RefreshControls.
TFOptEvAdmin::TFOptEvAdmin(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FOptEvAdmin"));
    HelpContext = 974;
    PageControl1 = new QTabWidget(this);
    tsGeneral = new QWidget;
    tsFees = new QWidget;
    tsFields = new QWidget;
    tsImport = new QWidget;
    tsSportIdent = new QWidget;
    PageControl1->addTab(tsGeneral, L("Obecné", "General"));
    PageControl1->addTab(tsFees, L("Poplatky", "Fees"));
    PageControl1->addTab(tsFields, L("Sloupce", "Columns"));
    PageControl1->addTab(tsImport, L("Import", "Import"));
    PageControl1->addTab(tsSportIdent, QStringLiteral("SPORTident/EMIT"));
    buildGeneral();
    buildFees();
    buildColumns();
    buildSportIdent();
    buildImport();

    BitBtn1 = new TBitBtn(bkOK, this);
    btCancel = new TBitBtn(bkCancel, this);
    btHelp = new TBitBtn(bkHelp, this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(btCancel);
    buttons->addWidget(btHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    setWindowTitle(L("Nastavení zpracování závodu", "Event administration options"));
    btCancel->setText(L("Storno", "Cancel"));
    btHelp->setText(L("Nápověda", "Help"));
    // Done before currentChanged is connected, so it does not yet trigger RefreshControls.
    PageControl1->setCurrentWidget(tsSportIdent);

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { RefreshControls(); });
    connect(rgElPunch, &TRadioGroup::ItemClicked, this, [this] { rgElPunchClick(); });
    connect(chbReadStart, &QCheckBox::clicked, this, [this] { RefreshControls(); });
    connect(rgCardClass, &TRadioGroup::ItemClicked, this, [this] { RefreshControls(); });
    connect(rgTimeFee, &TRadioGroup::ItemClicked, this, [this] { RefreshControls(); });
    connect(rgPrinter, &TRadioGroup::ItemClicked, this, [this] { rgPrinterClick(); });
    connect(seFeesNo, &QSpinBox::valueChanged, this, [this] { EnableFeeRows(); });

    FormCreate();
    FillLayoutLists();
    // Comes after FillLayoutLists, because clearing an editable combo also clears its text. The
    // name may belong to a layout that has no file in the folder.
    cbImport->setEditText(GetText(EventBuf, EventField::ImportLayoutName, 15));
    cbExport->setEditText(GetText(EventBuf, EventField::ExportLayoutName, 15));
    QDir().mkpath(GetFormatsFolder());
    LoadLayout(cbImport->currentText());
    m_devices = SerialDevices();
    // portChoices returns a temporary vector, so the handlers below capture c by value; a captured
    // reference would dangle once this loop ends.
    for (const TPortChoice &c : portChoices()) {
        static_cast<TDeviceCombo *>(c.Devices)->BeforePopup = [this] { RefreshDevices(); };
        connect(c.Devices, &QComboBox::activated, this, [this, c](int index) {
            // The entry ShowDevices adds for a missing device carries no data. Picking it assigns
            // nothing and only restores the display.
            const QString device = c.Devices->itemData(index).toString();
            if (device.isEmpty())
                ShowDevices();
            else
                ChooseDevice(c.Group, device);
        });
        // Enter, or leaving the list for another control or OK.
        QLineEdit *typed = c.Devices->lineEdit();
        // The signal also comes when the focus leaves an untouched field. Only typing by the user
        // marks the text as modified, so text put there by ShowDevices is not taken for input.
        connect(typed, &QLineEdit::editingFinished, this, [this, c, typed] {
            if (!typed->isModified())
                return;
            // Cleared before the call, because the signal comes on Enter and again when the focus
            // leaves, and TypeDevice may open a message box. One typed text is thus handled once.
            typed->setModified(false);
            TypeDevice(c.Group, typed->text());
        });
        connect(c.Group, &TRadioGroup::ItemClicked, this, [this] { ShowDevices(); });
        if (c.Other)
            connect(c.Other, &QLineEdit::editingFinished, this, [this] { ShowDevices(); });
    }
    // Runs last, so the columns stored in the event replace any values LoadLayout has put into the
    // spin boxes.
    fillFromSettings();
}

void TFOptEvAdmin::buildGeneral()
{
    QWidget *p = tsGeneral;
    // Index 1 is tested for directly in RefreshControls and index 2 is PunchEmit, so both
    // positions are fixed.
    rgElPunch = radioGroup(p, L("Elektronické ražení", "Electronic punching"),
                           {L("Nepoužito", "Not used"), QStringLiteral("SPORTident"), QStringLiteral("EMIT")});
    auto *draw = new QGroupBox(L("Losování", "Start time drawing"), p);
    seNoStartGroups = spin(draw, 1, 10);
    auto *drawLayout = new QFormLayout(draw);
    drawLayout->addRow(L("Počet skupin pro losování", "No of groups for drawing"), seNoStartGroups);
    auto *bibs = new QGroupBox(L("Startovní čísla", "Bib numbers"), p);
    rgStartNoType = radioGroup(bibs, L("Typ", "Type"),
                               {L("Různé pro etapy", "Different for stages"),
                                L("Stejné pro všechny etapy", "The same for all stages")});
    seStartNoLength = spin(bibs, 1, 8);
    auto *bibLayout = new QFormLayout(bibs);
    bibLayout->addRow(rgStartNoType);
    bibLayout->addRow(L("Délka start. čísla", "Bib No. length"), seStartNoLength);
    chbIsFirstNameFirst = new QCheckBox(L("Je křestní jméno první", "Is first name first"), p);

    auto *finish = new QGroupBox(L("Cíl", "Finish"), p);
    // Windows has to stay first: index 0 is PrinterWindows, which switches the port controls off
    // and takes the printer out of the port collision test.
    rgPrinter = radioGroup(finish, L("Tiskárna", "Printer"),
                           {QStringLiteral("Windows"), QStringLiteral("TM-U200"), QStringLiteral("Citizen"),
                            QStringLiteral("SPORTident")});
    seSplitPrinterCount = spin(finish, 1, 2);
    // Gives indexes 0 to 4 for COM1 to COM5, 5 for "other" and 6 for LPT1. PrinterPortOther
    // depends on the five COM items coming first.
    const QStringList ports = comPorts(5) << QStringLiteral("other") << QStringLiteral("LPT1");
    rgPrinterPort = radioGroup(finish, L("Port", "Port") + QStringLiteral("1"), ports);
    rgPrinterPort2 = radioGroup(finish, L("Port", "Port") + QStringLiteral("2"), ports);
    edCom = new QLineEdit(finish);
    // Same length as the text field in the event record, so a typed name is stored whole.
    edCom->setMaxLength(10);
    edCom2 = new QLineEdit(finish);
    edCom2->setMaxLength(10);
    cbPrinterDevice = {deviceCombo(finish), deviceCombo(finish)};
    chbFQRecalcResult = new QCheckBox(L("Při editaci cílové/startovní fronty zpracuj časy",
                                        "Process times if edit finish/start queue"),
                                      finish);
    auto *finishLayout = new QGridLayout(finish);
    finishLayout->addWidget(rgPrinter, 0, 0, 2, 1);
    finishLayout->addWidget(new QLabel(L("Počet", "Count"), finish), 0, 1);
    finishLayout->addWidget(seSplitPrinterCount, 0, 2);
    finishLayout->addWidget(rgPrinterPort, 2, 0);
    finishLayout->addWidget(rgPrinterPort2, 2, 1, 1, 2);
    finishLayout->addWidget(edCom, 3, 0);
    finishLayout->addWidget(edCom2, 3, 1, 1, 2);
    finishLayout->addWidget(cbPrinterDevice[0], 4, 0);
    finishLayout->addWidget(cbPrinterDevice[1], 4, 1, 1, 2);
    finishLayout->addWidget(chbFQRecalcResult, 5, 0, 1, 3);

    auto *results = new QGroupBox(L("Výsledky", "Results"), p);
    seSplitTimes = spin(results, 5, 50);
    chbLoopsAnyVariant = new QCheckBox(L("Jakákoliv varianta pro trať se smyčkami", "Any variant for course with loops"),
                                       results);
    auto *resultsLayout = new QFormLayout(results);
    resultsLayout->addRow(L("Mezičasů vedle sebe", "Split times besides"), seSplitTimes);
    resultsLayout->addRow(chbLoopsAnyVariant);

    auto *grid = new QGridLayout(p);
    grid->addWidget(rgElPunch, 0, 0);
    grid->addWidget(draw, 1, 0);
    grid->addWidget(bibs, 2, 0);
    grid->addWidget(chbIsFirstNameFirst, 3, 0);
    grid->addWidget(finish, 0, 1, 3, 1);
    grid->addWidget(results, 3, 1, 2, 1);
}

void TFOptEvAdmin::buildFees()
{
    QWidget *p = tsFees;
    auto *fees = new QGroupBox(L("Poplatky", "Fees"), p);
    seFeesNo = spin(fees, 0, 10);
    auto *feeGrid = new QGridLayout(fees);
    feeGrid->addWidget(new QLabel(L("Počet poplatků", "Number of fees"), fees), 0, 0);
    feeGrid->addWidget(seFeesNo, 0, 1);
    // The rows count from 1, as FeeNames and FeeAmounts do in the record. Element 0 of edFee and
    // seFee is not filled here and must not be used.
    for (int i = 1; i <= 10; ++i) {
        edFee[size_t(i)] = new QLineEdit(fees);
        edFee[size_t(i)]->setMaxLength(20);
        seFee[size_t(i)] = new QLineEdit(fees);
        feeGrid->addWidget(new QLabel(L("Poplatek", "Fee") + QStringLiteral(" %1").arg(i), fees), i, 0);
        feeGrid->addWidget(edFee[size_t(i)], i, 1);
        feeGrid->addWidget(seFee[size_t(i)], i, 2);
    }
    auto *entry = new QGroupBox(L("Vklady", "Entry fees"), p);
    // The third item, index 2, makes RefreshControls disable the four amounts below, since the
    // class table then takes their place.
    rgTimeFee = radioGroup(entry, L("Typ časové přihlášky", "Time entry type"),
                           {L("Procent normální", "Per cent of normal"), L("Přidaná částka", "Additional amount"),
                            L("Dle kategorie", "Class table")});
    seEarlyEntry = new QLineEdit(entry);
    seNormalEntry = new QLineEdit(entry);
    seLateEntry = new QLineEdit(entry);
    seInPlaceEntry = new QLineEdit(entry);
    rgEntryStage = radioGroup(entry, L("Víceetapové", "Multistage"),
                              {L("Celkem", "Total"), L("Etapa", "Stage"), L("Každá etapa", "Every stage"),
                               L("Tabulka kategorií", "Class table")});
    auto *entryLayout = new QFormLayout(entry);
    entryLayout->addRow(rgTimeFee);
    entryLayout->addRow(L("Brzká", "Early"), seEarlyEntry);
    entryLayout->addRow(L("Normální", "Normal"), seNormalEntry);
    entryLayout->addRow(L("Pozdní", "Late"), seLateEntry);
    entryLayout->addRow(L("Na místě", "In place"), seInPlaceEntry);
    entryLayout->addRow(rgEntryStage);
    auto *cards = new QGroupBox(L("Průkazy", "Cards"), p);
    rgCardClass = radioGroup(cards, L("Půjčovné průkazů", "Card rent"),
                             {L("Jedna částka", "One amount"), L("Částka pro kategorii", "Class Amount")});
    rgCardStage = radioGroup(cards, L("Etapy", "Stages"),
                             {L("Částka celkem", "Total amount"), L("Částka za etapu", "Stage amount")});
    seCardFee = new QLineEdit(cards);
    auto *cardLayout = new QVBoxLayout(cards);
    cardLayout->addWidget(rgCardClass);
    cardLayout->addWidget(seCardFee);
    cardLayout->addWidget(rgCardStage);
    auto *grid = new QGridLayout(p);
    grid->addWidget(fees, 0, 0, 2, 1);
    grid->addWidget(entry, 0, 1);
    grid->addWidget(cards, 1, 1);
}

void TFOptEvAdmin::buildColumns()
{
    QWidget *p = tsFields;
    // Takes the member pointer by reference to set it, and records the box with its bit in
    // m_columnBits. fillFromSettings and StoreSettings loop over that list, so a new column needs
    // just one more call here. Bits count from 1: bit 4 is the mask 8.
    auto add = [this](QGroupBox *g, QVBoxLayout *l, QCheckBox *&box, const QString &caption, int bit) {
        box = new QCheckBox(caption, g);
        l->addWidget(box);
        m_columnBits.push_back({box, bit});
    };
    auto *entries = new QGroupBox(L("Přihlášky", "Entries"), p);
    auto *el = new QVBoxLayout(entries);
    add(entries, el, chbNatCode, L("Reg.číslo", "National code"), 4);
    add(entries, el, chbLic, L("Licence", "Licence"), 6);
    add(entries, el, chbChip, L("e-průkaz", "e-card"), 7);
    add(entries, el, chbChL, L("Půjčení e-průkazu", "Rent e-card"), 8);
    add(entries, el, chbChUse, L("Pořadí použití průkazu", "Usage card number"), 27);
    add(entries, el, chbMiS, L("Mimo soutěž", "Without order"), 19);
    add(entries, el, chbFee, L("Přihláška", "Entry"), 21);
    auto *drawing = new QGroupBox(L("Losování", "Drawing"), p);
    auto *dl = new QVBoxLayout(drawing);
    add(drawing, dl, chbStC, L("Startovní číslo", "Start number"), 10);
    add(drawing, dl, chbStP, L("Startovní pořadí", "Start order"), 11);
    add(drawing, dl, chbNas, L("Nasazení", "Start set"), 16);
    add(drawing, dl, chbNas2, L("Nasazení 2", "Start set2"), 17);
    // Hidden but still in m_columnBits, so its bit is read into the box and written back
    // unchanged.
    chbNas2->hide();
    add(drawing, dl, chbSku, L("Startovní skupina", "Start group"), 18);
    add(drawing, dl, chbVar, L("Varianta", "Variant"), 20);
    auto *ranking = new QGroupBox(QStringLiteral("Ranking"), p);
    auto *rl = new QVBoxLayout(ranking);
    add(ranking, rl, chbRan, QStringLiteral("Ranking"), 12);
    add(ranking, rl, chbRaK, L("Rankingové body", "Ranking points"), 13);
    add(ranking, rl, chbRaR, L("Požadavek rank.kat.", "Ranking class req."), 14);
    add(ranking, rl, chbDiv, L("Divoká karta", "Wild card"), 15);
    auto *other = new QGroupBox(p);
    auto *ol = new QVBoxLayout(other);
    add(other, ol, chbIOF, QStringLiteral("WRE id"), 25);
    add(other, ol, chbUser, L("Uživatelské", "User"), 26);
    auto *grid = new QGridLayout(p);
    grid->addWidget(entries, 0, 0);
    grid->addWidget(drawing, 0, 1);
    grid->addWidget(ranking, 1, 0);
    grid->addWidget(other, 1, 1);
}

// The texts of lbFinishControl, chbReadStart and lbVersions are left empty here. They depend on
// the punching system and are set by RefreshControls.
void TFOptEvAdmin::buildSportIdent()
{
    QWidget *p = tsSportIdent;
    const QString station = L("Připojení snímače", "Readout station");
    rgPort1 = radioGroup(p, station + QStringLiteral(" 1"), stationPorts());
    rgPort2 = radioGroup(p, station + QStringLiteral(" 2"), stationPorts());
    rgPort3 = radioGroup(p, station + QStringLiteral(" 3"), stationPorts());
    cbStationDevice = {deviceCombo(p), deviceCombo(p), deviceCombo(p)};
    rgBaudrate1 = radioGroup(p, QStringLiteral("Baud rate"), siBauds());
    rgBaudRate2 = radioGroup(p, QStringLiteral("Baud rate"), siBauds());
    rgBaudRate3 = radioGroup(p, QStringLiteral("Baud rate"), siBauds());
    seTimeOut = new QDoubleSpinBox(p);
    seTimeOut->setDecimals(1);
    // In seconds, while VeskConfig.SITimeOutPage holds tenths from 1 to 70. Both conversions clamp
    // to those same limits.
    seTimeOut->setRange(0.1, 7.0);
    seTimeOut->setSingleStep(0.1);
    seTimeOut->setSuffix(QStringLiteral(" s"));
    lbFinishControl = new QLabel(p);
    // The full range of the 16-bit field in the event record.
    seFinishControl = spin(p, 0, 65535);
    edBackupDisk = new QLineEdit(p);
    edBackupDisk->setMaxLength(1);
    auto *read = new QGroupBox(L("Číst časy z průkazu", "Read times from card"), p);
    chbReadFinish = new QCheckBox(L("Číst čas cíle", "Read finish time"), read);
    chbReadStart = new QCheckBox(read);
    auto *readLayout = new QVBoxLayout(read);
    readLayout->addWidget(chbReadFinish);
    readLayout->addWidget(chbReadStart);
    auto *check = new QGroupBox(L("Kontrola vyběhnutí závodníka", "Check start of competitor"), p);
    chbCheckCheck = new QCheckBox(L("Čas kontroly průkazu", "Check time "), check);
    chbCheckStart = new QCheckBox(L("Čas startu", "Start time"), check);
    seCheckTime = spin(check, 0, 20);
    seStartTime = spin(check, 0, 20);
    auto *checkLayout = new QGridLayout(check);
    checkLayout->addWidget(chbCheckCheck, 0, 0);
    checkLayout->addWidget(chbCheckStart, 1, 0);
    checkLayout->addWidget(new QLabel(L("Minut před startem", "Minuts before start"), check), 0, 1);
    checkLayout->addWidget(seCheckTime, 0, 2);
    checkLayout->addWidget(seStartTime, 1, 2);
    rgReadECard = radioGroup(
        p, L("Akce v cílové frontě při načtení e-průkazu", "Action in finish queue after e-card reading"),
        {L("Přidat závodníka na konec cílové fronty s cílovým časem",
           "Add competitor at the end of the finish queue with finish time"),
         L("Přidat závodníka na první volné místo ve frontě bez cílového času",
           "Add competitor at the first empty place in the finish queue without finish time"),
         L("Jen načíst ražení z průkazu", "Read only punching from e-card")});
    lbVersions = new QLabel(p);
    lbVersions->setWordWrap(true);

    auto *grid = new QGridLayout(p);
    // Station i takes column i, with its port group, device combo and baud rate one above the
    // other.
    TRadioGroup *const ports[3] = {rgPort1, rgPort2, rgPort3};
    TRadioGroup *const bauds[3] = {rgBaudrate1, rgBaudRate2, rgBaudRate3};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(ports[i], 0, i);
        grid->addWidget(cbStationDevice[size_t(i)], 1, i);
        grid->addWidget(bauds[i], 2, i);
    }
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Timeout"), seTimeOut);
    form->addRow(lbFinishControl, seFinishControl);
    form->addRow(L("Disk pro zálohu SI logu", "Disk for SI log backup"), edBackupDisk);
    grid->addLayout(form, 0, 3);
    grid->addWidget(read, 1, 3, 2, 1);
    grid->addWidget(check, 3, 0, 1, 2);
    grid->addWidget(rgReadECard, 3, 2, 1, 2);
    grid->addWidget(lbVersions, 4, 0, 1, 4);
}

void TFOptEvAdmin::buildImport()
{
    QWidget *p = tsImport;
    ArchiveDefinitionControl1 = new TArchiveDefinitionControl(p);
    auto *layouts = new QGroupBox(p);
    cbImport = new QComboBox(layouts);
    cbImport->setEditable(true);
    // The layout name has 15 characters in the event record, and StoreSettings cuts it to the same
    // length.
    cbImport->lineEdit()->setMaxLength(15);
    cbExport = new QComboBox(layouts);
    cbExport->setEditable(true);
    cbExport->lineEdit()->setMaxLength(15);
    cbExport->hide();
    cbExport->setEnabled(false);
    rgImportExport = radioGroup(layouts, QString(), {QStringLiteral("Import"), QStringLiteral("Export")});
    // Selected although the group is hidden, because btSaveClick reads it to decide which of the
    // two lists gives the layout name. Index 0 means the import list.
    rgImportExport->SetItemIndex(0);
    rgImportExport->hide();
    btSave = new QPushButton(L("Uložit", "Save"), layouts);
    auto *grid = new QGridLayout(layouts);
    grid->addWidget(cbImport, 0, 0, 1, 2);
    grid->addWidget(cbExport, 0, 2, 1, 2);
    grid->addWidget(btSave, 0, 4);
    // Seven fields go under each other in two blocks of three grid columns. Field 9, for example,
    // gets row 1 + 9 % 7 = 3, its label in column 3 and its spin boxes in columns 4 and 5.
    for (int f = 0; f < 14; ++f) {
        const int row = 1 + f % 7;
        const int col = (f / 7) * 3;
        grid->addWidget(new QLabel(L(ColumnFields[f].czech, ColumnFields[f].english), layouts), row, col);
        for (int half = 0; half < 2; ++half) {
            // Each value is stored in one byte of the event record, hence the limit of 255.
            QSpinBox *s = spin(layouts, 0, 255);
            s->setObjectName(QStringLiteral("se") + LayoutColumnKeys().at(2 * f + half));
            seColumns[size_t(2 * f + half)] = s;
            grid->addWidget(s, row, col + 1 + half);
        }
    }
    auto *fed = new QGroupBox(L("ČSOB", "Czech O-fed."), layouts);
    btReg = new QPushButton(L("Registrace", "Registration"), fed);
    btEntryDOZU = new QPushButton(L("e-přihláška", "e-entry"), fed);
    btRank = new QPushButton(QStringLiteral("Ranking"), fed);
    btResults = new QPushButton(L("Výsledky", "Results"), fed);
    auto *fedLayout = new QHBoxLayout(fed);
    for (QPushButton *b : {btReg, btEntryDOZU, btRank, btResults})
        fedLayout->addWidget(b);
    btOE2000 = new QPushButton(QStringLiteral("OE2000"), layouts);
    btUniversal = new QPushButton(L("Kompletní", "Full"), layouts);
    grid->addWidget(fed, 8, 0, 1, 4);
    grid->addWidget(btOE2000, 8, 4);
    grid->addWidget(btUniversal, 8, 5);
    // Same order as Presets, as the index is all that ApplyPreset is given.
    const QPushButton *presets[6] = {btReg, btEntryDOZU, btRank, btResults, btOE2000, btUniversal};
    for (int i = 0; i < 6; ++i)
        connect(presets[i], &QPushButton::clicked, this, [this, i] { ApplyPreset(i); });
    connect(btSave, &QPushButton::clicked, this, &TFOptEvAdmin::btSaveClick);
    // textActivated comes only from a choice by the user, so setting the text in the constructor
    // does not load a layout through this path.
    connect(cbImport, &QComboBox::textActivated, this, [this](const QString &name) { LoadLayout(name); });
    connect(cbExport, &QComboBox::textActivated, this, [this](const QString &name) { LoadLayout(name); });
    connect(rgImportExport, &TRadioGroup::ItemClicked, this, [this](int index) {
        cbImport->setEnabled(index == 0);
        cbExport->setEnabled(index == 1);
    });
    auto *layout = new QVBoxLayout(p);
    layout->addWidget(ArchiveDefinitionControl1, 1);
    layout->addWidget(layouts);
}

// Finds the spin box through the position of its layout key: "Name1" is at 3, so seColumns[3] is
// returned. An unknown key gives null.
QSpinBox *TFOptEvAdmin::ColumnSpin(const QString &key) const
{
    const qsizetype i = LayoutColumnKeys().indexOf(key);
    return i >= 0 ? seColumns[size_t(i)] : nullptr;
}

// Copies the event record into the controls; StoreSettings is the reverse and has to cover the
// same fields. Stored choices are bounded to the items that exist, so an unexpected byte selects
// the last item instead of none. The baud rates are missing on purpose of order: RefreshControls
// reads them once it knows which list applies.
void TFOptEvAdmin::fillFromSettings()
{
    const quint8 *e = EventBuf;
    // The spin boxes are in layout file order and the record is not, so ColumnRecordPos
    // translates: seColumns[12] is read from record position 19.
    for (int i = 0; i < 28; ++i)
        seColumns[size_t(i)]->setValue(GetU8(e, EventField::ImportColumns(ColumnRecordPos[i])));

    rgElPunch->SetItemIndex(qBound(0, int(GetU8(e, EventField::ElPunchType)), 2));
    seNoStartGroups->setValue(GetU8(e, EventField::DrawGroups));
    rgStartNoType->SetItemIndex(qBound(0, int(GetU16(e, EventField::StartNoType)), 1));
    seStartNoLength->setValue(GetU8(e, EventField::StartNoLength));
    chbIsFirstNameFirst->setChecked(GetU8(e, EventField::FirstNameFirst) != 0);
    rgPrinter->SetItemIndex(qBound(0, int(GetU8(e, EventField::TicketPrinterType)), 3));
    seSplitPrinterCount->setValue(GetU8(e, EventField::TicketPrinterCount));
    rgPrinterPort->SetItemIndex(qBound(0, int(GetU8(e, EventField::TicketPrinterPort1)), 6));
    rgPrinterPort2->SetItemIndex(qBound(0, int(GetU8(e, EventField::TicketPrinterPort2)), 6));
    edCom->setText(GetText(e, EventField::TicketPrinterOtherPort1, 10));
    edCom2->setText(GetText(e, EventField::TicketPrinterOtherPort2, 10));
    chbFQRecalcResult->setChecked(GetU8(e, EventField::QueueEditRecalc) != 0);
    seSplitTimes->setValue(GetU8(e, EventField::SplitsSideBySide));
    chbLoopsAnyVariant->setChecked(GetU8(e, EventField::LoopsAnyVariant) != 0);

    seFeesNo->setValue(GetU8(e, EventField::FeeCount));
    for (int i = 1; i <= 10; ++i) {
        edFee[size_t(i)]->setText(GetText(e, EventField::FeeNames(i), 20));
        setReal(seFee[size_t(i)], GetFloat(e, EventField::FeeAmounts(i)), 3);
    }
    rgTimeFee->SetItemIndex(qBound(0, int(GetU8(e, EventField::TimeFeeType)), 2));
    setReal(seEarlyEntry, GetFloat(e, EventField::EntryFeeEarly), 4);
    setReal(seNormalEntry, GetFloat(e, EventField::EntryFeeNormal), 4);
    setReal(seLateEntry, GetFloat(e, EventField::EntryFeeLate), 4);
    setReal(seInPlaceEntry, GetFloat(e, EventField::EntryFeeInPlace), 4);
    rgEntryStage->SetItemIndex(qBound(0, int(GetU8(e, EventField::MultiStageFeeMode)), 3));
    rgCardClass->SetItemIndex(qBound(0, int(GetU8(e, EventField::CardRentPerClass)), 1));
    rgCardStage->SetItemIndex(qBound(0, int(GetU8(e, EventField::CardRentPerStage)), 1));
    setReal(seCardFee, GetFloat(e, EventField::CardRentFee), 4);

    // One bit per optional column, counted from 1, so the box for bit 19 tests the mask shifted
    // right by 18.
    const quint32 columns = GetU32(e, EventField::VisibleColumns);
    for (const auto &[box, bit] : m_columnBits)
        box->setChecked((columns >> (bit - 1)) & 1u);

    rgPort1->SetItemIndex(stationItem(GetU8(e, EventField::ReadoutPort1)));
    rgPort2->SetItemIndex(stationItem(GetU8(e, EventField::ReadoutPort2)));
    rgPort3->SetItemIndex(stationItem(GetU8(e, EventField::ReadoutPort3)));
    // Comes from the program configuration, not the event. 25 tenths give 2.5 s, and a value of 0
    // is shown as 0.1 s.
    seTimeOut->setValue(qBound(1, VeskConfig.SITimeOutPage, 70) / 10.0);
    seFinishControl->setValue(GetU16(e, EventField::FinishControlCode));
    edBackupDisk->setText(GetText(e, EventField::SiLogBackupDisk, 1));
    chbReadFinish->setChecked(GetU8(e, EventField::ReadFinishFromCard) != 0);
    chbReadStart->setChecked(GetU8(e, EventField::ReadStartFromCard) != 0);
    chbCheckCheck->setChecked(GetU8(e, EventField::CheckCardCheckTime) != 0);
    chbCheckStart->setChecked(GetU8(e, EventField::CheckCardStartTime) != 0);
    seCheckTime->setValue(GetU8(e, EventField::CheckTimeMinutes));
    seStartTime->setValue(GetU8(e, EventField::StartTimeMinutes));
    rgReadECard->SetItemIndex(qBound(0, int(GetU8(e, EventField::ReadoutQueueAction)), 2));
    // These three calls bring the dependent controls in line with the values just set. ShowDevices
    // needs the port groups, the "other" names and the printer type to be filled in already.
    rgPrinterClick();
    EnableFeeRows();
    ShowDevices();
}

// A value with no case leaves the current page, which is SPORTident/EMIT right after construction.
// A real change of page runs RefreshControls through currentChanged; selecting the page already
// shown sends no signal.
void TFOptEvAdmin::SelectPage(int page)
{
    switch (page) {
    case eaoImport:
        PageControl1->setCurrentWidget(tsImport);
        break;
    case eaoGeneral:
        PageControl1->setCurrentWidget(tsGeneral);
        break;
    case eaoSportIdent:
        PageControl1->setCurrentWidget(tsSportIdent);
        break;
    case eaoColumns:
        PageControl1->setCurrentWidget(tsFields);
        break;
    default:
        break;
    }
}

// Brings texts, visibility and enabled states in line with the current choices. It is called for
// every page change and for clicks on the controls it depends on, so it must be repeatable and
// must not overwrite what the user has entered.
void TFOptEvAdmin::RefreshControls()
{
    // Stops a call that comes in while the controls are being changed below. The flag has to be
    // cleared on every way out, and the only one after it is set is the end of the method.
    if (m_refreshing)
        return;
    m_refreshing = true;
    const bool isEmit = rgElPunch->ItemIndex() == PunchEmit;
    // The baud choice shown is kept; only a new window takes the stored one.
    const std::array<TRadioGroup *, 3> bauds{rgBaudrate1, rgBaudRate2, rgBaudRate3};
    const std::array<int, 3> stored{GetU8(EventBuf, EventField::ReadoutBaud1), GetU8(EventBuf, EventField::ReadoutBaud2),
                                    GetU8(EventBuf, EventField::ReadoutBaud3)};
    for (size_t i = 0; i < bauds.size(); ++i) {
        // Read before the list is replaced. It is -1 only until a choice exists, and then the
        // value stored in the event is used.
        const int shown = bauds[i]->ItemIndex();
        const QStringList items = isEmit ? emitBauds() : siBauds();
        bauds[i]->SetItems(items);
        // The two systems have lists of different length, so the index is cut to the last item.
        // EMIT item 3, 115200, becomes item 1, 38400, when SPORTident is chosen.
        bauds[i]->SetItemIndex(qMin(shown >= 0 ? shown : stored[i], int(items.size()) - 1));
    }
    if (isEmit) {
        lbVersions->setText(FormatPercentS(L("Podporované čtecí jednotky: %s. Jednotky s ASCII protokolem nebyly testovány.",
                                             "Supported readout stations: %s. Units with ASCII protocol were not tested."),
                                           {QStringLiteral("RS232, MTR4")}));
        chbReadStart->setText(L("Korigovat start dle času vyčtení", "Correct start by readout time"));
    } else {
        lbVersions->setText(FormatPercentS(L("Podporovány jsou verze SI kontrol %s a verze SI průkazů %s",
                                             "SI stations version %s and SI cards version %s are supported"),
                                           {QStringLiteral("3,4,6,7,8"), QStringLiteral("5,6,6*,7,8,9,10,11,pCard,tCard")}));
        chbReadStart->setText(L("Start v průkazu má přednost", "SI card start time takes precedence"));
    }
    lbFinishControl->setText(L("Kód cílové kontroly", "Finish control code"));
    lbFinishControl->setVisible(isEmit);
    seFinishControl->setVisible(isEmit);
    // The start checks are cleared, not just disabled, so with EMIT they are stored as off. Going
    // back to SPORTident enables the boxes again but does not restore their ticks.
    if (isEmit) {
        chbCheckCheck->setChecked(false);
        chbCheckStart->setChecked(false);
    }
    // The checks before the start apply only to SPORTident, and only while the start time is not
    // taken from the card.
    const bool checks = !chbReadStart->isChecked() && rgElPunch->ItemIndex() == 1;
    for (QWidget *w : {static_cast<QWidget *>(chbCheckCheck), static_cast<QWidget *>(chbCheckStart),
                       static_cast<QWidget *>(seCheckTime), static_cast<QWidget *>(seStartTime)})
        w->setEnabled(checks);
    const bool entryValues = rgTimeFee->ItemIndex() != 2;
    for (QLineEdit *e : {seEarlyEntry, seNormalEntry, seLateEntry, seInPlaceEntry})
        e->setEnabled(entryValues);
    // The total or per stage choices have a meaning only in an event with more than one stage.
    // They keep their values while disabled.
    const bool stages = GetU16(EventBuf, EventField::StageCount) > 1;
    rgEntryStage->setEnabled(stages);
    rgCardStage->setEnabled(stages);
    seCardFee->setEnabled(rgCardClass->ItemIndex() == 0);
    // On the Import page there is no OK button and Cancel becomes Close, in line with
    // ShowEventAdminOptions, which does not store the settings when the window closes from that
    // page.
    const bool import = PageControl1->currentWidget() == tsImport;
    BitBtn1->setVisible(!import);
    btCancel->SetKind(import ? bkClose : bkCancel);
    btCancel->setText(import ? L("Zavřít", "Close") : L("Storno", "Cancel"));
    m_refreshing = false;
}

void TFOptEvAdmin::rgElPunchClick()
{
    // Choosing EMIT on an event that did not use it starts from the longest
    // time-out; a later refresh leaves the user's value alone.
    if (rgElPunch->ItemIndex() == PunchEmit && PunchingSystem() != PunchEmit)
        seTimeOut->setValue(seTimeOut->maximum());
    RefreshControls();
}

// Only enables or disables the controls. The chosen ports stay selected, so code that needs to
// know whether they count has to ask choiceInUse.
void TFOptEvAdmin::rgPrinterClick()
{
    const bool ports = rgPrinter->ItemIndex() != PrinterWindows;
    for (QWidget *w : {static_cast<QWidget *>(rgPrinterPort), static_cast<QWidget *>(rgPrinterPort2),
                       static_cast<QWidget *>(edCom), static_cast<QWidget *>(edCom2),
                       static_cast<QWidget *>(cbPrinterDevice[0]), static_cast<QWidget *>(cbPrinterDevice[1])})
        w->setEnabled(ports);
}

// The single list of places that use a serial port: three stations, then two printers. Each entry
// holds the port group, its device combo, the edit for an "other" port and the highest COM number.
// A null edit marks a station, and choicePort and choiceInUse rely on that.
std::vector<TFOptEvAdmin::TPortChoice> TFOptEvAdmin::portChoices() const
{
    return {{rgPort1, cbStationDevice[0], nullptr, StationComPorts},
            {rgPort2, cbStationDevice[1], nullptr, StationComPorts},
            {rgPort3, cbStationDevice[2], nullptr, StationComPorts},
            {rgPrinterPort, cbPrinterDevice[0], edCom, PrinterPortOther},
            {rgPrinterPort2, cbPrinterDevice[1], edCom2, PrinterPortOther}};
}

// Gives the COM number selected, or 0 when there is none. Item 2 means COM3 in either kind of
// group; for "other" the number comes from the typed name, and LPT1 gives 0.
int TFOptEvAdmin::choicePort(const TPortChoice &c) const
{
    if (!c.Other)
        return stationPort(c.Group);
    const int i = c.Group->ItemIndex();
    if (i >= 0 && i < PrinterPortOther)
        return i + 1;
    return i == PrinterPortOther ? ComPortOfName(c.Other->text()) : 0;
}

bool TFOptEvAdmin::choiceInUse(const TPortChoice &c) const
{
    // The Windows printer uses no port, whatever its groups show.
    return !c.Other || rgPrinter->ItemIndex() != PrinterWindows;
}

// A mapping chosen in this window but not yet stored takes precedence over the saved one, so the
// display and the collision test see what OK would set.
QString TFOptEvAdmin::comDevice(int port) const
{
    return m_newComPorts.contains(port) ? m_newComPorts.value(port) : SerialDevicePath(port);
}

// Returns the device path behind the selected port, and an empty string for "not used", LPT1 or an
// unknown group. FormCloseQuery compares these paths, so an empty result has to mean that no
// serial device is used.
QString TFOptEvAdmin::PortDevice(const TRadioGroup *portGroup) const
{
    for (const TPortChoice &c : portChoices()) {
        if (c.Group != portGroup)
            continue;
        if (const int port = choicePort(c); port > 0)
            return comDevice(port);
        // LPT1 is no serial device; "other" may name a device path.
        return c.Other && c.Group->ItemIndex() == PrinterPortOther ? SerialPortNameDevicePath(c.Other->text().trimmed())
                                                                    : QString();
    }
    return {};
}

// Called just before a device list opens, so a reader plugged in while the window is open can be
// found without reopening it.
void TFOptEvAdmin::RefreshDevices()
{
    m_devices = SerialDevices();
    ShowDevices();
}

// Rebuilds all five device lists from m_devices and the port mappings, then selects the device
// behind each port group. It is run after any change of a port, since one COM mapping can show up
// in several lists. Text typed but not accepted is replaced as well.
void TFOptEvAdmin::ShowDevices()
{
    QMap<int, QString> mapped = ComPortSettings();
    // Inserting one map into another replaces equal keys, so pending choices override the saved
    // settings for the same COM number.
    mapped.insert(m_newComPorts);
    // Collects devices mapped to a COM number that the system scan did not return, each once even
    // if several numbers point to it.
    QStringList setDevices;
    for (const QString &set : std::as_const(mapped))
        if (std::none_of(m_devices.cbegin(), m_devices.cend(),
                         [&set](const TSerialDevice &d) { return SameSerialDevice(d.Path, set); }) &&
            !setDevices.contains(set))
            setDevices << set;
    for (const TPortChoice &c : portChoices()) {
        QComboBox *combo = c.Devices;
        // Clearing and refilling would otherwise send index and text signals for each intermediate
        // state.
        const QSignalBlocker block(combo);
        combo->clear();
        for (const TSerialDevice &d : m_devices)
            combo->addItem(SerialDeviceText(d), d.Path);
        // Devices set to a COM number that the system does not list, as long
        // as they are there.
        for (const QString &set : setDevices)
            if (combo->findData(set) < 0 && QFileInfo::exists(set))
                combo->addItem(set, set);
        const QString device = PortDevice(c.Group);
        // Paths are compared with SameSerialDevice rather than as plain text, and the first match
        // wins.
        int shown = -1;
        for (int i = 0; i < combo->count() && shown < 0 && !device.isEmpty(); ++i)
            if (SameSerialDevice(combo->itemData(i).toString(), device))
                shown = i;
        // The entry gets no item data. That is how the constructor's handler and TypeDevice tell
        // it from a device that can be chosen.
        if (shown < 0 && !device.isEmpty()) {
            // The port's device is not there now (unplugged, or a standard
            // port this computer lacks): named, but not offered.
            combo->insertItem(0, device + QStringLiteral(" (") + L("nenalezeno", "not found") + QLatin1Char(')'));
            shown = 0;
        }
        // With no device shown is -1, which empties the field so that the placeholder text
        // appears.
        combo->setCurrentIndex(shown);
    }
}

// Turns text typed into a device list into a choice. Accepted text is passed on to ChooseDevice;
// in the other cases ShowDevices puts back the device in use, so a bad entry never changes the
// port.
void TFOptEvAdmin::TypeDevice(TRadioGroup *portGroup, const QString &text)
{
    const std::vector<TPortChoice> choices = portChoices();
    const auto it = std::find_if(choices.begin(), choices.end(), [&](const TPortChoice &c) { return c.Group == portGroup; });
    if (it == choices.end())
        return;
    const QString typed = text.trimmed();
    // The text of a device in the list stands for that device.
    const int listed = it->Devices->findText(typed);
    // An item's text is a description, so its stored path is used. Any other text is itself taken
    // as the path.
    QString device = listed >= 0 ? it->Devices->itemData(listed).toString() : QDir::fromNativeSeparators(typed);
    // The text matches the "not found" entry, which has no path behind it, so the display is
    // restored without a message.
    if (listed >= 0 && device.isEmpty())
        return ShowDevices();
    // An emptied field is not an error and does not free the port; it is just filled again. Listed
    // devices go through the same test, so one unplugged since the last scan is refused.
    if (typed.isEmpty() || !device.startsWith(QLatin1Char('/')) || !QFileInfo::exists(device)) {
        if (!typed.isEmpty())
            MyMessageDlg(QString(),
                         FormatPercentS(L("Zařízení %s nebylo nalezeno: napište jeho cestu, např. /dev/ttyUSB0.",
                                          "The device %s was not found: type its path, for example /dev/ttyUSB0."),
                                        {typed}),
                         mtError, mbOK);
        ShowDevices();
        return;
    }
    ChooseDevice(portGroup, device);
}

// Finds a COM number for the device, notes the mapping if it is new and selects the number in the
// group. Nothing is saved yet: the mapping stays in m_newComPorts until StoreSettings.
void TFOptEvAdmin::ChooseDevice(TRadioGroup *portGroup, const QString &device)
{
    const std::vector<TPortChoice> choices = portChoices();
    const auto it = std::find_if(choices.begin(), choices.end(), [&](const TPortChoice &c) { return c.Group == portGroup; });
    if (it == choices.end())
        return;
    QMap<int, QString> mapped = ComPortSettings();
    mapped.insert(m_newComPorts);
    // COM numbers held by the other stations and printers. Giving one of them a new device would
    // silently redirect that station or printer too. Ports of an unused printer are left out and
    // stay available.
    QSet<int> taken;
    for (const TPortChoice &c : choices)
        if (c.Group != portGroup && choiceInUse(c) && choicePort(c) > 0)
            taken.insert(choicePort(c));
    QStringList present;
    for (const TSerialDevice &d : m_devices)
        present << d.Path;
    const int port = ComPortForDevice(device, it->MaxPort, mapped, taken, present);
    // 0 means that no number up to MaxPort could be used. For a station that is COM1 to COM8, for
    // a printer COM1 to COM5.
    if (port == 0) {
        MyMessageDlg(QString(),
                     FormatPercentS(L("Žádný z portů COM1 až COM%s není volný pro zařízení %s.",
                                      "None of COM1 to COM%s is free for the device %s."),
                                    {QString::number(it->MaxPort), device}),
                     mtError, mbOK);
        ShowDevices();
        return;
    }
    // A mapping is noted only if the number does not already lead to this device, so choosing the
    // current device again changes no port settings.
    if (!SameSerialDevice(comDevice(port), device))
        m_newComPorts.insert(port, device);
    // COM items come first in both kinds of group and port is at most MaxPort, so COM3 is item 2
    // and the result can't land on "other" or "not used".
    portGroup->SetItemIndex(port - 1);
    ShowDevices();
}

// With a count of 3, rows 1 to 3 are enabled. The other rows keep their contents and StoreSettings
// still writes them, so lowering the count and raising it again loses nothing.
void TFOptEvAdmin::EnableFeeRows()
{
    const int count = seFeesNo->value();
    for (int i = 1; i <= 10; ++i) {
        edFee[size_t(i)]->setEnabled(count >= i);
        seFee[size_t(i)]->setEnabled(count >= i);
    }
}

// Both lists show the same files. completeBaseName removes only the last extension, so "a.b.IEF"
// is listed as "a.b", the name LoadLayout needs to find it again.
void TFOptEvAdmin::FillLayoutLists()
{
    cbImport->clear();
    cbExport->clear();
    QDir folder(GetFormatsFolder());
    folder.setNameFilters({QStringLiteral("*.IEF")});
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files, QDir::NoSort)) {
        cbImport->addItem(info.completeBaseName());
        cbExport->addItem(info.completeBaseName());
    }
}

// Writes the 28 spin boxes under the names from LayoutColumnKeys. Returns false after telling the
// user when the name is not valid or the file can't be written, so the caller needs no message of
// its own.
bool TFOptEvAdmin::SaveLayout(const QString &name)
{
    if (!IsValidLayoutName(name)) {
        MyMessageDlg(QString(),
                     FormatPercentS(L("Neplatný název rozložení sloupců: %s", "Invalid column layout name: %s"), {name}),
                     mtError, mbOK);
        return false;
    }
    QDir().mkpath(GetFormatsFolder());
    IniFile ini(GetFormatsFolder() + QLatin1Char('/') + name + QStringLiteral(".IEF"));
    // The values are gathered first and written together by UpdateFile, so a write error is caught
    // in one place below.
    ini.SetAutoSave(false);
    for (int i = 0; i < 28; ++i)
        ini.WriteInteger(QStringLiteral("Columns"), LayoutColumnKeys().at(i), seColumns[size_t(i)]->value());
    try {
        ini.UpdateFile();
    } catch (const IniFileError &e) {
        MyMessageDlg(QString(), e.message(), mtError, mbOK);
        return false;
    }
    return true;
}

// Changes only the spin boxes. If the name is refused or the file is missing they keep their
// values, without a message.
void TFOptEvAdmin::LoadLayout(const QString &name)
{
    // A name from another event's file may point anywhere: only plain names
    // are looked up, as a missing layout would be.
    if (!IsValidLayoutName(name))
        return;
    const QString file = GetFormatsFolder() + QLatin1Char('/') + name + QStringLiteral(".IEF");
    if (!QFileInfo(file).isFile())
        return;
    const IniFile ini(file);
    // A key missing from the file reads as 0, so an incomplete layout clears the rest. Values are
    // bounded to a byte: 300 becomes 255.
    for (int i = 0; i < 28; ++i)
        seColumns[size_t(i)]->setValue(qBound(0, ini.ReadInteger(QStringLiteral("Columns"), LayoutColumnKeys().at(i), 0), 255));
}

void TFOptEvAdmin::btSaveClick()
{
    // The name is what stands in the edit field, so a new layout is created by typing a name that
    // is not in the list.
    const QString name = rgImportExport->ItemIndex() == 1 ? cbExport->currentText() : cbImport->currentText();
    if (!SaveLayout(name))
        return;
    cbImport->addItem(name);
    cbExport->addItem(name);
}

// Puts a fixed layout into the spin boxes, without touching the layout files. Preset 0 and field
// 1, for example, set seColumns[2] to 22 and seColumns[3] to 50. An index outside 0 to 5 does
// nothing.
void TFOptEvAdmin::ApplyPreset(int preset)
{
    if (preset < 0 || preset >= 6)
        return;
    for (int f = 0; f < 14; ++f) {
        const int *pair = Presets[preset].pairs[f];
        // Only the first number is tested, so a pair that is to be kept must have Keep in front.
        if (pair[0] == Keep)
            continue;
        seColumns[size_t(2 * f)]->setValue(pair[0]);
        seColumns[size_t(2 * f + 1)]->setValue(pair[1]);
    }
}

// Checks what can't be stored together: shared ports, then a missing finish control code. Both
// tests run even if the first fails, so the user sees all the messages at once.
bool TFOptEvAdmin::FormCloseQuery()
{
    bool ok = true;
    // Two readout stations on one port would read every card twice; a
    // ticket printer on a station's port would take its bytes.
    struct TUse {
        // Device is compared, while Name and Port are only for the message. Two different COM
        // numbers mapped to the same device therefore count as a collision.
        QString Name, Port, Device;
    };
    QList<TUse> stations;
    for (const TRadioGroup *g : {rgPort1, rgPort2, rgPort3})
        stations.append({g->title(), g->Items().value(g->ItemIndex()), PortDevice(g)});
    // Starts with the stations, so that station i is at the same index in both lists, and the
    // printers follow.
    QList<TUse> others = stations;
    if (rgPrinter->ItemIndex() != PrinterWindows)
        for (const auto &[g, edit] : {std::pair{rgPrinterPort, edCom}, std::pair{rgPrinterPort2, edCom2}})
            others.append({g->title(), g->ItemIndex() == PrinterPortOther ? edit->text().trimmed()
                                                                          : g->Items().value(g->ItemIndex()),
                           PortDevice(g)});
    QStringList collisions;
    // Starting j after i compares each pair of stations once and each station with the printers.
    // Two printers are never compared with each other, so they may share a port. An empty device,
    // such as "not used" or LPT1, never collides.
    for (int i = 0; i < stations.size(); ++i)
        for (int j = i + 1; j < others.size(); ++j)
            if (!stations[i].Device.isEmpty() && stations[i].Device == others[j].Device)
                collisions << stations[i].Name + QStringLiteral(", ") + others[j].Name + QStringLiteral(": ")
                        + stations[i].Port;
    if (!collisions.isEmpty()) {
        MyMessageDlg(QString(), L("Kolize portů", "Port colision") + QLatin1Char('\n') + collisions.join(QLatin1Char('\n')),
                     mtError, mbOK);
        ok = false;
    }
    // With EMIT, reading the finish time needs a finish control code of at least 31: 30 is refused
    // here, 31 is accepted.
    if (rgElPunch->ItemIndex() == PunchEmit && seFinishControl->value() < 31 && chbReadFinish->isChecked()) {
        MyMessageDlg(QString(),
                     L("Je nastaveno čtení časů cíle. Nastav kód cílové kontroly",
                       "Read finish time is ON. Enter finish control code.")
                         + QStringLiteral(" (EMIT)"),
                     mtError, mbOK);
        ok = false;
    }
    return ok;
}

// QDialog ends through this method for both OK and Cancel. Only OK is checked; when the check
// fails the base class is not called, and the window stays open with its values.
void TFOptEvAdmin::done(int result)
{
    if (result == QDialog::Accepted && !FormCloseQuery())
        return;
    TKWMForm::done(result);
}

// Copies the controls into the event record and the program configuration, in the opposite
// direction to fillFromSettings. It expects FormCloseQuery to have passed and RefreshControls to
// have run. A new device mapping is saved only if its port is still selected and in use, so
// choices given up in the meantime have no effect.
void TFOptEvAdmin::StoreSettings()
{
    quint8 *e = EventBuf;
    DataModified = true;
    // Uses the same translation as when filling, so each spin box goes back to the record position
    // it was read from.
    for (int i = 0; i < 28; ++i)
        SetU8(e, EventField::ImportColumns(ColumnRecordPos[i]), quint8(seColumns[size_t(i)]->value() & 0xFF));
    SetText(e, EventField::ImportLayoutName, 15, cbImport->currentText().left(15));
    SetText(e, EventField::ExportLayoutName, 15, cbExport->currentText().left(15));

    // ItemIndex is negative when no item is selected; qMax stores the first choice then, instead
    // of 255 after the cast to a byte. The same holds for the groups below.
    SetU8(e, EventField::ElPunchType, quint8(qMax(0, rgElPunch->ItemIndex())));
    SetU8(e, EventField::DrawGroups, quint8(seNoStartGroups->value()));
    SetU16(e, EventField::StartNoType, quint16(qMax(0, rgStartNoType->ItemIndex())));
    SetU8(e, EventField::FirstNameFirst, chbIsFirstNameFirst->isChecked() ? 1 : 0);
    SetU8(e, EventField::StartNoLength, quint8(seStartNoLength->value()));
    SetU8(e, EventField::TicketPrinterType, quint8(qMax(0, rgPrinter->ItemIndex())));
    SetText(e, EventField::TicketPrinterOtherPort1, 10, edCom->text().left(10));
    SetText(e, EventField::TicketPrinterOtherPort2, 10, edCom2->text().left(10));
    SetU8(e, EventField::TicketPrinterCount, quint8(seSplitPrinterCount->value()));
    SetU8(e, EventField::TicketPrinterPort1, quint8(qMax(0, rgPrinterPort->ItemIndex())));
    SetU8(e, EventField::TicketPrinterPort2, quint8(qMax(0, rgPrinterPort2->ItemIndex())));
    SetU8(e, EventField::QueueEditRecalc, chbFQRecalcResult->isChecked() ? 1 : 0);
    SetU8(e, EventField::SplitsSideBySide, quint8(seSplitTimes->value()));
    SetU8(e, EventField::LoopsAnyVariant, chbLoopsAnyVariant->isChecked() ? 1 : 0);

    // Ports and baud rates are kept twice, in the event record and in VeskConfig, and both copies
    // have to be written together or they would disagree.
    const int port1 = stationPort(rgPort1), port2 = stationPort(rgPort2), port3 = stationPort(rgPort3);
    SetU8(e, EventField::ReadoutPort1, quint8(port1));
    VeskConfig.SIPortStation1 = port1;
    SetU8(e, EventField::ReadoutPort2, quint8(port2));
    VeskConfig.SIPortStation2 = port2;
    SetU8(e, EventField::ReadoutPort3, quint8(port3));
    VeskConfig.SIPortStation3 = port3;
    const int baud1 = qMax(0, rgBaudrate1->ItemIndex()), baud2 = qMax(0, rgBaudRate2->ItemIndex()),
              baud3 = qMax(0, rgBaudRate3->ItemIndex());
    SetU8(e, EventField::ReadoutBaud1, quint8(baud1));
    VeskConfig.SIBaudRateStation1 = baud1;
    SetU8(e, EventField::ReadoutBaud2, quint8(baud2));
    VeskConfig.SIBaudRateStation2 = baud2;
    SetU8(e, EventField::ReadoutBaud3, quint8(baud3));
    VeskConfig.SIBaudRateStation3 = baud3;
    SetU16(e, EventField::FinishControlCode, quint16(seFinishControl->value()));
    SetText(e, EventField::SiLogBackupDisk, 1, edBackupDisk->text().left(1));
    // Rounded instead of truncated, because tenths of a second are not exact in binary. 2.5 s is
    // stored as 25.
    VeskConfig.SITimeOutPage = qBound(1, int(std::lround(seTimeOut->value() * 10)), 70);
    SetU8(e, EventField::ReadStartFromCard, chbReadStart->isChecked() ? 1 : 0);
    SetU8(e, EventField::ReadFinishFromCard, chbReadFinish->isChecked() ? 1 : 0);
    SetU8(e, EventField::CheckCardCheckTime, chbCheckCheck->isChecked() ? 1 : 0);
    SetU8(e, EventField::CheckCardStartTime, chbCheckStart->isChecked() ? 1 : 0);
    SetU8(e, EventField::CheckTimeMinutes, quint8(seCheckTime->value()));
    SetU8(e, EventField::StartTimeMinutes, quint8(seStartTime->value()));
    SetU8(e, EventField::ReadoutQueueAction, quint8(qMax(0, rgReadECard->ItemIndex())));
    // The devices chosen from the list reach the ports they were given.
    for (const TPortChoice &c : portChoices())
        if (const int port = choicePort(c); port > 0 && choiceInUse(c) && m_newComPorts.contains(port))
            SetComPortDevice(port, m_newComPorts.value(port));

    SetU8(e, EventField::FeeCount, quint8(seFeesNo->value()));
    // All ten rows are written, including those above the fee count.
    for (int i = 1; i <= 10; ++i)
        SetText(e, EventField::FeeNames(i), 20, edFee[size_t(i)]->text().left(20));
    for (int i = 1; i <= 10; ++i)
        SetFloat(e, EventField::FeeAmounts(i), float(StrToReal(seFee[size_t(i)]->text())));
    SetU8(e, EventField::TimeFeeType, quint8(qMax(0, rgTimeFee->ItemIndex())));
    SetFloat(e, EventField::EntryFeeEarly, float(StrToReal(seEarlyEntry->text())));
    SetFloat(e, EventField::EntryFeeNormal, float(StrToReal(seNormalEntry->text())));
    SetFloat(e, EventField::EntryFeeLate, float(StrToReal(seLateEntry->text())));
    SetFloat(e, EventField::EntryFeeInPlace, float(StrToReal(seInPlaceEntry->text())));
    SetU8(e, EventField::MultiStageFeeMode, quint8(qMax(0, rgEntryStage->ItemIndex())));
    SetU8(e, EventField::CardRentPerClass, quint8(qMax(0, rgCardClass->ItemIndex())));
    SetU8(e, EventField::CardRentPerStage, quint8(qMax(0, rgCardStage->ItemIndex())));
    // The card rent is limited to the range 0 to 10000; the other amounts are stored as typed.
    SetFloat(e, EventField::CardRentFee, float(qBound(0.0, StrToReal(seCardFee->text()), 10000.0)));

    // Starts from the stored value, so bits that have no check box in m_columnBits are preserved.
    quint32 columns = GetU32(e, EventField::VisibleColumns);
    for (const auto &[box, bit] : m_columnBits) {
        // Bit 4 gives the mask 8, matching the shift used in fillFromSettings.
        const quint32 mask = 1u << (bit - 1);
        columns = box->isChecked() ? (columns | mask) : (columns & ~mask);
    }
    SetU32(e, EventField::VisibleColumns, columns);

    if (rgElPunch->ItemIndex() == PunchEmit)
        ShowInformation(L("Podpora EMITu nebyla zcela testována s EMIT vybavením. Kontaktuj autora ohledně dalších informací.",
                          "EMIT functionality was not fully tested with EMIT equipment. Contact author for more "
                          "information."),
                        QStringLiteral("EmitAscii"));
    // Saves the station ports, baud rates and time-out set in VeskConfig above. The event record
    // is only marked as changed, through DataModified.
    WriteVeskConfig();
}

// Opens the window on the given page and stores the settings after OK. Without an open event there
// is no record to edit, so it returns at once.
void ShowEventAdminOptions(int page)
{
    if (!EventBuf)
        return;
    {
        TFOptEvAdmin form(MainForm);
        form.ArchiveDefinitionControl1->Init();
        form.SelectPage(page);
        // Needed even though a page change refreshes too: if the requested page is already the
        // current one, no signal is sent. The baud groups would then have no selection and OK
        // would store 0 for each.
        form.RefreshControls();
        // Closing from the Import page is not OK: nothing else is stored.
        if (form.exec() == QDialog::Accepted && form.PageControl1->currentWidget() != form.tsImport)
            form.StoreSettings();
    }
    // Runs after Cancel as well, and takes the punching system from the settings in force, not
    // from the form, which is already gone.
    if (MainForm)
        MainForm->SetReadCardsCaption(PunchingSystem());
}

} // namespace vesk
