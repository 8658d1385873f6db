#pragma once
// Field offsets of the class record (kind 4, 1327 bytes): its stages, name,
// courses and number of competitors. The other fields have headers of their own
// (Class*Fields.h); offsets count from the record start, the five-byte header
// included.
// The names are defined in ClassFields.cpp from the numbers of
// datastore/offsets/ClassOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ClassField {
// Names other parts of the program use for a field are noted beside it.
extern const int StageSet;                                        // 16-bit, bit s = runs in stage s
extern const int Name;                                           // text 30
int CourseId(int s);               // signed 16-bit, 0 none (also StageCourse)
extern const int CompetitorCount;                                // 16-bit (teams in a relay stage)
} // namespace ClassField

} // namespace vesk
