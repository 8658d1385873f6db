#pragma once
// Byte offsets of the event settings record (kind 1): the punching system and
// its readout stations (ports, speeds, which are on, the Emit finish control).
// The numbers only: most code includes datastore/fields/EventStationFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
constexpr int ReadoutPort1 = 3376;                              // also StationPort1
constexpr int ReadoutPort2 = 3377;                              // also StationPort2
constexpr int ReaderFlags = 3378;                               // byte: 1, 2, 4 switch stations 1-3 on
constexpr int ReadoutBaud2 = 3380;                              // also StationBaud2
constexpr int ReadoutBaud1 = 3381;                              // also StationBaud1
constexpr int ReadoutPort3 = 3434;                              // also StationPort3
constexpr int ReadoutBaud3 = 3435;                              // also StationBaud3
constexpr int ElPunchType = 3514;                               // 0 none, 1 SPORTident, 2 EMIT (also PunchingSystem)
constexpr int FinishControlCode = 3660;                         // 16-bit (the Emit finish control code)
} // namespace EventOffset

} // namespace vesk
