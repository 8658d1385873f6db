#pragma once
// Field offsets of the event settings record (kind 1): the map window (zoom,
// scroll, locks, what it shows).
// The names are defined in EventMapViewFields.cpp from the numbers of
// datastore/offsets/EventMapViewOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
extern const int MapLockControls;                            // map window setting, 1
int StageLocked(int s);            // boolean: point objects locked on the map
extern const int ShowAllControls;                            // map: show all controls, 1
extern const int ShowCodes;                                  // map: show codes, 1
int StageZoom(int s);          // real6
int StageScrollX(int s);       // 32-bit
int StageScrollY(int s);       // 32-bit
extern const int BackgroundStages;                          // 16-bit, bit s = stage s
extern const int DimmedMap;                                 // boolean
} // namespace EventField

} // namespace vesk
