#pragma once
// Paces the progress of long work. A loop asks at every row; the progress
// bar paints, and the loops that offer Abort or Stop process the events so
// the button answers, only about 30 times a second: doing either at every
// row costs far more than the rows themselves.
#include <QElapsedTimer>

namespace vesk {

class TProgressThrottle {
public:
    static constexpr qint64 IntervalMs = 33;

    // True at the first call and then once the interval has passed since it
    // was last true.
    bool Due();

    // Processes all waiting events when due; true when it did. An event
    // handler that itself reaches a throttle processes nothing: no nesting.
    bool ProcessEvents();

private:
    QElapsedTimer m_clock;
};

// The throttle of the loops that let the user's Abort or Stop through (map
// output, archive exports, uploads): all events, about 30 times a second.
void ProcessProgressEvents();

} // namespace vesk
