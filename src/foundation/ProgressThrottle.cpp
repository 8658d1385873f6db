#include "foundation/ProgressThrottle.h"

#include "foundation/ScopeGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>

namespace vesk {

namespace {

bool g_processing = false;

// While work without a Cancel lets the windows repaint, a window closed
// meanwhile (its title bar's button, a queued close) closes only after the
// work: closing it would close the event or the very window under the work.
class TCloseLater : public QObject {
public:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        // The object is the context: the call goes with it if it is deleted.
        QMetaObject::invokeMethod(
            object, [object] { QMetaObject::invokeMethod(object, "close", Qt::DirectConnection); },
            Qt::QueuedConnection);
        return true;
    }
};

} // namespace

bool TProgressThrottle::Due()
{
    if (m_clock.isValid() && m_clock.elapsed() < IntervalMs)
        return false;
    m_clock.start();
    return true;
}

bool TProgressThrottle::ProcessEvents(bool userInput)
{
    if (!Due())
        return false;
    ProcessEventsNow(userInput);
    return true;
}

void TProgressThrottle::ProcessEventsNow(bool userInput)
{
    m_clock.start();
    if (g_processing || !QCoreApplication::instance())
        return;
    g_processing = true;
    const TScopeGuard done([] { g_processing = false; });
    if (userInput) {
        QCoreApplication::processEvents();
        return;
    }
    TCloseLater closeLater;
    QCoreApplication::instance()->installEventFilter(&closeLater);
    const TScopeGuard removeFilter([&closeLater] { QCoreApplication::instance()->removeEventFilter(&closeLater); });
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers
                                    | QEventLoop::X11ExcludeTimers);
}

void ProcessProgressEvents()
{
    static TProgressThrottle throttle;
    throttle.ProcessEvents(true);
}

} // namespace vesk
