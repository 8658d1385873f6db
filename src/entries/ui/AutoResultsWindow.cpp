/*
 * Runs an unattended printing loop. A timer fires each minute, the current finished counts of the
 * classes are compared with those in Table, and the classes found due go to the printer.
 * Timer1Timer drives a check: Table.Check picks the due classes, printDue returns those whose
 * print succeeded, Table.MarkPrinted records them, and saveState writes the table to a file chosen
 * when the window opens. Opening the window again with the same stage and date can therefore carry
 * on from the saved table. Failures go to the status line and the log, so a check needs nobody at
 * the screen.
 */
#include "entries/ui/AutoResultsWindow.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventFields.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/DebugLog.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TimeUtils.h"
#include "foundation/WatchedBoxes.h"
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
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

namespace {
// QPointer turns null when the window is destroyed, which WA_DeleteOnClose causes on closing.
// ShowAutomaticResultsWindow relies on this to know when it must create a new window.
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
    // The box is not editable, so setCurrentText selects a name only if it is in the list. If the
    // program's printer is not there, the first entry stays selected and printDue will use that
    // one.
    cbPrinters->setCurrentText(ProgramPrinter().printerName());
    cbResults = new QComboBox(this);
    cbResults->setObjectName(QStringLiteral("cbResults"));
    cbResults->addItems({L("Etapy", "Stage"), L("Celkem", "Total")});
    lbResults = new QLabel(L("Výsledky", "Results"), this);
    lbTime = new QLabel(this);
    lbPages = new QLabel(this);
    lbInfo = new QLabel(this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setWordWrap(true);
    ListLog = new QListWidget(this);
    ListLog->setObjectName(QStringLiteral("ListLog"));

    // The choice between stage and total results matters from the second stage on, so the box is
    // hidden before that and its index stays 0. With 3 stages, stage 1 hides it, stage 2 shows it
    // on "Stage", and stage 3 shows it on "Total".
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
    auto *top = new QHBoxLayout;
    top->addWidget(StringGrid1, 1);
    top->addLayout(form);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(lbInfo);
    layout->addWidget(ListLog);

    Timer1 = new QTimer(this);
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, &TFCilVysl::Timer1Timer);

    LoadWindowPosition(QStringLiteral("AutomResults"), this);
    // One reading of the clock serves the file date, the new table and the label, so they agree
    // even around midnight. The file name is fixed here: a window left open past midnight goes on
    // saving to the same file.
    const QDateTime now = FoundationPorts.ClockNow();
    m_stateFile = AutoResultsStateFile(CurrentStage, now.date());
    QStringList lines;
    // The current counts are needed either way: Restore joins them with the saved lines, while
    // Build starts a new table from them when no saved state could be loaded.
    const auto classes = AutoResultsClassCounts();
    if (LoadAutoResultsState(m_stateFile, lines))
        Table.Restore(lines, classes);
    else
        Table.Build(classes, now.time());
    lbTime->setText(now.time().toString(QStringLiteral("HH:mm:ss")));
    showTable();
    // The first check comes a full interval (60000 ms) after opening; until then the user can set
    // the limits and the printer.
    Timer1->start();
    FormCreate();
}

TFCilVysl::~TFCilVysl() = default;

// Rebuilds the cells from Table. setItem hands each new item to the grid, which deletes the one it
// replaces, so repeated calls leak nothing.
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

void TFCilVysl::report(const QString &text, bool failure)
{
    lbInfo->setText(text);
    // An unattended day of checks keeps its last lines.
    constexpr int MaxLogLines = 500;
    // takeItem gives the item up to the caller, hence the delete. With 500 lines present the
    // oldest goes before the new one is added, so the count stays at 500.
    if (ListLog->count() >= MaxLogLines)
        delete ListLog->takeItem(0);
    ListLog->addItem(QLocale().toString(FoundationPorts.ClockNow().time(), QLocale::LongFormat) + QLatin1Char(' ') + text);
    ListLog->scrollToBottom();
    WriteLog(QStringLiteral("Automatic results: ") + text, failure ? 1 : 2);
}

// Keeps the outcome in m_saveFailed, so that the next check saves again even if it prints nothing.
// On closing there is no next check, so the failure is shown in a box instead of the log.
bool TFCilVysl::saveState(bool unattended)
{
    QString error;
    m_saveFailed = !SaveAutoResultsState(m_stateFile, Table, error);
    if (!m_saveFailed)
        return true;
    const QString text = L("Tabulku automatického tisku nelze uložit do ", "The automatic printing table could not be saved to ") +
                         m_stateFile + QStringLiteral(": ") + error;
    if (!unattended) {
        MyMessageDlg(QString(), text, mtError, mbOK, 0);
        return false;
    }
    report(text + L(" Další pokus při příští kontrole.", " It is tried again at the next check."), true);
    return false;
}

void TFCilVysl::Timer1Timer()
{
    // The limits are copied from the spin boxes before Check, so a change made in the window
    // counts from the next check on.
    Table.Competitors = seCompetitors->value();
    Table.Minutes = seMinutes->value();
    const QTime now = FoundationPorts.ClockNow().time();
    lbTime->setText(now.toString(QStringLiteral("HH:mm:ss")));
    const std::vector<TAutoClassCount> classes = AutoResultsClassCounts();
    const TAutoDue due = Table.Check(classes, now);
    // A class counts as printed only once its print ended well; one whose
    // printer failed stays due for the next check.
    const QStringList printed = due.Empty() ? QStringList() : printDue(due);
    // Takes the counts and the time read before the print, not fresh ones: a fresh count could
    // include competitors who finished while the printer was running and are missing from the
    // paper.
    Table.MarkPrinted(printed, classes, now);
    showTable();
    // The file is written only after a successful print or to make up for a failed save; a check
    // with nothing due leaves it alone.
    if (!printed.isEmpty() || m_saveFailed)
        saveState(true);
}

// Prints individual and relay classes as two separate jobs. A job succeeds or fails as a whole: if
// the individual list fails and the relay list prints, the result holds just the relay classes.
QStringList TFCilVysl::printDue(const TAutoDue &due)
{
    if (!cbPrinters->currentText().isEmpty())
        ProgramPrinter().setPrinterName(cbPrinters->currentText());
    // The printout takes its own options; the dialogs' choices stay, also
    // when a list fails.
    const TReportOptions kept = ReportOptions;
    // The guard puts the options back on leaving the method. It is declared after kept, so it runs
    // while kept still exists.
    TScopeGuard restore([&kept] { ReportOptions = kept; });
    ReportOptions.NewPages = true;
    ReportOptions.PeopleRange = 0;
    QStringList printed;
    // Nobody watches the check: a box of the lists is told in the status
    // instead and makes their print fail.
    const auto print = [&](const QStringList &classes, const std::function<void()> &run) {
        if (classes.isEmpty())
            return;
        QString failure;
        {
            // The inner block ends the watch on boxes before the result is reported. The text of
            // an exception takes precedence over the texts of the caught boxes.
            TWatchedBoxes boxes(true);
            try {
                run();
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
            if (failure.isEmpty() && !boxes.Failures.isEmpty())
                failure = boxes.Failures.join(QLatin1Char(' '));
        }
        if (!failure.isEmpty()) {
            report(FormatPercentS(L("Tisk výsledků kategorií %s se nepodařil: %s. Vytisknou se při příští kontrole.",
                                    "Printing the results of %s failed: %s. They are printed at the next check."),
                                  {classes.join(QStringLiteral(", ")), failure}),
                   true);
            return;
        }
        printed << classes;
        report(L("Vytištěno: ", "Printed: ") + classes.join(QStringLiteral(", ")), false);
    };
    print(due.Individual, [&] {
        // The report works on its own copy, while the message and the returned list take the names
        // from due.Individual.
        QStringList classes = due.Individual;
        ClassListReport(rkPrint, cbResults->currentIndex() == 1 ? 1 : 0, 1, 0, classes, false);
    });
    // Without an installed relay print the relay classes are left out of the result and so are not
    // marked as printed.
    if (ReportsPorts.RelayResultsPrint)
        print(due.Relay, [&] { ReportsPorts.RelayResultsPrint(due.Relay); });
    return printed;
}

// The timer stops first, so no check can start while a box about a failed save is open. The window
// closes whether or not the save succeeded.
void TFCilVysl::closeEvent(QCloseEvent *event)
{
    Timer1->stop();
    saveState(false);
    SaveWindowPosition(QStringLiteral("AutomResults"), this);
    TKWMForm::closeEvent(event);
}

void ShowAutomaticResultsWindow()
{
    // The active window becomes the parent, so the window also goes when that parent is destroyed.
    // A second call while it is open just brings it to the front.
    if (!TheWindow)
        TheWindow = new TFCilVysl(QApplication::activeWindow());
    TheWindow->show();
    TheWindow->raise();
}

TFCilVysl *AutomaticResultsWindow() { return TheWindow.data(); }

} // namespace vesk
