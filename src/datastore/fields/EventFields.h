#pragma once
// Field offsets of the event settings record (kind 1, 4064 bytes): the event
// and its stages. The other settings of the record have headers of their own
// (Event*Fields.h); offsets count from the record start, the five-byte header
// included.
// The names are defined in EventFields.cpp from the numbers of
// datastore/offsets/EventOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
// Other parts of the program know several of these fields by other names;
// those names are noted beside the field so a search finds it here.

extern const int EventName;                                    // text 40
int StageDates(int s);          // day, month, year: 3 x 16-bit
int StageRelay(int s);             // boolean (also RelayStage)
extern const int StagePlaces;                               // text 99, "|" after each stage
extern const int StageCourseSetters;                        // text 99
// Clock times of stage s (hour, minute, second, hundredths), p = 1..10;
// p = 1 is the stage's zero time (also StageZeroTime).
int StageClockTime(int s, int p);
int StageZeroHour(int s);
int StageZeroMinute(int s);
int StageZeroSecond(int s);
extern const int SavedStage;                                // 16-bit
extern const int StageCount;                                // 16-bit, 1..10
extern const int EventKind;                                 // 0 multistage, 1 series (also MultistageKind)
extern const int CreatedByVersion;                          // 16-bit
extern const int SaveReserved;                              // 0 on every save
} // namespace EventField

} // namespace vesk
