#pragma once
// Puts a test's own routine into a port member (or any replaceable
// std::function) and puts back what was there when the scope ends, also when
// a QVERIFY returns early:
//     TScopedPort seed(EntriesPorts.DrawSeed, [] { return 7u; });
// reset() puts it back earlier.
#include <functional>
#include <utility>

namespace vesk::test {

template <class F>
class TScopedPort {
public:
    // Keeps the member's routine and leaves the member as it is.
    explicit TScopedPort(F &port) : m_port(&port), m_saved(port) {}
    template <class G>
    TScopedPort(F &port, G &&replacement) : m_port(&port), m_saved(port)
    {
        port = F(std::forward<G>(replacement));
    }
    TScopedPort(const TScopedPort &) = delete;
    TScopedPort &operator=(const TScopedPort &) = delete;
    ~TScopedPort() { reset(); }

    // Puts back the kept routine now; later calls do nothing.
    void reset()
    {
        if (m_port)
            *m_port = std::move(m_saved);
        m_port = nullptr;
    }

private:
    F *m_port;
    F m_saved;
};

template <class F, class G>
TScopedPort(F &, G &&) -> TScopedPort<F>;

} // namespace vesk::test
