#pragma once
// The point objects editor: every point object of the current stage with its
// position, group, e-card settings, points, state flags and pin-punch pattern
// on one tab and its textual description on the other.
#include "foundation/ui/EditGrid.h"
#include "foundation/ui/KWMForms.h"

#include <vector>

class QTabWidget;

namespace vesk {

// Row r is the r-th point object of the current stage by number.
class TPointObjectGrid : public TMyEditGrid {
    Q_OBJECT
public:
    explicit TPointObjectGrid(QWidget *parent = nullptr);
    void AppendRowRecord() override {}
    void DeleteRowRecord() override {}
    bool IsCellValid(int) override { return true; }
    void LoadRows() override;

    // Reads the object of the row into ControlBuf; false when there is none.
    bool ReadRowObject(int row);
    // Record numbers of the rows: the objects of the current stage by number.
    std::vector<qint32> Records;

protected:
    // Column 0 and the headers of the data columns; true when handled.
    bool FixedCell(int col, int row, QString &text, const char *const (*headers)[2], int count);
};

class TKontrolGrid : public TPointObjectGrid {
    Q_OBJECT
public:
    explicit TKontrolGrid(QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;

private:
    bool m_ownerPass = false;
};

class TPopisyGrid : public TPointObjectGrid {
    Q_OBJECT
public:
    explicit TPopisyGrid(QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
};

class TfEditKontrol : public TKWMForm {
    Q_OBJECT
public:
    explicit TfEditKontrol(QWidget *parent = nullptr);
    QTabWidget *PageControl1;
    TKontrolGrid *Grid;
    TPopisyGrid *TextGrid;

private:
    void TabChanged(int index);
    int m_lastTab = 0;
};

// Opens the point objects editor, or shows the one already open.
TfEditKontrol *ShowControlsEditor();

} // namespace vesk
