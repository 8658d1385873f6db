#pragma once
// The pin-punch pattern windows: the pattern editor and the choice of a
// pattern for a control.
#include "descriptions/PunchPatterns.h"
#include "foundation/ui/KWMForms.h"

#include <memory>

class QCheckBox;
class QFrame;
class QLineEdit;
class QTableWidget;

namespace vesk {

// Edits PUNCHES.DAT one pattern at a time; the file stays open while the
// window is. Raises EInOutError when the file cannot be made or read.
class TPunchEditDlg : public TKWMForm {
    Q_OBJECT
public:
    explicit TPunchEditDlg(QWidget *parent = nullptr);
    ~TPunchEditDlg() override;

    QFrame *Bevel1;
    QCheckBox *CheckBox[PunchPinCount]; // CheckBox1 .. CheckBox25, row by row
    QLineEdit *Edit1;
    QPushButton *btSave, *btDelete, *btPrevious, *btNext;
    TBitBtn *CancelBtn;

    // Number of the record shown (0 for the empty pattern of an empty file).
    int Position() const { return m_pos; }
    TPunchPatternFile &File() { return *m_file; }

    void ShowPattern(const TPunchPatternRec &rec);
    TPunchPatternRec StorePattern() const;
    // The first three characters of Edit1.
    QString FormName() const;
    void UpdateNavigation();

    void btSaveClick();
    void btDeleteClick();
    void btPreviousClick();
    void btNextClick();

private:
    void ShowRecord(int n);
    std::unique_ptr<TPunchPatternFile> m_file;
    int m_pos = 0;
};

// Shows the patterns of PUNCHES.DAT, 15 in a row, for choosing one.
class TfSelectPunch : public TKWMForm {
    Q_OBJECT
public:
    // nameInUse preselects the first pattern of that name.
    explicit TfSelectPunch(const QString &nameInUse, QWidget *parent = nullptr);

    static constexpr int Columns = 15;
    QTableWidget *sgPunch;
    TBitBtn *OKBtn, *CancelBtn;
    bool DoubleClicked = false;
    // Pattern number of the selected cell, from 1.
    int SelectedNumber() const;
};

// The chosen pattern's name; "" for a cell beyond the last pattern; "-1" when
// cancelled or when PUNCHES.DAT does not exist or cannot be read.
QString SelectPunchPattern(const QString &nameInUse);
// The editor, shown modally; a file error is shown in an error box.
void RunPunchEditDlg();
// Lets the point objects editor and the paper-card entry draw and choose
// patterns.
void InstallPunchPatternWindows();

} // namespace vesk
