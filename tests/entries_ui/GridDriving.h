#pragma once
// Driving the editing grids of the entries windows: typing (GridTyping.h),
// activating the window, clicks and the header texts.
#include "GridTyping.h"

#include <QApplication>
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

inline void Click(TMyEditGrid *grid, int col, int row)
{
    const QRect r = grid->visualRect(grid->model()->index(row - 1, col - 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

inline QStringList Headers(TMyEditGrid *grid, int first = 1)
{
    QStringList texts;
    for (int c = first; c < grid->ColCount(); ++c)
        texts << Cell(grid, c, 0);
    return texts;
}

} // namespace vesk::test
