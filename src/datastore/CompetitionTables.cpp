/*
 * Ties the tables PERSON, RUN, SPLIT, PUNCH and TEAM to fixed record buffers: it defines fields
 * and indexes, moves rows into the buffers and back, and packs a record's identifying values into
 * one integer key. A read clears the buffer to its defaults, puts the row ID in the header and
 * copies the fields by a map; a write runs the same map the other way. The lookups find a record
 * by key through the record layer and read it in place. They share the global buffers,
 * CurrentStage and each table's current row and index, so one call replaces what an earlier one
 * loaded.
 */
#include "datastore/CompetitionTables.h"

#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/TeamClimb.h"
#include "datastore/offsets/CompetitorEntryOffsets.h"
#include "datastore/offsets/CompetitorOffsets.h"
#include "datastore/offsets/CompetitorTotalOffsets.h"
#include "datastore/offsets/EventFeeOffsets.h"
#include "datastore/offsets/PunchOffsets.h"
#include "datastore/offsets/RunCardOffsets.h"
#include "datastore/offsets/RunOffsets.h"
#include "datastore/offsets/RunResultOffsets.h"
#include "datastore/offsets/RunStartOffsets.h"
#include "datastore/offsets/SplitOffsets.h"
#include "datastore/offsets/SplitPlaceOffsets.h"
#include "datastore/offsets/TeamOffsets.h"
#include "datastore/offsets/TeamVariantOffsets.h"
#include "foundation/BitUtils.h"
#include "foundation/DebugLog.h"

#include <cmath>
#include <cstring>

namespace vesk {

using db::TFieldType;
using namespace tablesupport;

// ---- definitions -----------------------------------------------------------

db::TDbTableDef PersonTableDef()
{
    // The full table has 15 fields and the older layouts 10, 11, 12 and 14; the limits in
    // CompetitorMap rest on these counts. Id_Country, TotalTime, TotalPlace and StartFee have no
    // entry in that map, so the moves below do not carry them.
    db::TDbTableDef d;
    d.name = QStringLiteral("PERSON");
    d.fields = {Field("Id_Comp", TFieldType::AutoInc), Field("Id_Club", TFieldType::SmallInt),
                Field("Id_Country", TFieldType::SmallInt), Field("Name", TFieldType::String, 40),
                Field("NatCode", TFieldType::String, 10), Field("Lic", TFieldType::SmallInt),
                Field("Ranking", TFieldType::Integer), Field("RankPoints", TFieldType::Float),
                Field("TotalTime", TFieldType::Float), Field("TotalPlace", TFieldType::SmallInt),
                Field("StartFee", TFieldType::Float), Field("FeeType", TFieldType::SmallInt),
                Field("IOF", TFieldType::String, 10), Field("user1", TFieldType::String, 10),
                Field("StartNo", TFieldType::String, 8)};
    d.indexes = {Primary({"Id_Comp"}), Secondary("Name", {"Name"}), Secondary("CluNam", {"Id_Club", "Name"})};
    // Older events lack the later fields; they are read by the field count.
    d.olderLayouts = {Without(d, {"FeeType", "RankPoints", "IOF", "user1", "StartNo"}),
                      Without(d, {"RankPoints", "IOF", "user1", "StartNo"}), Without(d, {"IOF", "user1", "StartNo"}),
                      Without(d, {"StartNo"})};
    return d;
}

db::TDbTableDef RunTableDef()
{
    // The full table has 32 fields. Id_Run is the row ID and also the number by which SPLIT rows
    // refer to their run.
    db::TDbTableDef d;
    d.name = QStringLiteral("RUN");
    d.fields = {Field("StageNo", TFieldType::SmallInt),   Field("Id_Team", TFieldType::Integer),
                Field("Leg", TFieldType::SmallInt),       Field("Id_Comp", TFieldType::Integer),
                Field("Id_Run", TFieldType::AutoInc),     Field("Id_Categ", TFieldType::SmallInt),
                Field("Run", TFieldType::String, 1),      Field("CheckTime", TFieldType::Float),
                Field("StartTime", TFieldType::Float),    Field("FinishTime", TFieldType::Float),
                Field("RunTime", TFieldType::Float),      Field("Place", TFieldType::SmallInt),
                Field("TotalTime", TFieldType::Float),    Field("TotalPlace", TFieldType::SmallInt),
                Field("ChipNo", TFieldType::Integer),     Field("ChipUse", TFieldType::SmallInt),
                Field("ChipLent", TFieldType::String, 1), Field("StartNo", TFieldType::Integer),
                Field("StartSeq", TFieldType::Integer),   Field("PunchesNo", TFieldType::SmallInt),
                Field("RankReq", TFieldType::SmallInt),   Field("WildCard", TFieldType::SmallInt),
                Field("StartReq", TFieldType::SmallInt),  Field("StartReq2", TFieldType::SmallInt),
                Field("StartGroup", TFieldType::SmallInt), Field("NoOrder", TFieldType::String, 1),
                Field("NoInClass", TFieldType::SmallInt), Field("Id_Line", TFieldType::SmallInt),
                Field("Points", TFieldType::Float),       Field("TotalPoints", TFieldType::Float),
                Field("Mistakes", TFieldType::SmallInt),  Field("TotalMistakes", TFieldType::SmallInt)};
    // The primary index runs over the same four values, in the same order, as RunKey. CatRes
    // begins with the class, so the runs of one class lie together, ordered by running time;
    // ForEachRunOfClass depends on that.
    d.indexes = {Primary({"StageNo", "Id_Team", "Leg", "Id_Comp"}), Secondary("Id_Run", {"Id_Run"}),
                 Secondary("StageNoChipNo", {"StageNo", "ChipNo", "ChipUse"}),
                 Secondary("CatRes", {"Id_Categ", "RunTime"}), Secondary("Start", {"StartTime"})};
    // Nine fields came after Id_Line. Without them and Id_Line a table has 22 fields, with Id_Line
    // alone 23, and RunLaterMap uses these two counts.
    const QStringList later = {"StartGroup", "StartReq2", "WildCard", "NoOrder", "NoInClass",
                               "Points", "TotalPoints", "Mistakes", "TotalMistakes"};
    d.olderLayouts = {Without(d, later + QStringList{"Id_Line"}), Without(d, later)};
    return d;
}

db::TDbTableDef SplitTableDef()
{
    db::TDbTableDef d;
    d.name = QStringLiteral("SPLIT");
    d.fields = {Field("Id_Run", TFieldType::Integer),      Field("ContNo", TFieldType::SmallInt),
                Field("Id_Split", TFieldType::AutoInc),    Field("AbsTime", TFieldType::Float),
                Field("SplitTime", TFieldType::Float),     Field("PlaceInPart", TFieldType::SmallInt),
                Field("PlaceOnCont", TFieldType::SmallInt)};
    // The run comes first in the primary index, so all splits of a run are neighbours and
    // RowStartsWith can tell with one search whether there are any.
    d.indexes = {Primary({"Id_Run", "ContNo"}), Secondary("Id_Split", {"Id_Split"})};
    return d;
}

db::TDbTableDef PunchTableDef()
{
    db::TDbTableDef d;
    d.name = QStringLiteral("PUNCH");
    d.fields = {Field("StageNo", TFieldType::SmallInt), Field("ChipNo", TFieldType::Integer),
                Field("ChipUse", TFieldType::SmallInt), Field("PunchNo", TFieldType::SmallInt),
                Field("Id_Punch", TFieldType::AutoInc), Field("PunchTime", TFieldType::Float),
                Field("ContCode", TFieldType::SmallInt)};
    // Stage, card and card use lead the primary index and the punch number closes it, which keeps
    // the punches of one card reading together for RowStartsWith.
    d.indexes = {Primary({"StageNo", "ChipNo", "ChipUse", "PunchNo"}), Secondary("Id_Punch", {"Id_Punch"})};
    return d;
}

db::TDbTableDef TeamTableDef()
{
    db::TDbTableDef d;
    d.name = QStringLiteral("TEAM");
    d.fields = {Field("Id_Team", TFieldType::AutoInc),   Field("StageNo", TFieldType::SmallInt),
                Field("Id_Categ", TFieldType::SmallInt), Field("NoInCateg", TFieldType::SmallInt),
                Field("Id_Club", TFieldType::SmallInt),  Field("TeamName", TFieldType::String, 22),
                Field("TeamNo", TFieldType::Integer),    Field("VariantNo", TFieldType::Integer),
                Field("TotalTime", TFieldType::Float),   Field("TotalPlace", TFieldType::SmallInt),
                Field("StartFee", TFieldType::Float),    Field("FeeType", TFieldType::SmallInt),
                Field("NoOrder", TFieldType::String, 1), Field("FinLeg", TFieldType::SmallInt)};
    d.indexes = {Primary({"Id_Team"}), Secondary("StageCatNo", {"StageNo", "Id_Categ", "NoInCateg"})};
    // The full table has 14 fields and the older layout 11, the limit that TeamMap gives for
    // FeeType, NoOrder and FinLeg.
    d.olderLayouts = {Without(d, {"FeeType", "NoOrder", "FinLeg"})};
    return d;
}

void DefinePersonTable() { DefineTable(PersonTable, PersonTableDef()); }
void DefineRunTable() { DefineTable(RunTable, RunTableDef()); }
void DefineSplitTable() { DefineTable(SplitTable, SplitTableDef()); }
void DefinePunchTable() { DefineTable(PunchTable, PunchTableDef()); }
void DefineTeamTable() { DefineTable(TeamTable, TeamTableDef()); }

void ReindexPersonTable(bool onlyMissing) { ReindexTable(PersonTable, onlyMissing); }
void ReindexRunTable(bool onlyMissing) { ReindexTable(RunTable, onlyMissing); }
void ReindexSplitTable(bool onlyMissing) { ReindexTable(SplitTable, onlyMissing); }
void ReindexPunchTable(bool onlyMissing) { ReindexTable(PunchTable, onlyMissing); }
void ReindexTeamTable(bool onlyMissing) { ReindexTable(TeamTable, onlyMissing); }

// ---- clearing --------------------------------------------------------------

namespace {
// Without an event in memory the fee type falls back to 2, so the buffers can be cleared before
// any event is loaded.
qint16 DefaultFeeTypeOfEvent() { return EventBuf ? GetU8(EventBuf, EventOffset::DefaultFeeType) : 2; }
} // namespace

// Zeroing comes first, then the defaults that are not zero. They also stand in for fields an older
// table lacks: a PERSON row of 10 fields has no FeeType, so the competitor read from it keeps the
// event's default fee type set here.
void ClearCompetitorRecord()
{
    std::memset(CompetitorBuf, 0, sizeof CompetitorBuf);
    SetI32(CompetitorBuf, CompetitorOffset::Licence, 7);
    SetU8(CompetitorBuf, CompetitorOffset::Flag63, 1);
    WritePackedTime(CompetitorBuf, CompetitorOffset::TotalTime, TPackedTime{rsTotalNone, 0, 0});
    SetI32(CompetitorBuf, CompetitorOffset::TotalPlace, 32000);
    SetI16(CompetitorBuf, CompetitorOffset::StageValues, -1);
    SetU16(CompetitorBuf, CompetitorOffset::FeeType, quint16(DefaultFeeTypeOfEvent()));
}

// A new run counts as running, has no times and belongs to start group 1. A RUN table of 23 fields
// has no StartGroup, so a run read from it keeps the 1 set here.
void ClearRunRecord()
{
    std::memset(RunBuf, 0, sizeof RunBuf);
    SetU8(RunBuf, RunOffset::Runs, 1);
    for (int off : {RunOffset::CheckTime, RunOffset::StartTime, RunOffset::FinishTime, RunOffset::RunTime})
        WritePackedTime(RunBuf, off, NoTime);
    // The total time has its own empty status, rsTotalNone, and is therefore kept out of the loop
    // that sets the other times to NoTime.
    WritePackedTime(RunBuf, RunOffset::TotalTime, TPackedTime{rsTotalNone, 0, 0});
    SetI32(RunBuf, RunOffset::Place, 32000);
    SetI32(RunBuf, RunOffset::TotalPlace, 32000);
    SetU8(RunBuf, RunOffset::RankReq, 1);
    SetU8(RunBuf, RunOffset::StartGroup, 1);
}

// Both times and both places need a value of their own here, since the zeros of memset are not
// their empty state.
void ClearSplitRecord()
{
    std::memset(SplitBuf, 0, sizeof SplitBuf);
    WritePackedTime(SplitBuf, SplitOffset::AbsTime, NoTime);
    WritePackedTime(SplitBuf, SplitOffset::SplitTime, NoTime);
    SetI32(SplitBuf, SplitOffset::PlaceOnControl, 32000);
    SetI32(SplitBuf, SplitOffset::PlaceOnLeg, 32000);
}

void ClearPunchRecord()
{
    std::memset(PunchBuf, 0, sizeof PunchBuf);
    WritePackedTime(PunchBuf, PunchOffset::Time, NoTime);
}

// The new team belongs to CurrentStage, so the stage has to be set before this is called; a caller
// working on another stage must overwrite it afterwards.
void ClearTeamRecord()
{
    std::memset(TeamBuf, 0, sizeof TeamBuf);
    SetU16(TeamBuf, TeamOffset::Stage, quint16(CurrentStage));
    SetI32(TeamBuf, TeamOffset::VariantNo, 1);
    SetI16(TeamBuf, TeamOffset::FeeType, DefaultFeeTypeOfEvent());
}

// ---- row and buffer --------------------------------------------------------
// A table of an older layout lacks the later fields; they are neither read
// nor written, and the buffer keeps their defaults.

namespace {

// The first number of an entry is the text width and repeats the size in PersonTableDef. The
// second is a field count: only a table with more fields than that has the field. FeeType has 10,
// so it is absent from the 10-field layout and present from 11 on; IOF and user1 have 13, which
// falls between the layouts of 12 and 14.
constexpr TFieldMap CompetitorMap[] = {
    {"Id_Comp", CompetitorOffset::Id, TConv::U16},
    {"Id_Club", CompetitorOffset::ClubId, TConv::U16},
    {"Name", CompetitorOffset::Name, TConv::Text, 40},
    {"NatCode", CompetitorOffset::NatCode, TConv::Text, 10},
    {"Lic", CompetitorOffset::Licence, TConv::I32},
    {"Ranking", CompetitorOffset::Ranking, TConv::U16},
    {"FeeType", CompetitorOffset::FeeType, TConv::U16, 0, 10},
    {"RankPoints", CompetitorOffset::RankPoints, TConv::Double, 0, 11},
    {"IOF", CompetitorOffset::Iof, TConv::Text, 10, 13},
    {"user1", CompetitorOffset::User1, TConv::Text, 10, 13},
    {"StartNo", CompetitorOffset::StartNo, TConv::Text, 8, 14},
};

// These fields exist in every RUN layout, so they carry no field count. StartNo is an integer in
// the table but text of 8 characters in the buffer, hence the NumberText conversion. Id_Run is
// missing on purpose of the row ID: ReadRow takes it from the row, not from a field.
constexpr TFieldMap RunMap[] = {
    {"StageNo", RunOffset::Stage, TConv::U16},
    {"Id_Team", RunOffset::TeamId, TConv::U16},
    {"Leg", RunOffset::Leg, TConv::U8},
    {"Id_Comp", RunOffset::CompetitorId, TConv::U16},
    {"Id_Categ", RunOffset::ClassId, TConv::U16},
    {"Run", RunOffset::Runs, TConv::Bool},
    {"CheckTime", RunOffset::CheckTime, TConv::Time},
    {"StartTime", RunOffset::StartTime, TConv::Time},
    {"FinishTime", RunOffset::FinishTime, TConv::Time},
    {"RunTime", RunOffset::RunTime, TConv::Time},
    {"Place", RunOffset::Place, TConv::I32},
    {"TotalTime", RunOffset::TotalTime, TConv::Time},
    {"TotalPlace", RunOffset::TotalPlace, TConv::I32},
    {"ChipNo", RunOffset::CardNo, TConv::I32},
    {"ChipUse", RunOffset::CardUse, TConv::U8},
    {"ChipLent", RunOffset::CardLent, TConv::Bool},
    {"StartNo", RunOffset::StartNo, TConv::NumberText, 8},
    {"StartSeq", RunOffset::StartSeq, TConv::I32},
    {"PunchesNo", RunOffset::PunchCount, TConv::U8},
    {"RankReq", RunOffset::RankReq, TConv::U8},
    {"StartReq", RunOffset::StartReq, TConv::I32},
};

// The fields an older RUN table may lack. Id_Line is there in tables with more than 22 fields, the
// rest only in those with more than 23, which here means the full 32.
constexpr TFieldMap RunLaterMap[] = {
    {"Id_Line", RunOffset::Line, TConv::U16, 0, 22},
    {"StartGroup", RunOffset::StartGroup, TConv::U8, 0, 23},
    {"StartReq2", RunOffset::StartReq2, TConv::I32, 0, 23},
    {"WildCard", RunOffset::WildCard, TConv::U8, 0, 23},
    {"NoOrder", RunOffset::NotCompeting, TConv::Bool, 0, 23},
    {"NoInClass", RunOffset::NoInClass, TConv::U16, 0, 23},
    {"Points", RunOffset::Points, TConv::Float, 0, 23},
    {"TotalPoints", RunOffset::TotalPoints, TConv::Float, 0, 23},
    {"Mistakes", RunOffset::Mistakes, TConv::I16, 0, 23},
    {"TotalMistakes", RunOffset::TotalMistakes, TConv::I16, 0, 23},
};

// PlaceInPart goes with the place on the leg and PlaceOnCont with the place on the control; the
// order differs from the one in ClearSplitRecord, so mixing them up is easy. Id_Split is left to
// the row ID.
constexpr TFieldMap SplitMap[] = {
    {"Id_Run", SplitOffset::RunId, TConv::I32},
    {"ContNo", SplitOffset::ControlNo, TConv::U8},
    {"AbsTime", SplitOffset::AbsTime, TConv::Time},
    {"SplitTime", SplitOffset::SplitTime, TConv::Time},
    {"PlaceInPart", SplitOffset::PlaceOnLeg, TConv::I32},
    {"PlaceOnCont", SplitOffset::PlaceOnControl, TConv::I32},
};

// Stage, card use and punch number are single bytes in the buffer although the table holds them as
// SmallInt, so values above 255 do not fit the record.
constexpr TFieldMap PunchMap[] = {
    {"StageNo", PunchOffset::Stage, TConv::U8},
    {"ChipNo", PunchOffset::CardNo, TConv::I32},
    {"ChipUse", PunchOffset::CardUse, TConv::U8},
    {"PunchNo", PunchOffset::PunchNo, TConv::U8},
    {"PunchTime", PunchOffset::Time, TConv::Time},
    {"ContCode", PunchOffset::ControlCode, TConv::U16},
};

// Id_Team has no entry: a team's ID reaches the buffer only as the record number in the header,
// where CompetitorIdByStartNo picks it up. TotalTime, TotalPlace and StartFee are not moved
// either.
constexpr TFieldMap TeamMap[] = {
    {"StageNo", TeamOffset::Stage, TConv::U16},
    {"Id_Categ", TeamOffset::ClassId, TConv::U16},
    {"NoInCateg", TeamOffset::NoInClass, TConv::I16},
    {"Id_Club", TeamOffset::ClubId, TConv::U16},
    {"TeamName", TeamOffset::Name, TConv::Text, 22},
    {"TeamNo", TeamOffset::TeamNo, TConv::I32},
    {"VariantNo", TeamOffset::VariantNo, TConv::I32},
    {"FeeType", TeamOffset::FeeType, TConv::I16, 0, 11},
    {"NoOrder", TeamOffset::NotCompeting, TConv::Bool, 0, 11},
    {"FinLeg", TeamOffset::FinishedLegs, TConv::U8, 0, 11},
};

// Clears the buffer, numbers it with the row's ID and reads the fields.
void ReadRow(const db::TDbTable &t, quint8 *rec, void (*clear)(), std::span<const TFieldMap> map)
{
    // Clearing has to come first, as it wipes the whole buffer including the header number set
    // next, and it supplies the defaults for fields the table lacks.
    clear();
    // The header takes just 16 bits of the row ID. Code that needs the full ID has to ask the
    // table, as ForEachRunOfClass does.
    SetHeaderRecordNo(rec, qint16(t.RowId()));
    ReadFields(t, rec, map);
}

} // namespace

void ReadCompetitorRecord() { ReadRow(PersonTable, CompetitorBuf, ClearCompetitorRecord, CompetitorMap); }

// Reads the run in two passes over the same row. Only the first one clears RunBuf; clearing again
// before the second would lose the fields just read.
void ReadRunRecord()
{
    WriteLog(QStringLiteral("read cas 1 "), 3);
    ReadRow(RunTable, RunBuf, ClearRunRecord, RunMap);
    WriteLog(QStringLiteral("read cas 2 "), 3);
    ReadFields(RunTable, RunBuf, RunLaterMap);
    WriteLog(QStringLiteral("read cas 3 "), 3);
    WriteLog(QStringLiteral("read cas konec "), 3);
}

void ReadSplitRecord() { ReadRow(SplitTable, SplitBuf, ClearSplitRecord, SplitMap); }
void ReadPunchRecord() { ReadRow(PunchTable, PunchBuf, ClearPunchRecord, PunchMap); }
void ReadTeamRecord() { ReadRow(TeamTable, TeamBuf, ClearTeamRecord, TeamMap); }

void WriteCompetitorFields(db::TDbTable &t) { WriteFields(t, CompetitorBuf, CompetitorMap); }
// Both maps are written in one callback, so PostRunRecord stores the early and the later fields in
// a single posting of the row.
void WriteRunFields(db::TDbTable &t)
{
    WriteFields(t, RunBuf, RunMap);
    WriteFields(t, RunBuf, RunLaterMap);
}
void WriteSplitFields(db::TDbTable &t) { WriteFields(t, SplitBuf, SplitMap); }
void WritePunchFields(db::TDbTable &t) { WriteFields(t, PunchBuf, PunchMap); }
void WriteTeamFields(db::TDbTable &t) { WriteFields(t, TeamBuf, TeamMap); }

// Each of these hands PostRow the function that fills the row from the buffer, so the buffer must
// hold the complete record at that point; fields left from a previous record would be stored too.
void PostCompetitorRecord() { PostRow(PersonTable, WriteCompetitorFields, false, PersonCollisions); }
void PostRunRecord() { PostRow(RunTable, WriteRunFields, false, RunCollisions); }
void PostSplitRecord() { PostRow(SplitTable, WriteSplitFields, false, SplitCollisions); }
void PostPunchRecord() { PostRow(PunchTable, WritePunchFields, false, PunchCollisions); }
void PostTeamRecord() { PostRow(TeamTable, WriteTeamFields, false, TeamCollisions); }

// ---- keys ------------------------------------------------------------------

qint32 CompetitorKey(qint32 competitorId) { return competitorId; }

// Packs the parts into decimal digits: five for the competitor, one for the leg, four for the
// team, the stage above them. Stage 2, team 15, leg 3 without competitor gives 20015300000; stage
// 1, competitor 345 gives 10000000345. Keys stay distinct only with legs up to 9 and team IDs up
// to 9999; team 10000 would already count as one more stage.
qint64 RunKey(qint64 stage, qint64 teamId, qint64 leg, qint64 competitorId)
{
    return stage * 10000000000LL + teamId * 1000000LL + leg * 100000LL + competitorId;
}

// The last two digits are the control number, so run 57 at control 12 gives 5712, and control
// numbers have to stay below 100. The stage is not needed, because a run ID belongs to one RUN row
// and that row has one stage.
qint64 SplitKey(qint32 stage, qint64 runId, qint64 controlNo)
{
    Q_UNUSED(stage);
    return runId * 100 + controlNo;
}

// Three digits hold the punch number, one the card use and eight the card number. Stage 1, card
// 501234, use 0, punch 7 gives 1005012340007. A card use of 10 or a punch number of 1000 would run
// into the next part.
qint64 PunchKey(qint64 stage, qint64 cardNo, qint64 cardUse, qint64 punchNo)
{
    return stage * 1000000000000LL + cardNo * 10000LL + cardUse * 1000LL + punchNo;
}

// ---- lookups through the record layer --------------------------------------

void AddPunchRecord(int stage, qint32 cardNo, int cardUse, int punchNo, int controlCode, double punchTime)
{
    ClearPunchRecord();
    SetU8(PunchBuf, PunchOffset::Stage, quint8(stage));
    SetI32(PunchBuf, PunchOffset::CardNo, cardNo);
    SetU8(PunchBuf, PunchOffset::CardUse, quint8(cardUse));
    SetU8(PunchBuf, PunchOffset::PunchNo, quint8(punchNo));
    SetU16(PunchBuf, PunchOffset::ControlCode, quint16(controlCode));
    // ClearPunchRecord has already put NoTime into the field, so a time of 0 is simply not written
    // over it.
    if (punchTime != 0)
        SetTime(PunchBuf, PunchOffset::Time, punchTime);
    // Appends without looking for a punch with the same key; a caller that may meet an existing
    // one has to check first, with LoadPunch or CardHasPunchRows.
    AppendRecord(rkPunch);
}

bool LoadPunch(int stage, qint32 cardNo, int cardUse, int punchNo)
{
    if (FindRecord(rkPunch, PunchKey(stage, cardNo, cardUse, punchNo)) > 0) {
        ReadRecordInPlace(rkPunch);
        return true;
    }
    // A miss leaves a blank punch, not even stage and card filled in, so that no values of an
    // earlier punch are taken for this one.
    ClearPunchRecord();
    return false;
}

// Appends without a search, which saves time when RunHasSplitRows has answered no. Otherwise
// StoreSplitTime is the way in, as it looks for the key first. The two places stay at their
// cleared values.
void AddSplitRecord(qint32 runId, int controlNo, double absTime, double splitTime)
{
    ClearSplitRecord();
    SetI32(SplitBuf, SplitOffset::RunId, runId);
    SetU8(SplitBuf, SplitOffset::ControlNo, quint8(controlNo));
    SetTime(SplitBuf, SplitOffset::AbsTime, absTime);
    SetTime(SplitBuf, SplitOffset::SplitTime, splitTime);
    AppendRecord(rkSplit);
}

void StoreSplitTime(int stage, qint32 runId, int controlNo, double absTime, double splitTime)
{
    if (FindRecord(rkSplit, SplitKey(stage, runId, controlNo)) <= 0) {
        AddSplitRecord(runId, controlNo, absTime, splitTime);
        return;
    }
    // The existing record is read before the times are set, because the whole buffer is written
    // back; this way its places survive the new times.
    ReadRecordInPlace(rkSplit);
    SetTime(SplitBuf, SplitOffset::AbsTime, absTime);
    SetTime(SplitBuf, SplitOffset::SplitTime, splitTime);
    WriteRecordInPlace(rkSplit);
}

namespace {

// Whether the row at or after the key in the table's primary order starts
// with the key's leading values (all but the last).
bool RowStartsWith(db::TDbTable &t, const QVariantList &key)
{
    // Leaves the table on its primary index; the index used before is not restored. FindNearest
    // below also moves the current row.
    UseIndex(t, QStringLiteral("id_primary"));
    bool known = false;
    // When ExpectCardRows has asked about this range before, the answer is at hand and no search
    // is made. The range is the key without its last value.
    if (t.KnownRange(key.mid(0, key.size() - 1), known))
        return known;
    // Callers pass 0 as the last value, so the search lands on the first row of the range, if it
    // has one. With {1, 501234, 0, 0} and no punches of that card it may land on a row of card
    // 501300; the comparison then fails at the card number.
    t.FindNearest(key);
    if (t.IsEmpty())
        return false;
    const QStringList &fields = t.Definition().index(QStringLiteral("id_primary"))->fields;
    for (int i = 0; i + 1 < key.size(); ++i)
        if (t.AsInteger(fields.at(i)) != key.at(i).toLongLong())
            return false;
    return true;
}

} // namespace

// The kind is tested first, so PunchTable is not touched when punches are kept in typed files.
bool CardHasPunchRows(int stage, qint32 cardNo, int cardUse)
{
    return !IsTableKind(rkPunch) || RowStartsWith(PunchTable, {stage, cardNo, cardUse, 0});
}

bool RunHasSplitRows(qint32 runId) { return !IsTableKind(rkSplit) || RowStartsWith(SplitTable, {runId, 0}); }

void ExpectCardRows(int stage, qint32 cardNo, int cardUse, int punchRows, qint32 runId, int splitRows)
{
    QList<db::TDbDatabase::TNewRange> ranges;
    // The range consists of the leading primary fields, the same values RowStartsWith later passes
    // to KnownRange; the two have to agree for the stored answer to be found.
    if (punchRows > 0 && IsTableKind(rkPunch)) {
        UseIndex(PunchTable, QStringLiteral("id_primary"));
        ranges.append({&PunchTable, {stage, cardNo, cardUse}, punchRows});
    }
    // A card without a known run comes with a run ID of 0 and asks about its punches only.
    if (runId > 0 && splitRows > 0 && IsTableKind(rkSplit)) {
        UseIndex(SplitTable, QStringLiteral("id_primary"));
        ranges.append({&SplitTable, {runId}, splitRows});
    }
    if (!ranges.isEmpty())
        EventDatabase().ExpectNewRanges(ranges);
}

bool LoadSplit(int stage, qint32 runId, int controlNo)
{
    if (FindRecord(rkSplit, SplitKey(stage, runId, controlNo)) > 0) {
        ReadRecordInPlace(rkSplit);
        return true;
    }
    ClearSplitRecord();
    return false;
}

// A found run keeps all its other fields and gets only the new class. A new one starts from the
// cleared defaults with its key parts filled in. The result decides the next step:
// WriteRecordInPlace after true, AppendRecord after false; the other way round would add a second
// run or write over a wrong one.
bool PrepareRunClass(int stage, int teamId, int leg, int competitorId, int classId)
{
    if (FindRecord(rkRun, RunKey(stage, teamId, leg, competitorId)) > 0) {
        ReadRecordInPlace(rkRun);
        SetU16(RunBuf, RunOffset::ClassId, quint16(classId));
        return true;
    }
    ClearRunRecord();
    SetU16(RunBuf, RunOffset::Stage, quint16(stage));
    SetU16(RunBuf, RunOffset::TeamId, quint16(teamId));
    SetU8(RunBuf, RunOffset::Leg, quint8(leg));
    SetU16(RunBuf, RunOffset::CompetitorId, quint16(competitorId));
    SetU16(RunBuf, RunOffset::ClassId, quint16(classId));
    return false;
}

void StoreRunClass(int stage, int teamId, int leg, int competitorId, int classId)
{
    if (PrepareRunClass(stage, teamId, leg, competitorId, classId))
        WriteRecordInPlace(rkRun);
    else
        AppendRecord(rkRun);
}

// Looks for the exact key first. On failure RunBuf is left cleared, without the key parts, unlike
// after PrepareRunClass.
bool LoadRunByParts(int stage, int teamId, int leg, int competitorId)
{
    if (FindRecord(rkRun, RunKey(stage, teamId, leg, competitorId)) > 0) {
        ReadRecordInPlace(rkRun);
        return true;
    }
    // A relay leg asked for without its competitor: the tables find it by
    // the key's start, typed files by a walk.
    if (competitorId == 0 && teamId > 0 && !IsTableKind(rkRun)) {
        // The walk loads each run into RunBuf and stops at the first match, so the run wanted is
        // still in the buffer when it ends. The test for a team above 0 keeps this to relays.
        bool found = false;
        ForEachRecord(rkRun, [&](qint32) {
            found = GetU16(RunBuf, RunOffset::Stage) == stage && GetU16(RunBuf, RunOffset::TeamId) == teamId
                && RunBuf[RunOffset::Leg] == leg;
            return !found;
        });
        if (found)
            return true;
    }
    // Needed after the walk too, since RunBuf then holds the last run looked at.
    ClearRunRecord();
    return false;
}

bool LoadTeamLegRun(int stage, int teamId, int leg) { return LoadRunByParts(stage, teamId, leg, 0); }

// Team and leg are 0 in the key, so this finds a competitor's individual run; a relay leg is
// stored under its team and is not found by the competitor alone.
bool ReadDataBackCasEtaZav(int stage, int competitorId)
{
    if (LogLevelOn(3))
        WriteLog(QStringLiteral("ReadDataBackCasEtaZav( %1, %2) 1").arg(stage).arg(competitorId), 3);
    const bool found = LoadRunByParts(stage, 0, 0, competitorId);
    if (LogLevelOn(3))
        WriteLog(QStringLiteral("ReadDataBackCasEtaZav( %1, %2) 2 %3").arg(stage).arg(competitorId).arg(found), 3);
    return found;
}

// Builds the key from the class and the team's number within the class, with CurrentStage in place
// of the stage stored in the team record. A hit replaces TeamVariantBuf.
qint32 TeamVariantOfTeam(const quint8 *team)
{
    const qint32 key = TeamVariantKey(CurrentStage, GetU16(team, TeamOffset::ClassId), GetI16(team, TeamOffset::NoInClass));
    if (FindRecord(rkTeamVariant, key) > 0) {
        ReadRecordInPlace(rkTeamVariant);
        return GetI32(TeamVariantBuf, TeamVariantOffset::Variant);
    }
    return -1;
}

} // namespace vesk
