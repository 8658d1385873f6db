#pragma once
// The notifications of this area that windows listen to. A window connects
// with itself as the context, so Qt disconnects it when the window closes;
// with no window listening, emitting does nothing.
#include <QObject>

namespace vesk {

class TCoursesNotifier : public QObject {
    Q_OBJECT

signals:
    // Controls, courses or the calibration changed; the map window repaints.
    void MapViewChanged();
};

TCoursesNotifier &CoursesNotifier();

} // namespace vesk
