#pragma once
// Byte offsets of the event settings record (kind 1, 4064 bytes): the event
// and its stages. The other settings of the record have headers of their own
// (Event*Offsets.h); offsets count from the record start, the five-byte header
// included.
// The numbers only: most code includes datastore/fields/EventFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
// Other parts of the program know several of these fields by other names;
// those names are noted beside the field so a search finds it here.

constexpr int EventName = 5;                                    // text 40
constexpr int StageDates(int s) { return 40 + 6 * s; }          // day, month, year: 3 x 16-bit
constexpr int StageRelay(int s) { return 215 + s; }             // boolean (also RelayStage)
constexpr int StagePlaces = 2034;                               // text 99, "|" after each stage
constexpr int StageCourseSetters = 2134;                        // text 99
// Clock times of stage s (hour, minute, second, hundredths), p = 1..10;
// p = 1 is the stage's zero time (also StageZeroTime).
constexpr int StageClockTime(int s, int p) { return 2356 + 40 * s + 4 * p; }
constexpr int StageZeroHour(int s) { return 2360 + 40 * s; }
constexpr int StageZeroMinute(int s) { return 2361 + 40 * s; }
constexpr int StageZeroSecond(int s) { return 2362 + 40 * s; }
constexpr int SavedStage = 2835;                                // 16-bit
constexpr int StageCount = 2837;                                // 16-bit, 1..10
constexpr int EventKind = 3636;                                 // 0 multistage, 1 series (also MultistageKind)
constexpr int CreatedByVersion = 3639;                          // 16-bit
constexpr int SaveReserved = 3657;                              // 0 on every save
} // namespace EventOffset

} // namespace vesk
