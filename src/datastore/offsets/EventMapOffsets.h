#pragma once
// Byte offsets of the event settings record (kind 1): the map of each stage
// (template file, scale, corner).
// The numbers only: most code includes datastore/fields/EventMapFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
constexpr int StageMapCornerX(int s) { return 413 + 6 * s; }    // real6, mm
constexpr int StageMapCornerY(int s) { return 473 + 6 * s; }    // real6, mm
constexpr int StageTemplatePath(int s) { return 459 + 80 * s; } // text 79
constexpr int StageMapScale(int s) { return 1333 + 6 * s; }     // real6, thousands (15 = 1:15000)
} // namespace EventOffset

} // namespace vesk
