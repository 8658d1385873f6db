/*
 * Turns the readout of one card into the stored result of a run and, for teams, of the whole team.
 * ComputeRunResult stores the punches, checks them against the course and writes the split rows;
 * WriteReadoutToRun reads those splits and the check arrays to settle time, state, points and
 * totals, so it has to come after. CheckTeamPunches judges a team as a unit and replaces the check
 * arrays with merged punches. The record buffers, CurrentCourse and CheckArrays are shared globals
 * that a lookup can overwrite, which is why the code keeps copying a buffer, looking something up
 * and putting the copy back.
 */
#include "results/RunResult.h"

#include "courses/CourseOfRun.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/FinishTable.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/FinishQueueFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/DebugLog.h"
#include "foundation/Errors.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "platform/CodePage.h"
#include "results/ClassRankLists.h"
#include "results/PunchCheck.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <vector>

namespace vesk {

namespace {

namespace K = ClassField;
namespace R = RunField;
using tablesupport::GetTime;
using tablesupport::SetTime;

// One double carries either a time or a result state: values below FirstResultState are times, so
// a state put in place of a time fails this test.
bool IsTime(double t) { return t < FirstResultState; }
bool IsNone(double t) { return t >= NoPunchTime; }

double RunTimeOf(const quint8 *run) { return GetTime(run, R::RunTime); }

// The record in the kind's buffer written back at its number, after other
// lookups of the kind may have moved away from it.
void WriteBack(TRecordKind kind, qint32 recordNo)
{
    // The copy has to be taken before the load, since LoadRecordInPlace fills the same buffer with
    // the stored, older content. The load puts the kind back on recordNo, then the edited bytes go
    // over it and are written.
    const int size = RecordSizeOf(kind);
    std::vector<quint8> copy(RecordBuffer(kind), RecordBuffer(kind) + size);
    LoadRecordInPlace(kind, recordNo);
    std::memcpy(RecordBuffer(kind), copy.data(), size_t(size));
    SetRecordId(kind, recordNo);
    WriteRecordInPlace(kind);
}

// A line appended to the team log; an error of the file stops the check.
class TTeamLog {
public:
    TTeamLog() : m_file(TeamLogFileName())
    {
        if (!m_file.open(QIODevice::Append))
            throw EInOutError(QStringLiteral("Cannot open %1").arg(m_file.fileName()));
    }
    void Line(const QString &text)
    {
        if (m_file.write(ToCodePage(text) + "\r\n") < 0)
            throw EInOutError(QStringLiteral("Cannot write %1").arg(m_file.fileName()));
    }

private:
    QFile m_file;
};

// The fields of one leg's run that the team check still needs after RunBuf has moved on to the
// next leg.
struct TMember {
    qint32 runId = 0;
    qint32 card = 0;
    int cardUse = 0;
    int punches = 0;
    double runTime = NoPunchTime;
    double points = 0;
};

// The patrol members' punches as "time(6) code(4) number(2)" texts, sorted.
QStringList MergedPunches(int stage, const std::vector<TMember> &members)
{
    QStringList merged;
    for (const TMember &m : members)
        for (int k = 1; k <= qMin(m.punches, MaxCardPunches); ++k)
            if (LoadPunch(stage, m.card, m.cardUse, k))
                merged << PackedTimeToText(ReadPackedTime(PunchBuf, PunchField::Time))
                               + PadLeft(QString::number(GetU16(PunchBuf, PunchField::ControlCode)), 4)
                               + PadLeft(QString::number(k), 2);
    // The time comes first in a fixed width, so sorting the texts puts the punches of all members
    // in order of time. Readers cut the fields out by position: the time is characters 0 to 5, the
    // code characters 6 to 9.
    merged.sort();
    return merged;
}

// Leaves the control in ControlBuf; a control that cannot be loaded is worth 0 points.
double ControlPointsOf(int number)
{
    return LoadControl(CurrentStage, number) ? ControlBuf[ControlField::Points] : 0;
}

// Points of controls punched by more than one member, once per further member.
double TeamScoreDuplicates(int stage, const std::vector<TMember> &members)
{
    QStringList all;
    for (const TMember &m : members) {
        QStringList codes;
        for (int k = 1; k <= qMin(m.punches, MaxCardPunches); ++k)
            if (LoadPunch(stage, m.card, m.cardUse, k))
                codes << PadLeft(QString::number(GetU16(PunchBuf, PunchField::ControlCode)), 4);
        // A member who punched a control twice must appear once per code, otherwise the comparison
        // below would take the repeat for a second member.
        codes.removeDuplicates();
        all << codes;
    }
    all.sort();
    double points = 0;
    // After sorting, equal codes stand next to each other and each equal pair is one further
    // member. A control worth 4 points that three members punched gives two pairs, so 8 points.
    for (int i = 1; i < all.size(); ++i)
        if (all.at(i) == all.at(i - 1))
            points += ControlPointsOf(all.at(i).trimmed().toInt());
    return points;
}

QString CheckTeamFileName() { return QFileInfo(EventBasePath).absolutePath() + QStringLiteral("/CheckTeam.txt"); }

// The rules of "CheckTeam.txt" for the class; false when one fails.
bool CheckTeamRules(const QString &className, qint32 teamId, const QString &teamName, int members,
                    const QStringList &merged, TTeamLog &log)
{
    QFile f(CheckTeamFileName());
    // Without the file there are no extra rules and the class passes.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open %1").arg(f.fileName()));
    bool passed = true;
    for (QByteArray raw : f.readAll().split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        // A rule row reads class;control code;allowed time difference. Rows with fewer than three
        // fields or another class name are passed over; the name must match exactly.
        const QStringList fields = FromCodePage(raw).split(QLatin1Char(';'));
        if (fields.size() < 3 || fields.at(0) != className)
            continue;
        const int code = fields.at(1).trimmed().toInt();
        const double allowed = fields.at(2).trimmed().toDouble();
        int count = 0;
        double earliest = 0, latest = 0;
        for (const QString &e : merged) {
            if (e.mid(6, 4).trimmed().toInt() != code)
                continue;
            const double t = e.left(6).trimmed().toDouble();
            earliest = count == 0 ? t : qMin(earliest, t);
            latest = count == 0 ? t : qMax(latest, t);
            ++count;
        }
        const double diff = SubtractTimes(latest, earliest);
        // A control that nobody punched breaks no rule, and a single punch always does. With more
        // punches the span from earliest to latest decides: with 0.30 allowed, punches at 10.00
        // and 10.20 pass, punches at 10.00 and 10.40 fail.
        if (!((count > 0 && (diff < 0 || diff > allowed)) || count == 1))
            continue;
        // The loop goes on after a failure, so that each broken rule gets its own line in the team
        // log.
        passed = false;
        QString line = L("Kategorie", "Class") + QLatin1Char(':') + PadRight(fields.at(0), 30) + QLatin1Char(' ')
            + L("Hlídka", "Team") + QStringLiteral(" ID:") + PadLeft(QString::number(teamId), 6)
            + QLatin1Char(' ') + L("Jméno", "Name") + QLatin1Char(':') + PadRight(teamName, 22)
            + QLatin1Char(' ') + L("Kontrola", "Control") + QLatin1Char(':') + QString::number(code)
            + QLatin1Char(' ');
        if (count < members)
            line += L("Všichni členové hlídky nerazili kontrolu", "All team members did not punch the control");
        else
            line += L("Rozdíl", "Difference") + QLatin1Char(':') + QString::number(diff, 'f', 2).rightJustified(6)
                + QLatin1Char('>') + QString::number(allowed, 'f', 2).rightJustified(6);
        log.Line(line);
    }
    return passed;
}

// Points and mistakes of the relay legs 1..leg.
void TeamLegSums(int stage, qint32 teamId, int leg, double &points, int &mistakes)
{
    points = 0;
    mistakes = 0;
    // Legs without a run add nothing. RunBuf is left on the last leg found, so the caller has to
    // load its own run again before writing the sums.
    for (int j = 1; j <= leg; ++j) {
        if (!LoadTeamLegRun(stage, teamId, j))
            continue;
        points += GetFloat(RunBuf, R::Points);
        mistakes += GetI16(RunBuf, R::Mistakes);
    }
}

// Hands the state to the setter for it. Status 0 and values without a case leave the run as it is,
// so a run that passed keeps its time.
void ApplyStatus(quint8 *run, int status)
{
    switch (status) {
    case rsMispunch: SetRunMispunchWrong(run); break;
    case rsMissingPunch: SetRunMispunchMissing(run); break;
    case rsOvertime: SetRunOvertime(run); break;
    case rsDidNotFinish: SetRunDidNotFinish(run); break;
    case rsSportWithdrawal: SetRunSportWithdrawal(run); break;
    case rsAverage: SetRunAverage(run); break;
    case rsDisqualified: SetRunDisqualified(run); break;
    case rsNoTime: ResetRunTimes(run); break;
    default: return;
    }
}

// The run time of a class whose race leaves out legs or ends early.
double RunTimeOfClass(int stage, qint32 runId, const quint8 *cls)
{
    // Three ways to the time: the sum of the counted legs when positions are omitted, the split at
    // the early end when there is only that, and otherwise the time computed from RunBuf. The
    // first two read split rows, which must be stored by then.
    const int early = cls[K::EarlyEnd(stage)];
    std::vector<int> omitted;
    for (int j = 1; j <= MaxOmittedLegs && cls[K::OmittedLeg(stage, j)] != 0; ++j)
        omitted.push_back(cls[K::OmittedLeg(stage, j)]);
    if (!omitted.empty()) {
        // Position controls + 1 is the finish. With 5 controls, positions 2 and 4 omitted and no
        // early end, the legs leading to 1, 3, 5 and 6 are added up.
        const int end = early > 0 ? early : CourseControlCount() + 1;
        double sum = 0;
        for (int p = 1; p <= end; ++p) {
            if (std::find(omitted.begin(), omitted.end(), p) != omitted.end())
                continue;
            // One counted leg without a row or without a time leaves the whole run without a time;
            // a partial sum would look like a fast run.
            if (!LoadSplit(stage, runId, p))
                return NoPunchTime;
            const double leg = GetTime(SplitBuf, SplitField::SplitTime);
            if (!IsTime(leg))
                return NoPunchTime;
            sum = AddTimes(sum, leg);
            if (sum >= NoPunchTime)
                return NoPunchTime;
        }
        return sum;
    }
    // AbsTime counts from the start, so the split at the early end is already the complete run
    // time.
    if (early > 0)
        return LoadSplit(stage, runId, early) ? GetTime(SplitBuf, SplitField::AbsTime) : NoPunchTime;
    return ComputeRunTime(RunBuf, false);
}

} // namespace

QString TeamLogFileName() { return EventBasePath + QStringLiteral(".teamlog"); }

double StartTimeFromStartQueue(qint32 runId, int lane)
{
    // The queue time is read while the return value is formed, before keep goes out of scope.
    TKeepBuffer keep(rkFinishQueue);
    return FindQueuedRun(CurrentStage, lane, 1, runId) ? GetTime(FinishQueueBuf, FinishQueueField::Time)
                                                        : NoPunchTime;
}

// Works on the arrays of the last check, so no other card or team may be checked between the check
// of this card and this call.
double SumScorePoints()
{
    const TCheckArrays &a = CheckArrays;
    std::array<bool, MaxCheckPositions + 1> counted{};
    double points = 0;
    for (int q = 1; q <= qMin(a.CardPunches, MaxCheckPositions); ++q) {
        // A punch of no control of the stage adds nothing; the sum goes on.
        if (!LoadControl(CurrentStage, a.PunchControlNo[size_t(q)]))
            continue;
        const int p = a.PunchMatch[size_t(q)];
        // A punch that matches no position adds nothing, and a position counts once however many
        // punches match it. The range test also keeps the index inside counted.
        if (p < 1 || p > MaxCheckPositions || counted[size_t(p)])
            continue;
        counted[size_t(p)] = true;
        points += ControlBuf[ControlField::Points];
    }
    return points;
}

// Each started minute over the limit costs the class's loss. With limit 60 and loss 5, a time of
// 62.30 gives (62 - 60 + 1) * 5 = 15, 60.01 gives 5 and exactly 60 gives 0. No limit, or a state
// instead of a time, costs nothing.
double ScoreOvertimePenalty(const quint8 *cls, double runTime)
{
    const int limit = GetU16(cls, K::TimeLimit(CurrentStage));
    if (limit <= 0 || !IsTime(runTime) || runTime <= limit)
        return 0;
    return (std::floor(runTime) - limit + 1) * cls[K::Loss(CurrentStage)];
}

// Gathers the runs of the legs, forms one team time from them, judges the team by its kind and
// writes the time, or a mispunch, to the members as total time. Kinds 1 and 3 take the smallest
// time, kinds 2, 4 and 5 the largest, and kind 6 the sum. Returns false also when the team or its
// class cannot be loaded.
bool CheckTeamPunches(int stage, qint32 teamId)
{
    if (teamId <= 0 || !LoadRecord(rkTeam, teamId) || IsRecordDeleted(rkTeam))
        return false;
    const int classId = GetU16(TeamBuf, TeamField::ClassId);
    if (!LoadRecord(rkClass, classId))
        return false;
    // The class settings are used to the end of the check, so they are copied out of ClassBuf,
    // which other lookups may refill.
    std::vector<quint8> cls(ClassBuf, ClassBuf + ClassBufSize);
    const QString className = GetText(cls.data(), K::Name, 30);
    const int kind = cls[size_t(K::TeamKind(stage))];
    const int legs = qMin(CurrentClassLegCount(), 99);
    std::vector<TMember> members;
    bool allPresent = true;
    double summedPoints = 0;
    // Kind 6 adds up and starts at 0. For the other kinds -1 means that no member has been seen,
    // so the first member's time is taken whatever it is.
    double teamTime = kind == 6 ? 0.0 : -1.0;
    double bestPoints = 0;
    for (int j = 1; j <= legs; ++j) {
        // A leg without a run or without a run time makes the team incomplete. The members
        // collected up to there get the mispunch below, and no team check is made.
        if (!LoadTeamLegRun(stage, teamId, j) || ReadPackedTime(RunBuf, R::RunTime).Minutes == NoTimeMinutes) {
            allPresent = false;
            break;
        }
        TMember m;
        m.runId = GetRecordId(rkRun);
        m.card = GetI32(RunBuf, R::CardNo);
        m.cardUse = RunBuf[R::CardUse];
        m.punches = RunBuf[R::PunchCount];
        m.runTime = RunTimeOf(RunBuf);
        m.points = GetFloat(RunBuf, R::Points);
        members.push_back(m);
        if (kind == 5 || kind == 6)
            summedPoints += m.points;
        const bool largest = kind == 2 || kind == 4 || kind == 5;
        const bool smallest = kind == 1 || kind == 3;
        if (kind == 6) {
            teamTime = AddTimes(teamTime, m.runTime);
        } else if (teamTime < 0 || (largest && m.runTime > teamTime) || (smallest && m.runTime < teamTime)) {
            teamTime = m.runTime;
            // These are the points of the member whose time counts, not the highest points. In
            // kind 5, members with 50.00 and 30 points and with 55.00 and 20 points give the team
            // 55.00 and 20 points.
            bestPoints = m.points;
        }
    }
    bool passed = true;
    double duplicates = 0;
    if (allPresent && !members.empty()) {
        LoadRecord(rkTeam, teamId);
        const QString teamName = GetText(TeamBuf, TeamField::Name, 22);
        TTeamLog log;
        QStringList merged;
        if (kind >= 3 && kind <= 5)
            merged = MergedPunches(stage, members);
        if (kind == 3 || kind == 4) {
            const int n = qMin(int(merged.size()), MaxCardPunches);
            // The check needs the team's course in CurrentCourse. The first member's run stands
            // for all members, and it must be in RunBuf before LoadCourseOfRun.
            LoadRecordInPlace(rkRun, members.front().runId);
            LoadCourseOfRun();
            ClearCheckArrays();
            for (int i = 1; i <= n; ++i) {
                // The merged list counts from 0 and the check arrays from 1.
                CheckArrays.CardPunchTime[size_t(i)] = merged.at(i - 1).left(6).trimmed().toDouble();
                CheckArrays.CardCode[size_t(i)] = merged.at(i - 1).mid(6, 4).trimmed().toInt();
            }
            TOmittedLegs omitted{};
            for (int j = 1; j <= MaxOmittedLegs; ++j)
                omitted[size_t(j - 1)] = cls[size_t(K::OmittedLeg(stage, j))];
            int missing = 0, shortfall = 0;
            passed = CheckPunchesAgainstCourse(n, cls[size_t(K::EarlyEnd(stage))], omitted, false, false, missing,
                                               shortfall);
            if (!passed) {
                QString line = L("Kategorie", "Class") + QLatin1Char(':') + PadRight(className, 30)
                    + QLatin1Char(';') + L("Hlídka", "Team") + QStringLiteral(" ID:")
                    + PadLeft(QString::number(teamId), 6) + QLatin1Char(';') + L("Jméno", "Name")
                    + QLatin1Char(':') + PadRight(teamName, 22) + QLatin1Char(';') + L("Chybí", "Missing")
                    + QLatin1Char(':');
                // Lists the positions that no punch hit. Codes up to 30 are left out because
                // controls start at 31.
                for (int p = 1; p <= CheckArrays.ControlCount; ++p)
                    if (CheckArrays.PositionHits[size_t(p)] == 0 && CheckArrays.CourseCode[size_t(p)] > 30)
                        line += QLatin1Char(' ') + QString::number(CheckArrays.CourseCode[size_t(p)]);
                log.Line(line);
            }
        }
        if (kind == 5 || kind == 6)
            duplicates = TeamScoreDuplicates(stage, members);
        // These kinds have no common punch check: the team passes when each member has a real time
        // of their own.
        if (kind == 1 || kind == 2)
            passed = std::all_of(members.begin(), members.end(), [](const TMember &m) { return IsTime(m.runTime); });
        // Runs even when the course check has already failed, so that the log also shows the
        // broken time rules.
        if (kind >= 3 && kind <= 5 && !CheckTeamRules(className, teamId, teamName, legs, merged, log))
            passed = false;
    }
    // One failure counts for the whole team: the state takes the place of the team time and goes
    // to the members as their total.
    if (!allPresent || !passed)
        teamTime = rsMispunch;
    for (const TMember &m : members) {
        LoadRecordInPlace(rkRun, m.runId);
        // A member without a valid time of their own keeps the total already in the record.
        if (ReadPackedTime(RunBuf, R::RunTime).Minutes >= NoTimeMinutes)
            continue;
        SetTime(RunBuf, R::TotalTime, teamTime);
        if (kind == 5)
            SetFloat(RunBuf, R::TotalPoints, float(bestPoints));
        // Controls visited by several members count once for the team. Members with 30 and 25
        // points who share a control worth 5 get 55 - 5 = 50.
        if (kind == 6)
            SetFloat(RunBuf, R::TotalPoints, float(summedPoints - duplicates));
        WriteRecordInPlace(rkRun);
    }
    LoadRecord(rkTeam, teamId);
    TeamBuf[TeamField::FinishedLegs] = quint8(legs);
    WriteBack(rkTeam, teamId);
    return passed;
}

// Fills the run in a fixed order: finish, start, run time, state, points, then the totals over
// stages or legs. The run is found by runId, or by its text when runId is not positive; a deleted
// or unknown run ends the call with nothing changed. Points of -1 ask for the score to be worked
// out here.
void WriteReadoutToRun(int stage, qint32 runId, const QString &runIdText, bool write, double points, int shortfall,
                       int missing, bool punchesPassed, int status, double finish, double start, double check)
{
    if (runId > 0) {
        if (!LoadRecordInPlace(rkRun, runId) || IsRecordDeleted(rkRun))
            return;
    } else {
        if (!LoadRunByIdText(stage, runIdText))
            return;
        runId = GetRecordId(rkRun);
    }
    const int classId = GetU16(RunBuf, R::ClassId);
    const int teamId = GetU16(RunBuf, R::TeamId);
    const int leg = RunBuf[R::Leg];
    // Stays all zero when the run has no class, so each setting read through c is then 0: no time
    // limit, no team kind, no omitted legs.
    std::vector<quint8> cls(ClassBufSize, 0);
    {
        TKeepBuffer keepRun(rkRun);
        if (classId > 0 && LoadRecord(rkClass, classId))
            std::copy(ClassBuf, ClassBuf + ClassBufSize, cls.begin());
    }
    const quint8 *c = cls.data();

    SetTime(RunBuf, R::FinishTime, finish);
    // A status passed in (a missing finish punch disqualifies) stays.
    if (IsNone(finish) && status == 0)
        status = rsDidNotFinish;
    if (!IsNone(start))
        SetTime(RunBuf, R::StartTime, start);
    std::vector<quint8> run(RunBuf, RunBuf + RunBufSize);
    // The start queue has precedence over the start from the card, which in turn replaces the
    // stored start. RunBuf is saved around the lookup so that the changes made so far survive it.
    const double queued = StartTimeFromStartQueue(runId, 1);
    std::memcpy(RunBuf, run.data(), run.size());
    if (!IsNone(queued))
        SetTime(RunBuf, R::StartTime, queued);
    // With no start from any source there is no time to compute, so the run is disqualified,
    // unless the event takes its starts from the cards.
    if (ReadPackedTime(RunBuf, R::StartTime).Minutes == NoTimeMinutes && !EventBuf[EventField::ReadStartFromCard])
        status = rsDisqualified;

    run.assign(RunBuf, RunBuf + RunBufSize);
    // Finish and start must be settled in RunBuf by now, as the time may be computed from them.
    // The copy is put back afterwards because split lookups come in between.
    const double runTime = RunTimeOfClass(stage, runId, c);
    std::memcpy(RunBuf, run.data(), run.size());
    SetTime(RunBuf, R::RunTime, runTime);
    if (!IsNone(check))
        SetTime(RunBuf, R::CheckTime, check);
    // The field has 16 bits, so the count is held at the limits: 40000 is stored as 32767 instead
    // of turning negative.
    SetI16(RunBuf, R::Mistakes, qint16(qBound(-32768, missing, 32767)));

    if (ClassResultKind(c, stage) == 0) {
        const int teamKind = c[K::TeamKind(stage)];
        // Such patrols are judged on the merged punches of all members in CheckTeamPunches, so a
        // control missing on one member's card must not spoil that member's run here.
        const bool patrolTogether =
            (teamKind == 3 || teamKind == 4) && LegCountOfClass(classId) > 1 && !CurrentCourse.HasFreeOrder;
        if (!patrolTogether) {
            if (missing > 0 || !punchesPassed)
                SetRunMispunchWrong(RunBuf);
            if (shortfall > 0) {
                SetRunMispunchMissing(RunBuf);
                // ComputeRunResult reports a failed check as rsMispunch. Without this change
                // ApplyStatus below would put that state back over the missing punch just set.
                // Other states passed in are kept.
                if (status == 0 || status == rsMispunch)
                    status = rsMissingPunch;
            }
        }
        const int limit = GetU16(c, K::TimeLimit(stage));
        // The last condition reads the run time again from the record: once a mispunch has been
        // set there, it is not replaced by overtime.
        if (limit > 0 && IsTime(runTime) && runTime > limit && IsTime(RunTimeOf(RunBuf)))
            SetRunOvertime(RunBuf);
    }
    // Comes after the punch and time limit rules, so a state that was passed in has the last word.
    ApplyStatus(RunBuf, status);
    // With a state in the minutes, the other two bytes of the run time are cleared so that no
    // remainder of the old time stays behind it.
    if (ReadPackedTime(RunBuf, R::RunTime).Minutes >= FirstResultState) {
        RunBuf[R::RunTime + 2] = 0;
        RunBuf[R::RunTime + 3] = 0;
    }

    if (ClassResultKind(c, stage) == 3 && points == -1) {
        const double finishTime = GetTime(RunBuf, R::FinishTime);
        const double startTime = GetTime(RunBuf, R::StartTime);
        // Taken from finish and start rather than from the run time, which may hold a state by
        // now.
        const double elapsed =
            IsNone(finishTime) || IsNone(startTime) ? NoPunchTime : SubtractTimes(finishTime, startTime);
        points = SumScorePoints() - ScoreOvertimePenalty(c, elapsed);
    }
    // A penalty larger than the score gives 0, not a negative result: 12 points less 15 are stored
    // as 0.
    SetFloat(RunBuf, R::Points, float(qMax(points, 0.0)));

    if (write) {
        WriteBack(rkRun, runId);
        if (classId > 0 && LoadRecordInPlace(rkClass, classId)) {
            // A new result makes the printed list out of date. The readout counter stops at 255,
            // since it is one byte and would otherwise start again at 0.
            ClassBuf[K::ResultsPrinted(stage)] = 0;
            ClassBuf[K::ReadoutCount(stage)] = quint8(qMin(ClassBuf[K::ReadoutCount(stage)] + 1, 255));
            WriteRecordInPlace(rkClass);
            // c points into cls, so this refreshes the class for the steps below too; the size
            // does not change and the pointer stays valid.
            std::copy(ClassBuf, ClassBuf + ClassBufSize, cls.begin());
        }
    }
    run.assign(RunBuf, RunBuf + RunBufSize);

    const int teamKind = c[K::TeamKind(stage)];
    if (teamId == 0) {
        // From the second stage on, a single competitor also gets the totals over the stages. The
        // sums may move RunBuf, so the run is loaded again before they are entered.
        if (stage > 1 && EventBuf[EventField::EventKind] == 0) {
            double totalPoints = 0;
            qint32 totalMistakes = 0;
            const double total =
                CompetitorTotalTime(stage, GetU16(run.data(), R::CompetitorId), c, totalPoints, totalMistakes);
            LoadRecordInPlace(rkRun, runId);
            SetTime(RunBuf, R::TotalTime, total);
            SetI16(RunBuf, R::TotalMistakes, qint16(qBound(-32768, totalMistakes, 32767)));
            SetFloat(RunBuf, R::TotalPoints, float(totalPoints));
            if (write)
                WriteRecordInPlace(rkRun);
            run.assign(RunBuf, RunBuf + RunBufSize);
        }
    } else if (teamKind != 0) {
        CheckTeamPunches(stage, teamId);
    } else {
        // In a relay the finish of one leg is the start of the next. An empty start is filled
        // without asking, an equal one is left alone, and a different one is replaced only when
        // the user agrees.
        const double thisFinish = GetTime(run.data(), R::FinishTime);
        if (!IsNone(thisFinish) && LoadTeamLegRun(stage, teamId, leg + 1)) {
            const qint32 nextId = GetRecordId(rkRun);
            const TPackedTime nextStart = ReadPackedTime(RunBuf, R::StartTime);
            const TPackedTime finishPacked = ReadPackedTime(run.data(), R::FinishTime);
            bool overwrite = IsNoTime(nextStart);
            if (!overwrite && PackedTimeToText(nextStart) != PackedTimeToText(finishPacked)) {
                overwrite = MyMessageDlg(QString(),
                                         FormatPercentS(L("Úsek štafety ID: %s má startovní čas %s. Přepsat na %s?",
                                                                 "Leg of team ID: %s has start time %s. Overwrite with %s?"),
                                                        {TeamIdLegText(teamId, leg + 1), PackedTimeToText(nextStart).trimmed(),
                                                         PackedTimeToText(finishPacked).trimmed()}),
                                         mtConfirmation, TMsgDlgButtons(mbYes | mbNo))
                    == mrYes;
            }
            if (overwrite) {
                WritePackedTime(RunBuf, R::StartTime, finishPacked);
                WriteBack(rkRun, nextId);
            }
        }
        const double total = TeamTotalTime(stage, teamId, leg);
        double teamPoints = 0;
        int teamMistakes = 0;
        // Sums legs 1 to leg only, so the total shows the standing at this handover. RunBuf holds
        // another leg's run afterwards, hence the load of runId below.
        TeamLegSums(stage, teamId, leg, teamPoints, teamMistakes);
        WriteLog(QStringLiteral("oc ") + QString::number(total), 3);
        LoadRecordInPlace(rkRun, runId);
        SetTime(RunBuf, R::TotalTime, total);
        SetI16(RunBuf, R::TotalMistakes, qint16(qBound(-32768, teamMistakes, 32767)));
        SetFloat(RunBuf, R::TotalPoints, float(teamPoints));
        if (write)
            WriteRecordInPlace(rkRun);
        WriteLog(QStringLiteral("occ ") + QString::number(total), 3);
        run.assign(RunBuf, RunBuf + RunBufSize);
        if (LoadRecord(rkTeam, teamId) && !IsRecordDeleted(rkTeam)) {
            TeamBuf[TeamField::FinishedLegs] = quint8(leg);
            WriteBack(rkTeam, teamId);
        }
    }
    // Gives the caller back this run in RunBuf, with its record number, after the team and
    // next-leg lookups.
    std::memcpy(RunBuf, run.data(), run.size());
    SetRecordId(rkRun, runId);
    // Members of teams are not entered here; only runs without a team go into the class rank list.
    if (teamId == 0)
        AddRunToClassRankList(RunBuf, c);
}

namespace {

namespace E = EventField;

bool EventFlag(int offset) { return EventBuf[offset] != 0; }

// Punch numbers of the check, start and finish rows of a readout.
constexpr int CheckPunchNo = 97;
constexpr int StartPunchNo = 98;
constexpr int FinishPunchNo = 99;

// Writes one PUNCH row of the readout, updating the row when it exists.
void StorePunchRow(qint32 cardNo, int cardUse, int punchNo, int code, double time)
{
    if (LoadPunch(CurrentStage, cardNo, cardUse, punchNo)) {
        SetU16(PunchBuf, PunchField::ControlCode, quint16(code));
        // A time of 0 means that there is none and is stored as NoPunchTime, so that it is not
        // read as a punch at time zero.
        tablesupport::SetTime(PunchBuf, PunchField::Time, time == 0 ? NoPunchTime : time);
        WriteRecordInPlace(rkPunch);
    } else {
        AddPunchRecord(CurrentStage, cardNo, cardUse, punchNo, code, time);
    }
}

// A card may hold up to 192 punches, so its own numbering runs across 97 to 99; loops over punch
// rows use this test to leave those rows out.
bool IsReservedPunchNo(int k) { return k == CheckPunchNo || k == StartPunchNo || k == FinishPunchNo; }

// Rows of an earlier, longer readout of the card are removed; the rows of
// check, start and finish stay.
void DeleteSurplusPunches(qint32 cardNo, int cardUse, int cardPunches)
{
    for (int k = cardPunches + 1; k <= MaxCardPunches; ++k) {
        if (IsReservedPunchNo(k))
            continue;
        // The rows are numbered without gaps, so the first missing number ends the search. If 12
        // punches were stored and the card now has 9, rows 10, 11 and 12 go and the loop stops at
        // 13.
        if (FindRecord(rkPunch, PunchKey(CurrentStage, cardNo, cardUse, k)) <= 0)
            break;
        DeleteRecord(rkPunch);
    }
}

void SetRunPunchCount(qint32 runId, int cardPunches)
{
    if (runId <= 0 || !LoadRecordInPlace(rkRun, runId))
        return;
    RunBuf[R::PunchCount] = quint8(qMin(cardPunches, 255));
    WriteRecordInPlace(rkRun);
}

} // namespace

// A late check time belongs before the zero time and is moved back by one turn of the clock, at
// 6000 hundredths a minute. In 12-hour mode 715 minutes become 715 - 720 = -5.
double CardCheckTime(const TCardReadout &readout)
{
    double check = readout.Check.Time;
    if (!IsNone(check) && PunchingSystem() == 1 && check > 700) {
        const int wrap = readout.HourMode == 12 ? 720 : 1440;
        check = HundredthsToTime(TimeToHundredths(check) - wrap * 6000);
    }
    return check;
}

// Returns rsMispunch when the punches fail or the class has no course, and 0 otherwise, also when
// there is no usable run. The punches are stored in either case if storePunches is set; without
// it, the rows stored earlier are checked again. CheckArrays keeps the outcome for the score.
int ComputeRunResult(qint32 runId, qint32 cardNo, int cardUse, const TCardReadout &readout, bool storePunches,
                     bool showMessage, double finish, double start, int &missing, int &shortfall)
{
    missing = 0;
    shortfall = 0;
    ClearCheckArrays();
    TCheckArrays &a = CheckArrays;
    const int stage = CurrentStage;
    std::vector<quint8> cls(ClassBufSize, 0);
    int teamId = 0, noInClass = 0, classId = 0, competitorId = 0;
    bool hasCourse = false;
    if (runId > 0) {
        // A deleted or unknown run is treated as no run: the card is still stored, only the check
        // and the splits are left out.
        if (!LoadRecordInPlace(rkRun, runId) || IsRecordDeleted(rkRun))
            runId = 0;
    }
    if (runId > 0) {
        teamId = GetU16(RunBuf, R::TeamId);
        noInClass = GetU16(RunBuf, R::NoInClass);
        classId = GetU16(RunBuf, R::ClassId);
        competitorId = GetU16(RunBuf, R::CompetitorId);
        if (classId > 0 && LoadRecord(rkClass, classId))
            std::copy(ClassBuf, ClassBuf + ClassBufSize, cls.begin());
        // The class lookup came in between, and LoadCourseOfRun needs this run in RunBuf.
        LoadRecordInPlace(rkRun, runId);
        LoadCourseOfRun();
        // CurrentCourse keeps the course loaded before when the class has none.
        hasCourse = teamId > 0 || ClassCourseId(cls.data(), stage) > 0;
    }

    int n = 0;
    const int count = qBound(0, readout.PunchCount, MaxCardPunches);
    // The card's punches with the rows of check, start and finish, and a
    // split row for each control of the course and the finish: whether
    // they are there already is asked once for both, with IDs for them.
    int punchRows = 0;
    if (storePunches) {
        punchRows = 3;
        // Numbers 97 to 99 are not counted here because they share their rows with check, start
        // and finish, already in the 3.
        for (int k = 1; k <= count; ++k)
            punchRows += readout.Punches[size_t(k)].Code > 0 && !IsReservedPunchNo(k);
    }
    ExpectCardRows(CurrentStage, cardNo, cardUse, punchRows, runId, runId > 0 ? CourseControlCount() + 1 : 0);
    if (storePunches) {
        // A card read for the first time has no rows to update or remove:
        // its rows are appended without a search for each.
        const bool newCard = !CardHasPunchRows(CurrentStage, cardNo, cardUse);
        std::bitset<256> stored;
        const auto store = [&](int k, int code, double time) {
            // A number stored earlier in this call is updated even for a new card. With 100
            // punches, row 97 exists when the check row is stored, and appending would give two
            // rows with one number.
            if (newCard && !stored[size_t(k)])
                AddPunchRecord(CurrentStage, cardNo, cardUse, k, code, time);
            else
                StorePunchRow(cardNo, cardUse, k, code, time);
            stored.set(size_t(k));
        };
        if (newCard)
            ExpectNewRecords(rkPunch, punchRows);
        for (int k = 1; k <= count; ++k) {
            const TCardPunch &p = readout.Punches[size_t(k)];
            if (p.Code <= 0)
                continue;
            store(k, p.Code, p.Time);
            a.CardCode[size_t(k)] = p.Code;
            a.CardPunchTime[size_t(k)] = p.Time;
            // n is the highest number with a code, not a count: a punch without a code in between
            // leaves a 0 in the arrays.
            n = k;
        }
        store(CheckPunchNo, 0, CardCheckTime(readout));
        store(StartPunchNo, 0, readout.Start.Time);
        store(FinishPunchNo, 0, readout.Finish.Time);
        if (!newCard)
            DeleteSurplusPunches(cardNo, cardUse, n);
        SetRunPunchCount(runId, n);
    } else {
        // Reads the stored rows in sequence and ends at the first number that has none.
        for (int k = 1; k <= MaxCardPunches && LoadPunch(stage, cardNo, cardUse, k); ++k) {
            a.CardCode[size_t(k)] = GetU16(PunchBuf, PunchField::ControlCode);
            a.CardPunchTime[size_t(k)] = GetTime(PunchBuf, PunchField::Time);
            n = k;
        }
    }
    a.CardPunches = n;
    if (runId <= 0)
        return 0;
    if (!hasCourse) {
        // Nothing to check the punches against: the run is not OK, and it
        // takes no place, until its class gets a course. A card read with
        // messages says so, as a mispunch does.
        if (showMessage) {
            LoadCompetitor(competitorId, false);
            MyMessageDlg(QString(),
                         FormatPercentS(L("Kategorie závodníka %s nemá trať: ražení nelze zkontrolovat",
                                          "The class of competitor %s has no course: the punches cannot be checked"),
                                        {GetText(CompetitorBuf, CompetitorField::Name, 40)}),
                         mtWarning, mbOK);
            LoadRecordInPlace(rkRun, runId);
        }
        SetRunPunchCount(runId, n);
        return rsMispunch;
    }

    int earlyEnd = 0;
    TOmittedLegs omitted{};
    ClassCheckLimits(cls.data(), stage, earlyEnd, omitted);
    // Free-order controls are demanded of single competitors only; a team member may leave them to
    // others.
    const bool requireFreeOrder = teamId == 0;
    bool failed = !CheckPunchesAgainstCourse(n, earlyEnd, omitted, true, requireFreeOrder, missing, shortfall);

    if (failed && EventFlag(E::LoopsAnyVariant) && classId > 0) {
        const int courseId = ClassCourseId(cls.data(), stage);
        int variants = 0;
        if (courseId > 0 && LoadRecord(rkCourse, courseId))
            variants = GetI32(CourseBuf, CourseField::VariantCount);
        const int controls = CourseControlCount();
        // A card with fewer punches than the course has controls is not tried against the other
        // variants.
        const bool enoughPunches = controls >= 1 && controls <= MaxCardPunches && n >= controls;
        if (variants > 1 && enoughPunches) {
            for (int v = 1; v <= qMin(variants, 10000) && failed; ++v) {
                // Each load replaces CurrentCourse. The loop ends at the first variant that
                // passes, and the splits below then follow that variant.
                LoadCourseByIdFlagsFirst(false, false, classId, false, v, 0, 0, noInClass);
                failed = !CheckPunchesAgainstCourse(n, earlyEnd, omitted, true, requireFreeOrder, missing, shortfall);
            }
            // No variant fits, so the run's own course is loaded and checked again. Otherwise the
            // arrays, missing and shortfall would describe the last variant tried.
            if (failed) {
                LoadRecordInPlace(rkRun, runId);
                LoadCourseOfRun();
                failed = !CheckPunchesAgainstCourse(n, earlyEnd, omitted, true, requireFreeOrder, missing, shortfall);
            }
        }
    }

    // Split times: the punch of each position, the finish last; a run
    // without split rows gets them appended.
    const int controls = CourseControlCount();
    const bool newSplits = !RunHasSplitRows(runId);
    if (newSplits)
        ExpectNewRecords(rkSplit, controls + 1);
    // The first leg is measured from the start, each later one from the position before it.
    double prev = start;
    for (int p = 1; p <= controls + 1; ++p) {
        double time = 0;
        if (p == controls + 1) {
            time = finish;
        } else {
            int first = 0, last = 0;
            for (int i = 1; i <= n; ++i) {
                if (a.PunchMatch[size_t(i)] != p)
                    continue;
                if (!first && a.PunchState[size_t(i)] == psInOrder)
                    first = i;
                last = i;
            }
            // The first punch in order is preferred, and without one the last punch matched to the
            // position. If punch 4 matched it out of order and punch 6 in order, punch 6 gives the
            // time.
            const int i = first ? first : last;
            if (i > 0)
                time = a.CardPunchTime[size_t(i)];
        }
        const bool hasTime = time != 0 && !IsNone(time);
        const double absTime = hasTime && !IsNone(start) ? SubtractTimes(time, start) : NoPunchTime;
        double legTime = NoPunchTime;
        // A leg needs a time at both ends and must be longer than zero. prev is 0 after a missed
        // control, so with a start at 0, control 1 at 5.00, control 2 missed and control 3 at
        // 12.00, only the first leg gets a time, while control 3 still gets its absolute time. At
        // position 1 a prev of 0 is a valid start.
        if (hasTime && time > prev && (prev != 0 || p == 1) && !IsNone(prev)) {
            legTime = SubtractTimes(time, prev);
            StoreClassSplit(classId, p, legTime);
        }
        if (newSplits)
            AddSplitRecord(runId, p, absTime, legTime);
        else
            StoreSplitTime(stage, runId, p, absTime, legTime);
        prev = time;
    }
    SetRunPunchCount(runId, n);

    // On a free-order course a failed check gives no mispunch here; missing and shortfall still
    // tell the caller what was lacking.
    if (failed && !CurrentCourse.FreeOrderCourse) {
        if (showMessage) {
            // The competitor is read for the message only.
            LoadCompetitor(competitorId, false);
            MyMessageDlg(QString(),
                         FormatPercentS(L("Závodník %s je diskvalifikován", "Competitor %s is disqualified"),
                                        {GetText(CompetitorBuf, CompetitorField::Name, 40)}),
                         mtWarning, mbOK);
        }
        return rsMispunch;
    }
    return 0;
}

} // namespace vesk
