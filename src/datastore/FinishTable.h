#pragma once
// The finish queue (kind 16): finish times taken at a finish line in the
// order of arrival, one queue per stage, finish (1-9) and status.
#include "datastore/DataV.h"
#include "platform/db/DbTable.h"

namespace vesk {

// A plain table: a record lock on it reaches the caller as the engine's error.
extern db::TDbTable FinishTable;

db::TDbTableDef FinishTableDef();
void DefineFinishTable();
void ReindexFinishTable(bool onlyMissing = false);
void ReadFinishQueueRecord();
// Posts the buffer into the current row and reads the row's ID back into
// the record header, so that an appended row gets its number.
void PostFinishQueueRecord();
void ClearFinishQueueRecord();

qint32 FinishQueueKey(int stage, int finishNo, int status, int position);
class TCilFronta : public TAbsObject {
public:
    static qint32 FinishQueueKey(int stage, int finishNo, int status, int position)
    {
        return vesk::FinishQueueKey(stage, finishNo, status, position);
    }
};

bool FindFinishQueueEntry(int stage, int finishNo, int status, int position);
int CountFinishQueueEntries(int stage, int finishNo, int status);
// The entry of the queue of that stage, finish and status that holds the
// run, in FinishQueueBuf and as the kind's current record (a write in place
// goes to it): of several the first in the table's order; false when there
// is none (the buffer then as the search left it).
bool FindQueuedRun(int stage, int finishNo, int status, qint32 runId);

} // namespace vesk
