#pragma once
// The picker of classes or clubs for the report dialogs: a tree grouped by
// print group (classes) or by country (clubs) on the left, the chosen names
// on the right.
#include "foundation/ui/KWMForms.h"
#include "reports/ReportPicker.h"

class QTreeWidget;
class QTreeWidgetItem;
class QListWidget;
class QPushButton;

namespace vesk {

class TFSelectReports : public TKWMForm {
    Q_OBJECT
public:
    TFSelectReports(int Kind, const QString &Caption, QWidget *parent = nullptr);

    // The names chosen, in the order chosen.
    QStringList Chosen() const;

    QTreeWidget *TreeView1;
    QListWidget *ListBox1;
    QPushButton *btnAdd;      // ">"
    QPushButton *btnAddAll;   // ">>"
    QPushButton *btnRemove;   // "<"
    QPushButton *btnClear;    // "<<"
    QPushButton *btnExpand;
    TBitBtn *BitBtn1;         // "Finish"
    TBitBtn *BitBtn2;         // "Cancel"

    void AddNode(QTreeWidgetItem *node);
    void AddAll();
    void RemoveSelected();
    void ClearChosen();
    void ToggleExpanded();

private:
    void appendLine(const QString &line);
    void updateButtons();
    int m_kind;
    bool m_expanded = false;
};

// Shows the picker; on OK List becomes the chosen names (class names or club
// short names) and true comes back; on Cancel List is left as it was.
bool SelectReportItems(QStringList &List, int Kind, const QString &Caption);
// The picker with the caption "Select classes" or "Select clubs".
bool SelectClassesOrClubs(QStringList &List, int Kind);
// Lets the report dialogs' logic open this picker.
void InstallReportPicker();

} // namespace vesk
