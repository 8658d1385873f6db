#pragma once
// Climb and descent typed leg by leg: the climb records of the current stage
// shown and stored in metres or in contours of the event's contour interval,
// and the course's climb worked out again after every change.
#include <QString>

#include <functional>

namespace vesk {

// The event's contour interval in metres, 1-255; a stored 0 counts as 1.
int ContourInterval();
void SetContourInterval(int metres);

// The climb from one point to the next as a cell shows it: in metres, or in
// whole contours; empty when the leg has no climb record.
QString LegClimbText(int fromCode, int toCode, bool contours, int interval);
// Stores the typed climb of the leg (a number of contours is multiplied by
// the interval) and works out the climb of the course of CurrentStage with
// that name again. False, after a message, when the text is refused.
bool SetLegClimb(const QString &courseName, int fromCode, int toCode, const QString &text, bool contours,
                 int interval);

} // namespace vesk
