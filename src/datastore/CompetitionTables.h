#pragma once
// The people side of an event in the tables PERSON, RUN, SPLIT, PUNCH and
// TEAM: field and index definitions, the record layouts of kinds 12, 13, 14,
// 15 and 17 (also the typed-file format when the tables are off), the moves
// between row and buffer, the keys and the small lookups on them.
#include "datastore/DataV.h"
#include "datastore/MyTable.h"

namespace vesk {

// Byte offsets of the competitor record (kind 12, 186 bytes).
namespace CompetitorField {
constexpr int Id = 5;          // 16-bit, copy of the record number
constexpr int Name = 7;        // text 40
constexpr int NatCode = 48;    // text 10
constexpr int Licence = 59;    // 32-bit signed
constexpr int ClubId = 66;     // 16-bit
constexpr int StartNo = 83;    // text 8
constexpr int TotalTime = 92;  // packed time, not transferred
constexpr int TotalPlace = 100; // 32-bit, not transferred
constexpr int StageValues = 104; // eleven 16-bit values, not transferred
constexpr int Ranking = 130;   // 16-bit
constexpr int RankPoints = 132; // double
constexpr int StartFee = 140;  // double, not transferred
constexpr int FeeType = 148;   // 16-bit
constexpr int Iof = 160;       // text 10
constexpr int User1 = 171;     // text 10
} // namespace CompetitorField

// Byte offsets of the run record (kind 13, 91 bytes).
namespace RunField {
constexpr int CompetitorId = 5; // 16-bit
constexpr int Stage = 7;        // 16-bit
constexpr int ClassId = 9;      // 16-bit
constexpr int TeamId = 11;      // 16-bit
constexpr int Leg = 13;         // byte
constexpr int Runs = 14;        // boolean
constexpr int CheckTime = 15;   // packed time
constexpr int StartTime = 19;   // packed time
constexpr int StartSeq = 23;    // 32-bit signed
constexpr int StartReq = 27;    // 32-bit signed
constexpr int StartReq2 = 31;   // 32-bit signed
constexpr int FinishTime = 35;  // packed time
constexpr int RunTime = 39;     // packed time or state
constexpr int TotalTime = 43;   // packed time or total state
constexpr int Place = 47;       // 32-bit signed
constexpr int TotalPlace = 51;  // 32-bit signed
constexpr int PunchCount = 55;  // byte
constexpr int RankReq = 56;     // byte
constexpr int WildCard = 57;    // byte
constexpr int StartGroup = 58;  // byte
constexpr int StartNo = 59;     // text 8
constexpr int CardNo = 68;      // 32-bit signed
constexpr int CardLent = 72;    // boolean
constexpr int CardUse = 73;     // byte
constexpr int NotCompeting = 74; // boolean
constexpr int NoInClass = 75;   // 16-bit
constexpr int Line = 77;        // 16-bit
constexpr int Points = 79;      // single float
constexpr int TotalPoints = 83; // single float
constexpr int Mistakes = 87;    // 16-bit signed
constexpr int TotalMistakes = 89; // 16-bit signed
} // namespace RunField

// Byte offsets of the split record (kind 14, 27 bytes).
namespace SplitField {
constexpr int RunId = 6;        // 32-bit signed
constexpr int ControlNo = 10;   // byte
constexpr int AbsTime = 11;     // packed time
constexpr int SplitTime = 15;   // packed time
constexpr int PlaceOnControl = 19; // 32-bit signed
constexpr int PlaceOnLeg = 23;  // 32-bit signed
} // namespace SplitField

// Byte offsets of the punch record (kind 15, 18 bytes).
namespace PunchField {
constexpr int Stage = 5;        // byte
constexpr int CardNo = 6;       // 32-bit signed
constexpr int CardUse = 10;     // byte
constexpr int PunchNo = 11;     // byte
constexpr int Time = 12;        // packed time
constexpr int ControlCode = 16; // 16-bit
} // namespace PunchField

// Byte offsets of the team record (kind 17, 56 bytes).
namespace TeamField {
constexpr int Stage = 5;        // 16-bit
constexpr int ClassId = 7;      // 16-bit
constexpr int ClubId = 9;       // 16-bit
constexpr int NoInClass = 11;   // 16-bit signed
constexpr int Name = 13;        // text 22
constexpr int TeamNo = 36;      // 32-bit signed
constexpr int VariantNo = 40;   // 32-bit signed
constexpr int NotCompeting = 44; // boolean
constexpr int FeeType = 53;     // 16-bit signed
constexpr int FinishedLegs = 55; // byte
} // namespace TeamField

// The definitions the tables are made with and checked against on opening.
db::TDbTableDef PersonTableDef();
db::TDbTableDef RunTableDef();
db::TDbTableDef SplitTableDef();
db::TDbTableDef PunchTableDef();
db::TDbTableDef TeamTableDef();

void DefinePersonTable();
void DefineRunTable();
void DefineSplitTable();
void DefinePunchTable();
void DefineTeamTable();

void ReindexPersonTable(bool onlyMissing = false);
void ReindexRunTable(bool onlyMissing = false);
void ReindexSplitTable(bool onlyMissing = false);
void ReindexPunchTable(bool onlyMissing = false);
void ReindexTeamTable(bool onlyMissing = false);

void ReadCompetitorRecord();
void ReadRunRecord();
void ReadSplitRecord();
void ReadPunchRecord();
void ReadTeamRecord();

void PostCompetitorRecord();
void PostRunRecord();
void PostSplitRecord();
void PostPunchRecord();
void PostTeamRecord();

void ClearCompetitorRecord();
void ClearRunRecord();
void ClearSplitRecord();
void ClearPunchRecord();
void ClearTeamRecord();

qint32 CompetitorKey(qint32 competitorId);
qint64 RunKey(qint64 stage, qint64 teamId, qint64 leg, qint64 competitorId);
qint64 SplitKey(qint32 stage, qint64 runId, qint64 controlNo);
qint64 PunchKey(qint64 stage, qint64 cardNo, qint64 cardUse, qint64 punchNo);

// Key holders of the table kinds; no object of them is made.
class TZavodnik : public TAbsObject {
public:
    static qint32 CompetitorKey(qint32 id) { return vesk::CompetitorKey(id); }
};
class TCasy : public TAbsObject {
public:
    static qint64 RunKey(qint64 stage, qint64 team, qint64 leg, qint64 comp) { return vesk::RunKey(stage, team, leg, comp); }
};
class TMezicasy : public TAbsObject {
public:
    static qint64 SplitKey(qint32 stage, qint64 run, qint64 control) { return vesk::SplitKey(stage, run, control); }
};
class TPunches : public TAbsObject {
public:
    static qint64 PunchKey(qint64 stage, qint64 card, qint64 use, qint64 punch) { return vesk::PunchKey(stage, card, use, punch); }
};

// Appends a punch of that stage and card use; a punch time of 0 is NoTime.
void AddPunchRecord(int stage, qint32 cardNo, int cardUse, int punchNo, int controlCode, double punchTime);
bool LoadPunch(int stage, qint32 cardNo, int cardUse, int punchNo);
void StoreSplitTime(int stage, qint32 runId, int controlNo, double absTime, double splitTime);
bool LoadSplit(int stage, qint32 runId, int controlNo);
void StoreRunClass(int stage, int teamId, int leg, int competitorId, int classId);
bool LoadTeamLegRun(int stage, int teamId, int leg);
bool LoadRunByParts(int stage, int teamId, int leg, int competitorId);
bool ReadDataBackCasEtaZav(int stage, int competitorId);
// The variant number of the team variant record of this relay team in
// CurrentStage (read in place); -1 when there is none.
qint32 TeamVariantOfTeam(const quint8 *team);

} // namespace vesk
