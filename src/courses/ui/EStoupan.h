#pragma once
// The climb editor: for one course (and branch) of the current stage, the
// climb and the descent of every leg, in metres or in contours.
#include "courses/CurrentCourse.h"
#include "foundation/ui/EditGrid.h"
#include "foundation/ui/KWMForms.h"

class QComboBox;
class QLabel;

namespace vesk {

class TMySpinEdit;
class TfEditStoupani;

class TStoupGrid : public TMyEditGrid {
    Q_OBJECT
public:
    explicit TStoupGrid(TfEditStoupani *form, QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
    void AppendRowRecord() override {}
    void DeleteRowRecord() override {}
    bool IsCellValid(int) override { return true; }
    void LoadRows() override {}
    // Shows the clicked leg in the info label and on the map.
    void GridClick(int row);

    // A copy of the loaded course.
    TCourseBuffer Course;
    // The codes at both ends of the leg of a row.
    int FromCode(int row) const;
    int ToCode(int row) const;

private:
    TfEditStoupani *m_form;
};

class TfEditStoupani : public TKWMForm {
    Q_OBJECT
public:
    explicit TfEditStoupani(QWidget *parent = nullptr);
    ~TfEditStoupani() override;

    QLabel *lbCourses, *lbBranches, *lbEkvidistance, *lbInfo;
    QComboBox *cbCourse, *cbBranches;
    TRadioGroup *rg1;
    TMySpinEdit *seEkv;
    TStoupGrid *Grid;

    bool Contours() const;
    int Interval() const;
    QString CourseName() const;

    void cbCourseChange();
    void cbBranchesChange();
    void FillGrid();
    // The contour interval and the way of entering go back to the settings.
    void StoreSettings();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_stored = false;
};

// Opens the climb editor modally for the current stage and frees it.
void ShowClimbEditor();

} // namespace vesk
