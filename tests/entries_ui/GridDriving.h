#pragma once
// Driving the editing grids of the entries windows: typing (GridTyping.h),
// activating the window, clicks and the header texts.
#include "GridTyping.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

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

// Calls act with the next modal window once it is the active window, as
// the user meets it: the window it took the focus from has lost it then.
inline void WhenModalActive(std::function<void(QWidget *)> act, int triesLeft = 3000)
{
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->isVisible() && (QApplication::activeWindow() == w || triesLeft == 0))
            act(w);
        else if (triesLeft > 0)
            WhenModalActive(std::move(act), triesLeft - 1);
    });
}

inline QStringList Headers(TMyEditGrid *grid, int first = 1)
{
    QStringList texts;
    for (int c = first; c < grid->ColCount(); ++c)
        texts << Cell(grid, c, 0);
    return texts;
}

} // namespace vesk::test
