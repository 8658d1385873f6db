/*
 * Lets the user edit the clubs of an event in a grid and, one at a time, in a detailed form with
 * contacts and fees. Both work through the shared club record in ClubBuf: a club is loaded into
 * it, fields are changed there and the record is written back. Since drawing a cell also loads its
 * club, code must load the club it means before it reads or changes the buffer. The grid finds the
 * record of a row through RowKeys, which has to stay in step with the rows. InstallClubForm makes
 * the form available through DatastorePorts.
 */
#include "entries/ui/EOddilu.h"

#include "courses/ui/EditorWindows.h"
#include "datastore/ClubTable.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/ClubAddressFields.h"
#include "datastore/fields/ClubFields.h"
#include "entries/ClubAccounts.h"
#include "entries/EntryCommands.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/VeskConfig.h"
#include "datastore/DatastorePorts.h"
#include "entries/EntriesPorts.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vesk {

namespace CF = ClubField;
using tablesupport::GetDouble;
using tablesupport::SetDouble;

namespace {

// A typed amount ("," taken as "."); 0 when it is no number.
double Amount(const QLineEdit *edit)
{
    return edit->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

void Finished()
{
    MyMessageDlg(QString(), GetLangText("Hotovo", "Finished"), mtInformation, mbOK);
}

} // namespace

// ---- the grid

TOddilGrid::TOddilGrid(QWidget *parent) : TMyEditGrid(parent)
{
    SetColCount(5);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setDefaultSectionSize(60);
    SetColWidth(0, 30);
    SetColWidth(1, 90);
    SetColWidth(2, 200);
    // The settings go by column: 0 row number, 1 short name, 2 name, 3 country, 4 paid. The
    // lengths 40 and 3 equal the widths with which the name and the country are stored, so typed
    // text is not cut on saving.
    ColKind[0] = RowsInsert | RowsDelete;
    ColKind[4] = ckNumber;
    ColMaxLen[1] = ClubNameWidth();
    ColMaxLen[2] = 40;
    ColMaxLen[3] = 3;
    ColMaxLen[4] = 8;
    // With no clubs RowKeys stays empty, and the step below then appends a real blank club record,
    // not just an empty row.
    LoadRows();
    // The grid always has a club to type into.
    if (RowKeys.isEmpty())
        AppendRowRecord();
}

// Makes a key of two parts: the first 10 characters come from the short name, the rest is the
// record number set to the right in 10 places. Record 42 ends in eight spaces and "42". A positive
// qint32 has at most 10 digits, so it fits.
QString TOddilGrid::RowEntry(const QString &shortName, qint32 recordNo)
{
    return PadRightCut(ClubKey(shortName), 10) + QString::number(recordNo).rightJustified(10);
}

// Grid row 0 is the header, so row 1 belongs to RowKeys[0]. The number is read from position 10
// on, as RowEntry wrote it. Rows outside the list give 0, which callers take as no club.
qint32 TOddilGrid::RowClubNo(int row) const
{
    if (row < 1 || row > RowKeys.size())
        return 0;
    return RowKeys[row - 1].mid(10).trimmed().toInt();
}

// Loads the club of the row into ClubBuf, replacing what was there. If the row has no club or its
// record is deleted, the buffer is cleared, so that a caller cannot pick up the data of the club
// read before.
bool TOddilGrid::ReadRowClub(int row)
{
    const qint32 no = RowClubNo(row);
    if (no > 0 && LoadRecordInPlace(rkClub, no) && !IsRecordDeleted(rkClub))
        return true;
    ClearClubRecord();
    return false;
}

void TOddilGrid::LoadRows()
{
    RowKeys.clear();
    ForEachRecord(rkClub, [this](qint32 id) {
        RowKeys << RowEntry(GetText(ClubBuf, CF::ShortName, 10), id);
        return true;
    });
    // One row is added for the header and at least one stays below it: no clubs give 2 rows, 5
    // clubs give 6.
    SetRowCount(qMax<int>(1, int(RowKeys.size())) + 1);
}

// Reads the club again for each cell it shows and keeps no copy of the text. A repaint is
// therefore enough to show changed records, but it leaves the drawn club in ClubBuf.
void TOddilGrid::GetCellText(int col, int row, QString &text)
{
    text.clear();
    if (row == 0) {
        switch (col) {
        case 1: text = GetLangText("Zkratka", "Short name"); break;
        case 2: text = GetLangText("Název", "Name"); break;
        case 3: text = GetLangText("Země", "Country"); break;
        case 4: text = GetLangText("Zaplaceno", "Paid"); break;
        default: break;
        }
        return;
    }
    if (col == 0) {
        text = QString::number(row);
        return;
    }
    if (!ReadRowClub(row))
        return;
    switch (col) {
    case 1: text = GetText(ClubBuf, CF::ShortName, 10); break;
    case 2: text = GetText(ClubBuf, CF::Name, 40); break;
    case 3: text = GetText(ClubBuf, CF::Country, 3); break;
    case 4: text = MoneyText(GetDouble(ClubBuf, CF::Paid), 6); break;
    default: break;
    }
}

// Stores one edited cell. The short name goes through a rename, because the club is also looked up
// by it; the other columns are set in ClubBuf and written together at the end.
void TOddilGrid::SetCellText(int col, int row, const QString &text)
{
    const qint32 no = RowClubNo(row);
    if (no <= 0 || !ReadRowClub(row))
        return;
    if (col == 1) {
        // The row key changes only if the rename succeeded, so after a refused rename RowKeys
        // still matches the record. The club is then read again, since the buffer may no longer
        // hold its current state.
        const QString shortName = ClubShortNameFromText(text);
        if (RenameClubShortName(no, shortName) == TClubRename::Renamed)
            RowKeys[row - 1] = RowEntry(shortName, no);
        // A club without a name takes it from the club archive.
        if (!shortName.isEmpty() && ReadRowClub(row) && GetText(ClubBuf, CF::Name, 40).isEmpty()
            && ImportClubFromCsv(shortName, false)) {
            // The import has filled ClubBuf, which still has to be stored. The row is redrawn
            // because cells other than the edited one have changed.
            WriteRecordInPlace(rkClub);
            RedrawRow(row);
        }
        return;
    }
    if (col == 2) {
        SetText(ClubBuf, CF::Name, 40, text);
    } else if (col == 3) {
        SetText(ClubBuf, CF::Country, 3, text);
    } else if (col == 4) {
        bool ok = false;
        // An emptied cell means 0 paid and "12,5" means 12.5. Text that is no number, such as
        // "abc", leaves the stored amount as it was.
        const double paid = QString(text).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok && !text.trimmed().isEmpty())
            return;
        SetDouble(ClubBuf, CF::Paid, ok ? paid : 0);
    } else {
        return;
    }
    WriteRecordInPlace(rkClub);
}

// A club that still has a competitor is not deleted, as that competitor would be left pointing to
// a missing club.
void TOddilGrid::DeleteCurrentRow()
{
    const qint32 no = RowClubNo(Row());
    if (no > 0 && CompetitorOfClub(no, true) > 0)
        return;
    TMyEditGrid::DeleteCurrentRow();
}

void TOddilGrid::AppendRowRecord()
{
    AppendNewRecord(rkClub);
    // The record number is known only after the append. The key is added before the row count is
    // set, so the new row already has its club: a third club gives 4 rows and the cursor goes to
    // row 3.
    const qint32 no = GetRecordId(rkClub);
    RowKeys << RowEntry(QString(), no);
    SetRowCount(int(RowKeys.size()) + 1);
    GotoCell(1, int(RowKeys.size()));
}

// Removes the key even if the record was already deleted, so the keys below move up together with
// their rows. The row is read once at the start, so both steps mean the same club.
void TOddilGrid::DeleteRowRecord()
{
    const int row = Row();
    const qint32 no = RowClubNo(row);
    if (no > 0 && LoadRecordInPlace(rkClub, no) && !IsRecordDeleted(rkClub))
        DeleteRecord(rkClub);
    if (row >= 1 && row <= RowKeys.size())
        RowKeys.removeAt(row - 1);
}

bool TOddilGrid::IsCellValid(int col)
{
    if (col != 1)
        return true;
    // The check loads the row's club over ClubBuf, so the record held there is kept for the
    // caller.
    TKeepBuffer keep(rkClub);
    return ReadRowClub(Row()) && !GetText(ClubBuf, CF::ShortName, 10).trimmed().isEmpty();
}

// ---- the clubs window

TfEditOddilu::TfEditOddilu(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("fEditOddilu"));
    RememberPosition = true;
    HelpContext = 510;
    PlaceEditorWindow(this);
    setWindowTitle(GetLangText("Oddíly", "Clubs"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 1);
    Grid = new TOddilGrid(this);
    layout->addWidget(Grid, 1);
    auto button = [this](const char *czech, const char *english) {
        auto *b = new TBitBtn(bkCustom, this);
        b->setText(GetLangText(czech, english));
        return b;
    };
    btAdd = button("&Přidat", "&Add");
    btDelete = button("&Vymazat", "&Delete");
    btEdit = button("Upravit", "Edit");
    btClubName = button("Doplnit údaje z archivu", "Populate records from archive");
    btCopyCountry = button("Kopie zkratek->zemí", "Copy short->country");
    bthelp = new TBitBtn(bkHelp, this);
    bthelp->setText(GetLangText("Nápověda", "Help"));
    lbArchive = new QLabel(GetLangText("Archiv", "Archive"), this);
    edArchive = new QLineEdit(this);
    // The archive file and the format are only displayed here. They change through the buttons
    // next to them, after which ShowArchiveSettings shows the values in VeskConfig again.
    edArchive->setReadOnly(true);
    btSelectArchive = button("...", "...");
    lbFormat = new QLabel(GetLangText("Formát", "Format"), this);
    edFormat = new QLineEdit(this);
    edFormat->setReadOnly(true);
    btSelectArchiveFormat = button("...", "...");
    btViewArchive = button("Zobrazit", "View");
    auto *row1 = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(btAdd), static_cast<QWidget *>(btDelete),
                       static_cast<QWidget *>(btEdit), static_cast<QWidget *>(btClubName),
                       static_cast<QWidget *>(btCopyCountry)})
        row1->addWidget(w);
    row1->addStretch(1);
    row1->addWidget(bthelp);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(lbArchive);
    row2->addWidget(edArchive, 2);
    row2->addWidget(btSelectArchive);
    row2->addWidget(lbFormat);
    row2->addWidget(edFormat, 1);
    row2->addWidget(btSelectArchiveFormat);
    row2->addWidget(btViewArchive);
    layout->addLayout(row1);
    layout->addLayout(row2);
    connect(btAdd, &QPushButton::clicked, this, &TfEditOddilu::btAddClick);
    connect(btDelete, &QPushButton::clicked, this, &TfEditOddilu::btDeleteClick);
    connect(btEdit, &QPushButton::clicked, this, &TfEditOddilu::btEditClick);
    connect(btClubName, &QPushButton::clicked, this, &TfEditOddilu::btClubNameClick);
    connect(btCopyCountry, &QPushButton::clicked, this, &TfEditOddilu::btCopyCountryClick);
    connect(btSelectArchive, &QPushButton::clicked, this, &TfEditOddilu::btSelectArchiveClick);
    connect(btSelectArchiveFormat, &QPushButton::clicked, this, &TfEditOddilu::btSelectArchiveFormatClick);
    connect(btViewArchive, &QPushButton::clicked, this, &TfEditOddilu::btViewArchiveClick);
    ShowArchiveSettings();
    // Leaves room for about 20 rows and two lines of buttons. With 18-pixel rows and a line width
    // of 1 that is 19 * 20 + 28 = 408 pixels plus twice the button height.
    const int rowHeight = Grid->verticalHeader()->defaultSectionSize() + Grid->lineWidth();
    resize(560, rowHeight * 20 + 28 + 2 * btAdd->sizeHint().height());
    FormCreate();
}

void TfEditOddilu::ShowArchiveSettings()
{
    edArchive->setText(VeskConfig.ClubArchiveFile);
    edFormat->setText(VeskConfig.ClubArchiveFormat);
}

void TfEditOddilu::btAddClick() { Grid->AddNewRow(); }

void TfEditOddilu::btDeleteClick() { Grid->DeleteCurrentRow(); }

void TfEditOddilu::btEditClick()
{
    // Text still open in a cell is not in the record yet. Without this step a short name just
    // typed would be missing from the check below and from the form.
    Grid->CommitEdit();
    if (Grid->RowKeys.isEmpty()) {
        ClearClubRecord();
        EditClub(QString(), 1);
        return;
    }
    const int row = Grid->Row();
    // Drawing may have left another club in ClubBuf, and the form takes its fields from there, so
    // the selected club is loaded first.
    Grid->ReadRowClub(row);
    const QString shortName = GetText(ClubBuf, CF::ShortName, 10);
    if (shortName.trimmed().isEmpty()) {
        MyMessageDlg(QString(), GetLangText("Zkratka oddílu je prázdná", "Club short name is empty"), mtWarning, mbOK);
        return;
    }
    EditClub(shortName, 1);
    Grid->RedrawRow(row);
}

void TfEditOddilu::btClubNameClick()
{
    const auto &archive = EntriesPorts;
    // The order matters: both functions must be installed before the archive is checked, and the
    // update runs only if that check succeeds.
    if (!archive.CheckClubArchive || !archive.UpdateClubsFromArchive || !archive.CheckClubArchive(true))
        return;
    archive.UpdateClubsFromArchive();
    Grid->viewport()->update();
    Finished();
}

void TfEditOddilu::btCopyCountryClick()
{
    CopyShortNamesToCountries();
    // A repaint is enough, since the cells are read from the records. The short names do not
    // change here, so RowKeys remains valid.
    Grid->viewport()->update();
    Finished();
}

void TfEditOddilu::btSelectArchiveClick()
{
    const QString filter = EntriesPorts.ArchiveFileFilter
        ? EntriesPorts.ArchiveFileFilter()
        : GetLangText("Všechny soubory (*.*)|*.*", "All files (*.*)|*.*");
    QString file = VeskConfig.ClubArchiveFile;
    // The dialog starts from the configured file and puts the chosen one into the same variable.
    // The configuration is written only when the dialog was confirmed.
    if (ExecuteFileDialog(GetLangText("Vyber archiv oddílů", "Select clubs archive"), file, filter, GetImportFolder(),
                          false)) {
        VeskConfig.ClubArchiveFile = file;
        WriteVeskConfig();
    }
    ShowArchiveSettings();
}

void TfEditOddilu::btSelectArchiveFormatClick()
{
    if (EntriesPorts.ShowEventAdminOptions)
        EntriesPorts.ShowEventAdminOptions(1);
    // The options may have changed the archive format, so both fields are filled again from
    // VeskConfig.
    ShowArchiveSettings();
}

void TfEditOddilu::btViewArchiveClick()
{
    const auto &archive = EntriesPorts;
    if (!archive.ShowArchiveViewer)
        return;
    // Without an installed function that gives the file name of the format, the configured text is
    // passed on as it stands.
    const QString format = archive.ArchiveFormatFileName ? archive.ArchiveFormatFileName(VeskConfig.ClubArchiveFormat)
                                                         : VeskConfig.ClubArchiveFormat;
    archive.ShowArchiveViewer(VeskConfig.ClubArchiveFile, format);
}

TfEditOddilu *ShowClubsEditor()
{
    auto *form = new TfEditOddilu;
    ShowEditorWindow(form);
    return form;
}

// ---- the club form

TFOddil::TFOddil(const QString &shortName, int mode, QWidget *parent) : TKWMForm(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("FOddil"));
    setWindowTitle(GetLangText("Oddíl", "Club"));
    auto *grid = new QGridLayout(this);
    int line = 0;
    // Adds one labelled row and moves line on, so the order of these calls is the order on the
    // form. A maxLen of 0 leaves the length of the edit as Qt sets it.
    auto field = [&](const char *czech, const char *english, int maxLen) {
        auto *label = new QLabel(GetLangText(czech, english), this);
        auto *edit = new QLineEdit(this);
        if (maxLen > 0)
            edit->setMaxLength(maxLen);
        grid->addWidget(label, line, 0);
        grid->addWidget(edit, line, 1, 1, 2);
        ++line;
        return edit;
    };
    edShortName = field("Zkratka", "Short name", ClubNameWidth());
    edName = field("Název", "Name", 40);
    edCountry = field("Zěmě", "Country", 3);
    edPerson = field("Kontaktní osoba", "Contact person", 22);
    edStreet = field("Ulice", "Street", 25);
    edZip = field("PSČ", "Zip code", 11);
    edTown = field("Město", "Town", 20);
    edCountryName = field("Jméno země", "Country name", 20);
    // No limit here: a longer address is refused on OK rather than cut
    // into another one as it is typed or pasted.
    edEmail = field("el.adresa", "e-mail", 0);
    edEntryFee = field("Vklad", "Entry fee", 0);
    edCardFee = field("Průkazy", "Cards", 0);
    // Ten fee rows are built whatever the number of items, because the record has ten counts. With
    // 4 items, rows 5 to 10 are disabled but still show their stored counts and take part in the
    // sums.
    const int items = FeeItemCount();
    for (int i = 0; i < 10; ++i) {
        lbFee[size_t(i)] = new QLabel(FeeItemName(i + 1), this);
        seFee[size_t(i)] = new QSpinBox(this);
        seFee[size_t(i)]->setRange(0, 999999);
        seFee[size_t(i)]->setEnabled(i < items);
        lbAmount[size_t(i)] = new QLabel(this);
        lbAmount[size_t(i)]->setObjectName(QStringLiteral("lb%1").arg(i + 1));
        grid->addWidget(lbFee[size_t(i)], line, 0);
        grid->addWidget(seFee[size_t(i)], line, 1);
        grid->addWidget(lbAmount[size_t(i)], line, 2);
        ++line;
    }
    edPenalty = field("Pokuta", "Penalty", 0);
    edPayment = field("Zaplatit", "To pay", 0);
    edPaid = field("Zaplaceno", "Paid", 0);
    grid->addWidget(new QLabel(GetLangText("Rozdíl", "Difference"), this), line, 0);
    lbDiffAmount = new QLabel(this);
    grid->addWidget(lbDiffAmount, line, 1);
    ++line;
    BitBtn1 = new TBitBtn(bkOK, this);
    // With no modal result the OK button does not close the form by itself. BitBtn1Click does that
    // with done(), once the input has passed its check.
    BitBtn1->ModalResult = 0;
    BitBtn2 = new TBitBtn(bkCancel, this);
    grid->addWidget(BitBtn1, line, 1);
    grid->addWidget(BitBtn2, line, 2);

    // The form shows whatever club ClubBuf holds, so the caller has to load or clear it before
    // opening. Recalculate returns at once while m_filling is set, so the flag must be cleared
    // before the call below.
    m_filling = true;
    FillFromBuffer();
    // A given short name identifies the record that OK will look up, so it replaces the one from
    // the buffer and cannot be edited.
    if (!shortName.trimmed().isEmpty()) {
        edShortName->setText(shortName);
        edShortName->setEnabled(false);
    }
    m_filling = false;
    Recalculate();

    // The signals are connected after the filling, so loading the values sets off no recalculation
    // or archive search.
    for (QSpinBox *spin : seFee)
        connect(spin, &QSpinBox::valueChanged, this, &TFOddil::Recalculate);
    // textEdited comes from typing and not from setText, so the amount that Recalculate puts into
    // edPayment does not start it again. An amount typed there is replaced by the computed one.
    for (QLineEdit *edit : {edEntryFee, edCardFee, edPenalty, edPayment, edPaid})
        connect(edit, &QLineEdit::textEdited, this, &TFOddil::Recalculate);
    connect(edShortName, &QLineEdit::textChanged, this, &TFOddil::ShortNameChanged);
    edName->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFOddil::BitBtn1Click);
    FormCreate();
}

// Copies ClubBuf into the widgets. The fee counts are numbered from 1 in the record and from 0 in
// the array, hence the i + 1.
void TFOddil::FillFromBuffer()
{
    edShortName->setText(GetText(ClubBuf, CF::ShortName, 10));
    ShowContactFields();
    edCountryName->setText(GetText(ClubBuf, CF::AddrCountry, 20));
    for (int i = 0; i < 10; ++i)
        seFee[size_t(i)]->setValue(GetI32(ClubBuf, CF::FeeCount(i + 1)));
    edEntryFee->setText(MoneyText(GetDouble(ClubBuf, CF::EntryFee), 8));
    edCardFee->setText(MoneyText(GetDouble(ClubBuf, CF::CardFee), 8));
    edPenalty->setText(MoneyText(GetDouble(ClubBuf, CF::Penalty), 8));
    edPayment->setText(MoneyText(GetDouble(ClubBuf, CF::Payment), 8));
    edPaid->setText(MoneyText(GetDouble(ClubBuf, CF::Paid), 8));
}

// Computes the amounts from the widgets. The fee counts are also written into ClubBuf at once,
// whereas the typed amounts get there only on OK; BitBtn1Click depends on this for storing the
// counts.
void TFOddil::Recalculate()
{
    if (m_filling)
        return;
    TClubAccount account;
    for (int i = 0; i < 10; ++i) {
        account.FeeCounts[size_t(i)] = seFee[size_t(i)]->value();
        SetI32(ClubBuf, CF::FeeCount(i + 1), account.FeeCounts[size_t(i)]);
        lbAmount[size_t(i)]->setText(MoneyText(account.ItemAmount(i + 1), 8));
    }
    account.EntryFee = Amount(edEntryFee);
    account.CardFee = Amount(edCardFee);
    account.Penalty = Amount(edPenalty);
    account.Paid = Amount(edPaid);
    edPayment->setText(MoneyText(account.ToPay(), 8));
    lbDiffAmount->setText(MoneyText(account.Difference(), 10));
}

// Looks the club up once the short name has its full width, so a half-typed name starts no search.
// A name already filled in stops it, so that details entered by hand are not replaced.
void TFOddil::ShortNameChanged()
{
    const QString text = edShortName->text();
    if (m_filling || !edName->text().isEmpty() || text.size() != ClubNameWidth()
        || !EntriesPorts.FindClubInArchive)
        return;
    // The search works in ClubBuf, which holds the club being edited with its fee counts, so that
    // record is kept. The found fields must be shown before this method ends, while the buffer
    // still has the archive's club.
    TKeepBuffer keep(rkClub);
    ClearClubRecord();
    if (EntriesPorts.FindClubInArchive(text))
        ShowContactFields();
}

// Shared by the first filling and the archive search, so it holds just the fields that both set.
// The country name and the fees are left to FillFromBuffer.
void TFOddil::ShowContactFields()
{
    edName->setText(GetText(ClubBuf, CF::Name, 40));
    edCountry->setText(GetText(ClubBuf, CF::Country, 3));
    edPerson->setText(GetText(ClubBuf, CF::AddrName, 22));
    edStreet->setText(GetText(ClubBuf, CF::AddrStreet, 25));
    edZip->setText(GetText(ClubBuf, CF::AddrZip, 11));
    edTown->setText(GetText(ClubBuf, CF::AddrTown, 20));
    edEmail->setText(GetText(ClubBuf, CF::Email, 35));
}

// Helps with short names that do not reach the full width: on entering an empty name field the
// name is looked up by the short name. Just the name is taken over, and the event goes on to the
// base class so the focus works as usual.
bool TFOddil::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edName && event->type() == QEvent::FocusIn && edName->text().isEmpty()) {
        const QString shortName = ClubShortNameFromText(edShortName->text());
        if (!shortName.isEmpty()) {
            TKeepBuffer keep(rkClub);
            ClearClubRecord();
            if (ImportClubFromCsv(shortName, true))
                edName->setText(GetText(ClubBuf, CF::Name, 40));
        }
    }
    return TKWMForm::eventFilter(watched, event);
}

// Checks the address and then moves the widgets into ClubBuf. In mode 1 the club is read before
// and written after this; in other modes the filled buffer is left to the caller.
void TFOddil::BitBtn1Click()
{
    // As long as the club mail takes it: a field filled whole counts as cut.
    if (edEmail->text().trimmed().size() > ClubEmailTyped) {
        MyMessageDlg(QString(),
                     GetLangText("E-mailová adresa je delší než %1 znaků a nelze ji uložit celou. Zadejte kratší.",
                                 "The e-mail address is longer than %1 characters and cannot be stored whole. Enter "
                                 "a shorter one.")
                         .arg(ClubEmailTyped),
                     mtWarning, mbOK);
        edEmail->setFocus();
        return;
    }
    // The record has 10 characters for the short name, so the name is cut before the search, which
    // then looks for it in the form in which it is stored.
    const QString shortName = ClubShortNameFromText(edShortName->text()).left(10);
    if (m_mode == 1) {
        const qint32 no = FindClubByShortName(shortName);
        if (no <= 0) {
            done(mrOk);
            return;
        }
        // The record is read afresh, so fields that this form does not show keep their stored
        // values when it is written back.
        ReadRecordInPlace(rkClub);
    }
    // Must come after the reading, which has replaced the fee counts in ClubBuf: this call puts
    // the counts from the form back. It also brings edPayment up to date before it is stored
    // below.
    Recalculate();
    SetText(ClubBuf, CF::ShortName, 10, shortName);
    SetText(ClubBuf, CF::Name, 40, edName->text());
    SetText(ClubBuf, CF::Country, 3, edCountry->text());
    SetText(ClubBuf, CF::AddrName, 22, edPerson->text());
    SetText(ClubBuf, CF::AddrStreet, 25, edStreet->text());
    SetText(ClubBuf, CF::AddrZip, 11, edZip->text());
    SetText(ClubBuf, CF::AddrTown, 20, edTown->text());
    SetText(ClubBuf, CF::AddrCountry, 20, edCountryName->text());
    // Trimmed just as in the length check above, so the text that was measured is the text that is
    // stored.
    SetText(ClubBuf, CF::Email, 35, edEmail->text().trimmed());
    SetDouble(ClubBuf, CF::EntryFee, Amount(edEntryFee));
    SetDouble(ClubBuf, CF::CardFee, Amount(edCardFee));
    SetDouble(ClubBuf, CF::Penalty, Amount(edPenalty));
    SetDouble(ClubBuf, CF::Paid, Amount(edPaid));
    SetDouble(ClubBuf, CF::Payment, Amount(edPayment));
    if (m_mode == 1)
        WriteRecordInPlace(rkClub);
    done(mrOk);
}

// Runs the form and returns true if it ended with OK. With a mode other than 1 the caller then
// finds the entered club in ClubBuf, not yet written.
bool ShowClubForm(const QString &shortName, int mode)
{
    TFOddil form(shortName, mode, QApplication::activeWindow());
    return form.exec() == mrOk;
}

// Has to run before a club is edited through this port. It lets the data layer open the form
// without depending on the user interface.
void InstallClubForm() { DatastorePorts.EditClub = ShowClubForm; }

} // namespace vesk
