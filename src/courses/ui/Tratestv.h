#pragma once
// The window that sets a single course by typing control codes or picking
// them from the list of the stage's controls.
#include "courses/CourseByCodes.h"
#include "foundation/ui/KWMForms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace vesk {

class TFTrateStv : public TKWMForm {
    Q_OBJECT
public:
    explicit TFTrateStv(qint32 courseId, QWidget *parent = nullptr);

    TCourseByCodes Course;
    QLabel *lbCourse, *lbControls, *lbControl, *lbStart, *lbFinish;
    QListWidget *DstList, *ListBox1, *SrcList;
    QLineEdit *Edit1;
    QComboBox *cbStart, *cbFinish;
    QPushButton *IncludeBtn, *ExcludeBtn, *IncAllBtn, *ExAllBtn;
    TBitBtn *OKBtn, *CancelBtn, *HelpBtn;

    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncAllBtnClick();
    void ExAllBtnClick();
    void Edit1Enter();
    void cbStartChange();
    void cbFinishChange();
    void OKBtnClick();
    void SetButtons();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillDst(int selected);
    int selectedDst() const;
};

// The "Set course" command: chooses a single course of the current stage and
// opens the window for it.
void ShowCourseByCodes();

} // namespace vesk
