/*
 * Works out from the ids in RunBuf which course a run has to follow and loads it into
 * CurrentCourse. A run with a team id goes through its team, its class and the class's course for
 * leg 1; otherwise the class and the run's number in it choose the variant. A record that can't be
 * loaded or is deleted ends the search with false.
 */
#include "courses/CourseOfRun.h"

#include "courses/CurrentCourse.h"
#include "datastore/ClassRecord.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunStartFields.h"
#include "datastore/fields/TeamFields.h"

namespace vesk {

bool LoadCourseOfRun()
{
    const int teamId = GetU16(RunBuf, RunField::TeamId);
    const int classId = GetU16(RunBuf, RunField::ClassId);
    const int leg = RunBuf[RunField::Leg];
    const int noInClass = GetU16(RunBuf, RunField::NoInClass);
    if (classId <= 0)
        return false;
    if (teamId > 0) {
        if (!LoadRecord(rkTeam, teamId) || IsRecordDeleted(rkTeam))
            return false;
        const int teamNo = GetI16(TeamBuf, TeamField::NoInClass);
        if (!LoadRecord(rkClass, classId) || IsRecordDeleted(rkClass))
            return false;
        const int course = ClassCourseOfLeg(CurrentStage, 1);
        if (course <= 0 || teamNo <= 0 || !LoadRecord(rkCourse, course) || IsRecordDeleted(rkCourse))
            return false;
        // A course with fewer than two legs is loaded by its own id; with more, class id, leg and
        // team number select it.
        if (CourseBuf[CourseField::Legs] < 2)
            LoadCourseByIdFlagsFirst(false, true, course, false, 1, 0, 1, 1);
        else
            LoadCourseByIdFlagsFirst(true, false, classId, false, 0, 0, leg, teamNo);
    } else {
        if (!LoadRecord(rkClass, classId) || IsRecordDeleted(rkClass))
            return false;
        LoadCourseByIdFlagsFirst(false, false, classId, false, 0, 0, 0, noInClass);
    }
    return CurrentCourse.Len > 0 || CurrentCourse.Controls > 0;
}

} // namespace vesk
