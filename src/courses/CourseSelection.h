#pragma once
// What the description sheets, the control cards and the map output load
// next: the course or class chosen in the lists (list positions, 0 none) and
// the team, leg, map part and variant of a relay entry. The loaders take
// these values as arguments; the builders set them before each sheet or card
// and leave them as the last one set them.
#include "courses/RecordList.h"
#include "datastore/DataV.h"

namespace vesk {

struct TCourseSelection {
    // The list choices live with the record list; these name them here.
    qint32 &ChosenCourse = SelectedCourseOrdinal;
    qint32 &ChosenClass = SelectedClassOrdinal;
    int TeamNumber = -1; // -1: a course, not a class
    int Leg = 0;
    int Part = 0;        // the part between map exchanges, 0 the whole course
    int Variant = 0;
    // The control group entered last.
    int &LastGroup = LastGroupNo;
};

extern TCourseSelection CourseSelection;

} // namespace vesk
