// The field offsets of FinishQueueFields.h, from the numbers of FinishQueueOffsets.h.
#include "datastore/fields/FinishQueueFields.h"
#include "datastore/offsets/FinishQueueOffsets.h"

namespace vesk {

namespace FinishQueueField {
const int Stage = FinishQueueOffset::Stage;
const int FinishNo = FinishQueueOffset::FinishNo;
const int Status = FinishQueueOffset::Status;
const int Position = FinishQueueOffset::Position;
const int Time = FinishQueueOffset::Time;
const int RunId = FinishQueueOffset::RunId;
} // namespace FinishQueueField

} // namespace vesk
