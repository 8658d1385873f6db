/*
 * Builds the ranked result lines of one class in the current stage and works out where a followed
 * runner would stand among them at a given race time. Runs are walked, ordered through a text key
 * and turned into fixed-width lines, from which CommentatorLineResult later reads the result back,
 * so the column layout ties the functions together. Records pass through shared buffers such as
 * RunBuf, ClassBuf and CompetitorBuf, which a later load can overwrite. FindFollowed fills a
 * TFollowed, FollowedRunningTime turns it into a running time, and FollowedLine looks that time up
 * in the lines.
 */
#include "online/Commentator.h"

#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "foundation/BitUtils.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StrUtils.h"
#include "online/SplitClient.h"

#include <map>

namespace vesk {

namespace {

double RealOf(const quint8 *rec, int off)
{
    return PackedTimeToReal(ReadPackedTime(rec, off));
}

// The latest start of the class's runs in the current stage.
double LastStartOfClass(qint32 classId)
{
    double last = 0;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        if (IsRecordDeleted(rkRun) || GetU16(RunBuf, RunField::Stage) != CurrentStage ||
            GetU16(RunBuf, RunField::ClassId) != classId)
            continue;
        // A start of NoTimeMinutes or more counts as no start; when no run has a real one, the
        // result stays 0.
        const double s = RealOf(RunBuf, RunField::StartTime);
        if (s < NoTimeMinutes && s > last)
            last = s;
    }
    return last;
}

} // namespace

// Reads the column that RefreshClassResults writes at index 4: "45,30" becomes 45.3, while a
// status text or a blank fails the conversion and gives 0, which the callers take as no result.
double CommentatorLineResult(const QString &line)
{
    // The result column, up to the decimal separator: whole minutes.
    QString text = line.mid(4, 10).trimmed();
    bool ok = false;
    const double v = text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : 0;
}

bool RefreshClassResults(const TCommentatorQuery &query, double raceTime, QStringList &lines)
{
    if (BusyFlags != 0) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Systém je zaneprázdněn, zkuste to později"),
                                 QStringLiteral("System is busy. Try it later.")),
                     mtWarning, mbOK);
        return false;
    }
    // The flag is set and the guard armed only after the busy test, so a refused call cannot clear
    // a flag that another routine holds. From here on every return frees it and ends the progress
    // display.
    SetBitWord(BusyFlags, 2, 1);
    const TScopeGuard done([] {
        SetBitWord(BusyFlags, 2, 0);
        ProgressStop();
    });
    lines.clear();
    const double sinceLastStart = SubtractTimes(raceTime, LastStartOfClass(query.ClassId));
    // The result texts below read the class from ClassBuf. A missing class is no failure: lines
    // stays empty and the call returns true.
    if (!LoadRecord(rkClass, query.ClassId))
        return true;
    const QString disq = ResultStatusText(rsDisqualified);
    ProgressStart(QStringLiteral("Refresh"), RecordCount(rkRun));
    std::multimap<QString, qint32> sorted;
    int step = 0;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        ProgressStep(++step);
        if (IsRecordDeleted(rkRun) || GetU16(RunBuf, RunField::Stage) != CurrentStage ||
            GetU16(RunBuf, RunField::ClassId) != query.ClassId)
            continue;
        const qint32 runId = GetRecordId(rkRun);
        QString key;
        if (query.Relay) {
            if (RunBuf[RunField::Leg] != query.Leg)
                continue;
            // Relay totals of 32020 or more are left out, those from 31950 up to there show the
            // disqualified text, and smaller ones show start time plus run time.
            const double total = RealOf(RunBuf, RunField::TotalTime);
            if (total >= 32020)
                continue;
            key = total >= 31950 ? disq
                                 : RealTimeOrBlankText(AddTimes(RealOf(RunBuf, RunField::StartTime),
                                                                RealOf(RunBuf, RunField::RunTime)));
            // Padding to ten characters lets key.left(10) give the result text back below without
            // the run ID.
            key = key.leftJustified(10, QLatin1Char(' '));
        } else {
            if (RealOf(RunBuf, RunField::RunTime) >= NoTimeMinutes)
                continue;
            key = RunResultSortText(RunBuf, ClassBuf, CurrentStage, query.Total);
        }
        // The run ID, padded so that 42 becomes "   42", settles the order of runs with the same
        // result text.
        sorted.emplace(key + QString::number(runId).rightJustified(5, QLatin1Char(' ')), runId);
    }
    const int clubWidth = 10;
    int k = 0;
    for (const auto &[key, runId] : sorted) {
        if (!LoadRunByNo(runId, true, false))
            continue;
        double shown;
        QString result;
        if (query.Relay) {
            shown = RealOf(RunBuf, RunField::TotalTime);
            result = key.left(10);
        } else {
            shown = RealOf(RunBuf, query.Total ? RunField::TotalTime : RunField::RunTime);
            result = RunResultText(RunBuf, ClassBuf, CurrentStage, query.Total);
        }
        // A result state (mispunch, DNF, ...) has no place either.
        const QString place = shown >= 31950 ? Spaces(3) : QString::number(k + 1).rightJustified(3, QLatin1Char(' '));
        const QString club =
            ClubShortNameText(GetU16(CompetitorBuf, CompetitorField::ClubId)).leftJustified(clubWidth, QLatin1Char(' '));
        // The widths are fixed: place in 0-2, separator at 3, result in 4-13.
        // CommentatorLineResult and the marking loop below index into them, so a change here must
        // be made there too.
        lines << place + QLatin1Char(' ') + result.left(10).leftJustified(10, QLatin1Char(' ')) + QLatin1Char(' ') +
                     club + QLatin1Char(' ') + GetText(CompetitorBuf, CompetitorField::Name, 40).leftJustified(40);
        // Not reached for a run that failed to load, so such a run uses up no place.
        ++k;
    }
    // A result below the time since the last start can no longer be beaten.
    for (QString &line : lines) {
        const int minutes = int(CommentatorLineResult(line));
        // Lines without a numeric result or without a place stay unmarked. The dot replaces the
        // separator at index 3, so no column moves.
        if (minutes != 0 && minutes < sinceLastStart && line.left(3).trimmed().size() > 0)
            line[3] = QLatin1Char('.');
    }
    return true;
}

bool FindFollowed(bool byId, const QString &number, bool total, TFollowed &followed)
{
    const QString text = number.left(8).trimmed();
    bool found = false;
    if (byId) {
        bool ok = false;
        const int id = text.toInt(&ok);
        found = ok && id > 0 && ReadDataBackCasEtaZav(CurrentStage, id);
    } else {
        found = !text.isEmpty() && FindRunByStartNo(CurrentStage, text);
    }
    if (!found) {
        MyMessageDlg(QString(), GetLangText(QStringLiteral("Závodník nebyl nalezen"), QStringLiteral("Competitor not found")),
                     mtWarning, mbOK);
        return false;
    }
    // The search has left the found run in RunBuf; its fields are copied out before the competitor
    // is loaded.
    followed.RunId = GetRecordId(rkRun);
    followed.ClassId = GetU16(RunBuf, RunField::ClassId);
    followed.Start = RealOf(RunBuf, RunField::StartTime);
    followed.EarlierTotal = 0;
    if (total) {
        const double t = RealOf(RunBuf, RunField::TotalTime);
        followed.EarlierTotal = t < 31950 ? t : 0;
    }
    const qint32 competitorId = GetU16(RunBuf, RunField::CompetitorId);
    // When the competitor cannot be loaded, Name keeps what the caller passed in and the runner
    // still counts as found.
    if (LoadCompetitor(competitorId, false))
        followed.Name = ClubShortNameText(GetU16(CompetitorBuf, CompetitorField::ClubId)) + QLatin1Char(' ') +
                        GetText(CompetitorBuf, CompetitorField::Name, 40);
    return true;
}

double FollowedRunningTime(const TFollowed &followed, bool total, double raceTime)
{
    // Times are minutes.seconds, so plain subtraction will not do: 75.10 less 30.20 is 44.50, not
    // 44.90.
    double running = SubtractTimes(raceTime, followed.Start);
    if (total && followed.EarlierTotal > 0)
        running = AddTimes(running, followed.EarlierTotal);
    return running;
}

int FollowedLine(const QStringList &lines, double running)
{
    for (int i = 0; i < lines.size(); ++i) {
        const double r = CommentatorLineResult(lines[i]);
        // With results 40.10, 45.30 and 50.00, a running time of 46.00 gives index 2. A line
        // without a numeric result also stops the search, and a runner slower than all gets the
        // last line.
        if (r == 0 || r > running)
            return i;
    }
    return lines.isEmpty() ? -1 : int(lines.size()) - 1;
}

} // namespace vesk
