#pragma once
// The analysis table window: one class of the current stage as a grid, per
// runner a block of rows (the ticked groups) and per course position one
// column, cells coloured by the runner's loss on the leg; the CSV files of
// every class and the analysis web pages.
#include "analysis/AnalysisTable.h"
#include "foundation/ui/KWMForms.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QTableWidget;

namespace vesk {

class TAnalTable : public TKWMForm {
    Q_OBJECT
public:
    explicit TAnalTable(QWidget *parent = nullptr);

    QComboBox *cbClass;
    QCheckBox *chbAccTim;
    QCheckBox *chbAccMin;
    QCheckBox *chbAccPro;
    QCheckBox *chbSplTim;
    QCheckBox *chbSplMin;
    QCheckBox *chbSplPro;
    QCheckBox *chbPlaces;
    QCheckBox *chbAver;
    QCheckBox *chbHodiny;
    QPushButton *btSelRun;
    QPushButton *btPrint;
    QPushButton *Button1;
    QPushButton *btCSV;
    QTableWidget *StringGrid2;

    TAnalTableOptions Options() const;
    // The grid again from the stored analysis.
    void BuildAnalysisTable();
    // The classes the window offers, in order.
    QStringList ClassNames() const;
    // The class whose analysis is shown.
    QString ShownClass() const { return m_shownClass; }
    // The analysis web pages of the classes of the window, with its rows and
    // time form; false after an error box when a page cannot be written.
    bool WriteWebAnalysisPages(const QString &folder, bool applet, bool table, bool flags, bool faces);

private:
    void ComputeShownClass();
    void ClassChanged();
    void SelectRunnersClicked();
    void CsvClicked();
    void HtmClicked();
    QString m_shownClass;
};

// Makes the window and shows it modally.
void ShowAnalysisTable();

} // namespace vesk
