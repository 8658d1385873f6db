// The field offsets of RunFields.h, from the numbers of RunOffsets.h.
#include "datastore/fields/RunFields.h"
#include "datastore/offsets/RunOffsets.h"

namespace vesk {

namespace RunField {
const int CompetitorId = RunOffset::CompetitorId;
const int Stage = RunOffset::Stage;
const int ClassId = RunOffset::ClassId;
const int TeamId = RunOffset::TeamId;
const int Leg = RunOffset::Leg;
const int StartTime = RunOffset::StartTime;
const int FinishTime = RunOffset::FinishTime;
const int RunTime = RunOffset::RunTime;
const int CardNo = RunOffset::CardNo;
} // namespace RunField

} // namespace vesk
