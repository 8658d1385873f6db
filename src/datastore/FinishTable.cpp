/*
 * Moves finish queue entries between rows of the table FINISH and the packed record
 * FinishQueueBuf, and searches the queues. The buffer is shared: reading, clearing, counting and
 * searching overwrite it, and posting sends whatever it holds, so changes must be posted before
 * the next search. One field map serves both directions, which keeps reading and writing in step.
 * Lookups go through the general record functions, except that FindQueuedRun queries the table
 * directly when the kind lives there.
 */
#include "datastore/FinishTable.h"

#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/offsets/FinishQueueOffsets.h"

#include <cstdint>
#include <cstring>

namespace vesk {

using db::TFieldType;
using namespace tablesupport;

db::TDbTable FinishTable(QStringLiteral("veskdb"), FinishTableDef());

db::TDbTableDef FinishTableDef()
{
    db::TDbTableDef d;
    d.name = QStringLiteral("FINISH");
    d.fields = {Field("Id_FinishQ", TFieldType::AutoInc), Field("StageNo", TFieldType::SmallInt),
                Field("FinishNo", TFieldType::SmallInt),  Field("NoInQueue", TFieldType::SmallInt),
                Field("FinishTime", TFieldType::Float),   Field("Id_Comp", TFieldType::Integer),
                Field("Id_Run", TFieldType::Integer),     Field("Status", TFieldType::SmallInt)};
    // The secondary index lists its columns in the order in which FinishQueueKey weighs its parts:
    // fixing the first three selects one queue, and NoInQueue orders the entries within it.
    d.indexes = {Primary({"Id_FinishQ"}), Secondary("StaFinNo", {"StageNo", "FinishNo", "Status", "NoInQueue"})};
    return d;
}

void DefineFinishTable() { DefineTable(FinishTable, FinishTableDef()); }
void ReindexFinishTable(bool onlyMissing) { ReindexTable(FinishTable, onlyMissing); }

void ClearFinishQueueRecord()
{
    std::memset(FinishQueueBuf, 0, sizeof FinishQueueBuf);
    SetU16(FinishQueueBuf, FinishQueueOffset::Stage, quint16(CurrentStage));
    SetU8(FinishQueueBuf, FinishQueueOffset::FinishNo, 1);
    // The time gets the explicit NoTime mark instead of staying at the zero bytes of the memset.
    WritePackedTime(FinishQueueBuf, FinishQueueOffset::Time, NoTime);
}

namespace {
// Id_FinishQ travels in the record header instead of this map, and Id_Comp has no entry, so
// neither direction carries it.
constexpr TFieldMap FinishQueueMap[] = {
    {"StageNo", FinishQueueOffset::Stage, TConv::U16},
    {"FinishNo", FinishQueueOffset::FinishNo, TConv::U8},
    {"NoInQueue", FinishQueueOffset::Position, TConv::U16},
    {"FinishTime", FinishQueueOffset::Time, TConv::Time},
    {"Id_Run", FinishQueueOffset::RunId, TConv::I32},
    {"Status", FinishQueueOffset::Status, TConv::U8},
};
} // namespace

void ReadFinishQueueRecord()
{
    // Clearing first keeps values of the previous row out of the parts of the buffer that the map
    // does not fill.
    ClearFinishQueueRecord();
    SetHeaderRecordNo(FinishQueueBuf, qint16(FinishTable.AsInteger("Id_FinishQ")));
    ReadFields(FinishTable, FinishQueueBuf, FinishQueueMap);
}

void WriteFinishQueueFields(db::TDbTable &t) { WriteFields(t, FinishQueueBuf, FinishQueueMap); }

void PostFinishQueueRecord()
{
    qint32 none = 0; // the finish table keeps no collision count
    PostRow(FinishTable, WriteFinishQueueFields, false, none);
    SetHeaderRecordNo(FinishQueueBuf, qint16(FinishTable.RowId()));
}

// Packs the four parts into decimal places: stage 2, finish 3, status 1, position 45 gives
// 2310045. Keys stay distinct only while finish and status are single digits and the position is
// below 10000.
qint32 FinishQueueKey(int stage, int finishNo, int status, int position)
{
    return stage * 1000000 + finishNo * 100000 + status * 10000 + position;
}

bool FindFinishQueueEntry(int stage, int finishNo, int status, int position)
{
    if (FindRecord(rkFinishQueue, FinishQueueKey(stage, finishNo, status, position)) > 0) {
        ReadRecordInPlace(rkFinishQueue);
        return true;
    }
    // After a miss the buffer is a blank entry for CurrentStage and finish 1, not for the stage
    // and finish asked for; a caller that goes on to add an entry must set those itself.
    ClearFinishQueueRecord();
    return false;
}

// Walks the whole kind, not just one queue, and leaves FinishQueueBuf overwritten by the walk.
int CountFinishQueueEntries(int stage, int finishNo, int status)
{
    int count = 0;
    ForEachRecord(rkFinishQueue, [&](qint32) {
        if (GetU16(FinishQueueBuf, FinishQueueOffset::Stage) == stage &&
            GetU8(FinishQueueBuf, FinishQueueOffset::FinishNo) == finishNo &&
            GetU8(FinishQueueBuf, FinishQueueOffset::Status) == status)
            ++count;
        return true;
    });
    return count;
}

bool FindQueuedRun(int stage, int finishNo, int status, qint32 runId)
{
    // Tests the entry now in the buffer. The walk uses it as its filter; the query path uses it to
    // confirm that the loaded row still matches, since the row may have changed after the query.
    const auto holdsRun = [&] {
        return GetU16(FinishQueueBuf, FinishQueueOffset::Stage) == stage
            && FinishQueueBuf[FinishQueueOffset::FinishNo] == finishNo
            && FinishQueueBuf[FinishQueueOffset::Status] == status
            && GetI32(FinishQueueBuf, FinishQueueOffset::RunId) == runId;
    };
    bool found = false;
    if (!IsTableKind(rkFinishQueue)) {
        ForEachRecord(rkFinishQueue, [&](qint32) {
            found = !IsRecordDeleted(rkFinishQueue) && holdsRun();
            // Stopping at the match leaves that entry in the buffer for the caller.
            return !found;
        });
        return found;
    }
    // Read for every card: the database finds the row in one query (through
    // the queue's index), not a walk that asks for the queue's rows one by
    // one. Of the run's rows the first by ID, as a walk of the table finds it.
    const qint64 first = FinishTable.FirstIdWhere({{QLatin1StringView("StageNo"), stage},
                                                   {QLatin1StringView("FinishNo"), finishNo},
                                                   {QLatin1StringView("Status"), status},
                                                   {QLatin1StringView("Id_Run"), runId}});
    // The table stands on that row, so that a write in place goes to it.
    if (first > 0 && first <= INT32_MAX && LoadRecordInPlace(rkFinishQueue, qint32(first)))
        found = holdsRun();
    return found;
}

} // namespace vesk
