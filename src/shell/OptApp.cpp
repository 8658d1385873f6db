/*
 * Shows the application options in a window with five pages and writes them back on OK. The
 * constructor builds the controls, then FormCreate sets the captions and fills in the values from
 * AppConfig, VeskConfig and the open event's record. OK runs store, which copies the controls
 * back, applies the language and writes the settings; the window closes only if that succeeds.
 * Labels and group boxes without a member are found again by object name, so the names given while
 * building must match those used for the captions. Folder and font choices go through ShellPorts.
 */
#include "shell/OptApp.h"

#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/fields/EventColumnFields.h"
#include "foundation/AppConfig.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/ui/SubWin.h"
#include "foundation/VeskConfig.h"
#include "shell/MainForm.h"
#include "shell/OptControls.h"
#include "shell/ShellPorts.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace vesk {

// The font is passed in as the starting choice and changed only when the user confirms, so after a
// cancel the caller still has its old font.
std::function<bool(QFont &font, QWidget *parent)> DefaultChooseFontDialog()
{
    return [](QFont &font, QWidget *parent) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok)
        font = chosen;
    return ok;
};
}

// Gives an empty string when the user cancels, which selectFolder takes as "leave the edit alone".
std::function<QString(const QString &startFolder, QWidget *parent)> DefaultChooseFolderDialog()
{
    return [](const QString &startFolder, QWidget *parent) {
    // The desktop's dialog lets the user make a new folder.
    return QFileDialog::getExistingDirectory(parent, QString(), startFolder, QFileDialog::ShowDirsOnly);
};
}

namespace {

namespace F = EventField;
using namespace optcontrols;

// The platform's font height value of a chosen font: the character height in
// pixels, negative.
int FontHeightValue(const QFont &font)
{
    // Qt reports -1 as pixel size for a font that was set in points, so a positive value means the
    // height is already in pixels.
    if (font.pixelSize() > 0)
        return -font.pixelSize();
    // Points are turned into pixels at 96 per inch: 12 points give 16 and are returned as -16,
    // while 10 points give 13.33, which is rounded to -13.
    return -int(std::lround(font.pointSizeF() * 96.0 / 72.0));
}

// Copies the parts that TAppFont keeps. FormCreate goes the other way with toQFont, so the height
// must stay in the form that FontHeightValue gives.
void AssignFont(TAppFont &target, const QFont &font)
{
    target.Name = font.family();
    target.Height = FontHeightValue(font);
    target.Bold = font.bold();
    target.Italic = font.italic();
    target.Underline = font.underline();
    target.StrikeOut = font.strikeOut();
}

// Only an empty text is replaced; one made of spaces is kept as it is.
QString Or(const QString &text, const QString &def) { return text.isEmpty() ? def : text; }

// Whether the edit holds text whole; if not, the user is told (%d is the
// edit's length).
bool FitsEdit(const QLineEdit *edit, const QString &text, QString message)
{
    // The length is checked before the text goes into the edit, because setText would cut a longer
    // one without a word.
    if (text.size() <= edit->maxLength())
        return true;
    MyMessageDlg(QString(), message.replace(QStringLiteral("%d"), QString::number(edit->maxLength())), mtWarning,
                 mbOK);
    return false;
}

} // namespace

// The controls must exist before FormCreate, which fills them and looks some of them up by name.
TFOptApp::TFOptApp(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FOptApp"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    HelpContext = 971;
    buildControls();
    FormCreate();
}

// Runs the closing step only if it has not run yet; m_destroyed records that.
TFOptApp::~TFOptApp()
{
    if (!m_destroyed)
        FormDestroy();
}

void TFOptApp::buildControls()
{
    // Filled in by NewPageControl through the reference; the button row is added to this layout at
    // the end.
    QVBoxLayout *main = nullptr;
    PageControl1 = NewPageControl(this, main);

    // Data
    tbData = NewPage(QStringLiteral("tbData"));
    {
        auto *grid = new QGridLayout(tbData);
        lbBasicFolder = new QLabel(tbData);
        lbWorkFolder = new QLabel(tbData);
        grid->addWidget(lbBasicFolder, 0, 0, 1, 3);
        grid->addWidget(lbWorkFolder, 1, 0, 1, 3);
        chbCreateBackup = NewCheck(tbData, QStringLiteral("chbCreateBackup"));
        chbLoadLastFile = NewCheck(tbData, QStringLiteral("chbLoadLastFile"));
        grid->addWidget(chbCreateBackup, 2, 0, 1, 3);
        grid->addWidget(chbLoadLastFile, 3, 0, 1, 3);
        // The first two members are references to the form's own pointers, so the loop below can
        // set edDirDat and the others through the table.
        struct Row {
            QLineEdit *&edit;
            QPushButton *&button;
            const char *editName;
            const char *buttonName;
            int maxLength;
        };
        // The lengths here are the ones store cuts to, 255 for the data folder and 128 for the
        // others. Change both places together.
        const Row rows[] = {{edDirDat, btSelectDataDir, "edDirDat", "btSelectDataDir", 255},
                            {edDirMap, btSelectMapDir, "edDirMap", "btSelectMapDir", 128},
                            {edDirImport, btSelectImportDir, "edDirImport", "btSelectImportDir", 128},
                            {edDirExport, btSelectExportDir, "edDirExport", "btSelectExportDir", 128},
                            {edDirImage, btSelectImageDir, "edDirImage", "btSelectImageDir", 128},
                            {edDirReport, btSelectReportDir, "edDirReport", "btSelectReportDir", 128}};
        int r = 4;
        for (const Row &row : rows) {
            row.edit = NewEdit(tbData, QString::fromLatin1(row.editName), row.maxLength);
            row.button = NewButton(tbData, QString::fromLatin1(row.buttonName), QString());
            auto *label = new QLabel(tbData);
            // The label takes the name of its edit with "lb" for "ed": "edDirDat" gives
            // "lbDirDat". FormCreate builds the same name to set the caption.
            label->setObjectName(QStringLiteral("lb") + QString::fromLatin1(row.editName).mid(2));
            label->setBuddy(row.edit);
            grid->addWidget(label, r, 0);
            grid->addWidget(row.edit, r, 1);
            grid->addWidget(row.button, r, 2);
            ++r;
        }
        chbSaveImport = NewCheck(tbData, QStringLiteral("chbSaveImport"));
        chbSaveExport = NewCheck(tbData, QStringLiteral("chbSaveExport"));
        // Six folder rows starting at 4 leave r at 10, so the two boxes take rows 10 and 11 and
        // the stretch goes to 12. Another folder in the table moves them down by itself.
        grid->addWidget(chbSaveImport, r++, 0, 1, 3);
        grid->addWidget(chbSaveExport, r++, 0, 1, 3);
        grid->setRowStretch(r, 1);
    }
    connect(btSelectDataDir, &QPushButton::clicked, this, &TFOptApp::btSelectDataDirClick);
    connect(btSelectMapDir, &QPushButton::clicked, this, &TFOptApp::btSelectMapDirClick);
    connect(btSelectImportDir, &QPushButton::clicked, this, &TFOptApp::btSelectImportDirClick);
    connect(btSelectExportDir, &QPushButton::clicked, this, &TFOptApp::btSelectExportDirClick);
    connect(btSelectImageDir, &QPushButton::clicked, this, &TFOptApp::btSelectImageDirClick);
    connect(btSelectReportDir, &QPushButton::clicked, this, &TFOptApp::btSelectReportDirClick);

    // Reports
    tbReports = NewPage(QStringLiteral("tbReports"));
    {
        auto *page = new QVBoxLayout(tbReports);
        auto *reports = new QGroupBox(tbReports);
        reports->setObjectName(QStringLiteral("gbReports"));
        auto *grid = new QGridLayout(reports);
        auto *margins = new QLabel(reports);
        margins->setObjectName(QStringLiteral("lbMargins"));
        grid->addWidget(margins, 0, 0, 1, 4);
        // The spin range of 0 to 100 millimetres also keeps the value well inside the qint16 that
        // store converts it to.
        seLeftMargin = NewSpin(reports, QStringLiteral("seLeftMargin"), 0, 100);
        seRightMargin = NewSpin(reports, QStringLiteral("seRightMargin"), 0, 100);
        auto *lbLeft = new QLabel(reports);
        lbLeft->setObjectName(QStringLiteral("lbLeftMargin"));
        auto *lbRight = new QLabel(reports);
        lbRight->setObjectName(QStringLiteral("lbRightMargin"));
        grid->addWidget(lbLeft, 1, 0);
        grid->addWidget(seLeftMargin, 1, 1);
        grid->addWidget(lbRight, 1, 2);
        grid->addWidget(seRightMargin, 1, 3);
        btFontArial = NewButton(reports, QStringLiteral("btFontArial"), QString());
        // The 20 characters match the cut in store; a longer family name chosen in the dialog is
        // refused by chooseFontName.
        edFontArial = NewEdit(reports, QStringLiteral("edFontArial"), 20);
        btFontCourier = NewButton(reports, QStringLiteral("btFontCourier"), QString());
        edFontCourier = NewEdit(reports, QStringLiteral("edFontCourier"), 20);
        grid->addWidget(btFontArial, 2, 0, 1, 2);
        grid->addWidget(edFontArial, 2, 2, 1, 2);
        grid->addWidget(btFontCourier, 3, 0, 1, 2);
        grid->addWidget(edFontCourier, 3, 2, 1, 2);
        page->addWidget(reports);

        auto *pict = new QGroupBox(QStringLiteral("IOF descriptions (pictorial)"), tbReports);
        pict->setObjectName(QStringLiteral("gbPictorial"));
        auto *pg = new QGridLayout(pict);
        rgGraphic = NewRadioGroup(pict, QStringLiteral("rgGraphic"), 2);
        chbPictFont = NewCheck(pict, QStringLiteral("chbPictFont"));
        btFont = NewButton(pict, QStringLiteral("btFont"), QStringLiteral("Font..."));
        edPiktFont = NewEdit(pict, QStringLiteral("edPiktFont"), 30);
        // The symbol font can only be picked with the button, so the edit just shows the name.
        edPiktFont->setReadOnly(true);
        pg->addWidget(rgGraphic, 0, 0, 3, 1);
        pg->addWidget(chbPictFont, 0, 1, 1, 2);
        pg->addWidget(btFont, 1, 1);
        pg->addWidget(edPiktFont, 1, 2);
        page->addWidget(pict);

        auto *iof = new QGroupBox(QStringLiteral("IOF XML "), tbReports);
        iof->setObjectName(QStringLiteral("gbIofXml"));
        auto *ig = new QVBoxLayout(iof);
        rgIdExportType = NewRadioGroup(iof, QStringLiteral("rgIdExportType"), 3);
        ig->addWidget(rgIdExportType);
        page->addWidget(iof);
        page->addStretch(1);
    }
    connect(btFontArial, &QPushButton::clicked, this, &TFOptApp::btFontArialClick);
    connect(btFontCourier, &QPushButton::clicked, this, &TFOptApp::btFontCourierClick);
    connect(btFont, &QPushButton::clicked, this, &TFOptApp::btFontClick);

    // National
    tbLanguage = NewPage(QStringLiteral("tbLanguage"));
    {
        auto *grid = new QGridLayout(tbLanguage);
        auto *lbLanguage = new QLabel(tbLanguage);
        lbLanguage->setObjectName(QStringLiteral("lbLanguage"));
        ListBox1 = new QListWidget(tbLanguage);
        ListBox1->setObjectName(QStringLiteral("ListBox1"));
        auto *lbCountry = new QLabel(tbLanguage);
        lbCountry->setObjectName(QStringLiteral("lbCountry"));
        // Three characters, the same length store keeps for the default country.
        edCountry = NewEdit(tbLanguage, QStringLiteral("edCountry"), 3);
        grid->addWidget(lbLanguage, 0, 0);
        grid->addWidget(ListBox1, 1, 0);
        grid->addWidget(lbCountry, 2, 0);
        grid->addWidget(edCountry, 3, 0);
        grid->setRowStretch(4, 1);
    }

    // Course setting
    tbEditor = NewPage(QStringLiteral("tbEditor"));
    {
        auto *grid = new QGridLayout(tbEditor);
        chbShowCoor = NewCheck(tbEditor, QStringLiteral("chbShowCoor"));
        seDistance = NewSpin(tbEditor, QStringLiteral("seDistance"), 2, 15);
        seSmooth = NewSpin(tbEditor, QStringLiteral("seSmooth"), 1, 3);
        auto *lbDistance = new QLabel(tbEditor);
        lbDistance->setObjectName(QStringLiteral("lbDistance"));
        auto *lbPixels = new QLabel(tbEditor);
        lbPixels->setObjectName(QStringLiteral("lbPixels"));
        auto *lbSmooth = new QLabel(tbEditor);
        lbSmooth->setObjectName(QStringLiteral("lbSmooth"));
        grid->addWidget(chbShowCoor, 0, 0, 1, 3);
        grid->addWidget(lbDistance, 1, 0);
        grid->addWidget(seDistance, 1, 1);
        grid->addWidget(lbPixels, 1, 2);
        grid->addWidget(lbSmooth, 2, 0);
        grid->addWidget(seSmooth, 2, 1);
        grid->setRowStretch(3, 1);
    }

    // Others
    tbOther = NewPage(QStringLiteral("tbOther"));
    {
        auto *grid = new QGridLayout(tbOther);
        btFontGrid = NewButton(tbOther, QStringLiteral("btFontGrid"), QString());
        edFontGrid = NewEdit(tbOther, QStringLiteral("edFontGrid"), 0);
        // Shows the family name only. The whole font, with height and style, is held in
        // m_fontGrid.
        edFontGrid->setReadOnly(true);
        btFontScreen = NewButton(tbOther, QStringLiteral("btFontScreen"), QString());
        edFontScreen = NewEdit(tbOther, QStringLiteral("edFontScreen"), 0);
        edFontScreen->setReadOnly(true);
        grid->addWidget(btFontGrid, 0, 0);
        grid->addWidget(edFontGrid, 0, 1);
        grid->addWidget(btFontScreen, 1, 0);
        grid->addWidget(edFontScreen, 1, 1);
        chbCopyClass = NewCheck(tbOther, QStringLiteral("chbCopyClass"));
        chbCopyClub = NewCheck(tbOther, QStringLiteral("chbCopyClub"));
        grid->addWidget(chbCopyClass, 2, 0, 1, 2);
        grid->addWidget(chbCopyClub, 3, 0, 1, 2);
        // These four limits stay far below 255, so the values fit the single bytes of the event
        // record that store writes.
        seClasslength = NewSpin(tbOther, QStringLiteral("seClasslength"), 1, 10);
        seClubLength = NewSpin(tbOther, QStringLiteral("seClubLength"), 1, 10);
        seNatCodeLength = NewSpin(tbOther, QStringLiteral("seNatCodeLength"), 1, 10);
        seNameLength = NewSpin(tbOther, QStringLiteral("seNameLength"), 10, 40);
        int r = 4;
        for (TMySpinEdit *se : {seClasslength, seClubLength, seNatCodeLength, seNameLength}) {
            auto *label = new QLabel(tbOther);
            // Made from the name of the spin box: "seClasslength" gives "lbClasslength" with a
            // small l. FormCreate looks for exactly this spelling.
            label->setObjectName(QStringLiteral("lb") + se->objectName().mid(2));
            label->setBuddy(se);
            grid->addWidget(label, r, 0);
            grid->addWidget(se, r, 1);
            ++r;
        }
        // The four spin boxes fill rows 4 to 7, so r is 8 here and the remaining controls take
        // rows 8 to 10.
        chbNatCodeNumeric = NewCheck(tbOther, QStringLiteral("chbNatCodeNumeric"));
        chbMultiCardUsage = NewCheck(tbOther, QStringLiteral("chbMultiCardUsage"));
        rgDBSearchType = NewRadioGroup(tbOther, QStringLiteral("rgDBSearchType"), 2);
        grid->addWidget(chbNatCodeNumeric, r++, 0, 1, 2);
        grid->addWidget(chbMultiCardUsage, r++, 0, 1, 2);
        grid->addWidget(rgDBSearchType, r++, 0, 1, 2);
        grid->setRowStretch(r, 1);
    }
    connect(btFontGrid, &QPushButton::clicked, this, &TFOptApp::btFontGridClick);
    connect(btFontScreen, &QPushButton::clicked, this, &TFOptApp::btFontScreenClick);

    // The order decides the tab numbers: FormCreate sets the captions by index from 0 for the data
    // page to 4 for the last one.
    for (QWidget *page : {tbData, tbReports, tbLanguage, tbEditor, tbOther})
        PageControl1->addTab(page, QString());

    // The buttons come last, so that they stand below the pages. OK and Cancel are connected here
    // because they end the window in different ways.
    AddDialogButtons(this, main, QStringLiteral("BitBtn1"), BitBtn1, btCancel, btHelp);
    connect(BitBtn1, &QPushButton::clicked, this, &TFOptApp::BitBtn1Click);
    connect(btCancel, &QPushButton::clicked, this, &TFOptApp::btCancelClick);
}

void TFOptApp::FormCreate()
{
    // The base form is set up first; the captions and values of this window follow.
    TKWMForm::FormCreate();
    setWindowTitle(GetLangText("Nastavení aplikace", "Application options"));

    // Captions
    PageControl1->setTabText(0, QStringLiteral("Data"));
    PageControl1->setTabText(1, GetLangText("Tisky", "Reports"));
    PageControl1->setTabText(2, GetLangText("Národní", "National"));
    PageControl1->setTabText(3, GetLangText("Stavba tratí", "Course setting"));
    PageControl1->setTabText(4, GetLangText("Ostatní", "Others"));

    lbBasicFolder->setText(GetLangText("Základní složka", "Basic folder") + QStringLiteral(": ") + DataRoot());
    lbWorkFolder->setText(GetLangText("Pracovní složka", "Working folder") + QStringLiteral(": ") + UserFolder());
    chbCreateBackup->setText(GetLangText("Vytvářet záložní soubor", "Create backup"));
    chbLoadLastFile->setText(GetLangText("Načíst poslední soubor", "Load last file"));
    // Pairs each edit with its caption, so the label can be found from the edit's name and the
    // order of the rows does not matter.
    const std::pair<QLineEdit *, QString> folderCaptions[] = {
        {edDirDat, GetLangText("Složka dat", "Data folder")},
        {edDirMap, GetLangText("Složka map", "Map folder")},
        {edDirImport, GetLangText("Složka pro importy", "Folder for imports")},
        {edDirExport, GetLangText("Složka pro exporty", "Folder for exports")},
        {edDirImage, GetLangText("Složka pro obrázky", "Images folder")},
        {edDirReport, GetLangText("Složka pro vzory sestav", "Folder for reports")}};
    // The result of findChild is used without a test, so a renamed edit or label must be changed
    // in buildControls and here together.
    for (const auto &[edit, caption] : folderCaptions)
        findChild<QLabel *>(QStringLiteral("lb") + edit->objectName().mid(2))->setText(caption);
    const QString select = GetLangText("Vybrat", "Select");
    for (QPushButton *bt : {btSelectDataDir, btSelectMapDir, btSelectImportDir, btSelectExportDir, btSelectImageDir,
                            btSelectReportDir})
        bt->setText(select);
    chbSaveImport->setText(GetLangText("Uložit cestu při použití importu", "Save path when use import"));
    chbSaveExport->setText(GetLangText("Uložit cestu při použití exportu", "Save path when use export"));

    findChild<QGroupBox *>(QStringLiteral("gbReports"))->setTitle(GetLangText("Sestavy", "Reports"));
    findChild<QLabel *>(QStringLiteral("lbMargins"))->setText(GetLangText("Okraje sestav (mm)", "Report margins (mm)"));
    findChild<QLabel *>(QStringLiteral("lbLeftMargin"))->setText(GetLangText("Levý", "Left"));
    findChild<QLabel *>(QStringLiteral("lbRightMargin"))->setText(GetLangText("Pravý", "Right"));
    btFontArial->setText(GetLangText("Font pro titulky", "Font for titles") + QStringLiteral("..."));
    btFontCourier->setText(GetLangText("Font pro text", "Font for text") + QStringLiteral("..."));
    rgGraphic->setTitle(GetLangText("Grafika", "Graphics"));
    // The item index is also the stored value of PictoGraphicType, so the order of the captions
    // must not change.
    rgGraphic->SetItemText(0, GetLangText("Vektor", "Vector"));
    rgGraphic->SetItemText(1, GetLangText("Rastr", "Raster"));
    chbPictFont->setText(GetLangText("Font pro piktogramy", "Use font for symbols"));
    rgIdExportType->setTitle(GetLangText("Export ID", "ID export"));
    // The index chosen here is saved as IofXmlIdPersonIdType; a new kind of ID belongs at the end,
    // or existing settings would change their meaning.
    rgIdExportType->SetItemText(0, QStringLiteral("VESK ID"));
    rgIdExportType->SetItemText(1, GetLangText("Národní ID", "National ID"));
    rgIdExportType->SetItemText(2, GetLangText("Zkr. klubu + reg.číslo", "Club short + nat. ID"));

    findChild<QLabel *>(QStringLiteral("lbLanguage"))->setText(GetLangText("Jazyk", "Language"));
    findChild<QLabel *>(QStringLiteral("lbCountry"))->setText(GetLangText("Země pro nový oddíl", "Country for new club"));

    chbShowCoor->setText(GetLangText("Zobrazit souřadnice", "Show co-ordinates"));
    findChild<QLabel *>(QStringLiteral("lbDistance"))
        ->setText(GetLangText("Citlivost myši (pro čáry)", "Click distance (for lines)"));
    findChild<QLabel *>(QStringLiteral("lbPixels"))->setText(GetLangText("pixelů", "pixels"));
    findChild<QLabel *>(QStringLiteral("lbSmooth"))->setText(GetLangText("Vyhlazení křivky", "Curve smooth"));

    btFontGrid->setText(GetLangText("Font pro tabulky", "Font for tables") + QStringLiteral("..."));
    btFontScreen->setText(GetLangText("Font pro obrazovky", "Font for windows") + QStringLiteral("..."));
    chbCopyClass->setText(GetLangText("Kopírovat kategorii", "Copy class"));
    chbCopyClub->setText(GetLangText("Kopírovat oddíl", "Copy club"));
    findChild<QLabel *>(QStringLiteral("lbClasslength"))->setText(GetLangText("Délka názvu kategorie", "Class name length"));
    findChild<QLabel *>(QStringLiteral("lbClubLength"))->setText(GetLangText("Délka zkratky oddílu", "Club shortname length"));
    findChild<QLabel *>(QStringLiteral("lbNatCodeLength"))
        ->setText(GetLangText("Délka registračního čísla", "National competitor code length"));
    findChild<QLabel *>(QStringLiteral("lbNameLength"))->setText(GetLangText("Délka jména", "Name length"));
    chbNatCodeNumeric->setText(GetLangText("Numerické reg. číslo", "Numeric national code"));
    chbMultiCardUsage->setText(GetLangText("Opakované použití e-průkazu", "Repeatable usage of e-card"));
    rgDBSearchType->setTitle(GetLangText("Prohledávat databázi dle", "Search database by"));
    // As with the other groups the position is the stored value: 0 searches by club and code, 1 by
    // card.
    rgDBSearchType->SetItemText(0, GetLangText("Oddíl+Reg.číslo", "Club+Nat.code"));
    rgDBSearchType->SetItemText(1, GetLangText("E-průkaz", "E-card"));

    // Values
    const TVeskConfig &c = VeskConfig;
    chbCreateBackup->setChecked(AppConfig.Backup);
    chbLoadLastFile->setChecked(AppConfig.LoadLastFile);
    // An empty setting is shown as its default folder. OK stores what the edit shows, so the
    // default name then becomes the setting itself.
    edDirDat->setText(Or(AppConfig.DataFolder, QStringLiteral("Data")));
    edDirMap->setText(Or(c.Maps, QStringLiteral("Maps")));
    edDirImport->setText(Or(c.Imports, QStringLiteral("Import")));
    edDirExport->setText(Or(c.Exports, QStringLiteral("Export")));
    edDirImage->setText(Or(c.Images, QStringLiteral("Images")));
    edDirReport->setText(Or(c.Reports, QStringLiteral("Reports")));
    chbSaveImport->setChecked(c.SaveWhenImport);
    chbSaveExport->setChecked(c.SaveWhenExport);

    seLeftMargin->SetValue(AppConfig.ReportMarginLeft);
    seRightMargin->SetValue(AppConfig.ReportMarginRight);
    edFontArial->setText(AppConfig.FontArial);
    edFontCourier->setText(AppConfig.FontCourier);
    rgGraphic->SetItemIndex(c.PictoGraphicType);
    chbPictFont->setChecked(c.PictoUseFont);
    edPiktFont->setText(c.PictoFontName);
    rgIdExportType->SetItemIndex(c.IofXmlIdPersonIdType);

    // Languages without a name are left out; each item keeps its number.
    ListBox1->clear();
    // Language numbers start at 1, so the loop leaves out index 0 and includes MaxLanguages.
    for (int k = 1; k <= MaxLanguages; ++k) {
        if (LanguageNames[k].isEmpty())
            continue;
        auto *item = new QListWidgetItem(LanguageNames[k], ListBox1);
        // The number goes with the item because rows and numbers can differ: if language 2 has no
        // name, language 3 stands in row 1 but still carries 3.
        item->setData(Qt::UserRole, k);
        if (k == AppConfig.Language)
            ListBox1->setCurrentItem(item);
    }
    // If the configured language has no name in the list, the first one is selected, so that OK
    // has a language to store.
    if (!ListBox1->currentItem() && ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    OldLanguage = AppConfig.Language;
    edCountry->setText(c.DefaultCountry);

    chbShowCoor->setChecked(c.ShowCoordinates);
    seDistance->SetValue(c.ClickDistance);
    seSmooth->SetValue(c.Smooth);

    // Working copies for the two font dialogs. They start from the saved fonts, so the dialog
    // opens with the present choice.
    m_fontGrid = AppConfig.FontGrid.toQFont();
    m_fontScreen = AppConfig.FontScreen.toQFont();
    edFontGrid->setText(AppConfig.FontGrid.Name);
    edFontScreen->setText(AppConfig.FontScreen.Name);
    chbCopyClass->setChecked(c.CopyClass);
    chbCopyClub->setChecked(c.CopyClub);
    // The lengths of the open event; without one those a new event would get,
    // so OK does not write an empty record's zeros into the configuration.
    if (EventFilesOpen) {
        // The lengths are read from the event record at the same offsets that store writes to.
        seClasslength->SetValue(EventBuf[F::EventClassLength]);
        seClubLength->SetValue(EventBuf[F::EventClubShortNameLength]);
        seNatCodeLength->SetValue(EventBuf[F::EventNatCodeLength]);
        seNameLength->SetValue(EventBuf[F::EventNameLength]);
    } else {
        seClasslength->SetValue(c.ClassLength);
        seClubLength->SetValue(c.ClubShortNameLength);
        seNatCodeLength->SetValue(c.NatCodeLength);
        // The name length has no entry in the configuration, so without an open event a fixed 25
        // is shown. It lies within the spin range of 10 to 40.
        seNameLength->SetValue(25);
    }
    chbNatCodeNumeric->setChecked(c.NatCodeNumeric);
    chbMultiCardUsage->setChecked(c.ECardMultiUsage);
    rgDBSearchType->SetItemIndex(c.DBSearchType);

    // The window opens on the data page, whichever tab was added or touched last.
    PageControl1->setCurrentWidget(tbData);
}

void TFOptApp::FormDestroy()
{
    // Only marks the step as done, so the destructor does not repeat it.
    m_destroyed = true;
}

// Shared by the six folder buttons. The edit changes only when a folder was chosen and fits whole;
// the setting itself changes later, on OK.
void TFOptApp::selectFolder(QLineEdit *edit)
{
    // FolderFromSetting turns the text of the edit, which may be a short name such as "Data", into
    // the folder where the dialog starts.
    const QString chosen = ShellPorts.ChooseFolderDialog(FolderFromSetting(edit->text()), this);
    if (chosen.isEmpty())
        return;
    // A cut path would name another folder.
    if (!FitsEdit(edit, chosen,
                  GetLangText("Cesta ke složce je delší než %d znaků, vyberte jinou složku.",
                              "The folder path is longer than %d characters, choose another folder.")))
        return;
    edit->setText(chosen);
}

void TFOptApp::btSelectDataDirClick() { selectFolder(edDirDat); }
void TFOptApp::btSelectMapDirClick() { selectFolder(edDirMap); }
void TFOptApp::btSelectImportDirClick() { selectFolder(edDirImport); }
void TFOptApp::btSelectExportDirClick() { selectFolder(edDirExport); }
void TFOptApp::btSelectImageDirClick() { selectFolder(edDirImage); }
void TFOptApp::btSelectReportDirClick() { selectFolder(edDirReport); }

// Used where only the family name is kept; size and style picked in the dialog are dropped. The
// present name is the starting choice, and a cancel or a name that is too long leaves the edit as
// it was.
void TFOptApp::chooseFontName(QLineEdit *edit)
{
    QFont font(edit->text());
    if (!ShellPorts.ChooseFontDialog(font, this))
        return;
    // A cut name would name no font.
    if (!FitsEdit(edit, font.family(),
                  GetLangText("Název fontu je delší než %d znaků, vyberte jiný font.",
                              "The font name is longer than %d characters, choose another font.")))
        return;
    edit->setText(font.family());
}

void TFOptApp::btFontClick() { chooseFontName(edPiktFont); }
void TFOptApp::btFontArialClick() { chooseFontName(edFontArial); }
void TFOptApp::btFontCourierClick() { chooseFontName(edFontCourier); }

// The table and window fonts change at once, even when the window is then
// cancelled; they are written with the next settings write.
void TFOptApp::btFontGridClick()
{
    // The dialog works directly on m_fontGrid, so a second click starts from the font chosen
    // before.
    if (!ShellPorts.ChooseFontDialog(m_fontGrid, this))
        return;
    edFontGrid->setText(m_fontGrid.family());
    AssignFont(AppConfig.FontGrid, m_fontGrid);
}

// Does for the window font what btFontGridClick does for the table font, with the same immediate
// effect on AppConfig.
void TFOptApp::btFontScreenClick()
{
    if (!ShellPorts.ChooseFontDialog(m_fontScreen, this))
        return;
    edFontScreen->setText(m_fontScreen.family());
    AssignFont(AppConfig.FontScreen, m_fontScreen);
}

// Closes without calling store, so edits, boxes and spin values are dropped.
void TFOptApp::btCancelClick() { reject(); }

// When store fails the window stays open with everything the user entered, and OK can be pressed
// again.
void TFOptApp::BitBtn1Click()
{
    if (store())
        done(mrOk);
}

// Copies the controls into the settings, applies those that show at once, then writes the files.
// The copying comes first, so the settings in memory already have the new values when the writing
// starts. False means that the writing failed and the user has been told.
bool TFOptApp::store()
{
    TVeskConfig &c = VeskConfig;
    AppConfig.LoadLastFile = chbLoadLastFile->isChecked();
    AppConfig.Backup = chbCreateBackup->isChecked();
    // The cuts repeat the lengths given to the edits, so the stored text keeps its limit even if
    // an edit is built with another one.
    AppConfig.DataFolder = edDirDat->text().left(255);
    c.Maps = edDirMap->text().left(128);
    c.Imports = edDirImport->text().left(128);
    c.Exports = edDirExport->text().left(128);
    c.Images = edDirImage->text().left(128);
    c.Reports = edDirReport->text().left(128);
    c.SaveWhenImport = chbSaveImport->isChecked();
    c.SaveWhenExport = chbSaveExport->isChecked();
    AppConfig.FontArial = edFontArial->text().left(20);
    AppConfig.FontCourier = edFontCourier->text().left(20);
    // SpinValue gives the number and the cast brings it to the stored type; the spin range of 0 to
    // 100 loses nothing.
    AppConfig.ReportMarginLeft = qint16(SpinValue(seLeftMargin));
    AppConfig.ReportMarginRight = qint16(SpinValue(seRightMargin));
    c.PictoUseFont = chbPictFont->isChecked();
    c.PictoFontName = edPiktFont->text().left(30);
    c.PictoGraphicType = rgGraphic->ItemIndex();
    c.IofXmlIdPersonIdType = rgIdExportType->ItemIndex();
    c.ClickDistance = SpinValue(seDistance);

    c.ShowCoordinates = chbShowCoor->isChecked();
    // The coordinates label belongs to the main window and is switched at once. Without a main
    // window, or without that label, only the setting changes.
    if (MainForm)
        if (auto *lbCoor = MainForm->findChild<QLabel *>(QStringLiteral("lbCoor")))
            lbCoor->setVisible(c.ShowCoordinates);

    c.Smooth = SpinValue(seSmooth);
    // Takes the number kept with the item, not its row. With nothing selected the old language
    // stays.
    if (QListWidgetItem *item = ListBox1->currentItem())
        AppConfig.Language = quint16(item->data(Qt::UserRole).toInt());
    // Comes after the new number is stored, so the language chosen above is the one in effect
    // here. Without a main window the texts are loaded directly.
    if (MainForm)
        MainForm->ApplyLanguage();
    else
        LoadLanguageFile(LanguageFilePath());

    c.DefaultCountry = edCountry->text().left(3);
    c.CopyClass = chbCopyClass->isChecked();
    c.CopyClub = chbCopyClub->isChecked();
    // The event keeps its own lengths; a change must reach the event file.
    const std::pair<int, TMySpinEdit *> lengths[] = {{F::EventClassLength, seClasslength},
                                                  {F::EventClubShortNameLength, seClubLength},
                                                  {F::EventNatCodeLength, seNatCodeLength},
                                                  {F::EventNameLength, seNameLength}};
    // All four lengths go through the same steps: compare with the record first, then write. The
    // other way round a change could not be noticed.
    for (const auto &[offset, se] : lengths) {
        const auto value = quint8(SpinValue(se));
        // Only a real difference marks the event as changed: 5 over 5 leaves it unmodified, 6 over
        // 5 marks it. With no event open there is nothing to save, so the mark is left alone.
        if (EventBuf[offset] != value && EventFilesOpen)
            DataModified = true;
        EventBuf[offset] = value;
    }
    c.NatCodeNumeric = chbNatCodeNumeric->isChecked();
    c.ECardMultiUsage = chbMultiCardUsage->isChecked();
    c.DBSearchType = rgDBSearchType->ItemIndex();
    // Three of the lengths are also kept in the configuration, from which the window takes them
    // when no event is open. The name length is kept only in the event record.
    c.ClassLength = quint8(SpinValue(seClasslength));
    c.ClubShortNameLength = quint8(SpinValue(seClubLength));
    c.NatCodeLength = quint8(SpinValue(seNatCodeLength));

    // The folders are made after the settings are written, as they follow the new folder names.
    // The first failure ends the sequence, and the steps after it are not run.
    try {
        WriteAppConfig();
        WriteVeskConfig();
        CreateAppDirectories();
        CreateVeskDirectories();
    } catch (const std::exception &e) {
        MyMessageDlg(QString(), QString::fromStdString(e.what()), mtError, mbOK);
        // Keeps the window open, so that the user can pick other folders and try again.
        return false;
    }
    // Reached only once the new data folder is stored and the folders have been made.
    CheckDataFolderPathLength();
    return true;
}

// Runs the window to its end before returning. The result of exec is not needed, because store has
// already applied everything when OK was accepted.
void ShowOptApp(QWidget *owner)
{
    // Freed when the function ends; with the owner alone as its keeper, each closed window would
    // live on until the owner is destroyed.
    auto form = std::make_unique<TFOptApp>(owner);
    form->exec();
}

} // namespace vesk
