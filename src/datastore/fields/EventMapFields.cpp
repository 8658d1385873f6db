// The field offsets of EventMapFields.h, from the numbers of EventMapOffsets.h.
#include "datastore/fields/EventMapFields.h"
#include "datastore/offsets/EventMapOffsets.h"

namespace vesk {

namespace EventField {
int StageMapCornerX(int s) { return EventOffset::StageMapCornerX(s); }
int StageMapCornerY(int s) { return EventOffset::StageMapCornerY(s); }
int StageTemplatePath(int s) { return EventOffset::StageTemplatePath(s); }
int StageMapScale(int s) { return EventOffset::StageMapScale(s); }
} // namespace EventField

} // namespace vesk
