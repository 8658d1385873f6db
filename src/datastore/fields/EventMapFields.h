#pragma once
// Field offsets of the event settings record (kind 1): the map of each stage
// (template file, scale, corner).
// The names are defined in EventMapFields.cpp from the numbers of
// datastore/offsets/EventMapOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
int StageMapCornerX(int s);    // real6, mm
int StageMapCornerY(int s);    // real6, mm
int StageTemplatePath(int s); // text 79
int StageMapScale(int s);     // real6, thousands (15 = 1:15000)
} // namespace EventField

} // namespace vesk
