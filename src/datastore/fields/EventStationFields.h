#pragma once
// Field offsets of the event settings record (kind 1): the punching system and
// its readout stations (ports, speeds, which are on, the Emit finish control).
// The names are defined in EventStationFields.cpp from the numbers of
// datastore/offsets/EventStationOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
extern const int ReadoutPort1;                              // also StationPort1
extern const int ReadoutPort2;                              // also StationPort2
extern const int ReaderFlags;                               // byte: 1, 2, 4 switch stations 1-3 on
extern const int ReadoutBaud2;                              // also StationBaud2
extern const int ReadoutBaud1;                              // also StationBaud1
extern const int ReadoutPort3;                              // also StationPort3
extern const int ReadoutBaud3;                              // also StationBaud3
extern const int ElPunchType;                               // 0 none, 1 SPORTident, 2 EMIT (also PunchingSystem)
extern const int FinishControlCode;                         // 16-bit (the Emit finish control code)
} // namespace EventField

} // namespace vesk
