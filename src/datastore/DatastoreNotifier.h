#pragma once
// The notifications of this area that windows listen to. A window connects
// with itself as the context, so Qt disconnects it when the window closes;
// with no window listening, emitting does nothing.
#include <QObject>

namespace vesk {

class TDatastoreNotifier : public QObject {
    Q_OBJECT

signals:
    // The fees of the club in ClubBuf changed; the competitors editor shows
    // its fee summary again.
    void ClubFeesChanged();
};

TDatastoreNotifier &DatastoreNotifier();

} // namespace vesk
