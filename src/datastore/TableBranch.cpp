/*
 * Serves the record layer's calls for the event's tables: each call names a record kind, which is
 * looked up in one static list giving the table and the functions that read, post, clear, define
 * and reindex it. The backend object keeps no state of its own. What links one call to the next is
 * the table's current row and active index, together with the kind's record buffer: a move or
 * search sets the row, then a read or post works on it. InitTableUnits has to run first, as it
 * registers the backend and the clear hooks.
 */
#include "datastore/TableBranch.h"

#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/FinishTable.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/CompetitorFields.h"
#include "foundation/DebugLog.h"
#include "platform/CodePage.h"

namespace vesk {

using namespace tablesupport;

namespace {

// What the branch needs to serve one kind. The entries of Info are filled by position, so a member
// added or moved here must be added or moved in each of them too.
struct TKindTable {
    db::TDbTable *table;
    void (*read)();
    void (*post)();
    void (*clear)();
    TFieldWriter write;
    qint32 *collisions;
    void (*define)();
    void (*reindex)(bool onlyMissing);
};

// Gives those entries a real counter to point at, since AppendRow and AppendNewRow dereference the
// pointer without a test.
qint32 NoCollisions = 0; // club and finish tables count none

const TKindTable *Info(TRecordKind kind)
{
    // Indexed by kind - rkClub, so the entries must stand in the order of the kinds, from rkClub
    // to rkTeam without a gap. A swapped pair would quietly send one kind's records to the other's
    // table.
    static const TKindTable kinds[] = {
        {&ClubTable, ReadClubRecord, PostClubRecord, ClearClubRecord, WriteClubFields, &NoCollisions,
         DefineClubTable, ReindexClubTable},
        {&PersonTable, ReadCompetitorRecord, PostCompetitorRecord, ClearCompetitorRecord, WriteCompetitorFields,
         &PersonCollisions, DefinePersonTable, ReindexPersonTable},
        {&RunTable, ReadRunRecord, PostRunRecord, ClearRunRecord, WriteRunFields, &RunCollisions, DefineRunTable,
         ReindexRunTable},
        {&SplitTable, ReadSplitRecord, PostSplitRecord, ClearSplitRecord, WriteSplitFields, &SplitCollisions,
         DefineSplitTable, ReindexSplitTable},
        {&PunchTable, ReadPunchRecord, PostPunchRecord, ClearPunchRecord, WritePunchFields, &PunchCollisions,
         DefinePunchTable, ReindexPunchTable},
        {&FinishTable, ReadFinishQueueRecord, PostFinishQueueRecord, ClearFinishQueueRecord, WriteFinishQueueFields,
         &NoCollisions, DefineFinishTable, ReindexFinishTable},
        {&TeamTable, ReadTeamRecord, PostTeamRecord, ClearTeamRecord, WriteTeamFields, &TeamCollisions,
         DefineTeamTable, ReindexTeamTable},
    };
    return kind >= rkClub && kind <= rkTeam ? &kinds[kind - rkClub] : nullptr;
}

// For callers that cannot go on without a table: a kind outside the list throws a Usage error,
// where Info gives nullptr.
const TKindTable &Require(TRecordKind kind)
{
    const TKindTable *info = Info(kind);
    if (!info)
        throw db::EDbError(db::TDbErrorKind::Usage, QStringLiteral("Record kind %1 has no table").arg(kind));
    return *info;
}

const QString IdPrimary = QStringLiteral("id_primary");

const QString RunIdIndex = QStringLiteral("Id_Run");

// Goes to the row with this ID, the active index being one on the ID: a
// table the pass has read whole finds it by ID, with no search of the index.
bool GotoOnIdIndex(db::TDbTable &t, qint32 id)
{
    // A miss among the rows read whole is not final: the index is still searched before the row
    // counts as absent.
    return (t.ReadWhole() && t.GotoReadWholeId(id)) || t.FindKey({id});
}

// Goes to the row with this ID through the secondary index on it, and stays
// on that row when the primary index is made active again. A table the pass
// has read whole is gone to by ID without switching index.
bool GotoThroughIdIndex(db::TDbTable &t, const QString &idIndex, qint32 id)
{
    // The primary index is made active before the move, so both ways out leave the table on it.
    // When the ID is not among the rows read whole, the search below decides.
    if (t.ReadWhole()) {
        UseIndex(t, IdPrimary);
        if (t.GotoReadWholeId(id))
            return true;
    }
    UseIndex(t, idIndex);
    const bool found = t.FindKey({id});
    UseIndex(t, IdPrimary);
    return found;
}

// Search on a secondary index; the table stays on the found row when the
// primary index is made active again.
qint32 FindThroughIndex(db::TDbTable &t, const QString &index, const QVariantList &key)
{
    UseIndex(t, index);
    // The ID is taken while the table still stands on the found row; -1 means no row has this key.
    const qint32 result = t.FindKey(key) ? qint32(t.RowId()) : -1;
    UseIndex(t, IdPrimary);
    return result;
}

qint32 FindRun(qint64 key)
{
    db::TDbTable &t = RunTable;
    WriteLog(QStringLiteral("SeekIndex  1 "), 3);
    UseIndex(t, IdPrimary);
    // The key packs stage, team, leg and competitor as decimal digits: the last five are the
    // competitor, one the leg, four the team, the rest the stage. For example 20003100045 gives
    // stage 2, rest 3100045, then team 3, leg 1 and competitor 45.
    const qint64 stage = key / 10000000000LL;
    qint64 rest = key % 10000000000LL;
    const qint64 team = rest / 1000000;
    rest %= 1000000;
    const qint64 leg = rest / 100000;
    const qint64 comp = rest % 100000;
    if (LogLevelOn(3))
        WriteLog(QStringLiteral("SeekIndex  2 %1").arg(key), 3);
    const QVariantList fields{stage, team, leg, comp};
    if (team > 0) {
        // A relay leg: its run whatever the competitor.
        WriteLog(QStringLiteral("SeekIndex  3 "), 3);
        // The nearest row may belong to another stage, team or leg, so these three are compared
        // before it is accepted; the competitor is left out on purpose. The tests for the end and
        // for an empty table come first, so no field is read without a row.
        t.FindNearest(fields);
        if (t.Eof() || t.IsEmpty() || t.AsInteger("StageNo") != stage || t.AsInteger("Id_Team") != team ||
            t.AsInteger("Leg") != leg)
            return -1;
        return qint32(t.RowId());
    }
    WriteLog(QStringLiteral("SeekIndex  4 "), 3);
    qint32 result = -1;
    // Without a team all four parts must match exactly.
    if (!t.FindKey(fields)) {
        WriteLog(QStringLiteral("SeekIndex  4a "), 3);
        WriteLog(QStringLiteral("SeekIndex  4b "), 3);
    } else {
        WriteLog(QStringLiteral("SeekIndex  4c "), 3);
        result = qint32(t.RowId());
        WriteLog(QStringLiteral("SeekIndex  4d "), 3);
    }
    WriteLog(QStringLiteral("SeekIndex  5 "), 3);
    return result;
}

class TTableBranch final : public TRecordTableBackend {
public:
    // Runs are left on the Id_Run index, the other kinds on the primary one. That is why FindRun
    // makes the primary index active itself before it searches.
    bool GotoRow(TRecordKind kind, qint32 id) override
    {
        db::TDbTable &t = *Require(kind).table;
        switch (kind) {
        case rkRun:
            UseIndex(t, RunIdIndex);
            return GotoOnIdIndex(t, id);
        case rkSplit:
            return GotoThroughIdIndex(t, QStringLiteral("Id_Split"), id);
        case rkPunch:
            return GotoThroughIdIndex(t, QStringLiteral("Id_Punch"), id);
        default:
            UseIndex(t, IdPrimary);
            return GotoOnIdIndex(t, id);
        }
    }

    void FirstRow(TRecordKind kind) override { Require(kind).table->First(); }

    // Moves the table to its last row as a side effect. An empty table gives 0, not the -1 with
    // which NextRow and FindRow report no row.
    qint32 LastRowId(TRecordKind kind) override
    {
        db::TDbTable &t = *Require(kind).table;
        t.Last();
        return t.IsEmpty() ? 0 : qint32(t.RowId());
    }

    qint32 CurrentRowId(TRecordKind kind) override { return qint32(Require(kind).table->RowId()); }
    bool EndOfRows(TRecordKind kind) override { return Require(kind).table->Eof(); }

    qint32 NextRow(TRecordKind kind) override
    {
        db::TDbTable &t = *Require(kind).table;
        t.Next();
        return t.Eof() ? -1 : qint32(t.RowId());
    }

    qint32 RowCount(TRecordKind kind) override { return qint32(Require(kind).table->RecordCount()); }

    void ReadRow(TRecordKind kind) override
    {
        const TKindTable &k = Require(kind);
        if (k.table->IsEmpty())
            throw db::EDbError(db::TDbErrorKind::NotFound,
                               QStringLiteral("Table %1: no current record to read").arg(k.table->TableName()));
        k.read();
    }

    void PostRow(TRecordKind kind) override { Require(kind).post(); }

    void TakeRowAsRead(TRecordKind kind, const quint8 *asRead) override
    {
        const TKindTable &k = Require(kind);
        if (k.table->IsEmpty())
            throw db::EDbError(db::TDbErrorKind::NotFound,
                               QStringLiteral("Table %1: no current record to write").arg(k.table->TableName()));
        RememberAsRead(*k.table, RecordBuffer(kind), asRead, RecordSizeOf(kind));
    }

    void AppendRow(TRecordKind kind) override
    {
        const TKindTable &k = Require(kind);
        // Inserts the buffer as the caller filled it; the row's ID is known only after this, so
        // the finish queue's header is set afterwards.
        tablesupport::PostRow(*k.table, k.write, true, *k.collisions);
        if (kind == rkFinishQueue)
            SetHeaderRecordNo(FinishQueueBuf, qint16(k.table->RowId()));
    }

    void AppendNewRow(TRecordKind kind) override
    {
        const TKindTable &k = Require(kind);
        // Cleared first, so nothing of the record last held in the buffer gets into the new row.
        k.clear();
        tablesupport::PostRow(*k.table, k.write, true, *k.collisions);
        const qint32 id = qint32(k.table->RowId());
        SetHeaderRecordNo(RecordBuffer(kind), qint16(id));
        // Competitors carry their ID in a field of the record as well as in the header, and both
        // must agree with the row.
        if (kind == rkCompetitor)
            SetU16(CompetitorBuf, CompetitorField::Id, quint16(id));
    }

    void DeleteRow(TRecordKind kind) override { Require(kind).table->Delete(); }

    qint32 FindRow(TRecordKind kind, const TRecordKey &key) override
    {
        db::TDbTable &t = *Require(kind).table;
        switch (kind) {
        case rkClub: {
            const QString shortName = key.IsString ? FromCodePage(key.Str) : QString::number(key.Int);
            return FindThroughIndex(t, QStringLiteral("ShortName"), {ClubKey(shortName)});
        }
        case rkCompetitor:
            // Switches no index, so the ID index must already be active, as GotoRow leaves it for
            // competitors.
            return t.FindKey({key.Int}) ? qint32(t.RowId()) : -1;
        case rkRun:
            return FindRun(key.Int);
        case rkSplit:
            UseIndex(t, IdPrimary);
            // The last two digits are the second key field: 4507 is looked up as 45 and 7.
            return t.FindKey({key.Int / 100, key.Int % 100}) ? qint32(t.RowId()) : -1;
        case rkPunch: {
            UseIndex(t, IdPrimary);
            // Split by digits from the right: three, one, eight, and what remains. 2000000123456
            // becomes 2, 12, 3 and 456.
            const qint64 k = key.Int;
            const qint64 rest = k % 1000000000000LL;
            return t.FindKey({k / 1000000000000LL, rest / 10000, (rest % 10000) / 1000, rest % 1000})
                       ? qint32(t.RowId())
                       : -1;
        }
        case rkFinishQueue: {
            // Four digits, one, one, and what remains: 5123456 becomes 5, 1, 2 and 3456.
            const qint64 k = key.Int;
            const qint64 rest = k % 1000000;
            return FindThroughIndex(t, QStringLiteral("StaFinNo"),
                                    {k / 1000000, rest / 100000, (rest % 100000) / 10000, rest % 10000});
        }
        default:
            return -1; // teams are reached by their ID only
        }
    }

    bool TableExclusive(TRecordKind kind) override { return Require(kind).table->Exclusive(); }

    void ReopenTable(TRecordKind kind, bool exclusive) override
    {
        db::TDbTable &t = *Require(kind).table;
        t.Close();
        // Set between closing and opening, so that the new opening takes the mode.
        t.SetExclusive(exclusive);
        t.Open();
    }

    void ReindexTable(TRecordKind kind, bool onlyMissing) override { Require(kind).reindex(onlyMissing); }

    // Batches and read passes span the whole event database, hence no kind is passed.
    void BeginWriteBatch(bool whole) override { EventDatabase().BeginBatch(whole); }
    void EndWriteBatch(bool commit) override { EventDatabase().EndBatch(commit); }
    void BeginReadPass() override { EventDatabase().BeginReadPass(); }
    void EndReadPass() override { EventDatabase().EndReadPass(); }
};

} // namespace

qint32 FindRunByCardInTable(int stage, qint32 cardNo, int cardUse)
{
    return FindThroughIndex(RunTable, QStringLiteral("StageNoChipNo"), {stage, cardNo, cardUse});
}

void InitTableUnits()
{
    // Static because the record layer keeps using the registered object after this function
    // returns.
    static TTableBranch branch;
    CurrentStage = 1;
    SetRecordTableBackend(&branch);
    for (TRecordKind kind = rkClub; kind <= rkTeam; ++kind)
        SetClearRecordHook(kind, Require(kind).clear);
}

// Gives nullptr for a kind without a table, so callers can ask without catching an error.
db::TDbTable *KindTable(TRecordKind kind)
{
    const TKindTable *info = Info(kind);
    return info ? info->table : nullptr;
}

void DefineKindTable(TRecordKind kind) { Require(kind).define(); }
void ReindexKindTable(TRecordKind kind) { Require(kind).reindex(false); }

} // namespace vesk
