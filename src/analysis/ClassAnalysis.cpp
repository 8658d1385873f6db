/*
 * Fills the shared ClassAnalysis from the stored runs of one class, one slot per line of
 * AnalRunList. ComputeClassAnalysis empties it, loads the class and its course and measures the
 * distances, then goes through the lines, loading run, competitor and course records before
 * ReadSplits copies the splits. The helpers read the global record buffers and CurrentCourse
 * rather than parameters, so the loads have to come before the calls that use them.
 */
#include "analysis/ClassAnalysis.h"

#include "analysis/RunSelection.h"
#include "courses/CurrentCourse.h"
#include "courses/Trate.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "foundation/Prompts.h"

#include <algorithm>

namespace vesk {

TClassAnalysis ClassAnalysis;

// Resets every field, because a slot whose run is skipped later is not written again and would
// otherwise still show a runner of the class analysed before.
void TClassAnalysis::Clear()
{
    ControlCount = 0;
    RunnerCount = 0;
    for (auto &row : CumTime)
        row.fill(NoTime);
    for (auto &row : SplitTime)
        row.fill(NoTime);
    for (auto &row : CumPlace)
        row.fill(0);
    for (auto &row : SplitPlace)
        row.fill(0);
    RunId.fill(0);
    RunnerName.fill(QString());
    ClubId.fill(0);
    ResultPlace.fill(0);
    for (auto &copy : RunCopy)
        copy.fill(0);
    BestCumTime.fill(NoTime);
    BestSplitTime.fill(NoTime);
    CumDistance.fill(0);
}

// The finish takes one position after the controls: 12 controls give 13, none give 1, and 80 are
// cut to 70.
int TClassAnalysis::PositionCount() const { return std::clamp(ControlCount + 1, 1, AnalMaxPositions); }

// For example, 2 minutes, 30 seconds and 60 hundredths give 2 + 0.5 + 0.01 = 2.51.
double PackedDecimalMinutes(const TPackedTime &t)
{
    // From the fields themselves: through a minutes.seconds real 2:30 would
    // come out a hair below 2.5 minutes.
    return t.Minutes + qint8(t.Seconds) / 60.0 + qint8(t.Hundredths) / 6000.0;
}

namespace {

// A stored split place as kept in the analysis: 32000 (none) and places the
// field cannot hold count as none.
quint16 AnalPlace(qint32 place) { return place > 0 && place < 32000 && place <= 0xFFFF ? quint16(place) : 0; }

// The class's course of the stage into CourseBuf; cleared when it has none.
void LoadClassCourse()
{
    const int courseId = ClassCourseId(ClassBuf, CurrentStage);
    if (courseId <= 0 || !LoadRecordInPlace(rkCourse, courseId))
        ClearRecord(rkCourse);
}

// By punching position, as the splits are kept: the way through a map
// exchange counts in the leg that passes it.
void ComputeDistances(TClassAnalysis &a)
{
    a.CumDistance[0] = 0;
    const double scale = StageMapScale(CurrentStage);
    const int last = std::min(CurrentCourse.Len + 1, CoursePositionCount - 1);
    double along = 0;
    for (int i = 1; i <= last; ++i) {
        along += LegLength(CurrentCourse.Codes[i], CurrentCourse.Codes[i - 1], 0, scale);
        // The last code takes the slot after the controls. A code whose ordinal is not above 0
        // stores nothing, but its length stays in the sum: legs of 0.5 and 0.2 with only the
        // second ending at a control store 0.7 there.
        const int w = i == last ? CurrentCourse.Controls + 1 : CurrentCourse.ControlOrdinal[size_t(i)];
        if (w > 0 && w < int(a.CumDistance.size()))
            a.CumDistance[w] = along;
    }
}

// CourseBuf has to be set for this run before the call, since its control count limits the
// positions read.
void ReadSplits(TClassAnalysis &a, int r, qint32 runId)
{
    const int positions = std::min(int(GetU16(CourseBuf, CourseField::ControlCount)) + 1, AnalMaxPositions);
    for (int w = 1; w <= positions; ++w) {
        // The first missing split record ends the reading; later positions keep NoTime and place 0
        // from Clear.
        if (!LoadSplit(CurrentStage, runId, w))
            break;
        const TPackedTime abs = ReadPackedTime(SplitBuf, SplitField::AbsTime);
        const TPackedTime leg = ReadPackedTime(SplitBuf, SplitField::SplitTime);
        const qint32 placeOnControl = GetI32(SplitBuf, SplitField::PlaceOnControl);
        const qint32 placeOnLeg = GetI32(SplitBuf, SplitField::PlaceOnLeg);
        a.CumTime[r][w] = abs;
        a.SplitTime[r][w] = leg;
        a.CumPlace[r][w] = AnalPlace(placeOnControl);
        a.SplitPlace[r][w] = AnalPlace(placeOnLeg);
        // The best time comes from the split stored with place 1, not from comparing times; among
        // several such runners the last in list order stays.
        if (placeOnControl == 1)
            a.BestCumTime[w] = abs;
        if (placeOnLeg == 1)
            a.BestSplitTime[w] = leg;
    }
}

} // namespace

void ComputeClassAnalysis(const QString &className)
{
    TClassAnalysis &a = ClassAnalysis;
    a.Clear();
    ClearCourseBuffer();
    const qint32 classId = FindClassByName(className);
    if (classId <= 0 || !LoadRecordInPlace(rkClass, classId))
        return;
    LoadClassCourse();
    // Taken before the loop, which reloads ClassBuf and CourseBuf for the class of each run it
    // reads.
    a.ControlCount = GetU16(CourseBuf, CourseField::ControlCount);
    const int courseId = ClassCourseId(ClassBuf, CurrentStage);
    if (courseId > 0)
        LoadCourseById(0, true, courseId, 0, 0, 0, 0, false);

    const int lines = std::min(AnalRunList.Count(), AnalMaxRunners);
    ProgressStart(className, lines);
    TProgressGuard progress;
    ComputeDistances(a);

    TPackedTime previous = NoTime;
    qint32 previousPlace = 0;
    for (int r = 1; r <= lines; ++r) {
        ProgressStep(r);
        // Counted before the checks, so a skipped line keeps its empty slot and slot r stays line
        // r of the list.
        a.RunnerCount = r;
        const qint64 key = AnalLineRunKey(AnalRunList.At(r - 1));
        if (key < 0 || FindRecord(rkRun, key) <= 0)
            continue;
        ReadRecordInPlace(rkRun);
        const qint32 runId = GetRecordId(rkRun);
        const qint32 competitorId = GetU16(RunBuf, RunField::CompetitorId);
        if (competitorId > 0 && LoadRecordInPlace(rkCompetitor, competitorId) && !IsRecordDeleted(rkCompetitor)) {
            if (!LoadRecordInPlace(rkClass, GetU16(RunBuf, RunField::ClassId)))
                ClearRecord(rkClass);
            LoadClassCourse();
            const qint32 clubId = GetU16(CompetitorBuf, CompetitorField::ClubId);
            if (clubId <= 0 || !LoadRecordInPlace(rkClub, clubId))
                ClearRecord(rkClub);
        } else {
            ClearRecord(rkCompetitor);
            ClearRecord(rkCourse);
        }
        const TPackedTime result = ReadPackedTime(RunBuf, RunField::RunTime);
        if (IsNoTime(result))
            continue;

        // Equal results share the better place; a place is given only to a
        // time, and a runner equal to one without a place takes his own.
        qint32 place = 0;
        if (result.Minutes < FirstResultState && RunBuf[RunField::NotCompeting] == 0)
            place = result == previous && previousPlace > 0 ? previousPlace : r;
        previous = result;
        previousPlace = place;
        a.ResultPlace[r] = place;

        std::copy_n(RunBuf, RunBufSize, a.RunCopy[r].begin());
        a.RunId[r] = runId;
        a.RunnerName[r] = GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed().left(40);
        a.ClubId[r] = GetU16(CompetitorBuf, CompetitorField::ClubId);
        ReadSplits(a, r, runId);
    }
}

} // namespace vesk
