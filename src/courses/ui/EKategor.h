#pragma once
// The classes editor in its three modes: the classes with their course,
// number, start numbers and stages (1), the start intervals (2), and the
// event classes with fees, start-time drawing, special drawing, report
// templates and result settings on five tabs (3).
#include "foundation/ui/EditGrid.h"
#include "foundation/ui/KWMForms.h"

class QTabWidget;

namespace vesk {

// The classes: one row key (the class key) per row, in class index order.
class TKategGrid : public TMyEditGrid {
    Q_OBJECT
public:
    explicit TKategGrid(QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
    // Ctrl+Delete and the button: a class a run uses is kept.
    void DeleteCurrentRow() override;
    void AppendRowRecord() override;
    void DeleteRowRecord() override;
    bool IsCellValid(int col) override;
    void LoadRows() override;

    // Reads the class of the row into ClassBuf; a cleared class and false
    // when the row has none.
    bool ReadRowClass(int row);

    int EmitCol = -1;
    int CombLegsCol = -1;
    // The name takes the class name length of the options as they are now,
    // also in a window opened before they changed.
    int MaxTextLength(int col) const override;
};

// Row r is the r-th class in class index order; no rows are added or removed.
class TKateg1 : public TMyEditGrid {
    Q_OBJECT
public:
    explicit TKateg1(QWidget *parent = nullptr);
    void MyCanISelectCell(int col, int row, int topRow) override;
    void AppendRowRecord() override {}
    void DeleteRowRecord() override {}
    bool IsCellValid(int) override { return true; }
    void LoadRows() override;

    bool ReadRowClass(int row);
    int SelectedCol = 0;
    int SelectedRow = 0;

protected:
    // Header texts of the data columns, column 0 and the name column;
    // true when the cell is handled.
    bool CommonCell(int col, int row, QString &text, const char *const (*headers)[2], int count);
    // Sets the column widths and kinds, then the first selected cell.
    void Columns(const int *widths, const quint8 *kinds, int count, int defaultWidth, int firstCol);
    // Stores a whole number into a field of the row's class; false when refused.
    static bool WholeInto(const QString &text, int offset, int bytes);
};

class TKatIntGrid : public TKateg1 {
    Q_OBJECT
public:
    explicit TKatIntGrid(QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
};

class TKatFeesGrid : public TKateg1 {
    Q_OBJECT
public:
    explicit TKatFeesGrid(QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
};

class TKatDrawGrid : public TKateg1 {
    Q_OBJECT
public:
    explicit TKatDrawGrid(QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
    void GridClick() {}
};

class TKatDraw2Grid : public TKateg1 {
    Q_OBJECT
public:
    explicit TKatDraw2Grid(QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
};

class TKatRepGrid : public TKateg1 {
    Q_OBJECT
public:
    explicit TKatRepGrid(QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
};

class TKatResGrid : public TKateg1 {
    Q_OBJECT
public:
    explicit TKatResGrid(QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
};

class TfEditKateg : public TKWMForm {
    Q_OBJECT
public:
    TfEditKateg(int mode, QWidget *parent = nullptr);
    int Mode() const { return m_mode; }

    // Mode 1.
    TKategGrid *Grid = nullptr;
    TBitBtn *BitBtnAdd = nullptr;
    TBitBtn *BitBtnDelete = nullptr;
    TBitBtn *BitBtnLegs = nullptr;
    // Mode 2.
    TKatIntGrid *IntGrid = nullptr;
    // Mode 3.
    QTabWidget *PageControl1 = nullptr;
    TKatFeesGrid *FeesGrid = nullptr;
    TKatDrawGrid *DrawGrid = nullptr;
    TKatDraw2Grid *Draw2Grid = nullptr;
    TKatRepGrid *RepGrid = nullptr;
    TKatResGrid *ResGrid = nullptr;
    TBitBtn *BitBtnHelp = nullptr;

    void AddClick();
    void DeleteClick();
    void LegsClick();

private:
    int m_mode;
};

// Opens the classes editor in mode 1, 2 or 3, or shows the one open.
TfEditKateg *ShowClassesEditor(int mode);

} // namespace vesk
