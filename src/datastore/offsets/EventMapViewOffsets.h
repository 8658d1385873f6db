#pragma once
// Byte offsets of the event settings record (kind 1): the map window (zoom,
// scroll, locks, what it shows).
// The numbers only: most code includes datastore/fields/EventMapViewFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
constexpr int MapLockControls = 253;                            // map window setting, 1
constexpr int StageLocked(int s) { return 253 + s; }            // boolean: point objects locked on the map
constexpr int ShowAllControls = 274;                            // map: show all controls, 1
constexpr int ShowCodes = 275;                                  // map: show codes, 1
constexpr int StageZoom(int s) { return 273 + 6 * s; }          // real6
constexpr int StageScrollX(int s) { return 335 + 4 * s; }       // 32-bit
constexpr int StageScrollY(int s) { return 375 + 4 * s; }       // 32-bit
constexpr int BackgroundStages = 2023;                          // 16-bit, bit s = stage s
constexpr int DimmedMap = 2025;                                 // boolean
} // namespace EventOffset

} // namespace vesk
