#pragma once
// Byte offsets of the class record (kind 4, 1327 bytes): its stages, name,
// courses and number of competitors. The other fields have headers of their own
// (Class*Offsets.h); offsets count from the record start, the five-byte header
// included.
// The numbers only: most code includes datastore/fields/ClassFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ClassOffset {
// Names other parts of the program use for a field are noted beside it.
constexpr int StageSet = 5;                                        // 16-bit, bit s = runs in stage s
constexpr int Name = 10;                                           // text 30
constexpr int CourseId(int s) { return 39 + 2 * s; }               // signed 16-bit, 0 none (also StageCourse)
constexpr int CompetitorCount = 61;                                // 16-bit (teams in a relay stage)
} // namespace ClassOffset

} // namespace vesk
