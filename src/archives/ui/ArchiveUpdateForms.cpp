/*
 * Two modal dialogs, one for clubs and one for persons, run on one shared base. The base creates
 * the common widgets; each derived constructor adds its own file button, calls build() to lay
 * everything out and then ShowSettings() to fill the fields. The base reaches the settings through
 * virtual accessors that return references into the configuration, so the same code reads and
 * changes either kind. Whatever may change a setting ends in ShowSettings(), which also decides
 * whether the update and view buttons are enabled.
 */
#include "archives/ui/ArchiveUpdateForms.h"

#include "archives/Archive.h"
#include "archives/ClubArchive.h"
#include "archives/PersonArchive.h"
#include "archives/ui/ArchiveViewer.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vesk {

// The virtual accessors cannot reach the derived class while this constructor runs, so the layout
// and the first ShowSettings() are left to the derived constructors. btUpdate is not connected
// here either, because each kind runs its own merge.
TArchiveUpdateBase::TArchiveUpdateBase(const QString &caption, QWidget *parent) : TKWMForm(parent)
{
    setWindowTitle(caption);
    lbArchive = new QLabel(QStringLiteral("Archiv"), this);
    lbFormat = new QLabel(QStringLiteral("Formát"), this);
    edArchive = new QLineEdit(this);
    edFormat = new QLineEdit(this);
    // The two fields only display settings. They change through the "..." buttons, so they take
    // neither typing nor the keyboard focus.
    for (QLineEdit *e : {edArchive, edFormat}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    btSelectArchiveFormat = new QPushButton(QStringLiteral("..."), this);
    QFont bold = btSelectArchiveFormat->font();
    bold.setBold(true);
    btSelectArchiveFormat->setFont(bold);
    btUpdate = new QPushButton(DesignedText("Aktualizovat z databáze", "Update from database"), this);
    btViewArchive = new QPushButton(DesignedText("Prohlížet archiv", "View archive"), this);
    connect(btSelectArchiveFormat, &QPushButton::clicked, this, &TArchiveUpdateBase::btSelectArchiveFormatClick);
    connect(btViewArchive, &QPushButton::clicked, this, &TArchiveUpdateBase::btViewArchiveClick);
}

// Called once, from the derived constructor, after its own widgets exist. extra may be null, and
// then no row is added between the grid and the buttons.
void TArchiveUpdateBase::build(QPushButton *selectArchive, QWidget *extra)
{
    auto *grid = new QGridLayout;
    grid->addWidget(lbArchive, 0, 0);
    grid->addWidget(edArchive, 0, 1);
    grid->addWidget(selectArchive, 0, 2);
    grid->addWidget(lbFormat, 1, 0);
    grid->addWidget(edFormat, 1, 1);
    grid->addWidget(btSelectArchiveFormat, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btUpdate);
    buttons->addWidget(btViewArchive);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    if (extra)
        layout->addWidget(extra);
    layout->addLayout(buttons);
    setSizeGripEnabled(false);
    // The height comes from the finished layout, so this has to follow the adding of all rows; the
    // person dialog gets taller through its extra controls.
    resize(460, sizeHint().height());
    TranslateCaptions = true;
    FormCreate();
}

void TArchiveUpdateBase::ShowSettings()
{
    edArchive->setText(archiveSetting());
    edFormat->setText(formatSetting());
    // isFile() also turns down a folder, so a path that exists but is not a file leaves both
    // buttons disabled.
    const bool exists = !edArchive->text().isEmpty() && QFileInfo(edArchive->text()).isFile();
    btUpdate->setEnabled(exists);
    btViewArchive->setEnabled(exists);
}

void TArchiveUpdateBase::chooseArchive(const QString &title)
{
    QString chosen;
    if (!ExecuteFileDialog(title, chosen, GetArchiveFileFilter(), GetImportFolder(), false) || chosen.isEmpty())
        return;
    // archiveSetting() is a reference into the configuration, so this assignment changes the
    // setting itself; it must come before WriteVeskConfig() for the new path to be saved. A
    // cancelled dialog or an empty choice has already returned and changes nothing.
    archiveSetting() = chosen;
    WriteVeskConfig();
    ShowSettings();
}

void TArchiveUpdateBase::btSelectArchiveFormatClick()
{
    ShowEventAdminOptionsFromArchives(1);
    // The options window may have changed the format behind the accessors, so the fields are read
    // again.
    ShowSettings();
}

void TArchiveUpdateBase::btViewArchiveClick()
{
    // The button is enabled by the archive file alone, so the format name still has to be checked
    // here before a file name is made from it.
    if (!IsValidArchiveFormatName(formatSetting())) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Není vybrán formát archivu"), QStringLiteral("Archive format is not selected")),
                     mtError, mbOK);
        return;
    }
    ShowArchiveViewer(archiveSetting(), GetArchiveFormatFileName(formatSetting(), formatKind()));
}

// ---- clubs

TClubArchiveUpdateF::TClubArchiveUpdateF(QWidget *parent) : TArchiveUpdateBase(DesignedText("Archiv oddílů", "Clubs archive"), parent)
{
    setObjectName(QStringLiteral("ClubArchiveUpdateF"));
    btSelectArchiveFile = new QPushButton(QStringLiteral("..."), this);
    connect(btSelectArchiveFile, &QPushButton::clicked, this,
            [this] { chooseArchive(GetLangText(QStringLiteral("Vyber archiv oddílů"), QStringLiteral("Select clubs archive"))); });
    connect(btUpdate, &QPushButton::clicked, this, &TClubArchiveUpdateF::btUpdateClick);
    build(btSelectArchiveFile, nullptr);
    // By now the accessors resolve to this class, so the fields get the club settings.
    ShowSettings();
}

QString &TClubArchiveUpdateF::archiveSetting() const { return VeskConfig.ClubArchiveFile; }
QString &TClubArchiveUpdateF::formatSetting() const { return VeskConfig.ClubArchiveFormat; }
int TClubArchiveUpdateF::formatKind() const { return akClubs; }

// Merges the file whose path ShowSettings() last displayed, not a path read again from the
// settings.
void TClubArchiveUpdateF::btUpdateClick() { UpdateClubArchive(edArchive->text(), 0); }

// ---- persons

TPersonArchiveUpdateForm::TPersonArchiveUpdateForm(QWidget *parent)
    : TArchiveUpdateBase(QStringLiteral("Archiv závodníků"), parent)
{
    setObjectName(QStringLiteral("PersonArchiveUpdateForm"));
    btSelectArchive = new QPushButton(QStringLiteral("..."), this);
    // The person-only controls sit in one container, so build() can place them as a single row.
    // Its margins are zero to line it up with the rows of the base.
    auto *extra = new QWidget(this);
    rgSearchType = new TRadioGroup(extra);
    rgSearchType->setTitle(DesignedText("Hledat dle", "Search by"));
    rgSearchType->SetItems({DesignedText("Oddíl + registrační číslo", "Club + registration number"),
                            DesignedText("Číslo el. průkazu", "E-card number")});
    chbIncludeRentedCards = new QCheckBox(DesignedText("Zahrnout půjčené e-průkazy", "Include rented e-cards"), extra);
    auto *box = new QVBoxLayout(extra);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(rgSearchType);
    box->addWidget(chbIncludeRentedCards);
    connect(btSelectArchive, &QPushButton::clicked, this, [this] {
        chooseArchive(GetLangText(QStringLiteral("Vybrat archiv závodníků"), QStringLiteral("Select runners archive")));
    });
    connect(btUpdate, &QPushButton::clicked, this, &TPersonArchiveUpdateForm::btUpdateClick);
    build(btSelectArchive, extra);
    // Any stored value other than 1 selects the first choice. The setting is only read here; a
    // different choice applies to the updates run from this dialog.
    rgSearchType->SetItemIndex(VeskConfig.DBSearchType == 1 ? 1 : 0);
    ShowSettings();
}

QString &TPersonArchiveUpdateForm::archiveSetting() const { return VeskConfig.PersonArchiveFile; }
QString &TPersonArchiveUpdateForm::formatSetting() const { return VeskConfig.PersonArchiveFormat; }
int TPersonArchiveUpdateForm::formatKind() const { return akPersons; }

void TPersonArchiveUpdateForm::btUpdateClick()
{
    // The mode is the search index, 0 or 1, with the option for rented cards added to it.
    // Searching by e-card with the box ticked passes 1 + mmIncludeRentedCards. A negative index
    // counts as 0.
    int mode = qMax(0, rgSearchType->ItemIndex());
    if (chbIncludeRentedCards->isChecked())
        mode += mmIncludeRentedCards;
    UpdatePersonArchive(edArchive->text(), mode);
}

void ShowClubArchiveUpdate()
{
    // The form lives on the stack and exec() returns only when it is closed. With no active window
    // the parent is null and the dialog stands alone.
    TClubArchiveUpdateF form(QApplication::activeWindow());
    form.exec();
}

void ShowPersonArchiveUpdate()
{
    TPersonArchiveUpdateForm form(QApplication::activeWindow());
    form.exec();
}

} // namespace vesk
