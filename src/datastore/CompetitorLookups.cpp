/*
 * Finds competitors and runs by ID, card, start number, name or code and turns start numbers into
 * text and back. Results are left in the shared buffers, so the text functions work on whatever
 * was loaded last. An event keeps start numbers either with the competitor or with the run, and
 * StartNoPerCompetitor decides which buffer is searched, shown or changed. Relay legs are written
 * as two numbers joined by a dash.
 */
#include "datastore/CompetitorLookups.h"

#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventRecord.h"
#include "datastore/MyTable.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventEntryFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunStartFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StrUtils.h"

namespace vesk {

using tablesupport::RoundedNumber;

// Without an event in memory the answer is no, so start numbers are then taken from the run.
bool StartNoPerCompetitor() { return EventBuf && GetU16(EventBuf, EventField::StartNoType) != 0; }

namespace {

// The class of the run in RunBuf and its course of CurrentStage, or both
// buffers cleared.
void LoadClassAndCourseOfRun()
{
    // The class must be loaded first, since ClassCourseId reads the course out of ClassBuf. A
    // missing class clears the course as well, so no course of an earlier run stays behind.
    const int classId = GetU16(RunBuf, RunField::ClassId);
    if (classId == 0 || !LoadRecordInPlace(rkClass, classId)) {
        ClearRecord(rkClass);
        ClearRecord(rkCourse);
        return;
    }
    const int courseId = ClassCourseId(ClassBuf, CurrentStage);
    if (courseId <= 0 || !LoadRecordInPlace(rkCourse, courseId))
        ClearRecord(rkCourse);
}

} // namespace

// The result speaks of the competitor only: true with withRun set can still mean that there is no
// run in CurrentStage, and RunBuf, class and course are then cleared. A deleted competitor counts
// as missing.
bool LoadCompetitor(qint32 competitorId, bool withRun)
{
    if (competitorId <= 0 || !LoadRecordInPlace(rkCompetitor, competitorId) || IsRecordDeleted(rkCompetitor)) {
        ClearCompetitorRecord();
        if (withRun)
            ClearRunRecord();
        return false;
    }
    if (withRun) {
        if (ReadDataBackCasEtaZav(CurrentStage, competitorId)) {
            LoadClassAndCourseOfRun();
        } else {
            ClearRecord(rkClass);
            ClearRecord(rkCourse);
        }
        // The run lookup may have moved nothing of the competitor; keep it in place.
    }
    return true;
}

// Calls fn with each run of the class in RunBuf, whatever its stage; a caller interested in one
// stage has to test it there.
void ForEachRunOfClass(qint32 classId, const std::function<void()> &fn)
{
    if (!IsTableKind(rkRun)) {
        ForEachRecord(rkRun, [&](qint32) {
            if (GetU16(RunBuf, RunField::ClassId) == classId)
                fn();
            return true;
        });
        return;
    }
    db::TDbTable &t = RunTable;
    const QString index = t.IndexName();
    tablesupport::UseIndex(t, QStringLiteral("CatRes"));
    // Puts the earlier index back on every way out, including the early return below.
    const TScopeGuard restore([&] { tablesupport::UseIndex(t, index); });
    // In a pass the class's runs come in one query, each then found by its ID.
    QList<qint64> ids;
    if (t.KeepRange({classId}, ids)) {
        for (const qint64 id : std::as_const(ids))
            if (LoadRecordInPlace(rkRun, qint32(id)))
                fn();
        return;
    }
    // CatRes sorts by class first, so the loop may end at the first row of another class. It goes
    // on from the table's current row, so fn must not move RunTable or change its index.
    for (t.FindNearest({classId}); !t.IsEmpty() && !t.Eof() && t.AsInteger("Id_Categ") == classId; t.Next()) {
        ReadRunRecord();
        SetRecordId(rkRun, qint32(t.RowId()));
        fn();
    }
}

// For a kind kept in typed files this does nothing; the kind is tested before its table is asked
// for.
void KeepRecords(TRecordKind kind, const QList<qint64> &ids)
{
    if (db::TDbTable *t = IsTableKind(kind) ? KindTable(kind) : nullptr)
        t->KeepRows(ids);
}

void ExpectNewRecords(TRecordKind kind, int count)
{
    if (db::TDbTable *t = IsTableKind(kind) ? KindTable(kind) : nullptr)
        t->ExpectNewRows(count);
}

bool LoadRunByNo(qint32 runNo, bool withCompetitor, bool withClass)
{
    // A run number that does not exist returns without clearing RunBuf here, unlike the lookups by
    // card or start number.
    if (!SeekRecord(rkRun, runNo))
        return false;
    ReadRecordInPlace(rkRun);
    if (withCompetitor) {
        const int competitorId = GetU16(RunBuf, RunField::CompetitorId);
        if (competitorId <= 0 || !LoadRecordInPlace(rkCompetitor, competitorId))
            ClearCompetitorRecord();
    }
    if (withClass)
        LoadClassAndCourseOfRun();
    return true;
}

// Only card use 0 is searched; a run stored with another use of the same card needs
// LoadRunByCardUse.
bool LoadRunByCard(int stage, qint32 cardNo) { return LoadRunByCardUse(stage, cardNo, 0); }

bool LoadRunByCardUse(int stage, qint32 cardNo, int cardUse)
{
    if (IsTableKind(rkRun)) {
        if (FindRunByCardInTable(stage, cardNo, cardUse) > 0) {
            ReadRecordInPlace(rkRun);
            return true;
        }
        ClearRunRecord();
        return false;
    }
    const bool found = ScanTypedRecords(rkRun, [&](const quint8 *run) {
                           return GetI32(run, RunField::CardNo) == cardNo && GetU16(run, RunField::Stage) == stage &&
                                  GetU8(run, RunField::CardUse) == cardUse;
                       }) > 0;
    if (!found)
        ClearRunRecord();
    return found;
}

bool FindRunByStartNo(int stage, const QString &startNo)
{
    const QString wanted = startNo.trimmed();
    bool found = false;
    if (StartNoPerCompetitor()) {
        qint32 competitorId = 0;
        // The callback returns true to go on and false to stop. Numbers are compared as text
        // without outer spaces, so "012" does not match "12". An ID of 0 afterwards means that
        // none matched.
        ForEachRecord(rkCompetitor, [&](qint32) {
            if (GetText(CompetitorBuf, CompetitorField::StartNo, 8).trimmed() != wanted)
                return true;
            competitorId = GetU16(CompetitorBuf, CompetitorField::Id);
            return false;
        });
        if (competitorId == 0)
            return false;
        ReadDataBackCasEtaZav(CurrentStage, competitorId);
        return true;
    }
    ForEachRecord(rkRun, [&](qint32) {
        found = GetU16(RunBuf, RunField::Stage) == stage &&
                GetText(RunBuf, RunField::StartNo, 8).trimmed() == wanted;
        return !found;
    });
    if (!found)
        ClearRunRecord();
    return found;
}

namespace {
// Walks the competitors until match, which looks at CompetitorBuf, says yes. The first hit stays
// in the buffer; further ones with the same name or code are not reached.
bool FindCompetitorBy(const std::function<bool()> &match)
{
    bool found = false;
    ForEachRecord(rkCompetitor, [&](qint32) {
        found = match();
        return !found;
    });
    if (!found)
        ClearCompetitorRecord();
    return found;
}
} // namespace

bool FindCompetitorByNatCode(qint32 clubId, const QString &code)
{
    const QString wanted = TrimRightSpaces(code);
    return FindCompetitorBy([&] {
        return TrimRightSpaces(GetText(CompetitorBuf, CompetitorField::NatCode, 10)) == wanted &&
               GetU16(CompetitorBuf, CompetitorField::ClubId) == clubId;
    });
}

bool FindCompetitorByName(const QString &name)
{
    const QString wanted = TrimRightSpaces(name);
    return FindCompetitorBy(
        [&] { return TrimRightSpaces(GetText(CompetitorBuf, CompetitorField::Name, 40)) == wanted; });
}

// Takes "12-3" as team 12, leg 3 and "345" as competitor 345.
bool LoadRunByIdText(int stage, const QString &text)
{
    int team = 0, leg = 0;
    if (ParseTeamLeg(text, team, leg))
        return LoadRunByParts(stage, team, leg, 0);
    const qint64 id = RoundedNumber(text);
    // Competitor IDs are 16 bits wide in the records. The limit also protects the key: 100000
    // would fill the leg's digit in RunKey and look like leg 1.
    if (id <= 0 || id > 65535) {
        ClearRunRecord();
        return false;
    }
    return LoadRunByParts(stage, 0, 0, int(id));
}

// Pads on the left to the event's length, so "27" at length 4 gets two spaces in front. A longer
// number is not cut, and without an event nothing is padded.
QString CompetitorStartNoText()
{
    const QString number = StartNoPerCompetitor() ? GetText(CompetitorBuf, CompetitorField::StartNo, 8)
                                                  : GetText(RunBuf, RunField::StartNo, 8);
    const int width = EventBuf ? GetU8(EventBuf, EventField::StartNoLength) : 0;
    return number.rightJustified(width, QLatin1Char(' '));
}

// For a relay this shows the team's number, not its ID, and replaces TeamBuf on the way; a team
// that cannot be loaded shows as number 0.
QString RunStartNoText()
{
    const int teamId = GetU16(RunBuf, RunField::TeamId);
    if (teamId > 0) {
        const int leg = GetU8(RunBuf, RunField::Leg);
        const qint32 teamNo = LoadRecordInPlace(rkTeam, teamId) ? GetI32(TeamBuf, TeamField::TeamNo) : 0;
        return QString::number(teamNo) + QLatin1Char('-') + QString::number(leg);
    }
    return CompetitorStartNoText();
}

// Changes the buffer only; the caller still has to write the record. Trimming comes before the cut
// to 8 characters, so leading spaces do not use up the width.
void SetStartNoText(const QString &text)
{
    const QString value = text.trimmed().left(8);
    if (StartNoPerCompetitor())
        SetText(CompetitorBuf, CompetitorField::StartNo, 8, value);
    else
        SetText(RunBuf, RunField::StartNo, 8, value);
}

// Gives the text that LoadRunByIdText understands. If the team numbered 105 has ID 7, "105-2"
// becomes "7-2"; a single number becomes the competitor's ID. Nothing found gives an empty text.
QString CompetitorIdByStartNo(int stage, const QString &startNo)
{
    int teamNo = 0, leg = 0;
    if (!ParseTeamLeg(startNo, teamNo, leg)) {
        if (FindRunByStartNo(CurrentStage, startNo))
            return QString::number(GetU16(RunBuf, RunField::CompetitorId));
        return {};
    }
    QString result;
    ForEachRecord(rkTeam, [&](qint32) {
        if (GetU16(TeamBuf, TeamField::Stage) != stage || GetI32(TeamBuf, TeamField::TeamNo) != teamNo)
            return true;
        result = TeamIdLegText(GetHeaderRecordNo(TeamBuf), leg);
        return false;
    });
    return result;
}

// Splits at the first dash. Without one, team and leg stay as the caller set them; the size of the
// numbers is not checked.
bool ParseTeamLeg(const QString &text, int &team, int &leg)
{
    const int dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return false;
    team = int(RoundedNumber(text.left(dash)));
    leg = int(RoundedNumber(text.mid(dash + 1)));
    return true;
}

// "4-2" gives team 4, leg 2 and number 0, while "137" gives team 0, leg 0 and number 137. The
// result is true either way, so the caller tells the cases apart by the values.
bool ParseStartNoText(const QString &text, int &team, int &leg, int &number)
{
    if (ParseTeamLeg(text, team, leg)) {
        number = 0;
        return true;
    }
    team = 0;
    leg = 0;
    number = int(RoundedNumber(text));
    return true;
}

// With a flag above 0 the number is ignored and the text comes from the run in RunBuf, which must
// be loaded by then.
QString TeamLegText(int flag, int number)
{
    if (flag <= 0)
        return QString::number(number);
    return TeamIdLegText(GetU16(RunBuf, RunField::TeamId), GetU8(RunBuf, RunField::Leg));
}

QString TeamIdLegText(int teamId, int leg) { return QString::number(teamId) + QLatin1Char('-') + QString::number(leg); }

} // namespace vesk
