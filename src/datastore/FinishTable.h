#pragma once
// The finish queue (kind 16): finish times taken at a finish line in the
// order of arrival, one queue per stage, finish (1-9) and status.
#include "datastore/DataV.h"
#include "platform/db/DbTable.h"

namespace vesk {

// Byte offsets of the finish-queue record (kind 16, 23 bytes).
namespace FinishQueueField {
constexpr int Stage = 5;       // 16-bit
constexpr int FinishNo = 7;    // byte
constexpr int Status = 8;      // byte
constexpr int Position = 9;    // 16-bit
constexpr int Time = 11;       // packed time
constexpr int RunId = 15;      // 32-bit
} // namespace FinishQueueField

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

} // namespace vesk
