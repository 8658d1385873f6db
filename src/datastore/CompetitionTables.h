#pragma once
// The people side of an event in the tables PERSON, RUN, SPLIT, PUNCH and
// TEAM: field and index definitions, the record layouts of kinds 12, 13, 14,
// 15 and 17 (also the typed-file format when the tables are off), the moves
// between row and buffer, the keys and the small lookups on them.
#include "datastore/DataV.h"
#include "datastore/MyTable.h"

namespace vesk {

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
void AddSplitRecord(qint32 runId, int controlNo, double absTime, double splitTime);
// Whether a card may have punch rows of the stage, or a run split rows: the
// tables answer with one search on the start of the key, so the rows of a
// card read for the first time are appended without a search for each;
// typed files answer yes.
bool CardHasPunchRows(int stage, qint32 cardNo, int cardUse);
bool RunHasSplitRows(qint32 runId);
// In a card's whole write batch, before its rows are stored: whether the
// card has punch rows and the run split rows is asked of the tables in one
// step, with IDs reserved for the rows to come where there are none; the two
// questions above are then answered without asking again.
void ExpectCardRows(int stage, qint32 cardNo, int cardUse, int punchRows, qint32 runId, int splitRows);
bool LoadSplit(int stage, qint32 runId, int controlNo);
void StoreRunClass(int stage, int teamId, int leg, int competitorId, int classId);
// The run of those parts in RunBuf with the class set, not written yet: the
// run found (read in place, true) or a new one (false), for WriteRecordInPlace
// or AppendRecord after the caller's own fields.
bool PrepareRunClass(int stage, int teamId, int leg, int competitorId, int classId);
bool LoadTeamLegRun(int stage, int teamId, int leg);
bool LoadRunByParts(int stage, int teamId, int leg, int competitorId);
bool ReadDataBackCasEtaZav(int stage, int competitorId);
// The variant number of the team variant record of this relay team in
// CurrentStage (read in place); -1 when there is none.
qint32 TeamVariantOfTeam(const quint8 *team);

} // namespace vesk
