#pragma once
// Field offsets of the class record (kind 4): relay teams, variants, combined
// legs, omitted legs and maps.
// The names are defined in ClassCourseFields.cpp from the numbers of
// datastore/offsets/ClassCourseOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ClassField {
extern const int TeamVariantCount;                               // 16-bit
int EmitFlag(int s);               // 16-bit, 1 = set
int TextDescriptions(int s);
int TeamKind(int s);
int CombinedCourse(int s, int i);  // course of combined leg i
int CombinedSourceLeg(int s, int i);
int CombinedCount(int s);             // 0 = the stage's course is used
int OmittedLeg(int s, int j); // j 1..7, ended by 0 (also OmittedLegs)
int VariantsDrawn(int s);
int MapCount(int s);             // 16-bit
} // namespace ClassField

} // namespace vesk
