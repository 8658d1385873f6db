/*
 * Shows and stores the climb of single legs in the current stage, converting between stored metres
 * and typed contours. A stored change goes on to the course's total, worked out in CourseBuf and
 * written back. The Default functions supply callbacks that do nothing.
 */
#include "courses/ClimbEntry.h"

#include "courses/EditorCells.h"
#include "courses/Trate.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/TeamClimb.h"
#include "courses/CoursesPorts.h"
#include "datastore/fields/EventCourseSettingFields.h"

namespace vesk {

std::function<void()> DefaultShowCourseInfo()
{
    return [] {};
}
std::function<void(int fromCode, int toCode)> DefaultShowLegOnMap()
{
    return [](int, int) {};
}
std::function<void(const QString &name)> DefaultChooseToolBarCourse()
{
    return [](const QString &) {};
}

int ContourInterval()
{
    // The field is a byte; an interval of 0 would divide by zero.
    return qMax(1, int(EventBuf[EventField::ContourInterval]));
}

// The limits keep the value within the byte field. An unchanged value returns early and does not
// mark the event as modified.
void SetContourInterval(int metres)
{
    const quint8 value = quint8(qBound(1, metres, 255));
    if (EventBuf[EventField::ContourInterval] == value)
        return;
    EventBuf[EventField::ContourInterval] = value;
    DataModified = true;
}

QString LegClimbText(int fromCode, int toCode, bool contours, int interval)
{
    int climb = 0;
    if (!GetClimb(CurrentStage, fromCode, toCode, climb) || FindClimb(CurrentStage, fromCode, toCode) <= 0)
        return QString();
    // Whole division drops the rest: 23 m at an interval of 5 shows as 4 contours.
    return QString::number(contours ? climb / qMax(1, interval) : climb);
}

bool SetLegClimb(const QString &courseName, int fromCode, int toCode, const QString &text, bool contours,
                 int interval)
{
    const qint64 factor = contours ? qMax(1, interval) : 1;
    qint64 value = 0;
    // The record holds signed 16-bit metres.
    if (!CellWholeNumber(text, -32768 / factor, 32767 / factor, value))
        return false;
    if (fromCode == 0 || toCode == 0)
        return false;
    SetClimb(CurrentStage, fromCode, toCode, int(value * factor));
    const qint32 course = FindCourseByName(CurrentStage, courseName);
    // When no course has this name the leg's climb is still stored and the result is true.
    if (course > 0) {
        LoadRecordInPlace(rkCourse, course);
        CalcCourseLengthClimb(CourseBuf, false, true);
        WriteRecordBack(rkCourse);
        if (CoursesPorts.ShowCourseInfo)
            CoursesPorts.ShowCourseInfo();
    }
    return true;
}

} // namespace vesk
