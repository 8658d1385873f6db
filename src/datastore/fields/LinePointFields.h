#pragma once
// Field offsets of the map line point record (kind 8) the record layer keys on;
// offsets count from the record start, the five-byte header included.
// The names are defined in LinePointFields.cpp from the numbers of
// datastore/offsets/LinePointOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace LinePointField {
extern const int Stage;    // 16-bit
extern const int LineNo;   // 16-bit
extern const int VertexNo; // 16-bit
extern const int X;       // real6, map mm
extern const int Y;       // real6, map mm
} // namespace LinePointField

} // namespace vesk
