#include "datastore/CompetitionTables.h"

#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/TeamClimb.h"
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
    d.indexes = {Primary({"StageNo", "Id_Team", "Leg", "Id_Comp"}), Secondary("Id_Run", {"Id_Run"}),
                 Secondary("StageNoChipNo", {"StageNo", "ChipNo", "ChipUse"}),
                 Secondary("CatRes", {"Id_Categ", "RunTime"}), Secondary("Start", {"StartTime"})};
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
    d.olderLayouts = {Without(d, {"FeeType", "NoOrder", "FinLeg"})};
    return d;
}

void DefinePersonTable() { DefineTable(PersonTable, PersonTableDef()); }
void DefineRunTable() { DefineTable(RunTable, RunTableDef()); }
void DefineSplitTable() { DefineTable(SplitTable, SplitTableDef()); }
void DefinePunchTable() { DefineTable(PunchTable, PunchTableDef()); }
void DefineTeamTable() { DefineTable(TeamTable, TeamTableDef()); }

void ReindexPersonTable() { ReindexTable(PersonTable); }
void ReindexRunTable() { ReindexTable(RunTable); }
void ReindexSplitTable() { ReindexTable(SplitTable); }
void ReindexPunchTable() { ReindexTable(PunchTable); }
void ReindexTeamTable() { ReindexTable(TeamTable); }

// ---- clearing --------------------------------------------------------------

namespace {
qint16 DefaultFeeTypeOfEvent() { return EventBuf ? GetU8(EventBuf, EventField::DefaultFeeType) : 2; }
} // namespace

void ClearCompetitorRecord()
{
    std::memset(CompetitorBuf, 0, sizeof CompetitorBuf);
    SetI32(CompetitorBuf, CompetitorField::Licence, 7);
    SetU8(CompetitorBuf, 63, 1);
    WritePackedTime(CompetitorBuf, CompetitorField::TotalTime, TPackedTime{rsTotalNone, 0, 0});
    SetI32(CompetitorBuf, CompetitorField::TotalPlace, 32000);
    SetI16(CompetitorBuf, CompetitorField::StageValues, -1);
    SetU16(CompetitorBuf, CompetitorField::FeeType, quint16(DefaultFeeTypeOfEvent()));
}

void ClearRunRecord()
{
    std::memset(RunBuf, 0, sizeof RunBuf);
    SetU8(RunBuf, RunField::Runs, 1);
    for (int off : {RunField::CheckTime, RunField::StartTime, RunField::FinishTime, RunField::RunTime})
        WritePackedTime(RunBuf, off, NoTime);
    WritePackedTime(RunBuf, RunField::TotalTime, TPackedTime{rsTotalNone, 0, 0});
    SetI32(RunBuf, RunField::Place, 32000);
    SetI32(RunBuf, RunField::TotalPlace, 32000);
    SetU8(RunBuf, RunField::RankReq, 1);
    SetU8(RunBuf, RunField::StartGroup, 1);
}

void ClearSplitRecord()
{
    std::memset(SplitBuf, 0, sizeof SplitBuf);
    WritePackedTime(SplitBuf, SplitField::AbsTime, NoTime);
    WritePackedTime(SplitBuf, SplitField::SplitTime, NoTime);
    SetI32(SplitBuf, SplitField::PlaceOnControl, 32000);
    SetI32(SplitBuf, SplitField::PlaceOnLeg, 32000);
}

void ClearPunchRecord()
{
    std::memset(PunchBuf, 0, sizeof PunchBuf);
    WritePackedTime(PunchBuf, PunchField::Time, NoTime);
}

void ClearTeamRecord()
{
    std::memset(TeamBuf, 0, sizeof TeamBuf);
    SetU16(TeamBuf, TeamField::Stage, quint16(CurrentStage));
    SetI32(TeamBuf, TeamField::VariantNo, 1);
    SetI16(TeamBuf, TeamField::FeeType, DefaultFeeTypeOfEvent());
}

// ---- row to buffer ---------------------------------------------------------

void ReadCompetitorRecord()
{
    const db::TDbTable &t = PersonTable;
    ClearCompetitorRecord();
    const qint64 id = t.AsInteger("Id_Comp");
    SetHeaderRecordNo(CompetitorBuf, qint16(id));
    SetU16(CompetitorBuf, CompetitorField::Id, quint16(id));
    SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(t.AsInteger("Id_Club")));
    SetText(CompetitorBuf, CompetitorField::Name, 40, t.AsString("Name"));
    SetText(CompetitorBuf, CompetitorField::NatCode, 10, t.AsString("NatCode"));
    SetI32(CompetitorBuf, CompetitorField::Licence, qint32(t.AsInteger("Lic")));
    SetU16(CompetitorBuf, CompetitorField::Ranking, quint16(t.AsInteger("Ranking")));
    const int n = t.FieldCount();
    if (n > 10)
        SetU16(CompetitorBuf, CompetitorField::FeeType, quint16(t.AsInteger("FeeType")));
    if (n > 11)
        SetDouble(CompetitorBuf, CompetitorField::RankPoints, t.AsFloat("RankPoints"));
    if (n > 13) {
        SetText(CompetitorBuf, CompetitorField::Iof, 10, t.AsString("IOF"));
        SetText(CompetitorBuf, CompetitorField::User1, 10, t.AsString("user1"));
    }
    if (n > 14)
        SetText(CompetitorBuf, CompetitorField::StartNo, 8, t.AsString("StartNo"));
}

void ReadRunRecord()
{
    const db::TDbTable &t = RunTable;
    WriteLog(QStringLiteral("read cas 1 "), 3);
    ClearRunRecord();
    SetHeaderRecordNo(RunBuf, qint16(t.AsInteger("Id_Run")));
    SetU16(RunBuf, RunField::Stage, quint16(t.AsInteger("StageNo")));
    SetU16(RunBuf, RunField::TeamId, quint16(t.AsInteger("Id_Team")));
    SetU8(RunBuf, RunField::Leg, quint8(t.AsInteger("Leg")));
    SetU16(RunBuf, RunField::CompetitorId, quint16(t.AsInteger("Id_Comp")));
    SetU16(RunBuf, RunField::ClassId, quint16(t.AsInteger("Id_Categ")));
    SetU8(RunBuf, RunField::Runs, TextToBool(t.AsString("Run")));
    SetTime(RunBuf, RunField::CheckTime, t.AsFloat("CheckTime"));
    SetTime(RunBuf, RunField::StartTime, t.AsFloat("StartTime"));
    SetTime(RunBuf, RunField::FinishTime, t.AsFloat("FinishTime"));
    SetTime(RunBuf, RunField::RunTime, t.AsFloat("RunTime"));
    SetI32(RunBuf, RunField::Place, qint32(t.AsInteger("Place")));
    WriteLog(QStringLiteral("read cas 2 "), 3);
    SetTime(RunBuf, RunField::TotalTime, t.AsFloat("TotalTime"));
    SetI32(RunBuf, RunField::TotalPlace, qint32(t.AsInteger("TotalPlace")));
    SetI32(RunBuf, RunField::CardNo, qint32(t.AsInteger("ChipNo")));
    SetU8(RunBuf, RunField::CardUse, quint8(t.AsInteger("ChipUse")));
    SetU8(RunBuf, RunField::CardLent, TextToBool(t.AsString("ChipLent")));
    const qint64 startNo = t.AsInteger("StartNo");
    SetText(RunBuf, RunField::StartNo, 8, startNo == 0 ? QString() : QString::number(startNo));
    SetI32(RunBuf, RunField::StartSeq, qint32(t.AsInteger("StartSeq")));
    SetU8(RunBuf, RunField::PunchCount, quint8(t.AsInteger("PunchesNo")));
    SetU8(RunBuf, RunField::RankReq, quint8(t.AsInteger("RankReq")));
    SetI32(RunBuf, RunField::StartReq, qint32(t.AsInteger("StartReq")));
    WriteLog(QStringLiteral("read cas 3 "), 3);
    const int n = t.FieldCount();
    if (n > 22)
        SetU16(RunBuf, RunField::Line, quint16(t.AsInteger("Id_Line")));
    if (n > 23) {
        SetU8(RunBuf, RunField::StartGroup, quint8(t.AsInteger("StartGroup")));
        SetI32(RunBuf, RunField::StartReq2, qint32(t.AsInteger("StartReq2")));
        SetU8(RunBuf, RunField::WildCard, quint8(t.AsInteger("WildCard")));
        SetU8(RunBuf, RunField::NotCompeting, TextToBool(t.AsString("NoOrder")));
        SetU16(RunBuf, RunField::NoInClass, quint16(t.AsInteger("NoInClass")));
        SetFloat(RunBuf, RunField::Points, float(t.AsFloat("Points")));
        SetFloat(RunBuf, RunField::TotalPoints, float(t.AsFloat("TotalPoints")));
        SetI16(RunBuf, RunField::Mistakes, qint16(t.AsInteger("Mistakes")));
        SetI16(RunBuf, RunField::TotalMistakes, qint16(t.AsInteger("TotalMistakes")));
    }
    WriteLog(QStringLiteral("read cas konec "), 3);
}

void ReadSplitRecord()
{
    const db::TDbTable &t = SplitTable;
    ClearSplitRecord();
    SetHeaderRecordNo(SplitBuf, qint16(t.AsInteger("Id_Split")));
    SetI32(SplitBuf, SplitField::RunId, qint32(t.AsInteger("Id_Run")));
    SetU8(SplitBuf, SplitField::ControlNo, quint8(t.AsInteger("ContNo")));
    SetTime(SplitBuf, SplitField::AbsTime, t.AsFloat("AbsTime"));
    SetTime(SplitBuf, SplitField::SplitTime, t.AsFloat("SplitTime"));
    SetI32(SplitBuf, SplitField::PlaceOnLeg, qint32(t.AsInteger("PlaceInPart")));
    SetI32(SplitBuf, SplitField::PlaceOnControl, qint32(t.AsInteger("PlaceOnCont")));
}

void ReadPunchRecord()
{
    const db::TDbTable &t = PunchTable;
    ClearPunchRecord();
    SetHeaderRecordNo(PunchBuf, qint16(t.AsInteger("Id_Punch")));
    SetU8(PunchBuf, PunchField::Stage, quint8(t.AsInteger("StageNo")));
    SetI32(PunchBuf, PunchField::CardNo, qint32(t.AsInteger("ChipNo")));
    SetU8(PunchBuf, PunchField::CardUse, quint8(t.AsInteger("ChipUse")));
    SetU8(PunchBuf, PunchField::PunchNo, quint8(t.AsInteger("PunchNo")));
    SetTime(PunchBuf, PunchField::Time, t.AsFloat("PunchTime"));
    SetU16(PunchBuf, PunchField::ControlCode, quint16(t.AsInteger("ContCode")));
}

void ReadTeamRecord()
{
    const db::TDbTable &t = TeamTable;
    ClearTeamRecord();
    SetHeaderRecordNo(TeamBuf, qint16(t.AsInteger("Id_Team")));
    SetU16(TeamBuf, TeamField::Stage, quint16(t.AsInteger("StageNo")));
    SetU16(TeamBuf, TeamField::ClassId, quint16(t.AsInteger("Id_Categ")));
    SetI16(TeamBuf, TeamField::NoInClass, qint16(t.AsInteger("NoInCateg")));
    SetU16(TeamBuf, TeamField::ClubId, quint16(t.AsInteger("Id_Club")));
    SetText(TeamBuf, TeamField::Name, 22, t.AsString("TeamName"));
    SetI32(TeamBuf, TeamField::TeamNo, qint32(t.AsInteger("TeamNo")));
    SetI32(TeamBuf, TeamField::VariantNo, qint32(t.AsInteger("VariantNo")));
    if (t.FieldCount() > 11) {
        SetI16(TeamBuf, TeamField::FeeType, qint16(t.AsInteger("FeeType")));
        SetU8(TeamBuf, TeamField::NotCompeting, TextToBool(t.AsString("NoOrder")));
        SetU8(TeamBuf, TeamField::FinishedLegs, quint8(t.AsInteger("FinLeg")));
    }
}

// ---- buffer to row ---------------------------------------------------------
// A table of an older layout lacks some fields; SetValue skips them, which
// is what the field-count conditions of the readers mean for writing.

void WriteCompetitorFields(db::TDbTable &t)
{
    t.SetValue("Id_Club", GetU16(CompetitorBuf, CompetitorField::ClubId));
    t.SetValue("Name", GetText(CompetitorBuf, CompetitorField::Name, 40));
    t.SetValue("NatCode", GetText(CompetitorBuf, CompetitorField::NatCode, 10));
    t.SetValue("Lic", GetI32(CompetitorBuf, CompetitorField::Licence));
    t.SetValue("Ranking", GetU16(CompetitorBuf, CompetitorField::Ranking));
    t.SetValue("FeeType", GetU16(CompetitorBuf, CompetitorField::FeeType));
    t.SetValue("RankPoints", GetDouble(CompetitorBuf, CompetitorField::RankPoints));
    t.SetValue("IOF", GetText(CompetitorBuf, CompetitorField::Iof, 10));
    t.SetValue("user1", GetText(CompetitorBuf, CompetitorField::User1, 10));
    t.SetValue("StartNo", GetText(CompetitorBuf, CompetitorField::StartNo, 8));
}

void WriteRunFields(db::TDbTable &t)
{
    t.SetValue("StageNo", GetU16(RunBuf, RunField::Stage));
    t.SetValue("Id_Team", GetU16(RunBuf, RunField::TeamId));
    t.SetValue("Leg", GetU8(RunBuf, RunField::Leg));
    t.SetValue("Id_Comp", GetU16(RunBuf, RunField::CompetitorId));
    t.SetValue("Id_Categ", GetU16(RunBuf, RunField::ClassId));
    t.SetValue("Run", BoolToText(GetU8(RunBuf, RunField::Runs) != 0));
    t.SetValue("CheckTime", GetTime(RunBuf, RunField::CheckTime));
    t.SetValue("StartTime", GetTime(RunBuf, RunField::StartTime));
    t.SetValue("FinishTime", GetTime(RunBuf, RunField::FinishTime));
    t.SetValue("RunTime", GetTime(RunBuf, RunField::RunTime));
    t.SetValue("Place", GetI32(RunBuf, RunField::Place));
    t.SetValue("TotalTime", GetTime(RunBuf, RunField::TotalTime));
    t.SetValue("TotalPlace", GetI32(RunBuf, RunField::TotalPlace));
    t.SetValue("ChipNo", GetI32(RunBuf, RunField::CardNo));
    t.SetValue("ChipUse", GetU8(RunBuf, RunField::CardUse));
    t.SetValue("ChipLent", BoolToText(GetU8(RunBuf, RunField::CardLent) != 0));
    t.SetValue("StartNo", RoundedNumber(GetText(RunBuf, RunField::StartNo, 8)));
    t.SetValue("StartSeq", GetI32(RunBuf, RunField::StartSeq));
    t.SetValue("PunchesNo", GetU8(RunBuf, RunField::PunchCount));
    t.SetValue("RankReq", GetU8(RunBuf, RunField::RankReq));
    t.SetValue("StartReq", GetI32(RunBuf, RunField::StartReq));
    t.SetValue("Id_Line", GetU16(RunBuf, RunField::Line));
    t.SetValue("StartGroup", GetU8(RunBuf, RunField::StartGroup));
    t.SetValue("StartReq2", GetI32(RunBuf, RunField::StartReq2));
    t.SetValue("WildCard", GetU8(RunBuf, RunField::WildCard));
    t.SetValue("NoOrder", BoolToText(GetU8(RunBuf, RunField::NotCompeting) != 0));
    t.SetValue("NoInClass", GetU16(RunBuf, RunField::NoInClass));
    t.SetValue("Points", double(GetFloat(RunBuf, RunField::Points)));
    t.SetValue("TotalPoints", double(GetFloat(RunBuf, RunField::TotalPoints)));
    t.SetValue("Mistakes", GetI16(RunBuf, RunField::Mistakes));
    t.SetValue("TotalMistakes", GetI16(RunBuf, RunField::TotalMistakes));
}

void WriteSplitFields(db::TDbTable &t)
{
    t.SetValue("Id_Run", GetI32(SplitBuf, SplitField::RunId));
    t.SetValue("ContNo", GetU8(SplitBuf, SplitField::ControlNo));
    t.SetValue("AbsTime", GetTime(SplitBuf, SplitField::AbsTime));
    t.SetValue("SplitTime", GetTime(SplitBuf, SplitField::SplitTime));
    t.SetValue("PlaceInPart", GetI32(SplitBuf, SplitField::PlaceOnLeg));
    t.SetValue("PlaceOnCont", GetI32(SplitBuf, SplitField::PlaceOnControl));
}

void WritePunchFields(db::TDbTable &t)
{
    t.SetValue("StageNo", GetU8(PunchBuf, PunchField::Stage));
    t.SetValue("ChipNo", GetI32(PunchBuf, PunchField::CardNo));
    t.SetValue("ChipUse", GetU8(PunchBuf, PunchField::CardUse));
    t.SetValue("PunchNo", GetU8(PunchBuf, PunchField::PunchNo));
    t.SetValue("PunchTime", GetTime(PunchBuf, PunchField::Time));
    t.SetValue("ContCode", GetU16(PunchBuf, PunchField::ControlCode));
}

void WriteTeamFields(db::TDbTable &t)
{
    t.SetValue("StageNo", GetU16(TeamBuf, TeamField::Stage));
    t.SetValue("Id_Categ", GetU16(TeamBuf, TeamField::ClassId));
    t.SetValue("NoInCateg", GetI16(TeamBuf, TeamField::NoInClass));
    t.SetValue("Id_Club", GetU16(TeamBuf, TeamField::ClubId));
    t.SetValue("TeamName", GetText(TeamBuf, TeamField::Name, 22));
    t.SetValue("TeamNo", GetI32(TeamBuf, TeamField::TeamNo));
    t.SetValue("VariantNo", GetI32(TeamBuf, TeamField::VariantNo));
    t.SetValue("FeeType", GetI16(TeamBuf, TeamField::FeeType));
    t.SetValue("NoOrder", BoolToText(GetU8(TeamBuf, TeamField::NotCompeting) != 0));
    t.SetValue("FinLeg", GetU8(TeamBuf, TeamField::FinishedLegs));
}

void PostCompetitorRecord() { PostRow(PersonTable, WriteCompetitorFields, false, PersonCollisions); }
void PostRunRecord() { PostRow(RunTable, WriteRunFields, false, RunCollisions); }
void PostSplitRecord() { PostRow(SplitTable, WriteSplitFields, false, SplitCollisions); }
void PostPunchRecord() { PostRow(PunchTable, WritePunchFields, false, PunchCollisions); }
void PostTeamRecord() { PostRow(TeamTable, WriteTeamFields, false, TeamCollisions); }

// ---- keys ------------------------------------------------------------------

qint32 CompetitorKey(qint32 competitorId) { return competitorId; }

qint64 RunKey(qint64 stage, qint64 teamId, qint64 leg, qint64 competitorId)
{
    return stage * 10000000000LL + teamId * 1000000LL + leg * 100000LL + competitorId;
}

qint64 SplitKey(qint32 stage, qint64 runId, qint64 controlNo)
{
    Q_UNUSED(stage);
    return runId * 100 + controlNo;
}

qint64 PunchKey(qint64 stage, qint64 cardNo, qint64 cardUse, qint64 punchNo)
{
    return stage * 1000000000000LL + cardNo * 10000LL + cardUse * 1000LL + punchNo;
}

// ---- lookups through the record layer --------------------------------------

void AddPunchRecord(int stage, qint32 cardNo, int cardUse, int punchNo, int controlCode, double punchTime)
{
    ClearPunchRecord();
    SetU8(PunchBuf, PunchField::Stage, quint8(stage));
    SetI32(PunchBuf, PunchField::CardNo, cardNo);
    SetU8(PunchBuf, PunchField::CardUse, quint8(cardUse));
    SetU8(PunchBuf, PunchField::PunchNo, quint8(punchNo));
    SetU16(PunchBuf, PunchField::ControlCode, quint16(controlCode));
    if (punchTime != 0)
        SetTime(PunchBuf, PunchField::Time, punchTime);
    AppendRecord(rkPunch);
}

bool LoadPunch(int stage, qint32 cardNo, int cardUse, int punchNo)
{
    if (FindRecord(rkPunch, PunchKey(stage, cardNo, cardUse, punchNo)) > 0) {
        ReadRecordInPlace(rkPunch);
        return true;
    }
    ClearPunchRecord();
    return false;
}

void StoreSplitTime(int stage, qint32 runId, int controlNo, double absTime, double splitTime)
{
    const bool found = FindRecord(rkSplit, SplitKey(stage, runId, controlNo)) > 0;
    if (found) {
        ReadRecordInPlace(rkSplit);
    } else {
        ClearSplitRecord();
        SetI32(SplitBuf, SplitField::RunId, runId);
        SetU8(SplitBuf, SplitField::ControlNo, quint8(controlNo));
    }
    SetTime(SplitBuf, SplitField::AbsTime, absTime);
    SetTime(SplitBuf, SplitField::SplitTime, splitTime);
    if (found)
        WriteRecordInPlace(rkSplit);
    else
        AppendRecord(rkSplit);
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

void StoreRunClass(int stage, int teamId, int leg, int competitorId, int classId)
{
    if (FindRecord(rkRun, RunKey(stage, teamId, leg, competitorId)) > 0) {
        ReadRecordInPlace(rkRun);
        SetU16(RunBuf, RunField::ClassId, quint16(classId));
        WriteRecordInPlace(rkRun);
        return;
    }
    ClearRunRecord();
    SetU16(RunBuf, RunField::Stage, quint16(stage));
    SetU16(RunBuf, RunField::TeamId, quint16(teamId));
    SetU8(RunBuf, RunField::Leg, quint8(leg));
    SetU16(RunBuf, RunField::CompetitorId, quint16(competitorId));
    SetU16(RunBuf, RunField::ClassId, quint16(classId));
    AppendRecord(rkRun);
}

bool LoadRunByParts(int stage, int teamId, int leg, int competitorId)
{
    if (FindRecord(rkRun, RunKey(stage, teamId, leg, competitorId)) > 0) {
        ReadRecordInPlace(rkRun);
        return true;
    }
    ClearRunRecord();
    return false;
}

bool LoadTeamLegRun(int stage, int teamId, int leg) { return LoadRunByParts(stage, teamId, leg, 0); }

bool ReadDataBackCasEtaZav(int stage, int competitorId)
{
    WriteLog(QStringLiteral("ReadDataBackCasEtaZav( %1, %2) 1").arg(stage).arg(competitorId), 3);
    const bool found = LoadRunByParts(stage, 0, 0, competitorId);
    WriteLog(QStringLiteral("ReadDataBackCasEtaZav( %1, %2) 2 %3").arg(stage).arg(competitorId).arg(found), 3);
    return found;
}

qint32 TeamVariantOfTeam(const quint8 *team)
{
    const qint32 key = TeamVariantKey(CurrentStage, GetU16(team, TeamField::ClassId), GetI16(team, TeamField::NoInClass));
    if (FindRecord(rkTeamVariant, key) > 0) {
        ReadRecordInPlace(rkTeamVariant);
        return GetI32(TeamVariantBuf, 11);
    }
    return -1;
}

} // namespace vesk
