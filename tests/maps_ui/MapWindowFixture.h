#pragma once
// A fixture event with the course options the map drawing reads, and the map
// window over it, for the map window, bar and comment tests.
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "maps/MapTools.h"
#include "maps/ui/MapForm.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

namespace vesk::test {

inline void SetMapOptions()
{
    SetReal(EventBuf, EventField::CourseCircleDiameter, 5.5);
    SetReal(EventBuf, EventField::CourseFontHeight, 5.0);
    SetReal(EventBuf, EventField::ControlCircleDiameter, 4.0);
    SetReal(EventBuf, EventField::ControlFontHeight, 3.0);
    SetReal(EventBuf, EventField::CourseLineWidth, 0.35);
    SetReal(EventBuf, EventField::ControlLineGap, 1.0);
    EventBuf[EventField::ShowAllControls] = 1;
    EventBuf[EventField::ShowCodes] = 1;
    SetStageMapScale(1, 10);
    SetStageMapScale(2, 10);
    MapEditMode = 2;
    MapObjectType = 1;
}

// Colours as the event keeps them, $00BBGGRR.
inline QRgb Bgr(quint32 bgr) { return qRgb(int(bgr & 0xFF), int(bgr >> 8 & 0xFF), int(bgr >> 16 & 0xFF)); }

inline QImage Grab(TMapForm &map)
{
    map.RefreshView();
    return map.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of the colour within the square of half-size r around (x, y).
inline int CountColour(const QImage &image, QPoint at, int r, QRgb colour)
{
    int n = 0;
    for (int y = std::max(0, at.y() - r); y <= std::min(image.height() - 1, at.y() + r); ++y)
        for (int x = std::max(0, at.x() - r); x <= std::min(image.width() - 1, at.x() + r); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

inline void SendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

} // namespace vesk::test
