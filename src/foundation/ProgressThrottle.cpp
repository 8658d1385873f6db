#include "foundation/ProgressThrottle.h"

#include "foundation/ScopeGuard.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace vesk {

namespace {
bool g_processing = false;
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
    const QEventLoop::ProcessEventsFlags flags = userInput
        ? QEventLoop::ProcessEventsFlags(QEventLoop::AllEvents)
        : QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
    QCoreApplication::processEvents(flags);
}

void ProcessProgressEvents()
{
    static TProgressThrottle throttle;
    throttle.ProcessEvents(true);
}

} // namespace vesk
