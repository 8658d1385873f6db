#pragma once
// Runs an action when the scope ends: the restorers of the data layer (table
// modes, cancelled edits, half-written files) without hand-written catch blocks.
#include <exception>
#include <utility>

namespace vesk {

template <class F>
class TScopeGuard {
public:
    explicit TScopeGuard(F action) : m_action(std::move(action)), m_uncaught(std::uncaught_exceptions()) {}
    TScopeGuard(const TScopeGuard &) = delete;
    TScopeGuard &operator=(const TScopeGuard &) = delete;
    // On a normal end a failing action raises its error; while an error is
    // already on its way out, the first error is the one the caller sees.
    ~TScopeGuard() noexcept(false)
    {
        if (!m_active)
            return;
        if (std::uncaught_exceptions() > m_uncaught) {
            try {
                m_action();
            } catch (...) {
            }
        } else {
            m_action();
        }
    }
    // The work succeeded: nothing to undo.
    void Dismiss() { m_active = false; }

private:
    F m_action;
    int m_uncaught;
    bool m_active = true;
};

} // namespace vesk
