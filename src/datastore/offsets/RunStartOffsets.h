#pragma once
// Byte offsets of the run record (kind 13): the start draw (sequence, requests,
// groups, start number, number in the class, line).
// The numbers only: most code includes datastore/fields/RunStartFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace RunOffset {
constexpr int StartSeq = 23;    // 32-bit signed
constexpr int StartReq = 27;    // 32-bit signed
constexpr int StartReq2 = 31;   // 32-bit signed
constexpr int RankReq = 56;     // byte
constexpr int WildCard = 57;    // byte
constexpr int StartGroup = 58;  // byte
constexpr int StartNo = 59;     // text 8
constexpr int NoInClass = 75;   // 16-bit
constexpr int Line = 77;        // 16-bit
} // namespace RunOffset

} // namespace vesk
