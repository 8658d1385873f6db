#pragma once
// The window of automatic results printing: it checks the finished counts
// of the classes every minute and prints the classes that are due.
#include "entries/AutoResults.h"
#include "foundation/ui/KWMForms.h"

#include <QDate>

class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace vesk {

class TFCilVysl : public TKWMForm {
    Q_OBJECT
public:
    explicit TFCilVysl(QWidget *parent = nullptr);
    ~TFCilVysl() override;

    QTableWidget *StringGrid1;
    QSpinBox *seCompetitors;
    QSpinBox *seMinutes;
    QComboBox *cbPrinters;
    QComboBox *cbResults; // "Stage", "Total"
    QLabel *lbResults;
    QLabel *lbTime;
    QLabel *lbPages;
    // What the last check did or why it failed, and the window's log of
    // prints and failures (newest last): the checks run unattended.
    QLabel *lbInfo;
    QListWidget *ListLog;
    QTimer *Timer1;

    TAutoResultsTable Table;

    // One check: marks and prints the due classes.
    void Timer1Timer();
    QString StateFile() const { return m_stateFile; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showTable();
    // False after the failure went into the status and the log (or, when
    // not unattended, a box).
    bool saveState(bool unattended);
    // The due classes whose print ended well.
    QStringList printDue(const TAutoDue &due);
    void report(const QString &text, bool failure);
    QString m_stateFile;
    bool m_saveFailed = false; // the next check writes the table again
};

void ShowAutomaticResultsWindow();
// The open window, if any.
TFCilVysl *AutomaticResultsWindow();

} // namespace vesk
