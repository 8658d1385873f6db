#pragma once
// Byte offsets of the class record (kind 4): relay teams, variants, combined
// legs, omitted legs and maps.
// The numbers only: most code includes datastore/fields/ClassCourseFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ClassOffset {
constexpr int TeamVariantCount = 63;                               // 16-bit
constexpr int EmitFlag(int s) { return 69 + 2 * s; }               // 16-bit, 1 = set
constexpr int TextDescriptions(int s) { return 90 + s; }
constexpr int TeamKind(int s) { return 176 + s; }
constexpr int CombinedCourse(int s, int i) { return 371 + 10 * s + i; }  // course of combined leg i
constexpr int CombinedSourceLeg(int s, int i) { return 471 + 10 * s + i; }
constexpr int CombinedCount(int s) { return 581 + s; }             // 0 = the stage's course is used
constexpr int OmittedLeg(int s, int j) { return 604 + 7 * s + j; } // j 1..7, ended by 0 (also OmittedLegs)
constexpr int VariantsDrawn(int s) { return 930 + s; }
constexpr int MapCount(int s) { return 1274 + 2 * s; }             // 16-bit
} // namespace ClassOffset

} // namespace vesk
