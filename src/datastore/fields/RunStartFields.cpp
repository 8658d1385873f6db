// The field offsets of RunStartFields.h, from the numbers of RunStartOffsets.h.
#include "datastore/fields/RunStartFields.h"
#include "datastore/offsets/RunStartOffsets.h"

namespace vesk {

namespace RunField {
const int StartSeq = RunOffset::StartSeq;
const int StartReq = RunOffset::StartReq;
const int StartReq2 = RunOffset::StartReq2;
const int RankReq = RunOffset::RankReq;
const int WildCard = RunOffset::WildCard;
const int StartGroup = RunOffset::StartGroup;
const int StartNo = RunOffset::StartNo;
const int NoInClass = RunOffset::NoInClass;
const int Line = RunOffset::Line;
} // namespace RunField

} // namespace vesk
