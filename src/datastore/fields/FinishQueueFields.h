#pragma once
// Field offsets of the finish-queue record (kind 16, 23 bytes);
// offsets count from the record start, the five-byte header included.
// The names are defined in FinishQueueFields.cpp from the numbers of
// datastore/offsets/FinishQueueOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace FinishQueueField {
extern const int Stage;       // 16-bit
extern const int FinishNo;    // byte
extern const int Status;      // byte
extern const int Position;    // 16-bit
extern const int Time;       // packed time
extern const int RunId;      // 32-bit
} // namespace FinishQueueField

} // namespace vesk
