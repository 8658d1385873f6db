#pragma once
// The notifications of this area that windows listen to. A window connects
// with itself as the context, so Qt disconnects it when the window closes;
// with no window listening, emitting does nothing.
#include <QObject>

namespace vesk {

class TFoundationNotifier : public QObject {
    Q_OBJECT

signals:
    // The application's hint changed; the main window's status line shows it.
    void ApplicationHintChanged();
    // The map window applied a zoom; the main window ticks its zoom item.
    void MapZoomChanged(double zoom);
};

TFoundationNotifier &FoundationNotifier();

} // namespace vesk
