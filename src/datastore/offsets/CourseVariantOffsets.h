#pragma once
// Byte offsets of the course record (kind 3): maps, the marked route, variants,
// loops and map exchanges.
// The numbers only: most code includes datastore/fields/CourseVariantFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace CourseOffset {
constexpr int MapCount = 3544;           // 16-bit
constexpr int MarkedRoute = 3548;        // 16-bit line number
constexpr int VariantCount = 3550;       // 32-bit
constexpr int LoopExchange(int i) { return 3554 + 2 * (i - 1); }              // signed 16-bit, i 1..4
constexpr int LoopExchangeAfter(int i, int k) { return 3562 + 5 * (i - 1) + (k - 1); }
constexpr int ExtraMaps = 3582;          // 16-bit
constexpr int MapExchanges = 3584;       // 16-bit
constexpr int LoopPointCount = 3586;     // 16-bit: loop master points or fork sections
constexpr int VariantVersion = 3609;     // 2 for new courses
} // namespace CourseOffset

} // namespace vesk
