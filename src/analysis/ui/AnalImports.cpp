/*
 * Runs two result imports, each behind its own dialog. ExecImportForeignResults collects up to
 * three file names and hands each one that is filled in to its own reader.
 * ExecImportResultsWithSplits first has a class chosen, then lets the user describe a fixed-column
 * text file and passes that description on. In the second dialog the controls themselves hold the
 * layout: ShowLayout writes a TFixedColumnLayout into them and Layout reads it back, and done
 * stores it when the dialog ends.
 */
#include "analysis/ui/AnalImports.h"

#include "analysis/AnalysisImports.h"
#include "analysis/ui/AnalysisWidgets.h"
#include "courses/RecordList.h"
#include "datastore/ClassRecord.h"
#include "datastore/DataV.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "analysis/AnalysisPorts.h"
#include "courses/CoursesPorts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The returned row has no owner yet; the caller must add it to a layout. The stretch in front
// pushes the buttons to the right.
QHBoxLayout *Buttons(TBitBtn *ok, TBitBtn *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// Centred over the main window, which the dialogs are opened from.
void CentreOnMain(QWidget *w)
{
    // The dialog needs its final size before this, since half of it is subtracted: with the main
    // window centred at (960, 540) a dialog of 480 x 300 moves to (721, 391). Without an active
    // window it stays where it is.
    if (QWidget *main = QApplication::activeWindow())
        w->move(main->geometry().center() - w->rect().center());
}

} // namespace

TFAnalImpSI::TFAnalImpSI(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FAnalImpSI"));
    setWindowTitle(L("Import výsledků SPORTident", "Import SPORTident results"));
    auto *layout = new QVBoxLayout(this);
    // Builds one file row and returns its box. The edit and button are passed by reference because
    // they are members that get assigned here. The kind ties the button to its entry in
    // SelectFile: 1 map, 2 controls, 3 results.
    const auto group = [&](const char *name, const QString &caption, QLineEdit *&edit, const char *editName,
                           QPushButton *&button, const char *buttonName, int kind) {
        auto *box = new QGroupBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        edit = new QLineEdit(box);
        edit->setObjectName(QString::fromLatin1(editName));
        button = AnalButton(box, buttonName, L("Soubor", "File"));
        // The kind is captured by value, because the click comes long after this lambda's
        // parameters are gone.
        connect(button, &QPushButton::clicked, this, [this, kind] { SelectFile(kind); });
        auto *row = new QHBoxLayout(box);
        row->addWidget(edit, 1);
        row->addWidget(button);
        layout->addWidget(box);
        return box;
    };
    gbMap = group("gbMap", L("Mapa", "Map") + QStringLiteral(" (*.bmp)"), edMap, "edMap", btMap, "btMap", 1);
    gbControls = group("gbControls", L("Kontroly", "Controls"), edControls, "edControls", btControls,
                       "btControls", 2);
    gbResults = group("gbResults", L("Výsledky", "Results") + QStringLiteral(" (OE2000 *.csv)"), edResults,
                      "edResults", btResults, "btResults", 3);
    chbOE2003 = new QCheckBox(QStringLiteral("OE2003"), gbResults);
    chbOE2003->setObjectName(QStringLiteral("chbOE2003"));
    chbOE2003->setChecked(true);
    // Index 1 puts the check box between the edit and the file button. The cast holds because the
    // group lambda gave the box a QHBoxLayout.
    static_cast<QHBoxLayout *>(gbResults->layout())->insertWidget(1, chbOE2003);
    BitBtn1 = new TBitBtn(bkOK, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new TBitBtn(bkCancel, this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    layout->addLayout(Buttons(BitBtn1, BitBtn2));
    // The height comes from sizeHint(), so this has to follow the last addition to the layout.
    setFixedSize(480, sizeHint().height());
    FormCreate();
    CentreOnMain(this);
}

void TFAnalImpSI::SelectFile(int kind)
{
    struct Kind {
        QString title, filter;
        QLineEdit *edit;
    };
    // The order of the entries must match the kind numbers given in the constructor, as kind - 1
    // is the index.
    const Kind kinds[] = {
        {L("Načíst mapu", "Open map"), QStringLiteral("BMP|*.BMP"), edMap},
        {L("Import kontrol (souřadnic)", "Import controls (coordinates)"), QStringLiteral("TXT|*.TXT"),
         edControls},
        {L("Import výsledků OE2000 CSV", "Import results OE2000 CSV file"), QStringLiteral("CSV|*.CSV"),
         edResults},
    };
    if (kind < 1 || kind > 3)
        return;
    const Kind &k = kinds[kind - 1];
    // The same string carries the filter into the dialog and the chosen path out of it. On a
    // cancelled or empty choice the edit keeps its earlier text.
    QString fileName = k.filter;
    if (!FileDialogInDir(k.title, fileName, GetImportFolder(), false) || fileName.isEmpty())
        return;
    RememberExportFolder(fileName);
    k.edit->setText(fileName);
}

void ExecImportForeignResults()
{
    TFAnalImpSI form(QApplication::activeWindow());
    // Nothing is imported unless the dialog ends with mrOk. After that each of the three files is
    // optional: a field that is blank after trimming is skipped and the next is still handled, in
    // the order map, controls, results.
    if (form.exec() != mrOk)
        return;
    const QString map = form.edMap->text().trimmed();
    // The map is opened through a port, which may be unset; the map name is then ignored and the
    // other two imports go on.
    if (!map.isEmpty() && AnalysisPorts.AnalysisOpenMap)
        AnalysisPorts.AnalysisOpenMap(map);
    const QString controls = form.edControls->text().trimmed();
    if (!controls.isEmpty())
        ImportControlsFile(controls);
    const QString results = form.edResults->text().trimmed();
    if (!results.isEmpty())
        ImportOE2000Results(results, form.chbOE2003->isChecked());
}

// --- the fixed-column layout

TFImportSim::TFImportSim(qint32 classId, QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FImportSim"));
    setWindowTitle(L("Import výsledků z mezičasy", "Import results with splittimes"));
    auto *grid = new QGridLayout;
    int row = 0;
    // Adds a label and its spin box as the next grid row. The row counter is shared with the code
    // around it and moves on only after the spin box is placed, so both land on the same line; the
    // calls therefore decide the order on screen.
    const auto spin = [&](const char *name, const QString &label, const char *labelName, int max) {
        auto *l = new QLabel(label, this);
        l->setObjectName(QString::fromLatin1(labelName));
        auto *s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(0, max);
        grid->addWidget(l, row, 0);
        grid->addWidget(s, row++, 1);
        return s;
    };
    lbClass = new QLabel(L("Kategorie:", "Class:") + QLatin1Char(' ') + ClassNameText(classId), this);
    lbClass->setObjectName(QStringLiteral("lbClass"));
    grid->addWidget(lbClass, row++, 0, 1, 2);
    edFile = new QLineEdit(this);
    edFile->setObjectName(QStringLiteral("edFile"));
    edFile->setReadOnly(true);
    Button1 = AnalButton(this, "Button1", L("Soubor", "File"));
    grid->addWidget(edFile, row, 0);
    grid->addWidget(Button1, row++, 1);
    // Column positions and widths are limited by ImportLineSize; the settings that count rows have
    // limits of their own, 1000 or 100.
    seName = spin("seName", L("Začátek jména", "Begin of name"), "lbName", ImportLineSize);
    seResult = spin("seResult", L("Začátek výsledku", "Begin of result"), "lbResult", ImportLineSize);
    seSplitTimes = spin("seSplitTimes", L("Začátek mezičasů", "Begin of splittimes"), "lbSplitTimes",
                        ImportLineSize);
    seWidthSpl = spin("seWidthSpl", L("Šířka mezičasů", "Splittime width"), "lbWidthSpl", ImportLineSize);
    seDiffSpl = spin("seDiffSpl", L("Rozdíl mezi mezičasy", "Splittimes difference"), "lbDiffSpl",
                     ImportLineSize);
    seLines = spin("seLines", L("Řádků mezi závodníky", "Rows between competitors"), "lbLines", 1000);
    seLinesSpl = spin("seLinesSpl", L("Řádků mezi jménem a mezičasy", "Rows between competitor and splittimes"),
                      "lbLinesSpl", 1000);
    seClassAfter = spin("seClassAfter", L("Řádků po názvu kategorie", "Rows after class name"), "lbClassAfter", 100);
    // Both time groups offer the same two formats, and the layout stores just the index of the
    // choice. Reordering this list would change the meaning of stored settings.
    const QStringList formats{QStringLiteral("        79 .(:) 15"), QStringLiteral("1 .(:) 19 .(:) 15")};
    rgTime = new TRadioGroup(this);
    rgTime->setObjectName(QStringLiteral("rgTime"));
    rgTime->setTitle(L("Formát času", "Time format"));
    rgTime->SetItems(formats);
    rgSplitTimes = new TRadioGroup(this);
    rgSplitTimes->setObjectName(QStringLiteral("rgSplitTimes"));
    rgSplitTimes->setTitle(L("Formát mezičasů", "Split-times format"));
    rgSplitTimes->SetItems(formats);
    rg1 = new TRadioGroup(this);
    rg1->setObjectName(QStringLiteral("rg1"));
    rg1->setTitle(L("Formát dat", "Data format"));
    rg1->SetItems({QStringLiteral("self defined"), QStringLiteral("N3SPORT"), QStringLiteral("O-Ringen 1999"),
                   QStringLiteral("O-Ringen 2000"), QStringLiteral("OE 2000")});
    rg1->SetItemIndex(rlSelfDefined);
    // A ready-made format is applied on top of the current controls: Layout reads them,
    // ApplyReadyLayout changes the copy for the chosen index, and ShowLayout puts it back.
    // ShowLayout does not touch rg1, so the clicked choice stays selected.
    connect(rg1, &TRadioGroup::ItemClicked, this, [this](int index) {
        TFixedColumnLayout l = Layout();
        ApplyReadyLayout(l, index);
        ShowLayout(l);
    });
    // A fixed example of a list: which column and row each setting means.
    auto *example = new QLabel(this);
    example->setObjectName(QStringLiteral("lbExample"));
    example->setFrameShape(QFrame::Box);
    example->setStyleSheet(QStringLiteral("color: navy;"));
    example->setFont(QFont(QStringLiteral("Courier New")));
    example->setText(QStringLiteral("H21\n\n"
                                    "  1  Novak Jan      Lipa Praha     45:12\n"
                                    "     1.05   2.10   3.40   5.01\n"
                                    "  2  Svoboda Petr   OK Brno        47:30\n"
                                    "     1.10   2.22   3.51   5.20\n"
                                    "     1.10   1.12   1.29   1.29\n"
                                    "     ^name ^splits ^width/step  ^result"));
    BitBtn1 = new TBitBtn(bkOK, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->ModalResult = 0; // closes only when the layout is complete
    BitBtn2 = new TBitBtn(bkCancel, this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn1, &QPushButton::clicked, this, &TFImportSim::OKClick);
    connect(Button1, &QPushButton::clicked, this, &TFImportSim::Button1Click);

    auto *side = new QVBoxLayout;
    side->addWidget(rg1);
    side->addWidget(rgTime);
    side->addWidget(rgSplitTimes);
    auto *top = new QHBoxLayout;
    top->addLayout(grid);
    top->addLayout(side);
    top->addWidget(example);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(Buttons(BitBtn1, BitBtn2));
    FormCreate();
    // The stored layout goes in first because UpdateFormatEnabled looks at the file name that it
    // sets.
    ShowLayout(ReadImportTxtSettings());
    UpdateFormatEnabled();
    CentreOnMain(this);
}

// The counterpart of Layout: a new setting has to be added to both, or it is lost between the
// dialog and the stored settings. The spin boxes limit what they are given, so a stored RowComp of
// 1500 is shown, and read back, as 1000.
void TFImportSim::ShowLayout(const TFixedColumnLayout &l)
{
    edFile->setText(l.FileName);
    seName->setValue(l.NameBegin);
    seResult->setValue(l.Result);
    seLinesSpl->setValue(l.RowSplits);
    seLines->setValue(l.RowComp);
    seWidthSpl->setValue(l.SplitWidth);
    seDiffSpl->setValue(l.SplitNext);
    seSplitTimes->setValue(l.SplitStart);
    rgTime->SetItemIndex(l.FormatResults);
    rgSplitTimes->SetItemIndex(l.FormatSplitTimes);
    seClassAfter->setValue(l.NextClass);
}

TFixedColumnLayout TFImportSim::Layout() const
{
    TFixedColumnLayout l;
    l.FileName = edFile->text();
    l.NameBegin = seName->value();
    l.Result = seResult->value();
    l.RowSplits = seLinesSpl->value();
    l.RowComp = seLines->value();
    l.SplitWidth = seWidthSpl->value();
    l.SplitNext = seDiffSpl->value();
    l.SplitStart = seSplitTimes->value();
    // A group with nothing selected reports -1; max turns that into 0, the first format. The same
    // is done for the two indexes below.
    l.FormatResults = std::max(0, rgTime->ItemIndex());
    l.FormatSplitTimes = std::max(0, rgSplitTimes->ItemIndex());
    l.NextClass = seClassAfter->value();
    l.Ready = std::max(0, rg1->ItemIndex());
    return l;
}

// The ready-made formats can be chosen only once a file is named. Call this after each change of
// edFile, as it does not follow the edit by itself.
void TFImportSim::UpdateFormatEnabled() { rg1->setEnabled(!edFile->text().isEmpty()); }

void TFImportSim::Button1Click()
{
    QString fileName = QStringLiteral("Text|*.TXT");
    // Cancelling leaves the file chosen earlier, and with it the state of rg1.
    if (!FileDialogInDir(L("Import mezičasů", "Import of splittimes"), fileName, GetImportFolder(), false)
        || fileName.isEmpty())
        return;
    edFile->setText(fileName);
    RememberExportFolder(fileName);
    UpdateFormatEnabled();
}

void TFImportSim::OKClick()
{
    // An empty string means that the layout is complete. Otherwise the text is shown as a warning
    // and the dialog stays open with its values, so the import is not reached with a layout that
    // failed this check.
    const QString problem = FixedColumnLayoutProblem(Layout());
    if (!problem.isEmpty()) {
        MyMessageDlg(QString(), problem, mtWarning, mbOK);
        return;
    }
    done(mrOk);
}

// Stores the layout whatever the result is, not just for mrOk, so that the next dialog starts from
// these values.
void TFImportSim::done(int result)
{
    try {
        WriteImportTxtSettings(Layout());
    } catch (const std::exception &e) {
        // A failed write is reported but does not hold the dialog open; the base class still
        // receives the result.
        MyMessageDlg(QString(), QString::fromUtf8(e.what()), mtError, mbOK);
    }
    TKWMForm::done(result);
}

void ExecImportResultsWithSplits()
{
    ClearRecordListSelection(rkClass);
    if (CoursesPorts.ShowRecordList)
        CoursesPorts.ShowRecordList(L("Import výsledků z mezičasy", "Import results with splittimes"), rkClass);
    // The class is read only after the list has returned. Zero or less means that there is no
    // class to import into, and the layout dialog is not opened.
    const qint32 classId = SelectedClassRecord;
    if (classId <= 0)
        return;
    TFImportSim form(classId, QApplication::activeWindow());
    if (form.exec() != mrOk)
        return;
    // The controls still exist after exec() because the form is a local, so the layout can be read
    // from them here.
    const TFixedColumnLayout layout = form.Layout();
    ImportFixedColumnResults(layout, classId, layout.FileName);
}

} // namespace vesk
