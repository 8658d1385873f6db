// The field offsets of ClassResultFields.h, from the numbers of ClassResultOffsets.h.
#include "datastore/fields/ClassResultFields.h"
#include "datastore/offsets/ClassResultOffsets.h"

namespace vesk {

namespace ClassField {
int ResultKind(int s) { return ClassOffset::ResultKind(s); }
// The result is a position in the record, not the limit itself.
int TimeLimit(int s) { return ClassOffset::TimeLimit(s); }
int Loss(int s) { return ClassOffset::Loss(s); }
int TimePrecision(int s) { return ClassOffset::TimePrecision(s); }
int EarlyEnd(int s) { return ClassOffset::EarlyEnd(s); }
int ValidStage(int s) { return ClassOffset::ValidStage(s); }
int ReadoutCount(int s) { return ClassOffset::ReadoutCount(s); }
int HandedOut(int s) { return ClassOffset::HandedOut(s); }
int ResultsClosed(int s) { return ClassOffset::ResultsClosed(s); }
// One value serves all stages, so this is a constant. With 2 stored here, 3 mistakes cost 3 x 2 =
// 6 minutes.
const int PenaltyMinutes = ClassOffset::PenaltyMinutes;
} // namespace ClassField

} // namespace vesk
