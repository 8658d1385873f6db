/*
 * Lets the user view, change and save the archive formats of three kinds: competitors, clubs and
 * teams. Init fills the widgets once, and from then on m_kind decides which field names, format
 * files and default setting are in play. A loaded format is spread over the widgets, where the
 * rows of lvSelected are the working copy of the field list; m_definition gets the changes back
 * only in btSaveClick. A named field is either in the available list or among the selected rows,
 * while EmptyField remains available for repeated use. The flags m_selectionActive and
 * m_widthActive keep changes made by the code from being handled as the user's.
 */
#include "archives/ui/ArchiveDefinitionControl.h"

#include "archives/ClubRecord.h"
#include "archives/PersonRecord.h"
#include "archives/TeamRecord.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/ui/KWMForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

const QString EmptyFieldName = QStringLiteral("EmptyField");

// Pads to 20 characters without cutting longer names. Code that reads a name back from a row has
// to trim it, or it matches neither EmptyFieldName nor a field name.
QString rowName(const QString &name) { return name.leftJustified(20, QLatin1Char(' ')); }
// Right-aligned to three places, so 7 becomes two blanks and a 7; readers trim before toInt.
QString rowWidth(int width) { return QString::number(width).rightJustified(3, QLatin1Char(' ')); }

} // namespace

// Builds the widgets, the layouts and the connections. Captions, field names and formats are
// filled in by Init.
TArchiveDefinitionControl::TArchiveDefinitionControl(QWidget *parent)
    : QWidget(parent), m_definition(std::make_unique<ArchiveDefinition>())
{
    setObjectName(QStringLiteral("ArchiveDefinitionControl"));
    rgArchiveType = new TRadioGroup(this);
    cbFormats = new QComboBox(this);
    cbFormats->setEditable(true);
    lbAvailableFormats = new QLabel(this);
    btSave = new QPushButton(this);
    btSetAsDefault = new QPushButton(this);

    gbAttributes = new QGroupBox(this);
    rgFormat = new TRadioGroup(gbAttributes);
    rgDelimiter = new TRadioGroup(gbAttributes);
    edDelimitor = new QLineEdit(QStringLiteral(";"), gbAttributes);
    // The definition holds the delimiter as a single character, so one is all the box accepts.
    edDelimitor->setMaxLength(1);
    chbHeader = new QCheckBox(gbAttributes);
    lbNoEntry = new QLabel(gbAttributes);
    edNoEntry = new QLineEdit(QStringLiteral("No entry"), gbAttributes);

    gbFields = new QGroupBox(this);
    lbxAvailableFields = new QListWidget(gbFields);
    lvSelected = new QTreeWidget(gbFields);
    // Column 0 gets no text in the rows; the name is in column 1 and the width in column 2, and
    // the rest of the code relies on these numbers.
    lvSelected->setColumnCount(3);
    lvSelected->setRootIsDecorated(false);
    lvSelected->setColumnWidth(0, 12);
    btAdd = new QPushButton(QStringLiteral(">"), gbFields);
    btRemove = new QPushButton(QStringLiteral("<"), gbFields);
    btRemoveAll = new QPushButton(QStringLiteral("<<"), gbFields);
    btUp = new QPushButton(QStringLiteral("^"), gbFields);
    btDown = new QPushButton(QStringLiteral("v"), gbFields);
    seWidth = new QSpinBox(gbFields);
    // QSpinBox pulls any value set from code into this range too, so the smallest width it can
    // give is 1.
    seWidth->setRange(1, 128);
    seWidth->setValue(1);
    edStart = new QLineEdit(gbFields);
    // The start is worked out from the widths of the rows above and cannot be typed.
    edStart->setEnabled(false);
    lbWidth = new QLabel(gbFields);
    lbStart = new QLabel(gbFields);

    auto *attributes = new QVBoxLayout(gbAttributes);
    attributes->addWidget(rgFormat);
    attributes->addWidget(rgDelimiter);
    attributes->addWidget(edDelimitor);
    attributes->addWidget(chbHeader);
    attributes->addWidget(lbNoEntry);
    attributes->addWidget(edNoEntry);
    attributes->addStretch();

    auto *moves = new QVBoxLayout;
    // The casts give the list one element type, which the loop needs because the widgets are of
    // different classes.
    for (QWidget *w : {static_cast<QWidget *>(btAdd), static_cast<QWidget *>(btRemove),
                       static_cast<QWidget *>(btRemoveAll), static_cast<QWidget *>(btUp),
                       static_cast<QWidget *>(btDown), static_cast<QWidget *>(lbWidth),
                       static_cast<QWidget *>(seWidth), static_cast<QWidget *>(lbStart),
                       static_cast<QWidget *>(edStart)})
        moves->addWidget(w);
    moves->addStretch();
    auto *fields = new QHBoxLayout(gbFields);
    fields->addWidget(lbxAvailableFields, 1);
    fields->addLayout(moves);
    fields->addWidget(lvSelected, 2);

    auto *top = new QGridLayout;
    top->addWidget(rgArchiveType, 0, 0, 3, 1);
    top->addWidget(lbAvailableFormats, 0, 1);
    top->addWidget(cbFormats, 1, 1);
    auto *saveRow = new QHBoxLayout;
    saveRow->addWidget(btSave);
    saveRow->addWidget(btSetAsDefault);
    top->addLayout(saveRow, 2, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(gbAttributes);
    body->addWidget(gbFields, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    connect(rgArchiveType, &TRadioGroup::ItemClicked, this, &TArchiveDefinitionControl::rgArchiveTypeClick);
    // QComboBox sends activated for a choice of the user and not for setCurrentIndex, so
    // fillFormats can select an entry without loading it.
    connect(cbFormats, &QComboBox::activated, this, [this] { cbFormatsChange(); });
    connect(rgFormat, &TRadioGroup::ItemClicked, this, [this] { UpdateVisibility(); });
    connect(rgDelimiter, &TRadioGroup::ItemClicked, this, [this] { UpdateVisibility(); });
    connect(btAdd, &QPushButton::clicked, this, &TArchiveDefinitionControl::btAddClick);
    connect(lbxAvailableFields, &QListWidget::itemDoubleClicked, this, [this] { btAddClick(); });
    connect(btRemove, &QPushButton::clicked, this, &TArchiveDefinitionControl::btRemoveClick);
    connect(lvSelected, &QTreeWidget::itemDoubleClicked, this, [this] { btRemoveClick(); });
    connect(btRemoveAll, &QPushButton::clicked, this, &TArchiveDefinitionControl::btRemoveAllClick);
    connect(btUp, &QPushButton::clicked, this, &TArchiveDefinitionControl::btUpClick);
    connect(btDown, &QPushButton::clicked, this, &TArchiveDefinitionControl::btDownClick);
    connect(btSave, &QPushButton::clicked, this, &TArchiveDefinitionControl::btSaveClick);
    connect(btSetAsDefault, &QPushButton::clicked, this, &TArchiveDefinitionControl::btSetAsDefaultClick);
    connect(seWidth, &QSpinBox::valueChanged, this, &TArchiveDefinitionControl::seWidthChange);
    // While loadFormat rebuilds the rows the flag is off, and the start and width are not worked
    // out from a half-filled list.
    connect(lvSelected, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_selectionActive)
            ShowStartAndWidth();
        UpdateVisibility();
    });
}

TArchiveDefinitionControl::~TArchiveDefinitionControl() = default;

void TArchiveDefinitionControl::setCaptions()
{
    rgArchiveType->setTitle(GetLangText(QStringLiteral("Druh archivu"), QStringLiteral("Archive type")));
    // The order matters: rgArchiveTypeClick takes the index of the clicked item as the archive
    // kind.
    rgArchiveType->SetItems({GetLangText(QStringLiteral("Závodníci"), QStringLiteral("Competitors")),
                             GetLangText(QStringLiteral("Oddíly"), QStringLiteral("Clubs")),
                             GetLangText(QStringLiteral("Štafety"), QStringLiteral("Teams"))});
    lbAvailableFormats->setText(GetLangText(QStringLiteral("Dostupné formáty"), QStringLiteral("Available formats")));
    btSave->setText(GetLangText(QStringLiteral("Uložit"), QStringLiteral("Save")));
    btSetAsDefault->setText(GetLangText(QStringLiteral("Nastav Default"), QStringLiteral("Set As Default")));
    rgFormat->setTitle(GetLangText(QStringLiteral("Formát"), QStringLiteral("Format")));
    // Index 1 means delimited in loadFormat, UpdateVisibility and btSaveClick, so the order here
    // must agree with them.
    rgFormat->SetItems({GetLangText(QStringLiteral("Pevná délka"), QStringLiteral("Fixed length")),
                        GetLangText(QStringLiteral("Oddělený"), QStringLiteral("Delimited"))});
    rgDelimiter->setTitle(GetLangText(QStringLiteral("Oddělovač"), QStringLiteral("Delimiter")));
    // Index 0 uses the character in edDelimitor, index 1 the tab.
    rgDelimiter->SetItems({GetLangText(QStringLiteral("Zadaný"), QStringLiteral("Entered")),
                           GetLangText(QStringLiteral("Tabulátor"), QStringLiteral("Tab"))});
    chbHeader->setText(GetLangText(QStringLiteral("Hlavička"), QStringLiteral("Header")));
    gbFields->setTitle(GetLangText(QStringLiteral("Pole"), QStringLiteral("Fields")));
    lbWidth->setText(GetLangText(QStringLiteral("Šířka"), QStringLiteral("Width")));
    lbStart->setText(GetLangText(QStringLiteral("Začátek"), QStringLiteral("Begin")));
    lbNoEntry->setText(GetLangText(QStringLiteral("Nestartuje v etapě"), QStringLiteral("Do not start in stage")));
    lvSelected->setHeaderLabels({QStringLiteral("."), GetLangText(QStringLiteral("Název"), QStringLiteral("Name")),
                                 GetLangText(QStringLiteral("Šířka"), QStringLiteral("Width"))});
    rgArchiveType->SetItemIndex(0);
    rgFormat->SetItemIndex(0);
    rgDelimiter->SetItemIndex(0);
}

// Works on the first call only; later calls return at once and leave the user's changes alone. The
// kind is set before the lists are filled because both fill methods read it.
void TArchiveDefinitionControl::Init()
{
    if (m_setUp)
        return;
    m_setUp = true;
    m_kind = akPersons;
    setCaptions();
    fillAvailableFields();
    fillFormats();
    bool loaded = false;
    // fillFormats has already selected the default format of the kind, or the first one found, and
    // that is the one loaded here.
    if (cbFormats->count() > 0) {
        const QString file = GetArchiveFormatFileName(cbFormats->currentText(), m_kind);
        if (QFileInfo(file).isFile()) {
            loadFormat(file);
            loaded = true;
        }
    }
    if (!loaded)
        m_definition = std::make_unique<ArchiveDefinition>();
    // Turned on at the end, so that from here on changes of the width box and of the selection are
    // handled.
    m_widthActive = true;
    m_selectionActive = true;
    UpdateVisibility();
}

// Returns a reference into the settings, so the same method serves for reading the default of the
// current kind and for assigning it in btSetAsDefaultClick.
QString &TArchiveDefinitionControl::defaultFormat() const
{
    if (m_kind == akClubs)
        return VeskConfig.ClubArchiveFormat;
    if (m_kind == akTeams)
        return VeskConfig.TeamArchiveFormat;
    return VeskConfig.PersonArchiveFormat;
}

// Puts the full set of the kind back; callers that show a format must then take out the fields it
// uses. EmptyField goes first and row 0 is selected, so there is something to add at once.
void TArchiveDefinitionControl::fillAvailableFields()
{
    lbxAvailableFields->clear();
    lbxAvailableFields->addItem(EmptyFieldName);
    if (m_kind == akPersons)
        lbxAvailableFields->addItems(PersonFieldNames());
    else if (m_kind == akClubs)
        lbxAvailableFields->addItems(ClubFieldNames());
    else if (m_kind == akTeams)
        lbxAvailableFields->addItems(TeamFieldNames());
    lbxAvailableFields->setCurrentRow(0);
}

// Selects the default format of the kind, or the first entry when the default has no file. Nothing
// is loaded here; that is left to the caller.
void TArchiveDefinitionControl::fillFormats()
{
    cbFormats->clear();
    const QString extension = ArchiveFormatExtension(m_kind);
    const QString wanted = defaultFormat() + extension;
    int selected = 0;
    // Listing the folder leaves the current folder alone.
    const QStringList files = QDir(GetFormatsFolder()).entryList(QDir::Files, QDir::NoSort);
    for (const QString &file : files) {
        // Every string ends with an empty one, so without the first test an empty extension would
        // list all files of the folder.
        if (extension.isEmpty() || !file.endsWith(extension))
            continue;
        // The count before adding is the index this file is about to get.
        if (file == wanted)
            selected = cbFormats->count();
        // Cuts at the last dot only, so a format name containing dots keeps the earlier ones.
        cbFormats->addItem(file.left(file.lastIndexOf(QLatin1Char('.'))));
    }
    if (cbFormats->count() > 0)
        cbFormats->setCurrentIndex(selected);
}

// Replaces the definition and shows it in the widgets. The caller checks beforehand that the file
// exists.
void TArchiveDefinitionControl::loadFormat(const QString &fileName)
{
    // Fully built before the old definition is let go, so an exception while reading would leave
    // the old one in place.
    auto definition = std::make_unique<ArchiveDefinition>(fileName);
    m_definition = std::move(definition);
    // The former value is put back later instead of true, because Init calls this while the flag
    // is still off.
    const bool old = m_selectionActive;
    m_selectionActive = false;
    rgFormat->SetItemIndex(m_definition->FileFormat == ffDelimited ? 1 : 0);
    // Cleared first, so a tab format leaves the box empty and does not show the delimiter of the
    // format before.
    edDelimitor->clear();
    if (m_definition->Delimiter == QLatin1Char('\t')) {
        rgDelimiter->SetItemIndex(1);
    } else {
        rgDelimiter->SetItemIndex(0);
        edDelimitor->setText(QString(m_definition->Delimiter));
    }
    chbHeader->setChecked(m_definition->Header);
    edNoEntry->setText(m_definition->NoEntry);
    // The full list must be back before the loop, which removes each field the format uses.
    fillAvailableFields();
    lvSelected->clear();
    for (const TArchiveField &f : m_definition->FieldList) {
        auto *row = new QTreeWidgetItem(lvSelected);
        row->setText(1, rowName(f.name));
        // A width of 0 is shown as 1, the least the width box allows.
        row->setText(2, rowWidth(f.width == 0 ? 1 : f.width));
        if (f.name != EmptyFieldName)
            for (QListWidgetItem *item : lbxAvailableFields->findItems(f.name, Qt::MatchExactly))
                delete item;
    }
    m_selectionActive = old;
    if (lvSelected->topLevelItemCount() > 0)
        lvSelected->setCurrentItem(lvSelected->topLevelItem(0));
    ShowStartAndWidth();
    UpdateVisibility();
}

// The kind is set first because both fill methods depend on it. With a format selected its file is
// loaded; with none the rows of the former kind are cleared, as their fields do not belong to the
// new one.
void TArchiveDefinitionControl::rgArchiveTypeClick(int index)
{
    m_kind = qBound(0, index, 2);
    fillFormats();
    fillAvailableFields();
    if (!cbFormats->currentText().isEmpty())
        cbFormatsChange();
    else
        lvSelected->clear();
    UpdateVisibility();
}

// A name that is invalid or has no file changes nothing, so the layout on screen can be saved
// under a newly typed name.
void TArchiveDefinitionControl::cbFormatsChange()
{
    const QString name = cbFormats->currentText();
    if (!IsValidArchiveFormatName(name))
        return;
    const QString file = GetArchiveFormatFileName(name, m_kind);
    if (QFileInfo(file).isFile())
        loadFormat(file);
}

// Moves the chosen field, or the first one when none is chosen, to the selected rows with a width
// of 1.
void TArchiveDefinitionControl::btAddClick()
{
    QListWidgetItem *available = lbxAvailableFields->currentItem();
    if (!available && lbxAvailableFields->count() > 0)
        available = lbxAvailableFields->item(0);
    if (!available)
        return;
    const QString name = available->text();
    QTreeWidgetItem *current = lvSelected->currentItem();
    // The new row goes right below the current one: with row 2 current it is inserted at 3.
    // Without a current row it goes to the top.
    const int at = current ? lvSelected->indexOfTopLevelItem(current) + 1 : 0;
    auto *row = new QTreeWidgetItem;
    row->setText(1, rowName(name));
    row->setText(2, rowWidth(1));
    lvSelected->insertTopLevelItem(at, row);
    lvSelected->setCurrentItem(row);
    if (name != EmptyFieldName) {
        // The position is read before the item is deleted. The selection then stays at the same
        // place, or moves to the new last row: deleting row 4 of five items selects row 3.
        const int pos = lbxAvailableFields->row(available);
        delete available;
        if (lbxAvailableFields->count() > 0)
            lbxAvailableFields->setCurrentRow(qMin(pos, lbxAvailableFields->count() - 1));
    }
    ShowStartAndWidth();
}

// Takes the current row out and gives its field back to the available list. EmptyField is not
// given back, since adding it never removed it there.
void TArchiveDefinitionControl::btRemoveClick()
{
    QTreeWidgetItem *current = lvSelected->currentItem();
    if (!current)
        return;
    // Copied and trimmed while the row still exists; the padding would otherwise end up in the
    // available list.
    const QString name = current->text(1).trimmed();
    if (name != EmptyFieldName) {
        // The field comes back below the current available entry, not at its original place; only
        // btRemoveAllClick restores the original order.
        const int at = lbxAvailableFields->currentRow();
        lbxAvailableFields->insertItem(at >= 0 ? at + 1 : 0, name);
    }
    const int pos = lvSelected->indexOfTopLevelItem(current);
    delete current;
    const int count = lvSelected->topLevelItemCount();
    // The row that moved up becomes current, or the last one when the end was removed, so repeated
    // clicks go on removing.
    if (count > 0)
        lvSelected->setCurrentItem(lvSelected->topLevelItem(qMin(pos, count - 1)));
    ShowStartAndWidth();
}

void TArchiveDefinitionControl::btRemoveAllClick()
{
    lvSelected->clear();
    fillAvailableFields();
    ShowStartAndWidth();
}

// Exchanges the texts and leaves the row items where they are. Row b becomes current because it
// now holds what was in row a, so the selection follows the moved field. topLevelItem gives null
// for an index outside the list, and then nothing is changed.
void TArchiveDefinitionControl::swapRows(int a, int b)
{
    QTreeWidgetItem *x = lvSelected->topLevelItem(a);
    QTreeWidgetItem *y = lvSelected->topLevelItem(b);
    if (!x || !y)
        return;
    for (int c = 1; c <= 2; ++c) {
        const QString t = x->text(c);
        x->setText(c, y->text(c));
        y->setText(c, t);
    }
    lvSelected->setCurrentItem(y);
    ShowStartAndWidth();
}

void TArchiveDefinitionControl::btUpClick()
{
    // Without a current row the index is -1, which fails the test just as the top row does.
    const int pos = lvSelected->indexOfTopLevelItem(lvSelected->currentItem());
    if (pos > 0)
        swapRows(pos, pos - 1);
}

void TArchiveDefinitionControl::btDownClick()
{
    const int pos = lvSelected->indexOfTopLevelItem(lvSelected->currentItem());
    // The lower bound is needed here, since -1 for no current row would pass the test against the
    // last row.
    if (pos >= 0 && pos < lvSelected->topLevelItemCount() - 1)
        swapRows(pos, pos + 1);
}

// Shows where the current field begins in a fixed-length line, counted from 1, and its width. With
// no current row it selects the first; with an empty list it leaves both boxes as they are.
void TArchiveDefinitionControl::ShowStartAndWidth()
{
    if (!lvSelected->currentItem() && lvSelected->topLevelItemCount() > 0)
        lvSelected->setCurrentItem(lvSelected->topLevelItem(0));
    QTreeWidgetItem *current = lvSelected->currentItem();
    if (!current)
        return;
    const int pos = lvSelected->indexOfTopLevelItem(current);
    int start = 1;
    // Adds up the widths of the rows above: with widths 5, 10 and 3 the third field starts at 1 +
    // 5 + 10 = 16.
    for (int r = 0; r < pos; ++r)
        start += lvSelected->topLevelItem(r)->text(2).trimmed().toInt();
    edStart->setText(QString::number(start));
    const bool old = m_widthActive;
    // Keeps seWidthChange from writing the value back into the row while it is only being shown.
    m_widthActive = false;
    seWidth->setValue(current->text(2).trimmed().toInt());
    m_widthActive = old;
}

// Stores a width entered by the user in the current row. The start shown needs no update, as it
// depends only on the rows above.
void TArchiveDefinitionControl::seWidthChange(int value)
{
    if (!m_widthActive)
        return;
    if (QTreeWidgetItem *current = lvSelected->currentItem())
        current->setText(2, rowWidth(value));
}

// Start and width matter only for fixed length, the delimiter only for delimited files, and the
// character box only when the delimiter is entered, not a tab. The no-entry text belongs to
// competitors alone.
void TArchiveDefinitionControl::UpdateVisibility()
{
    const bool delimited = rgFormat->ItemIndex() == 1;
    rgDelimiter->setVisible(delimited);
    edDelimitor->setVisible(delimited && rgDelimiter->ItemIndex() == 0);
    for (QWidget *w : {static_cast<QWidget *>(lbWidth), static_cast<QWidget *>(seWidth),
                       static_cast<QWidget *>(edStart), static_cast<QWidget *>(lbStart)})
        w->setVisible(!delimited);
    lbNoEntry->setVisible(m_kind == akPersons);
    edNoEntry->setVisible(m_kind == akPersons);
    // Width 0 hides the column but leaves its texts in the rows, so the widths are there again
    // after switching back to fixed length.
    lvSelected->setColumnWidth(2, delimited ? 0 : 50);
}

// Common gate for saving and for setting the default: it tells the user what is wrong with the
// name, and the caller stops on false.
bool TArchiveDefinitionControl::checkName()
{
    const QString name = cbFormats->currentText();
    if (name.isEmpty()) {
        MyMessageDlg(QString(), GetLangText(QStringLiteral("Název není vyplněn"), QStringLiteral("Name is empty")),
                     mtError, mbOK);
        return false;
    }
    // The name becomes a file name in the Formats folder.
    if (!IsValidArchiveFormatName(name)) {
        MyMessageDlg(QString(),
                     FormatPercentS(GetLangText(QStringLiteral("Neplatný název formátu: %s"),
                                                QStringLiteral("Invalid format name: %s")),
                                    {name}),
                     mtError, mbOK);
        return false;
    }
    return true;
}

// Collects the widgets into m_definition, writes the file and then offers the format as default.
// Nothing is changed when the name fails the check.
void TArchiveDefinitionControl::btSaveClick()
{
    if (!checkName())
        return;
    const QString name = cbFormats->currentText();
    if (QTreeWidgetItem *current = lvSelected->currentItem())
        current->setText(2, rowWidth(seWidth->value()));
    m_definition->FileFormat = rgFormat->ItemIndex() == 1 ? ffDelimited : ffFixed;
    if (rgDelimiter->ItemIndex() == 1)
        m_definition->Delimiter = QLatin1Char('\t');
    else if (!edDelimitor->text().isEmpty())
        m_definition->Delimiter = edDelimitor->text().at(0);
    m_definition->Header = chbHeader->isChecked();
    m_definition->NoEntry = edNoEntry->text();
    // The field list is rebuilt from the rows, whose order becomes the order of the fields in the
    // file.
    m_definition->FieldList.clear();
    for (int r = 0; r < lvSelected->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *row = lvSelected->topLevelItem(r);
        m_definition->FieldList.push_back({row->text(1).trimmed(), 0, row->text(2).trimmed().toInt()});
    }
    // Creates the folder with any missing parents and does no harm when it is already there.
    QDir().mkpath(GetFormatsFolder());
    m_definition->SaveToFile(GetArchiveFormatFileName(name, m_kind));
    // Saving over a listed format adds no second entry. The comparison minds case, so a name
    // differing only in case is added.
    if (cbFormats->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        cbFormats->addItem(name);
    // Asked only when this format is not yet the default of its kind; the dialog is not opened
    // otherwise.
    if (defaultFormat() != name
        && MyMessageDlg(QString(), GetLangText(QStringLiteral("Nastavit jako výchozí?"), QStringLiteral("Set as default?")),
                        mtConfirmation, mbYes | mbNo)
            == mrYes)
        btSetAsDefaultClick();
}

void TArchiveDefinitionControl::btSetAsDefaultClick()
{
    if (!checkName())
        return;
    // Assigns through the reference into VeskConfig, so only the default of the current kind
    // changes; WriteVeskConfig then has the new value to store.
    defaultFormat() = cbFormats->currentText();
    WriteVeskConfig();
}

} // namespace vesk
