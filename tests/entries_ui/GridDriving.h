#pragma once
// Driving the editing grids of the entries windows with keys and clicks.
#include "foundation/ui/EditGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace vesk::test {

// Makes the window active and puts the keyboard on the grid.
inline void Activate(QWidget *form, TMyEditGrid *grid)
{
    form->show();
    QApplication::setActiveWindow(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    grid->setFocus();
}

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
    for (const QChar c : text)
        QTest::keyClick(KeyTarget(grid), c.toLatin1());
    if (text.isEmpty()) {
        QTest::keyClick(KeyTarget(grid), Qt::Key_Delete);
        QTest::keyClick(KeyTarget(grid), Qt::Key_Backspace);
    }
    QTest::keyClick(KeyTarget(grid), Qt::Key_Return);
}

inline void Click(TMyEditGrid *grid, int col, int row)
{
    const QRect r = grid->visualRect(grid->model()->index(row - 1, col - 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

inline QString Cell(TMyEditGrid *grid, int col, int row)
{
    QString text;
    grid->GetCellText(col, row, text);
    return text;
}

inline QStringList Headers(TMyEditGrid *grid, int first = 1)
{
    QStringList texts;
    for (int c = first; c < grid->ColCount(); ++c)
        texts << Cell(grid, c, 0);
    return texts;
}

} // namespace vesk::test
