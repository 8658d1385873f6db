#pragma once
// The table branch of the record layer: kinds 11-17 in the event's database
// when KindInTable is set for them.
#include "datastore/DataV.h"
#include "platform/db/DbTable.h"

namespace vesk {

// Sets CurrentStage to 1 and installs the table branch in the record layer
// and the clearing routines of kinds 11-17; called once at program start.
void InitTableUnits();

// The table object of a kind 11-17; null for other kinds.
db::TDbTable *KindTable(TRecordKind kind);
// Defines and creates the kind's table in the open database.
void DefineKindTable(TRecordKind kind);
// Rebuilds the indexes of the kind's table.
void ReindexKindTable(TRecordKind kind);

// The run of that stage, card and card use on the index "StageNoChipNo";
// the table ends on its primary index standing on the found run. The run ID
// or -1.
qint32 FindRunByCardInTable(int stage, qint32 cardNo, int cardUse);

} // namespace vesk
