/*
 * Offers the runs of a class for selection and leaves the chosen ones in the shared AnalRunList.
 * That list serves twice: FillList() loads it with the whole class to fill the list box, and after
 * OK SelectRunners() replaces it with the selected lines. Callers then read the result from
 * AnalRunList, not from the dialog.
 */
#include "analysis/ui/SelectRunners.h"

#include "analysis/RunSelection.h"
#include "datastore/ClassRecord.h"
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vesk {

namespace {
// Kept between uses of the dialog.
QString SelectedClassName;
// The constructor sets both values before FillList() reads them.
bool SeveralRunners = false;
} // namespace

void FillClassCombo(QComboBox *combo, const QString &className)
{
    // Clearing and filling would otherwise fire the owner's class-change handler for passing
    // states.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(AnalysisClassNames());
    if (combo->count() == 0)
        return;
    // An empty or unknown name gives -1 and so falls back to entry 0.
    const int i = className.isEmpty() ? -1 : combo->findText(className.trimmed());
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

TFSelectRunners::TFSelectRunners(const QString &className, bool classChangeable, bool several, QWidget *parent)
    : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FSelectRunners"));
    setWindowTitle(GetLangText(QStringLiteral("Vyber závodníky"), QStringLiteral("Select runners")));
    cbClass = new QComboBox(this);
    cbClass->setObjectName(QStringLiteral("cbClass"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFont(QFont(AppConfig.FontCourier));
    ListBox1->setSelectionMode(several ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    btOK = new TBitBtn(bkOK, this);
    btCancel = new TBitBtn(bkCancel, this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cbClass);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(buttons);
    FormCreate();
    resize(560, 420);

    SelectedClassName = className;
    SeveralRunners = several;
    FillClassCombo(cbClass, className);
    // Read back because the combo may have fallen back to the first class, as it does for the
    // empty name from ChooseRunnerIdText(). The list then belongs to the class on display.
    SelectedClassName = cbClass->currentText();
    cbClass->setEnabled(classChangeable);
    FillList();
    connect(cbClass, &QComboBox::currentIndexChanged, this, [this] {
        // A name that matches no class leaves the list as it was.
        if (FindClassByName(cbClass->currentText()) <= 0)
            return;
        SelectedClassName = cbClass->currentText();
        FillList();
    });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { btOK->click(); });
}

void TFSelectRunners::FillList()
{
    ListBox1->clear();
    FillAnalysisRunList(SelectedClassName, SeveralRunners);
    ListBox1->addItems(AnalRunList.Items());
    // A single choice starts on the first run, so OK without a click returns that one. With
    // several allowed, nothing is preselected.
    if (!SeveralRunners && ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
}

QStringList TFSelectRunners::ChosenLines() const
{
    QStringList lines;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected())
            lines << ListBox1->item(i)->text();
    return lines;
}

bool SelectRunners(const QString &className, bool classChangeable, bool several)
{
    TFSelectRunners form(className, classChangeable, several);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The list still holds the whole class from FillList(), so it is emptied before the chosen
    // lines go in.
    AnalRunList.Clear();
    for (const QString &line : form.ChosenLines())
        AnalRunList.Add(line);
    return true;
}

// GetSelectedRun() is asked only after OK, when AnalRunList holds at most one line.
QString ChooseRunnerIdText()
{
    TSelectedRun run;
    if (!SelectRunners(QString(), true, false) || !GetSelectedRun(run))
        return QString();
    return SelectedRunIdText(run);
}

} // namespace vesk
