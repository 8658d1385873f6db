#pragma once
// Looking competitors and runs up: by ID, run number, e-card and card use,
// start number, registration code, name, and the text forms grids show (a
// competitor ID, or a team, "-" and a leg). Every lookup leaves what it
// found in the kind's buffer, in place.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace vesk {

using TRecordKind = qint16; // as the record layer has it

bool LoadCompetitor(qint32 competitorId, bool withRun);
// Each run of the class (of every stage) in RunBuf with its record ID: in
// the event's tables read through their class index, not the whole table.
void ForEachRunOfClass(qint32 classId, const std::function<void()> &fn);
// Inside a read pass or write batch: the records of these IDs read from
// their table in one go, so that the loads by ID that follow in the pass
// find them without a query each. Typed files need nothing.
void KeepRecords(TRecordKind kind, const QList<qint64> &ids);
// Inside a write batch: the next count records appended to the kind's
// table take their IDs from one block reserved now, in one step. Typed
// files need nothing.
void ExpectNewRecords(TRecordKind kind, int count);
bool LoadRunByNo(qint32 runNo, bool withCompetitor, bool withClass);
bool LoadRunByCard(int stage, qint32 cardNo);
bool LoadRunByCardUse(int stage, qint32 cardNo, int cardUse);
bool FindRunByStartNo(int stage, const QString &startNo);
bool FindCompetitorByNatCode(qint32 clubId, const QString &code);
bool FindCompetitorByName(const QString &name);
bool LoadRunByIdText(int stage, const QString &text);
// Whether the event keeps start numbers in the competitor records (else in the runs).
bool StartNoPerCompetitor();
QString RunStartNoText();
QString CompetitorStartNoText();
void SetStartNoText(const QString &text);
QString CompetitorIdByStartNo(int stage, const QString &startNo);
bool ParseTeamLeg(const QString &text, int &team, int &leg);
bool ParseStartNoText(const QString &text, int &team, int &leg, int &number);
QString TeamLegText(int flag, int number);
QString TeamIdLegText(int teamId, int leg);

} // namespace vesk
