#pragma once
// Field offsets of the run record (kind 13, 91 bytes): whose run it is (competitor,
// class, stage, team and leg), its card and its times, which most of the program
// reads. The other fields have headers of their own (Run*Fields.h); offsets count
// from the record start, the five-byte header included.
// The names are defined in RunFields.cpp from the numbers of
// datastore/offsets/RunOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace RunField {
extern const int CompetitorId; // 16-bit
extern const int Stage;        // 16-bit
extern const int ClassId;      // 16-bit
extern const int TeamId;      // 16-bit
extern const int Leg;         // byte
extern const int StartTime;   // packed time
extern const int FinishTime;  // packed time
extern const int RunTime;     // packed time or state
extern const int CardNo;      // 32-bit signed
} // namespace RunField

} // namespace vesk
