/*
 * Builds a modal form of import choices, keeps its check boxes consistent and turns them into the
 * options record for the importer. Controls are created first and get their texts afterwards,
 * because the texts find their labels by object name. Toggling a box of the table reruns
 * UpdateEnabling, and Options relies on the enabled states it leaves behind. OK stays disabled
 * until btFindFileClick has accepted a file; ImportStageData then passes the path and the options
 * on.
 */
#include "courses/ui/ImportStage.h"

#include "courses/ui/EditorWindows.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventRecord.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/ui/MySpin.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vesk {

namespace {

QCheckBox *Check(QWidget *parent, const char *name, bool on)
{
    auto *chb = new QCheckBox(parent);
    chb->setObjectName(QString::fromLatin1(name));
    chb->setChecked(on);
    return chb;
}

QLabel *Label(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The lower limit is fixed at 1 because stages count from one. Both callers pass 10 as the upper
// limit, and FormCreate later replaces that of the target stage.
TMySpinEdit *Spin(QWidget *parent, const char *name, int max, int value)
{
    auto *se = new TMySpinEdit(parent);
    se->setObjectName(QString::fromLatin1(name));
    se->MinValue = 1;
    se->MaxValue = max;
    se->Devider = 1;
    se->Decimal = 0;
    se->SetValue(value);
    return se;
}

} // namespace

// buildControls has to run before FormCreate, which fills the labels and reads the check boxes
// without testing whether they exist.
TImportStage::TImportStage(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("ImportStage"));
    HelpContext = 450;
    buildControls();
    FormCreate();
}

void TImportStage::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    gbFrom = new QGroupBox(this);
    gbFrom->setObjectName(QStringLiteral("gbFrom"));
    {
        auto *row = new QHBoxLayout(gbFrom);
        edFileName = new QLineEdit(gbFrom);
        edFileName->setObjectName(QStringLiteral("edFileName"));
        edFileName->setReadOnly(true);
        edFileName->setMinimumWidth(260);
        btFindFile = new QPushButton(gbFrom);
        btFindFile->setObjectName(QStringLiteral("btFindFile"));
        seStageFrom = Spin(gbFrom, "seStageFrom", 10, 1);
        row->addWidget(edFileName, 1);
        row->addWidget(btFindFile);
        row->addWidget(Label(gbFrom, "lbFromStage"));
        row->addWidget(seStageFrom);
    }
    layout->addWidget(gbFrom);
    gbTo = new QGroupBox(this);
    gbTo->setObjectName(QStringLiteral("gbTo"));
    {
        auto *row = new QHBoxLayout(gbTo);
        seStageTo = Spin(gbTo, "seStageTo", 10, 1);
        // For display only: Options takes the target from CurrentStage and not from this box.
        seStageTo->setEnabled(false);
        row->addWidget(Label(gbTo, "lbToStage"));
        row->addWidget(seStageTo);
        row->addStretch(1);
    }
    layout->addWidget(gbTo);
    gbWhat = new QGroupBox(this);
    gbWhat->setObjectName(QStringLiteral("gbWhat"));
    {
        auto *grid = new QGridLayout(gbWhat);
        grid->addWidget(Label(gbWhat, "lbImport"), 0, 1);
        grid->addWidget(Label(gbWhat, "lbVymaz"), 0, 2);
        grid->addWidget(Label(gbWhat, "lbPrepsat"), 0, 3);
        // Each row holds the addresses of the member pointers, so the loop below can create the
        // boxes and store them in the form in one step.
        struct Row {
            const char *label;
            QCheckBox **imp, **vym, **pre;
            const char *names[3];
        };
        // Fills the third slot of the classes row, which has no overwrite box. The missing name
        // keeps the loop from writing through it, so it stays null.
        QCheckBox *noOverwrite = nullptr;
        const Row rows[] = {
            {"lbControls", &chbKonImp, &chbKonVym, &chbKonPre, {"chbKonImp", "chbKonVym", "chbKonPre"}},
            {"lbClasses", &chbKatImp, &chbKatVym, &noOverwrite, {"chbKatImp", "chbKatVym", nullptr}},
            {"lbCourses", &chbTraImp, &chbTraVym, &chbTraPre, {"chbTraImp", "chbTraVym", "chbTraPre"}},
            {"lbClimb", &chbStoImp, &chbStoVym, &chbStoPre, {"chbStoImp", "chbStoVym", "chbStoPre"}},
            {"lbLines", &chbLinImp, &chbLinVym, &chbLinPre, {"chbLinImp", "chbLinVym", "chbLinPre"}},
            {"lbVariants", &chbTeaImp, &chbTeaVym, &chbTeaPre, {"chbTeaImp", "chbTeaVym", "chbTeaPre"}},
        };
        // Row 0 holds the column headings. The six kinds take rows 1 to 6, which leaves row 7 for
        // chbNewKon and row 8 for lbVariant.
        int r = 1;
        for (const Row &row : rows) {
            grid->addWidget(Label(gbWhat, row.label), r, 0);
            *row.imp = Check(gbWhat, row.names[0], true);
            // Classes are added, never erased unless asked.
            *row.vym = Check(gbWhat, row.names[1], row.imp != &chbKatImp);
            grid->addWidget(*row.imp, r, 1);
            grid->addWidget(*row.vym, r, 2);
            if (row.names[2]) {
                *row.pre = Check(gbWhat, row.names[2], false);
                grid->addWidget(*row.pre, r, 3);
            } else {
                // FormCreate looks this label up by name and sets the text of a single match, so a
                // second row without an overwrite box would need a name of its own.
                grid->addWidget(Label(gbWhat, "lbNo"), r, 3);
            }
            ++r;
        }
        chbNewKon = Check(gbWhat, "chbNewKon", false);
        grid->addWidget(chbNewKon, r++, 0, 1, 4);
        lbVariant = Label(gbWhat, "lbVariant");
        grid->addWidget(lbVariant, r++, 0, 1, 4);
    }
    layout->addWidget(gbWhat);
    lbKat = Label(this, "lbKat");
    QPalette red = lbKat->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lbKat->setPalette(red);
    lbKat->hide();
    layout->addWidget(lbKat);
    lbWarning = Label(this, "lbWarning");
    lbWarning->setWordWrap(true);
    layout->addWidget(lbWarning);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btOk = new TBitBtn(bkOK, this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setEnabled(false);
    BitBtn2 = new TBitBtn(bkCancel, this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new TBitBtn(bkHelp, this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    for (TBitBtn *bt : {btOk, BitBtn2, BitBtn3})
        buttons->addWidget(bt);
    layout->addLayout(buttons);

    connect(btFindFile, &QPushButton::clicked, this, &TImportStage::btFindFileClick);
    // Connected last, when all the boxes exist and have their initial ticks. UpdateEnabling reads
    // the whole table, so a toggle during construction would reach pointers that are not set yet.
    for (QCheckBox *chb : {chbKonImp, chbKonVym, chbKonPre, chbKatImp, chbKatVym, chbTraImp, chbTraVym, chbTraPre,
                           chbStoImp, chbStoVym, chbStoPre, chbLinImp, chbLinVym, chbLinPre, chbTeaImp, chbTeaVym,
                           chbTeaPre})
        connect(chb, &QCheckBox::toggled, this, &TImportStage::UpdateEnabling);
}

void TImportStage::FormCreate()
{
    TKWMForm::FormCreate();
    // The name must be the object name of a label made in buildControls; the result of the search
    // is used directly.
    auto label = [this](const char *name, const QString &text) {
        findChild<QLabel *>(QString::fromLatin1(name))->setText(text);
    };
    setWindowTitle(L("Import etapy", "Import stage"));
    gbFrom->setTitle(L("Ze souboru", "From file"));
    btFindFile->setText(L("Vyber závod", "Find event"));
    label("lbFromStage", L("Etapa", "Stage"));
    gbTo->setTitle(L("Do etapy", "To stage"));
    label("lbToStage", L("Etapa", "Stage"));
    gbWhat->setTitle(L("Co", "What"));
    label("lbImport", L("Import", "Import"));
    label("lbVymaz", L("Vymazat staré", "Erase old"));
    label("lbPrepsat", L("Přepsat staré", "Overwrite old"));
    label("lbControls", L("Kontroly", "Controls"));
    label("lbClasses", L("Kategorie", "Classes") + QStringLiteral(":"));
    label("lbCourses", L("Tratě", "Courses"));
    label("lbClimb", L("Stoupání", "Climb"));
    label("lbLines", L("Liniové objekty", "Lines objects"));
    label("lbVariants", L("Varianty", "Variants"));
    label("lbNo", L("_Ne", "_No") + QStringLiteral(":"));
    chbNewKon->setText(L("Pro víceetapovou kontrolu vzít novou", "Use a new cotrol for multistage control"));
    lbVariant->setText(L("Varianty se načtou jen k novým kategoriím!", "Variants will be imported only for new classes!"));
    lbWarning->setText(L("Před importem ulož předchozí soubor pod jiným jménem!",
                         "It is strongly reccomended to save current file under other name before import!"));
    lbKat->setText(L("Bude zničena vazba mezi kategoriemi a závodníky!",
                     "Relation between classes and competitors will be destryed!"));
    // The target is always the current stage.
    seStageTo->MaxValue = std::max(StageCount(), CurrentStage);
    // The limit is set before the value and is the larger of the stage count and the current
    // stage. With 3 stages and current stage 4 it becomes 4, so the value still lies within the
    // range.
    seStageTo->SetValue(CurrentStage);
    // No toggle has been signalled yet, so the first enabled states have to be worked out here.
    UpdateEnabling();
}

// Erasing and overwriting exclude each other: once the old records are erased there is nothing
// left to overwrite. Import on and erase off enables the overwrite box; ticking erase greys it
// again. Only the enabled state changes, ticks are kept, so a user who switches back finds the
// earlier choice.
void TImportStage::UpdateEnabling()
{
    const struct {
        QCheckBox *imp, *vym, *pre;
    } rows[] = {{chbKonImp, chbKonVym, chbKonPre}, {chbKatImp, chbKatVym, nullptr}, {chbTraImp, chbTraVym, chbTraPre},
                {chbStoImp, chbStoVym, chbStoPre}, {chbLinImp, chbLinVym, chbLinPre}, {chbTeaImp, chbTeaVym, chbTeaPre}};
    for (const auto &row : rows) {
        row.vym->setEnabled(row.imp->isChecked());
        if (row.pre)
            row.pre->setEnabled(row.imp->isChecked() && !row.vym->isChecked());
    }
    // Comes after the loop because it depends on the enabled state the loop has just given
    // chbKonPre.
    chbNewKon->setEnabled(chbKonPre->isEnabled() && chbKonPre->isChecked());
    // The warning is shown only when the open event has rkRun records whose link to a class could
    // be lost.
    lbKat->setVisible(chbKatVym->isChecked() && RecordCount(rkRun) > 0);
}

void TImportStage::btFindFileClick()
{
    // The working directory moves to the data folder while the user chooses and returns to the
    // program folder at the end, also after a cancel or a refusal.
    QDir::setCurrent(GetDataFolder());
    QString fileName;
    const QString ext = EventFileExt;
    const bool chosen = ExecuteFileDialog(L("Import etapy", "Import stage"), fileName,
                                          QStringLiteral("Vesk files (*") + ext + QStringLiteral(")|*") + ext,
                                          GetDataFolder(), false);
    if (chosen && !fileName.isEmpty()) {
        // A refused file changes nothing in the form: a file accepted earlier stays in the box and
        // OK stays enabled for it.
        if (IsOpenEventFile(fileName)) {
            MyMessageDlg(QString(),
                         L("Nelze importovat z právě zpracovávaného souboru", "Import from current file is not allowed"),
                         mtWarning, mbOK);
        } else if (CanIInitDataCourse(fileName, false)) {
            edFileName->setText(fileName);
            btOk->setEnabled(true);
        }
    }
    QDir::setCurrent(ProgramFolder());
}

// Can be called after the dialog has closed, since hiding a form changes neither the ticks nor the
// enabled states of its boxes.
TStageImportOptions TImportStage::Options() const
{
    TStageImportOptions o;
    o.FromStage = seStageFrom->Value();
    o.ToStage = CurrentStage;
    // A greyed box may still be ticked, so ticks alone are not enough. With import off and erase
    // ticked, both Import and Erase come out false. Overwrite counts only while its box is
    // enabled, which already implies import on and erase off; a null box, as for classes, gives
    // false.
    const auto choice = [](const QCheckBox *imp, const QCheckBox *vym, const QCheckBox *pre) {
        TStageImportChoice c;
        c.Import = imp->isChecked();
        c.Erase = c.Import && vym->isChecked();
        c.Overwrite = pre && pre->isEnabled() && pre->isChecked();
        return c;
    };
    o.Controls = choice(chbKonImp, chbKonVym, chbKonPre);
    o.Classes = choice(chbKatImp, chbKatVym, nullptr);
    o.Courses = choice(chbTraImp, chbTraVym, chbTraPre);
    o.Climb = choice(chbStoImp, chbStoVym, chbStoPre);
    o.Lines = choice(chbLinImp, chbLinVym, chbLinPre);
    o.Variants = choice(chbTeaImp, chbTeaVym, chbTeaPre);
    // The same rule as for overwriting: a tick left on the greyed box is ignored.
    o.NewMultistageControl = chbNewKon->isEnabled() && chbNewKon->isChecked();
    return o;
}

bool ImportStageData()
{
    TImportStage dialog;
    // A cancel or an empty file name ends here, before the open event is touched.
    if (dialog.exec() != QDialog::Accepted || dialog.edFileName->text().isEmpty())
        return false;
    const bool done = ImportStageFromEvent(dialog.edFileName->text(), dialog.Options());
    // Set again whatever the import returned, so a failed import also leaves the program folder as
    // the working directory.
    QDir::setCurrent(ProgramFolder());
    return done;
}

} // namespace vesk
