#pragma once
// Field offsets of the class record (kind 4): the start draw (first start,
// numbers, interval, method, vacancies, groups).
// The names are defined in ClassStartFields.cpp from the numbers of
// datastore/offsets/ClassStartOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ClassField {
extern const int VacantCount;                                   // 16-bit
extern const int DrawGroupCount;                                // 16-bit
int FirstStart(int s);            // real6 minutes.seconds
int FirstStartNo(int s);          // 16-bit
int StartInterval(int s);         // real6
int LastStart(int s);             // real6
extern const int ChaseEnd;                                      // 16-bit
int DrawMethod(int s);
int StartTimesDrawn(int s);           // set by the start draw
extern const int VacantPlacing;                                 // 16-bit
extern const int ClassGroup;
extern const int GroupOrder;
int Advancing(int s);                 // also StageCapacity
} // namespace ClassField

} // namespace vesk
