#pragma once
// Byte offsets of the class record (kind 4): the start draw (first start,
// numbers, interval, method, vacancies, groups).
// The numbers only: most code includes datastore/fields/ClassStartFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ClassOffset {
constexpr int VacantCount = 155;                                   // 16-bit
constexpr int DrawGroupCount = 159;                                // 16-bit
constexpr int FirstStart(int s) { return 681 + 6 * s; }            // real6 minutes.seconds
constexpr int FirstStartNo(int s) { return 745 + 2 * s; }          // 16-bit
constexpr int StartInterval(int s) { return 763 + 6 * s; }         // real6
constexpr int LastStart(int s) { return 823 + 6 * s; }             // real6
constexpr int ChaseEnd = 909;                                      // 16-bit
constexpr int DrawMethod(int s) { return 910 + s; }
constexpr int StartTimesDrawn(int s) { return 920 + s; }           // set by the start draw
constexpr int VacantPlacing = 941;                                 // 16-bit
constexpr int ClassGroup = 953;
constexpr int GroupOrder = 973;
constexpr int Advancing(int s) { return 982 + s; }                 // also StageCapacity
} // namespace ClassOffset

} // namespace vesk
