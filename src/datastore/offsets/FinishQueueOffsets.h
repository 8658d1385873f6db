#pragma once
// Byte offsets of the finish-queue record (kind 16, 23 bytes);
// offsets count from the record start, the five-byte header included.
// The numbers only: most code includes datastore/fields/FinishQueueFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace FinishQueueOffset {
constexpr int Stage = 5;       // 16-bit
constexpr int FinishNo = 7;    // byte
constexpr int Status = 8;      // byte
constexpr int Position = 9;    // 16-bit
constexpr int Time = 11;       // packed time
constexpr int RunId = 15;      // 32-bit
} // namespace FinishQueueOffset

} // namespace vesk
