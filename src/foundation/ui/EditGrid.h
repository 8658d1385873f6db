#pragma once
// The base of every table editor. The grid holds no data: every cell text
// comes from the descendant (GetCellText) and every edit goes back to it
// (SetCellText), so a descendant maps rows to records and columns to fields.
//
// Cells are numbered as in the editors' design: row 0 is the fixed header row
// (shown as the horizontal header) and column 0 the fixed column (the vertical
// header); data rows and columns start at 1.
//
// A descendant declares Q_OBJECT: its class name keys the saved column widths.
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>
#include <array>

class QComboBox;

class QPainter;

namespace vesk {

class TMyEditGridDelegate;
class TMyEditGridInput;

class TMyEditGrid : public QTableWidget {
    Q_OBJECT
public:
    // Data columns besides the fixed column 0 (the competitor grids show
    // up to twenty).
    static constexpr int MaxDataCols = 30;

    // Row flags in ColKind[0].
    static constexpr quint8 RowsInsert = 1;
    static constexpr quint8 RowsDelete = 2;

    // Column kinds.
    enum : quint8 {
        ckText = 0,
        ckCheckBox = 1,
        ckDigits = 2,
        ckNumber = 3,
        ckPopupList = 4,
        ckOwnerPopup = 5,
        ckCombo = 6,
        ckNumberAnySep = 7,
    };

    explicit TMyEditGrid(QWidget *parent = nullptr);
    ~TMyEditGrid() override;

    // The grid calls LoadRows at the end of its creation; a descendant that
    // needs its own members set first calls it again from its constructor.

    QString LastSearchText;
    // One key per data row: row r belongs to entry r - 1. Kept sorted
    // (case-insensitive, duplicates accepted) by AddRowKey.
    QStringList RowKeys;
    // Index where the key went.
    int AddRowKey(const QString &key);
    QPointer<QComboBox> ComboEditor;
    QStringList AuxList;
    int PopupX = 0;
    int PopupY = 0;
    int ComboOffsetX = 0;
    int ComboOffsetY = 0;
    // [0] row flags, [c] kind of column c.
    std::array<quint8, MaxDataCols + 1> ColKind{};
    // Characters typed into a column at most; 0 or less: no limit.
    std::array<qint32, MaxDataCols + 1> ColMaxLen{};
    // The most characters a cell of the column takes as typed (0: no limit);
    // ColMaxLen unless a grid follows a setting that may change meanwhile.
    virtual int MaxTextLength(int col) const;
    // Every data column is editable from creation.
    std::array<bool, MaxDataCols + 1> ColEditable{};
    int LastFoundRow = 0;
    // When valid, the colour of all cell texts.
    QColor TextColor;

    // Sizes in the editors' numbering (fixed row and column included).
    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int count);
    int ColCount() const { return columnCount() + 1; }
    void SetColCount(int count);
    // The current cell; 0 when there is none.
    int Row() const;
    int Col() const;
    int ColWidth(int col) const;
    // A data column is never narrower than its header text.
    void SetColWidth(int col, int width);
    // The width the header text of a data column needs; 0 without a text.
    int HeaderTextWidth(int col);
    // Widens every data column narrower than its header text.
    void FitColumnsToHeaders();
    // The first visible data row.
    int TopRow() const;
    void SetTopRow(int row);
    int VisibleRowCount() const;
    quint16 LastKey() const { return m_lastKey; }

    // Virtual operations, in this order.
    virtual void AddNewRow();
    virtual void DeleteCurrentRow();
    virtual void GetCellText(int col, int row, QString &text) = 0;
    virtual void SetCellText(int col, int row, const QString &text) = 0;
    virtual void MyCanISelectCell(int col, int row, int topRow);
    virtual void AppendRowRecord() = 0;
    virtual void DeleteRowRecord() = 0;
    virtual bool IsCellValid(int col) = 0;
    virtual void LoadRows();
    virtual void GridKeyDown(int key, Qt::KeyboardModifiers modifiers);
    virtual void CellClick(int col, int row, const QRect &rect);

    void CommitEdit();
    bool IsRowValid();
    // What tells row r apart whatever rows come and go meanwhile: its row
    // key, or for a grid without row keys its number.
    virtual QString RowIdentity(int row) const;
    void RefreshEditor();
    void GotoCell(int col, int row);
    int NextEditableCol();
    bool FindInColumn(int col, const QString &text, bool fromTop);
    bool FindText(const QString &text, bool fromTop);
    void RedrawCell(int col, int row);
    void RedrawRow(int row);

    // Whether a typed character may enter the current cell's editor.
    bool CanEditAcceptKey(QChar key) const;

    // While a cell is painted: the painter, its rectangle, column and row;
    // descendants paint kind-5 cells from GetCellText with them.
    QPainter *Canvas() const { return m_canvas; }
    QRect CellRect() const { return m_cellRect; }
    int CellCol() const { return m_cellCol; }
    int CellRow() const { return m_cellRow; }
    bool DrawingSuppressed() const { return m_drawingSuppressed; }

    // Paints one cell (data cells through the delegate, fixed cells through
    // the headers).
    void DrawCell(QPainter *painter, int col, int row, const QRect &rect);
    void DrawCellText(const QString &text);
    void DrawCheckBox(bool checked);

    // The pending edit: the last text typed into the editor, not yet stored.
    bool EditPending() const { return m_pending; }
    // The in-place editor of the current cell, when open.
    QLineEdit *InplaceEditor() const { return m_editor; }

    // The column widths under "Grids/<keyName>/width<c>" of the registry.
    static void SaveGridColumnWidths(TMyEditGrid *grid, const QString &keyName);
    static void LoadGridColumnWidths(TMyEditGrid *grid, const QString &keyName);
    // The class name without namespace, the key of the saved widths.
    QString GridClassName() const;

protected:
    // Pixel size of the header texts (row 0).
    static constexpr int HeaderPixelSize = 14;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The second click of a double click toggles a check box again and
    // opens nothing else in the cells that are clicked, not edited.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Hiding commits a pending edit: the descendant still exists then, which
    // it no longer does in this class's destructor.
    void hideEvent(QHideEvent *event) override;
    // So does deleteLater, the way to take a grid away while its window
    // shows: the commit runs before any destructor.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    using QTableWidget::edit;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    friend class TMyEditGridDelegate;
    friend class TMyEditGridInput;
    // The in-place editor opens on a cell / its text changes.
    void GetEditText(int col, int row, QLineEdit *editor);
    void SetEditText(int col, int row, const QString &text, bool modified);
    // Whether key may enter column col: its kind's characters (KindTakes)
    // within the column's length.
    bool AcceptsKey(int col, QChar key) const;
    bool KindTakes(int col, QChar key) const;
    // Whether the editor of column col may change from before to after
    // (pasted, dropped, undone) by the rules of typed keys; after loses the
    // line end of a pasted cell, pos follows it.
    bool TakesEditorChange(int col, const QString &before, QString &after, int &pos) const;
    // The editor's text as the grid sets it (the input rules take it as is).
    static void SetEditorText(QLineEdit *editor, const QString &text);
    // Whether column col may take the selection.
    bool GridSelectCell(int col);
    bool Selectable(int col) const;
    // Kind of a data column; text for the fixed column and beyond MaxDataCols.
    quint8 KindOf(int col) const;
    void ScrollRowIntoView(int row);
    // Rows after LastFoundRow, columns firstCol..lastCol: a cell equal to
    // the text (whole) or holding it.
    bool Search(const QString &text, bool fromTop, int firstCol, int lastCol, bool whole);
    // Typed keys and control keys reaching the in-place editor.
    bool EditorKey(QLineEdit *editor, QKeyEvent *event);
    // False when what SetCellText ran took the grid away.
    bool SetCellTextQuietly(int col, int row, const QString &text);

    TMyEditGridDelegate *m_delegate;
    QPointer<QLineEdit> m_editor;
    QRect m_cellRect;
    int m_pendingRow = 0;
    int m_pendingCol = 0;
    QString m_pendingText;
    bool m_pending = false;
    int m_selCol = 0;
    int m_selRow = 0;
    int m_selTopRow = 0;
    int m_cellCol = 0;
    int m_cellRow = 0;
    bool m_freshEdit = false;
    quint16 m_lastKey = 0;
    bool m_drawingSuppressed = false;
    QPainter *m_canvas = nullptr;
    bool m_redirecting = false;
};

} // namespace vesk
