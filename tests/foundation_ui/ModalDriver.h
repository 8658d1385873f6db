#pragma once
// Drives the next modal dialog or pop-up of a test from inside its event loop.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace vesk::test {

// Calls act with the dialog once it is open (waits up to about two seconds).
inline void OnNextModal(std::function<void(QWidget *)> act, int triesLeft = 200)
{
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        QWidget *w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        if (w && w->isVisible())
            act(w);
        else if (triesLeft > 0)
            OnNextModal(std::move(act), triesLeft - 1);
    });
}

} // namespace vesk::test
