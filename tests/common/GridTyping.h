#pragma once
// Driving an editing grid from a test: typing into a cell as the user does,
// and reading a cell's text.
#include "foundation/ui/EditGrid.h"

#include <QLineEdit>
#include <QTest>

namespace vesk::test {

inline QWidget *KeyTarget(TMyEditGrid *grid)
{
    QLineEdit *editor = grid->InplaceEditor();
    return editor && editor->isVisible() ? static_cast<QWidget *>(editor) : grid;
}

// Types into a cell (replacing its text) and commits with Enter.
inline void Type(TMyEditGrid *grid, int col, int row, const QString &text)
{
    grid->GotoCell(col, row);
    if (QLineEdit *editor = grid->InplaceEditor())
        editor->selectAll();
    // The first key may open the editor: each key goes to the widget that
    // has the focus then.
    for (const QChar c : text)
        QTest::keyClick(KeyTarget(grid), c.toLatin1());
    // Nothing typed empties the cell.
    if (text.isEmpty()) {
        QTest::keyClick(KeyTarget(grid), Qt::Key_Delete);
        QTest::keyClick(KeyTarget(grid), Qt::Key_Backspace);
    }
    QTest::keyClick(KeyTarget(grid), Qt::Key_Return);
}

inline QString Cell(TMyEditGrid *grid, int col, int row)
{
    QString text;
    grid->GetCellText(col, row, text);
    return text;
}

} // namespace vesk::test
