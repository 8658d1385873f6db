/*
 * Lets work through once 33 ms have passed since the last time, and processes waiting events at
 * that pace.
 */
#include "foundation/ProgressThrottle.h"

#include "foundation/ScopeGuard.h"

#include <QCoreApplication>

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

bool TProgressThrottle::ProcessEvents()
{
    // Due comes first, so it restarts the clock even when a nested call then processes nothing.
    if (!Due() || g_processing || !QCoreApplication::instance())
        return false;
    g_processing = true;
    const TScopeGuard done([] { g_processing = false; });
    QCoreApplication::processEvents();
    return true;
}

void ProcessProgressEvents()
{
    static TProgressThrottle throttle;
    throttle.ProcessEvents();
}

} // namespace vesk
