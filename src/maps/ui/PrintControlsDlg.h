#pragma once
// The print selection dialog: courses with their classes, teams, legs and
// map parts, and description groups with their controls, moved into a print
// list that is printed as descriptions (mode 1), onto the map (mode 2) or as
// control cards (mode 3).
#include "foundation/ui/KWMForms.h"
#include "maps/PrintSelection.h"
#include "maps/ui/MapPrintDlg.h"

#include <QPointer>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vesk {

class TPrintControlsDlg : public TKWMForm {
    Q_OBJECT
public:
    TPrintControlsDlg(int mode, QWidget *parent = nullptr);
    ~TPrintControlsDlg() override;

    int Mode = 2;
    TPrintList List;
    // True while RadioGroup1 selects the controls.
    bool ControlsSide = false;
    bool SrcExpanded = false, ContExpanded = false;
    // The map output settings the last map print dialog left.
    TMapPrintChoice MapSettings;
    // The main window locks its print commands while the dialog is open.
    std::function<void(bool locked)> SetPrintLocked;

    QLabel *lbCourses, *lbControls, *lbDstList;
    QTreeWidget *SrcList, *ContList;
    QListWidget *DstList;
    QPushButton *IncludeBtn, *ExcludeBtn, *ExAllBtn;
    TRadioGroup *RadioGroup1;
    QPushButton *btExpandItem, *btExpandList;
    QPushButton *btAllClasses, *btAllCourses, *btAllControls, *btAllGroups, *btOptimClasses;
    QPushButton *btPreview, *btSetup, *btPrint;
    QCheckBox *chbBitmap;
    TBitBtn *btClose, *HelpBtn;

    // The ">" button and a double-click on an item without children.
    void MoveItem(QTreeWidgetItem *item);
    void IncludeBtnClick();
    void ExcludeBtnClick();
    void ExAllBtnClick();
    void btExpandItemClick();
    void btExpandListClick();
    void btPrintClick();
    void btSetupClick();
    void btPreviewClick();
    void SetButtons();

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidget *activeTree() const;
    void releasePrintLock();
    void fillList();
    std::vector<TPrintTreeNode> m_courses, m_controls;
};

// The dialog last opened, or null; it is open while it is visible.
extern QPointer<TPrintControlsDlg> PrintControlsDlg;
// Opens the dialog for the mode unless one is open; setLocked(true) locks
// the main window's print commands until it closes.
void ShowPrintControlsDialog(int mode, const std::function<void(bool locked)> &setLocked);

} // namespace vesk
