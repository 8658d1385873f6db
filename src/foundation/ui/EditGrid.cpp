#include "foundation/ui/EditGrid.h"

#include "foundation/AppConfig.h"
#include "foundation/BitUtils.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/Desktop.h"
#include "foundation/ui/SubWin.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHash>
#include <QSet>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QValidator>
#include <algorithm>
#include <utility>

namespace vesk {

// What reaches the in-place editor other than as a typed key (a paste, a
// drop, an undo) goes by the rules of typed keys.
class TMyEditGridInput : public QValidator {
public:
    TMyEditGridInput(TMyEditGrid *grid, int col, QObject *parent) : QValidator(parent), m_grid(grid), m_col(col) {}
    // The text the grid itself puts into the editor.
    void Accept(const QString &text) { m_text = text; }
    State validate(QString &input, int &pos) const override
    {
        if (input == m_text)
            return Acceptable;
        const QString given = input;
        if (!m_grid->TakesEditorChange(m_col, m_text, input, pos))
            return Invalid;
        m_rewritten = m_rewritten || input != given;
        m_text = input;
        return Acceptable;
    }
    // Whether an edit was taken in another form than it came (a pasted
    // cell without its line end): the editor then no longer counts it as
    // modified, though the user made it.
    bool TakeRewritten() { return std::exchange(m_rewritten, false); }

private:
    TMyEditGrid *m_grid;
    int m_col;
    mutable QString m_text;
    mutable bool m_rewritten = false;
};

// Paints the data cells through the grid and runs the in-place editor.
class TMyEditGridDelegate : public QStyledItemDelegate {
public:
    explicit TMyEditGridDelegate(TMyEditGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.text.clear();
        // The item's panel draws a brush, a selection, a hover, a focus, a
        // check or an icon: a plain cell has none, and its text is ours.
        constexpr QStyle::State marked = QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver;
        constexpr QStyleOptionViewItem::ViewItemFeatures drawn =
            QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
        if ((opt.state & marked) || (opt.features & drawn) || opt.backgroundBrush.style() != Qt::NoBrush) {
            const QWidget *w = opt.widget;
            (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        }
        m_grid->DrawCell(painter, index.column() + 1, index.row() + 1, option.rect);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        const int col = index.column() + 1;
        const int row = index.row() + 1;
        auto *input = new TMyEditGridInput(m_grid, col, editor);
        editor->setValidator(input);
        connect(editor, &QLineEdit::textEdited, m_grid,
                [grid = m_grid, editor, input, col, row](const QString &text) {
                    if (input->TakeRewritten())
                        editor->setModified(true);
                    grid->SetEditText(col, row, text, editor->isModified());
                });
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *e = qobject_cast<QLineEdit *>(editor))
            m_grid->GetEditText(index.column() + 1, index.row() + 1, e);
    }

    // Edits reach the descendant only through CommitEdit.
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            if (auto *e = qobject_cast<QLineEdit *>(object))
                if (m_grid->EditorKey(e, static_cast<QKeyEvent *>(event)))
                    return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TMyEditGrid *m_grid;
};

namespace {

// Fixed row 0 and fixed column 0: painted by the grid like every cell.
class TGridHeader : public QHeaderView {
public:
    TGridHeader(Qt::Orientation o, TMyEditGrid *grid) : QHeaderView(o, grid), m_grid(grid) {}

    // The row header has a fixed width, which the table takes whatever the
    // hint: the hint is not measured from the labels of up to 200 rows each
    // time rows are added or the grid is laid out (a grid that grows a row at
    // a time would pay it for each row).
    QSize sizeHint() const override
    {
        if (orientation() == Qt::Vertical && minimumWidth() == maximumWidth())
            return {minimumWidth(), defaultSectionSize()};
        return QHeaderView::sizeHint();
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        if (orientation() == Qt::Horizontal)
            m_grid->DrawCell(painter, logicalIndex + 1, 0, rect);
        else
            m_grid->DrawCell(painter, 0, logicalIndex + 1, rect);
    }

private:
    TMyEditGrid *m_grid;
};

QString MaxLengthHint(int maxLength)
{
    return GetLangText(QStringLiteral("Do sloupce se vejde nejvýše %1 znaků"),
                       QStringLiteral("This column takes at most %1 characters"))
        .arg(maxLength);
}

bool IsArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

TMyEditGrid::TMyEditGrid(QWidget *parent) : QTableWidget(parent), m_delegate(new TMyEditGridDelegate(this))
{
    setHorizontalHeader(new TGridHeader(Qt::Horizontal, this));
    setVerticalHeader(new TGridHeader(Qt::Vertical, this));
    setItemDelegate(m_delegate);
    setColumnCount(4);
    setRowCount(1);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(16);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(30);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    setFont(AppConfig.FontGrid.toQFont());
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // A click into the current cell opens its editor at once (see
    // mouseReleaseEvent), not after the double-click time: keys typed
    // meanwhile were lost.
    setEditTriggers(QAbstractItemView::EditTriggers(QAbstractItemView::AllEditTriggers) &
                    ~QAbstractItemView::EditTriggers(QAbstractItemView::SelectedClicked));
    setTabKeyNavigation(true);
    setCornerButtonEnabled(false);
    ColEditable.fill(true);
    ColEditable[0] = false;
    LoadRows();
}

TMyEditGrid::~TMyEditGrid() = default;

int TMyEditGrid::AddRowKey(const QString &key)
{
    const auto less = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    const auto at = std::upper_bound(RowKeys.begin(), RowKeys.end(), key, less);
    const int index = int(at - RowKeys.begin());
    RowKeys.insert(index, key);
    return index;
}

void TMyEditGrid::SetRowCount(int count)
{
    setRowCount(std::max(count - 1, 0));
}

void TMyEditGrid::SetColCount(int count)
{
    setColumnCount(std::max(count - 1, 0));
}

int TMyEditGrid::Row() const
{
    return currentRow() >= 0 ? currentRow() + 1 : 0;
}

int TMyEditGrid::Col() const
{
    return currentColumn() >= 0 ? currentColumn() + 1 : 0;
}

int TMyEditGrid::ColWidth(int col) const
{
    return col == 0 ? verticalHeader()->width() : columnWidth(col - 1);
}

void TMyEditGrid::SetColWidth(int col, int width)
{
    if (col == 0)
        verticalHeader()->setFixedWidth(width);
    else
        setColumnWidth(col - 1, std::max(width, HeaderTextWidth(col)));
}

int TMyEditGrid::HeaderTextWidth(int col)
{
    QString text;
    GetCellText(col, 0, text);
    if (text.isEmpty())
        return 0;
    // The font and the left indent DrawCellText gives row 0, and a small margin.
    QFont font = horizontalHeader()->font();
    font.setPixelSize(HeaderPixelSize);
    return QFontMetrics(font).horizontalAdvance(text) + 2 + 4;
}

void TMyEditGrid::FitColumnsToHeaders()
{
    for (int c = 1; c < ColCount(); ++c) {
        const int wanted = HeaderTextWidth(c);
        if (columnWidth(c - 1) < wanted)
            setColumnWidth(c - 1, wanted);
    }
}

void TMyEditGrid::showEvent(QShowEvent *event)
{
    // The header items say what the painted headings say: what reads the
    // headings (accessibility, a screen reader) got the column numbers.
    QStringList titles;
    for (int c = 1; c < ColCount(); ++c) {
        QString title;
        GetCellText(c, 0, title);
        titles << title;
    }
    setHorizontalHeaderLabels(titles);
    // Columns a descendant never sized take the default width.
    FitColumnsToHeaders();
    QTableWidget::showEvent(event);
}

int TMyEditGrid::TopRow() const
{
    const int r = rowAt(0);
    return r >= 0 ? r + 1 : 1;
}

void TMyEditGrid::SetTopRow(int row)
{
    verticalScrollBar()->setValue(row - 1);
}

int TMyEditGrid::VisibleRowCount() const
{
    const int h = verticalHeader()->defaultSectionSize();
    return h > 0 ? std::max(viewport()->height() / h, 1) : 1;
}

quint8 TMyEditGrid::KindOf(int col) const
{
    return col >= 1 && col <= MaxDataCols ? ColKind[col] : quint8(ckText);
}

bool TMyEditGrid::Selectable(int col) const
{
    if (col < 1 || col >= ColCount() || col >= int(ColEditable.size()) || !ColEditable[col])
        return false;
    const quint8 kind = KindOf(col);
    return kind != ckCheckBox && kind != ckPopupList && kind != ckOwnerPopup;
}

// --- virtual operations

void TMyEditGrid::AddNewRow()
{
    if (!(ColKind[0] & RowsInsert))
        return;
    const QPointer<TMyEditGrid> self(this);
    CommitEdit();
    if (!self || !IsRowValid())
        return;
    SetRowCount(RowCount() + 1);
    AppendRowRecord();
}

void TMyEditGrid::DeleteCurrentRow()
{
    if (!(ColKind[0] & RowsDelete))
        return;
    int row = Row();
    const QString key = RowIdentity(row);
    const QString msg =
        GetLangText(QStringLiteral("Zrušit řádek"), QStringLiteral("Delete row")) + QLatin1Char(' ') +
        QString::number(row) + QStringLiteral(" ?!");
    const QPointer<TMyEditGrid> self(this);
    if (MyMessageDlg(QString(), msg, mtConfirmation, mbYes | mbNo) != mrYes || !self)
        return;
    // The rows may have been loaded anew while the question was open: the
    // row asked about is found again, and nothing goes when it is gone.
    if (RowIdentity(row) != key) {
        row = 0;
        for (int r = 1; r < RowCount() && row == 0; ++r)
            if (RowIdentity(r) == key)
                row = r;
        if (row == 0)
            return;
        GotoCell(std::max(Col(), 1), row);
    }
    // A text typed into the deleted row must not land in the row that moves up.
    if (m_pending && m_pendingRow == row)
        m_pending = false;
    else if (m_pending && m_pendingRow > row)
        --m_pendingRow;
    DeleteRowRecord();
    SetRowCount(RowCount() - 1);
    RefreshEditor();
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void TMyEditGrid::MyCanISelectCell(int, int, int) {}

QString TMyEditGrid::RowIdentity(int row) const
{
    return row >= 1 && row <= RowKeys.size() ? RowKeys.at(row - 1) : QString::number(row);
}

void TMyEditGrid::LoadRows() {}

void TMyEditGrid::GridKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
        IsArrowKey(key))
        CommitEdit();
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (ctrl && key == Qt::Key_Insert)
        AddNewRow();
    else if (ctrl && key == Qt::Key_Delete)
        DeleteCurrentRow();
    m_lastKey = quint16(key);
}

void TMyEditGrid::CellClick(int col, int row, const QRect &)
{
    QString text;
    GetCellText(col, row, text);
    const bool value = !TextToBool(text);
    if (SetCellTextQuietly(col, row, value ? QStringLiteral("1") : QStringLiteral("0")))
        RedrawCell(col, row);
}

// --- editing

bool TMyEditGrid::SetCellTextQuietly(int col, int row, const QString &text)
{
    const QPointer<TMyEditGrid> self(this);
    m_drawingSuppressed = true;
    SetCellText(col, row, text);
    // What the descendant ran (a box, a list) may have taken the grid away.
    if (!self)
        return false;
    m_drawingSuppressed = false;
    // Whatever was painted meanwhile (a list the cell opened covered the
    // grid) was left empty, the header rows too.
    viewport()->update();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
    return true;
}

void TMyEditGrid::CommitEdit()
{
    if (!m_pending)
        return;
    m_pending = false;
    if (m_editor)
        m_editor->setModified(false);
    if (m_pendingRow >= 1 && m_pendingRow < RowCount() && m_pendingCol >= 1 && m_pendingCol < ColCount())
        SetCellTextQuietly(m_pendingCol, m_pendingRow, m_pendingText);
}

void TMyEditGrid::GetEditText(int col, int row, QLineEdit *editor)
{
    // edit() stored a pending text before the view began to build this
    // editor; should one be left, what it runs must not take the editor.
    const QPointer<QLineEdit> guard(editor);
    const QPointer<TMyEditGrid> self(this);
    CommitEdit();
    if (!self || !guard)
        return;
    QString text;
    GetCellText(col, row, text);
    SetEditorText(editor, text);
    editor->setModified(false);
    editor->selectAll();
    m_editor = editor;
    m_pending = false;
    m_freshEdit = true;
}

void TMyEditGrid::SetEditText(int col, int row, const QString &text, bool modified)
{
    m_pendingCol = col;
    m_pendingRow = row;
    m_pendingText = text;
    m_freshEdit = false;
    m_pending = modified;
}

int TMyEditGrid::MaxTextLength(int col) const
{
    return col >= 1 && col <= MaxDataCols ? ColMaxLen[col] : 0;
}

bool TMyEditGrid::CanEditAcceptKey(QChar key) const
{
    return AcceptsKey(Col(), key);
}

bool TMyEditGrid::KindTakes(int col, QChar key) const
{
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    switch (KindOf(col)) {
    case ckCheckBox:
    case ckPopupList:
    case ckOwnerPopup: return false;
    case ckDigits: return digit || key == QLatin1Char('-');
    case ckNumber: return digit || key == QLatin1Char('-') || key == QLatin1Char('.');
    case ckNumberAnySep:
        return digit || key == QLatin1Char('-') || key == QLatin1Char('.') || key == QLatin1Char(',');
    default: return true;
    }
}

bool TMyEditGrid::AcceptsKey(int col, QChar key) const
{
    if ((ComboEditor && ComboEditor->isVisible()) || !KindTakes(col, key))
        return false;
    const int maxLength = MaxTextLength(col);
    if (maxLength > 0 && m_pending && !m_freshEdit)
        return m_pendingText.size() < maxLength;
    return true;
}

bool TMyEditGrid::TakesEditorChange(int col, const QString &before, QString &after, int &pos) const
{
    // What came in lies between the part both texts begin with and the
    // part both end with.
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    QString in = after.mid(head, after.size() - head - tail);
    if (in.isEmpty())
        return true; // only taken away
    if (in.size() == 1)
        return in[0].isPrint() && AcceptsKey(col, in[0]); // as the key typed
    // A pasted cell comes with its line end; a number with blanks around.
    const quint8 kind = KindOf(col);
    const bool text = kind == ckText || kind == ckCombo || kind > ckNumberAnySep;
    while (!in.isEmpty() && in.front().isSpace() && (!text || in.front() != QLatin1Char(' ')))
        in.remove(0, 1);
    while (!in.isEmpty() && in.back().isSpace() && (!text || in.back() != QLatin1Char(' ')))
        in.chop(1);
    if (ComboEditor && ComboEditor->isVisible())
        return false;
    QString refused;
    for (const QChar c : std::as_const(in))
        if (!c.isPrint() || !KindTakes(col, c)) {
            refused = text ? GetLangText(QStringLiteral("Do sloupce se vkládá jen jeden řádek textu"),
                                         QStringLiteral("This column takes one line of text"))
                           : GetLangText(QStringLiteral("Do sloupce nelze vložit \"%1\""),
                                         QStringLiteral("This column does not take \"%1\""))
                                 .arg(in.left(40));
            break;
        }
    const QString result = after.left(head) + in + after.right(tail);
    const int maxLength = MaxTextLength(col);
    if (refused.isEmpty() && maxLength > 0 && result.size() > maxLength)
        refused = MaxLengthHint(maxLength);
    if (!refused.isEmpty()) {
        Beep();
        SetApplicationHint(refused);
        return false;
    }
    after = result;
    pos = int(head + in.size());
    return true;
}

bool TMyEditGrid::EditorKey(QLineEdit *editor, QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    // A commit may run a box or a list to choose from: the window that opens
    // takes the focus, and the view closes and deletes this editor meanwhile.
    const QPointer<QLineEdit> guard(editor);
    const QPointer<TMyEditGrid> self(this);
    if (ctrl && (key == Qt::Key_Insert || key == Qt::Key_Delete)) {
        GridKeyDown(key, mods);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        GridKeyDown(key, mods);
        // A value the cell refused or changed shows as it is stored.
        if (self && guard && guard == m_editor && !m_pending && Col() >= 1) {
            QString stored;
            GetCellText(Col(), Row(), stored);
            if (stored != editor->text()) {
                SetEditorText(editor, stored);
                editor->selectAll();
                m_freshEdit = true;
            }
        }
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || IsArrowKey(key)) {
        GridKeyDown(key, mods);
        if (!self)
            return true;
        // Left and right move the caret inside the text, the cell at its
        // ends; without the editor, the cell.
        const bool all = guard && editor->selectedText() == editor->text();
        if (guard && key == Qt::Key_Left && !(editor->cursorPosition() == 0 || (all && editor->hasSelectedText())))
            return false;
        if (guard && key == Qt::Key_Right &&
            !(editor->cursorPosition() == editor->text().size() && (!editor->hasSelectedText() || all)))
            return false;
        QModelIndex next;
        switch (key) {
        case Qt::Key_Left: next = moveCursor(MoveLeft, mods); break;
        case Qt::Key_Right: next = moveCursor(MoveRight, mods); break;
        case Qt::Key_Up: next = moveCursor(MoveUp, mods); break;
        case Qt::Key_Down: next = moveCursor(MoveDown, mods); break;
        case Qt::Key_Tab: next = moveCursor(MoveNext, mods); break;
        default: next = moveCursor(MovePrevious, mods); break;
        }
        if (next.isValid() && next != currentIndex())
            setCurrentIndex(next);
        return true;
    }
    m_lastKey = quint16(key);
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !ctrl) {
        if (!CanEditAcceptKey(text.at(0))) {
            // A text cut at the column's length is said to be cut.
            const int maxLength = MaxTextLength(Col());
            if (maxLength > 0 && m_pending && !m_freshEdit && m_pendingText.size() >= maxLength) {
                Beep();
                SetApplicationHint(MaxLengthHint(maxLength));
            }
            return true; // dropped
        }
    }
    return false;
}

bool TMyEditGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!index.isValid() || !Selectable(index.column() + 1))
        return false;
    // A text typed into another cell, or left in a closed editor, is stored
    // before the view builds the editor: what storing runs (a box, a list)
    // then finds no editor half made. The rows may change meanwhile.
    const bool sameCell = m_editor && m_editor->isVisible() && m_pendingCol == index.column() + 1 &&
                          m_pendingRow == index.row() + 1;
    if (m_pending && !sameCell) {
        const QPersistentModelIndex at(index);
        const QPointer<TMyEditGrid> self(this);
        CommitEdit();
        if (!self || !at.isValid() || at != currentIndex())
            return false;
        return QTableWidget::edit(at, trigger, event);
    }
    return QTableWidget::edit(index, trigger, event);
}

void TMyEditGrid::keyPressEvent(QKeyEvent *event)
{
    const QPointer<TMyEditGrid> self(this);
    GridKeyDown(event->key(), event->modifiers());
    if (!self)
        return;
    if ((event->modifiers() & Qt::ControlModifier) &&
        (event->key() == Qt::Key_Insert || event->key() == Qt::Key_Delete)) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TMyEditGrid::hideEvent(QHideEvent *event)
{
    CommitEdit();
    QTableWidget::hideEvent(event);
}

bool TMyEditGrid::event(QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete)
        CommitEdit();
    return QTableWidget::event(event);
}

void TMyEditGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const int col = index.column() + 1;
        const int row = index.row() + 1;
        const quint8 kind = KindOf(col);
        const QRect rect = visualRect(index);
        if (kind == ckCheckBox) {
            CellClick(col, row, rect);
            event->accept();
            return;
        }
        if (kind == ckPopupList || kind == ckOwnerPopup) {
            // One cell height below the cell, counted from the window's frame.
            QWidget *owner = window();
            const QPoint inOwner = viewport()->mapTo(owner, rect.topLeft());
            const int bottom = inOwner.y() + rect.height();
            PopupX = owner->x() + inOwner.x() + 8;
            PopupY = owner->y() + 2 * bottom - inOwner.y() + 5;
            if (SetCellTextQuietly(col, row, QString()))
                RedrawCell(col, row);
            event->accept();
            return;
        }
    }
    QTableWidget::mousePressEvent(event);
}

void TMyEditGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableWidget::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index == currentIndex() &&
        state() != EditingState && !(m_editor && m_editor->isVisible()))
        edit(index);
}

void TMyEditGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const quint8 kind = index.isValid() ? KindOf(index.column() + 1) : quint8(ckText);
    if (event->button() == Qt::LeftButton && kind == ckCheckBox) {
        CellClick(index.column() + 1, index.row() + 1, visualRect(index));
        event->accept();
        return;
    }
    if (kind == ckCheckBox || kind == ckPopupList || kind == ckOwnerPopup) {
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}

bool TMyEditGrid::GridSelectCell(int col)
{
    return Selectable(col);
}

void TMyEditGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (m_redirecting || !current.isValid()) {
        QTableWidget::currentChanged(current, previous);
        return;
    }
    int col = current.column() + 1;
    int row = current.row() + 1;
    const QPointer<TMyEditGrid> self(this);
    const bool allowed = GridSelectCell(col);
    if (!allowed) {
        const int fromCol = previous.isValid() ? previous.column() + 1 : 0;
        const int fromRow = previous.isValid() ? previous.row() + 1 : row;
        int target = fromCol;
        if (col >= 1 && col < ColCount()) {
            const int step = col < fromCol ? -1 : 1;
            for (int c = col + step; c >= 1 && c < ColCount(); c += step)
                if (Selectable(c)) {
                    target = c;
                    break;
                }
        }
        if (target >= 1) {
            col = target;
            row = fromRow;
            m_redirecting = true;
            setCurrentIndex(model()->index(row - 1, col - 1));
            m_redirecting = false;
        } else {
            QTableWidget::currentChanged(current, previous);
        }
    } else {
        QTableWidget::currentChanged(current, previous);
    }
    // Opening the editor stores a pending text first, which may run a box:
    // the grid and its current cell are those after it.
    if (!self)
        return;
    if (currentIndex().isValid()) {
        col = currentIndex().column() + 1;
        row = currentIndex().row() + 1;
    }
    if (ComboEditor) {
        const quint8 kind = KindOf(col);
        if (kind == ckCombo && ComboEditor->parentWidget()) {
            const QRect rect = visualRect(model()->index(row - 1, col - 1));
            const QPoint at = viewport()->mapTo(ComboEditor->parentWidget(), rect.topLeft());
            ComboEditor->setGeometry(at.x() + ComboOffsetX + 1, at.y() + ComboOffsetY + 2, rect.width() + 1,
                                     rect.height() + 1);
            ComboEditor->show();
            ComboEditor->raise();
            ComboEditor->setFocus();
            QString text;
            GetCellText(col, row, text);
        } else {
            ComboEditor->hide();
        }
    }
    if (allowed) {
        m_selCol = col;
        m_selRow = row;
        m_selTopRow = TopRow();
    }
    MyCanISelectCell(col, row, TopRow());
}

bool TMyEditGrid::IsRowValid()
{
    // Without a current row (a grid with no rows yet) there is nothing to check.
    if (Row() < 1)
        return true;
    for (int c = 1; c < ColCount(); ++c) {
        if (!IsCellValid(c)) {
            MyMessageDlg(QString(),
                         GetLangText(QStringLiteral("Editovaný řádek není platný"),
                                     QStringLiteral("Current row is not valid")),
                         mtWarning, mbOK);
            return false;
        }
    }
    return true;
}

void TMyEditGrid::RefreshEditor()
{
    const int col = Col();
    if (col < 1 || col >= int(ColEditable.size()) || !ColEditable[col] || !m_editor)
        return;
    QString text;
    GetCellText(col, Row(), text);
    SetEditorText(m_editor, text);
}

void TMyEditGrid::SetEditorText(QLineEdit *editor, const QString &text)
{
    if (auto *input = dynamic_cast<const TMyEditGridInput *>(editor->validator()))
        const_cast<TMyEditGridInput *>(input)->Accept(text);
    editor->setText(text);
}

void TMyEditGrid::GotoCell(int col, int row)
{
    // Sets the cell directly, as the editors expect, without the select rules.
    m_redirecting = true;
    setCurrentCell(row - 1, col - 1);
    m_redirecting = false;
}

int TMyEditGrid::NextEditableCol()
{
    const int col = Col();
    if (col <= 0 || col >= ColCount() - 1)
        return -1;
    for (int c = 1; c < ColCount(); ++c)
        if (Selectable(c))
            return c;
    return -1;
}

void TMyEditGrid::ScrollRowIntoView(int row)
{
    if (row < TopRow() || row >= TopRow() + VisibleRowCount())
        SetTopRow(std::max(row - VisibleRowCount() + 1, 1));
}

bool TMyEditGrid::FindInColumn(int col, const QString &text, bool fromTop)
{
    return Search(text, fromTop, col, col, true);
}

bool TMyEditGrid::FindText(const QString &text, bool fromTop)
{
    return Search(text, fromTop, 1, ColCount() - 1, false);
}

bool TMyEditGrid::Search(const QString &text, bool fromTop, int firstCol, int lastCol, bool whole)
{
    if (fromTop)
        LastFoundRow = 0;
    const QString wanted = UpperCaseCz(text);
    for (int r = LastFoundRow + 1; r < RowCount(); ++r) {
        for (int c = firstCol; c <= lastCol; ++c) {
            QString cell;
            GetCellText(c, r, cell);
            const QString upper = UpperCaseCz(cell);
            if (whole ? upper != wanted : !upper.contains(wanted))
                continue;
            ScrollRowIntoView(r);
            // A hit in a read-only column of the whole-row search is only shown.
            if (whole || (c < int(ColEditable.size()) && ColEditable[c])) {
                GotoCell(c, r);
                RefreshEditor();
            }
            LastFoundRow = r;
            LastSearchText = text;
            return true;
        }
    }
    MyMessageDlg(QString(), GetLangText(QStringLiteral("Nenalezeno"), QStringLiteral("Not found")), mtInformation,
                 mbOK);
    return false;
}

// --- painting

void TMyEditGrid::DrawCell(QPainter *painter, int col, int row, const QRect &rect)
{
    if (m_drawingSuppressed)
        return;
    m_canvas = painter;
    m_cellRect = rect;
    m_cellCol = col;
    m_cellRow = row;
    QString text;
    GetCellText(col, row, text);
    DrawCellText(text);
    m_canvas = nullptr;
}

void TMyEditGrid::DrawCellText(const QString &text)
{
    QPainter *p = m_canvas;
    if (!p)
        return;
    const int col = m_cellCol;
    const int row = m_cellRow;
    const QRect &r = m_cellRect;
    // Column 0 is the fixed column whatever the row flags in ColKind[0] say.
    const quint8 kind = KindOf(col);
    if (row == 0 || (kind != ckCheckBox && kind != ckOwnerPopup)) {
        p->save();
        QColor color = palette().color(QPalette::Text);
        if (row > 0 && col < int(ColEditable.size()) && !ColEditable[col] && col > 0)
            color = Qt::gray;
        if (TextColor.isValid())
            color = TextColor;
        if (row == 0) {
            QFont f = p->font();
            f.setPixelSize(HeaderPixelSize);
            p->setFont(f);
        }
        p->setPen(color);
        p->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        p->restore();
        if (row > 0 && kind == ckPopupList) {
            const int side = r.height();
            const QRect b(r.right() + 1 - side, r.top(), side, side);
            p->save();
            p->fillRect(b, palette().color(QPalette::Button));
            p->setPen(Qt::white);
            p->drawLine(b.topLeft(), b.topRight());
            p->drawLine(b.topLeft(), b.bottomLeft());
            p->setPen(Qt::gray);
            p->drawLine(b.bottomLeft(), b.bottomRight());
            p->drawLine(b.topRight(), b.bottomRight());
            p->setPen(Qt::black);
            const QPoint c = b.center();
            for (int dx : {-3, 0, 3})
                p->drawPoint(c.x() + dx, c.y() + 2);
            p->restore();
        }
    }
    if (row > 0 && col > 0 && kind == ckCheckBox) {
        DrawCheckBox(TextToBool(text));
    } else if (row > 0 && col > 0 && kind == ckOwnerPopup) {
        QString again;
        GetCellText(col, row, again);
    }
}

void TMyEditGrid::DrawCheckBox(bool checked)
{
    QPainter *p = m_canvas;
    if (!p)
        return;
    const int col = m_cellCol;
    const bool editable = col >= 0 && col < int(ColEditable.size()) && ColEditable[col];
    const QColor line = editable ? QColor(Qt::black) : QColor(Qt::gray);
    const QRect box(m_cellRect.center().x() - 5, m_cellRect.center().y() - 5, 11, 11);
    p->save();
    p->setPen(line);
    p->setBrush(Qt::NoBrush);
    p->drawRect(box.adjusted(0, 0, -1, -1));
    p->setPen(checked ? line : QColor(Qt::white));
    p->drawLine(box.topLeft(), box.bottomRight());
    p->drawLine(box.bottomLeft(), box.topRight());
    p->restore();
}

void TMyEditGrid::RedrawCell(int col, int row)
{
    if (row == 0)
        horizontalHeader()->viewport()->update();
    else if (col == 0)
        verticalHeader()->viewport()->update();
    else
        viewport()->update(visualRect(model()->index(row - 1, col - 1)));
}

void TMyEditGrid::RedrawRow(int row)
{
    for (int c = 1; c < ColCount(); ++c)
        RedrawCell(c, row);
}

// --- column widths

QString TMyEditGrid::GridClassName() const
{
    QString name = QString::fromLatin1(metaObject()->className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

void TMyEditGrid::SaveGridColumnWidths(TMyEditGrid *grid, const QString &keyName)
{
    auto reg = RegistrySettings();
    reg->beginGroup(QStringLiteral("Grids/") + keyName);
    QList<std::pair<QString, QVariant>> columns;
    QSet<QString> shown;
    for (int c = 0; c < grid->ColCount(); ++c) {
        QString title;
        grid->GetCellText(c, 0, title);
        columns.append({title, grid->ColWidth(c)});
        shown.insert(title);
    }
    // Columns that another page of the grid shows keep their saved widths.
    for (int c = 0; reg->contains(QStringLiteral("width") + QString::number(c)); ++c) {
        const QVariant title = reg->value(QStringLiteral("title") + QString::number(c));
        if (title.isValid() && !shown.contains(title.toString()))
            columns.append({title.toString(), reg->value(QStringLiteral("width") + QString::number(c))});
    }
    reg->remove(QString());
    for (qsizetype c = 0; c < columns.size(); ++c) {
        reg->setValue(QStringLiteral("width") + QString::number(c), columns[c].second);
        reg->setValue(QStringLiteral("title") + QString::number(c), columns[c].first);
    }
    reg->endGroup();
}

void TMyEditGrid::LoadGridColumnWidths(TMyEditGrid *grid, const QString &keyName)
{
    auto reg = RegistrySettings();
    reg->beginGroup(QStringLiteral("Grids/") + keyName);
    // A grid whose columns change with its page keeps each width with its
    // column's title: a width goes to the column of that title, wherever
    // it stands now. Widths saved without titles go by position.
    QHash<QString, QList<int>> byTitle;
    bool titled = false;
    // No column wider than the screen: a damaged entry would make the grid
    // (and its window) unusable.
    const int room = AvailableAreaAt(grid->mapToGlobal(QPoint(0, 0))).width();
    const auto stored = [&reg, room](int c, bool &ok) {
        const int w = reg->value(QStringLiteral("width") + QString::number(c)).toInt(&ok);
        return room > 0 ? std::min(w, room) : w;
    };
    for (int c = 0; reg->contains(QStringLiteral("width") + QString::number(c)); ++c) {
        bool ok = false;
        const int w = stored(c, ok);
        const QVariant title = reg->value(QStringLiteral("title") + QString::number(c));
        titled = titled || title.isValid();
        if (ok && w >= 0 && title.isValid())
            byTitle[title.toString()] << w;
    }
    for (int c = 0; c < grid->ColCount(); ++c) {
        if (titled) {
            QString title;
            grid->GetCellText(c, 0, title);
            QList<int> &widths = byTitle[title];
            if (!widths.isEmpty())
                grid->SetColWidth(c, widths.takeFirst());
            continue;
        }
        bool ok = false;
        const int w = stored(c, ok);
        if (ok && w >= 0)
            grid->SetColWidth(c, w);
    }
    reg->endGroup();
}

} // namespace vesk
