#pragma once
// The courses editor: the courses of the current stage with their name,
// length, climb and settings on one tab and their time limits on the other.
#include "foundation/ui/EditGrid.h"
#include "foundation/ui/KWMForms.h"

class QTabWidget;

namespace vesk {

class TTrateGrid : public TMyEditGrid {
    Q_OBJECT
public:
    explicit TTrateGrid(QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
    // Ctrl+Delete and the button: a course a class of the stage runs is kept.
    void DeleteCurrentRow() override;
    void AppendRowRecord() override {}
    void DeleteRowRecord() override;
    bool IsCellValid(int) override { return true; }
    void LoadRows() override;

    // Reads the course of the row into CourseBuf; a cleared course and false
    // when the row has none.
    bool ReadRowCourse(int row);

protected:
    // The name column, shared by both tabs.
    bool NameCell(int col, int row, QString &text);
    bool SetNameCell(int col, int row, const QString &text);
};

class TTrateCasyGrid : public TTrateGrid {
    Q_OBJECT
public:
    explicit TTrateCasyGrid(QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
};

class TfEditTrati : public TKWMForm {
    Q_OBJECT
public:
    explicit TfEditTrati(QWidget *parent = nullptr);
    QTabWidget *PageControl1;
    TTrateGrid *Grid;
    TTrateCasyGrid *TimesGrid;
    TBitBtn *BitBtnDelete;
    TBitBtn *BitBtnAdd; // not shown
    TBitBtn *BitBtnHelp;

    void DeleteClick();

private:
    void TabChanged(int index);
    int m_lastTab = 0;
};

// Opens the courses editor, or shows the one already open.
TfEditTrati *ShowCoursesEditor();

} // namespace vesk
