#include "entries/ui/AutoResultsWindow.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventFields.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TimeUtils.h"
#include "foundation/ui/SubWin.h"
#include "reportcore/ReportCore.h"
#include "reports/ClassLists.h"
#include "reports/ReportDialogs.h"
#include "foundation/FoundationPorts.h"
#include "reports/ReportsPorts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

namespace {
QPointer<TFCilVysl> TheWindow;
} // namespace

TFCilVysl::TFCilVysl(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FCilVysl"));
    setWindowTitle(L("Automatický tisk výsledků", "Automatic results"));
    setAttribute(Qt::WA_DeleteOnClose);

    StringGrid1 = new QTableWidget(0, 7, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QString(), L("Kategorie", "Class"), L("Doběhlo", "Finished"),
                                            L("Nových", "New"), L("Posl. tisk", "Last print"),
                                            L("Rozdíl", "Difference"), L("Stránek", "Pages")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto spin = [this](const char *name, int lo, int hi, int v) {
        auto *s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(lo, hi);
        s->setValue(v);
        s->setReadOnly(false);
        s->setKeyboardTracking(false);
        s->findChild<QLineEdit *>()->setReadOnly(true); // arrows only
        return s;
    };
    seCompetitors = spin("seCompetitors", 1, 99, 10);
    seMinutes = spin("seMinutes", 2, 99, 30);
    cbPrinters = new QComboBox(this);
    cbPrinters->setObjectName(QStringLiteral("cbPrinters"));
    cbPrinters->addItems(QPrinterInfo::availablePrinterNames());
    cbPrinters->setCurrentText(ProgramPrinter().printerName());
    cbResults = new QComboBox(this);
    cbResults->setObjectName(QStringLiteral("cbResults"));
    cbResults->addItems({L("Etapy", "Stage"), L("Celkem", "Total")});
    lbResults = new QLabel(L("Výsledky", "Results"), this);
    lbTime = new QLabel(this);
    lbPages = new QLabel(this);

    const int stages = GetU16(EventBuf, EventField::StageCount);
    cbResults->setCurrentIndex(stages > 1 && CurrentStage == stages ? 1 : 0);
    cbResults->setVisible(stages > 1 && CurrentStage > 1);
    lbResults->setVisible(stages > 1 && CurrentStage > 1);

    auto *form = new QFormLayout;
    form->addRow(L("Nových závodníků", "New competitors"), seCompetitors);
    form->addRow(L("Minut", "Minutes"), seMinutes);
    form->addRow(cbPrinters);
    form->addRow(lbResults, cbResults);
    form->addRow(lbTime);
    form->addRow(lbPages);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(form);

    Timer1 = new QTimer(this);
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, &TFCilVysl::Timer1Timer);

    LoadWindowPosition(QStringLiteral("AutomResults"), this);
    const QDateTime now = FoundationPorts.ClockNow();
    m_stateFile = AutoResultsStateFile(CurrentStage, now.date());
    QStringList lines;
    const auto classes = AutoResultsClassCounts();
    if (LoadAutoResultsState(m_stateFile, lines))
        Table.Restore(lines, classes);
    else
        Table.Build(classes, now.time());
    lbTime->setText(now.time().toString(QStringLiteral("HH:mm:ss")));
    showTable();
    Timer1->start();
    FormCreate();
}

TFCilVysl::~TFCilVysl() = default;

void TFCilVysl::showTable()
{
    StringGrid1->setRowCount(int(Table.Rows.size()));
    for (int i = 0; i < int(Table.Rows.size()); ++i) {
        const TAutoResultRow &r = Table.Rows[size_t(i)];
        const QStringList cells{QString::number(i + 1), r.ClassName, QString::number(r.Finished), QString::number(r.New),
                                r.LastPrint, r.Difference, QString::number(r.Pages)};
        for (int c = 0; c < cells.size(); ++c)
            StringGrid1->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
    lbPages->setText(L("Stránek", "Pages") + QStringLiteral(": ") + QString::number(Table.PageTotal()));
}

void TFCilVysl::saveState()
{
    QString error;
    if (!SaveAutoResultsState(m_stateFile, Table, error))
        MyMessageDlg(QString(), L("Tabulku automatického tisku nelze uložit do ", "The automatic printing table could not be saved to ") +
                                    m_stateFile + QStringLiteral(": ") + error,
                     mtError, mbOK, 0);
}

void TFCilVysl::Timer1Timer()
{
    Table.Competitors = seCompetitors->value();
    Table.Minutes = seMinutes->value();
    const QTime now = FoundationPorts.ClockNow().time();
    lbTime->setText(now.toString(QStringLiteral("HH:mm:ss")));
    const TAutoDue due = Table.Check(AutoResultsClassCounts(), now);
    showTable();
    if (!due.Empty()) {
        printDue(due);
        saveState();
    }
}

void TFCilVysl::printDue(const TAutoDue &due)
{
    if (!cbPrinters->currentText().isEmpty())
        ProgramPrinter().setPrinterName(cbPrinters->currentText());
    // The printout takes its own options; the dialogs' choices stay, also
    // when a list fails.
    const TReportOptions kept = ReportOptions;
    TScopeGuard restore([&kept] { ReportOptions = kept; });
    ReportOptions.NewPages = true;
    ReportOptions.PeopleRange = 0;
    if (!due.Individual.isEmpty()) {
        QStringList classes = due.Individual;
        ClassListReport(rkPrint, cbResults->currentIndex() == 1 ? 1 : 0, 1, 0, classes, false);
    }
    if (!due.Relay.isEmpty() && ReportsPorts.RelayResultsPrint)
        ReportsPorts.RelayResultsPrint(due.Relay);
}

void TFCilVysl::closeEvent(QCloseEvent *event)
{
    Timer1->stop();
    saveState();
    SaveWindowPosition(QStringLiteral("AutomResults"), this);
    TKWMForm::closeEvent(event);
}

void ShowAutomaticResultsWindow()
{
    if (!TheWindow)
        TheWindow = new TFCilVysl(QApplication::activeWindow());
    TheWindow->show();
    TheWindow->raise();
}

TFCilVysl *AutomaticResultsWindow() { return TheWindow.data(); }

} // namespace vesk
