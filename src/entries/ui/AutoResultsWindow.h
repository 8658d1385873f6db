#pragma once
// The window of automatic results printing: it checks the finished counts
// of the classes every minute and prints the classes that are due.
#include "entries/AutoResults.h"
#include "foundation/ui/KWMForms.h"

#include <QDate>

class QComboBox;
class QLabel;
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
    QTimer *Timer1;

    TAutoResultsTable Table;

    // One check: marks and prints the due classes.
    void Timer1Timer();
    QString StateFile() const { return m_stateFile; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showTable();
    void saveState();
    void printDue(const TAutoDue &due);
    QString m_stateFile;
};

void ShowAutomaticResultsWindow();
// The open window, if any.
TFCilVysl *AutomaticResultsWindow();

} // namespace vesk
