#pragma once
// Field offsets of the run record (kind 13): the start draw (sequence, requests,
// groups, start number, number in the class, line).
// The names are defined in RunStartFields.cpp from the numbers of
// datastore/offsets/RunStartOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace RunField {
extern const int StartSeq;    // 32-bit signed
extern const int StartReq;    // 32-bit signed
extern const int StartReq2;   // 32-bit signed
extern const int RankReq;     // byte
extern const int WildCard;    // byte
extern const int StartGroup;  // byte
extern const int StartNo;     // text 8
extern const int NoInClass;   // 16-bit
extern const int Line;        // 16-bit
} // namespace RunField

} // namespace vesk
