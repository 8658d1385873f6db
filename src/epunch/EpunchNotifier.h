#pragma once
// The notifications of this area that windows listen to. A window connects
// with itself as the context, so Qt disconnects it when the window closes;
// with no window listening, emitting does nothing.
#include <QObject>

namespace vesk {

class TEpunchNotifier : public QObject {
    Q_OBJECT

signals:
    // The count of tickets waiting on channel 1 changed; the finish window
    // shows it.
    void TicketBufferCountChanged(int count);
};

TEpunchNotifier &EpunchNotifier();

} // namespace vesk
