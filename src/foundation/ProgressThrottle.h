#pragma once
// Paces the event processing of long work. A loop asks at every row; the
// events are processed, so the windows repaint and an Abort or Stop button
// answers, only about 30 times a second: processing them (and painting a
// progress bar) at every row costs far more than the rows themselves.
#include <QElapsedTimer>

namespace vesk {

class TProgressThrottle {
public:
    static constexpr qint64 IntervalMs = 33;

    // True at the first call and then once the interval has passed since it
    // was last true.
    bool Due();
    // The next Due() is true.
    void Restart() { m_clock.invalidate(); }

    // Processes the waiting events when due; true when it did. Without user
    // input the user's clicks and keys wait until the work ends, as they did
    // while it held the event loop: work that offers no Cancel must not see
    // another command start in its middle. Timers and sockets wait too, so
    // no polling or server request runs inside it, and a window closed
    // meanwhile closes after the work. An event handler that itself reaches
    // a throttle processes nothing: no nesting.
    bool ProcessEvents(bool userInput);
    // As ProcessEvents, at once.
    void ProcessEventsNow(bool userInput);

private:
    QElapsedTimer m_clock;
};

// The throttle of the loops that let the user's Abort or Stop through (map
// output, archive exports, uploads): all events, about 30 times a second.
void ProcessProgressEvents();

} // namespace vesk
