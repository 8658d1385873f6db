/*
 * Ranks the runs of the current stage by their time on one leg. The run table is walked once, and
 * each fitting split becomes a fixed-width text line that begins with the time, so a sorted list
 * puts the fastest first. A second pass cuts the lines into grid cells and works out the losses.
 * The text lines are all that passes between the two steps, so the column widths must agree in
 * both.
 */
#include "analysis/LegComparison.h"

#include "courses/CourseOfRun.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/SplitFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "reportcore/ReportCore.h"
#include "analysis/ClassAnalysis.h"

#include <cmath>

namespace vesk {

namespace {

bool ControlExists(int number)
{
    TKeepBuffer keep(rkControl);
    if (LoadControl(CurrentStage, number))
        return true;
    MyMessageDlg(QString(),
                 GetLangText(QStringLiteral("Kontrola %s nebyla nalezena"), QStringLiteral("Control %s not found"))
                     .replace(QStringLiteral("%s"), QString::number(number)),
                 mtInformation, mbOK);
    return false;
}

} // namespace

bool CompareLegs(int from, int to, bool allClasses, const QString &className, TLegComparison &out)
{
    // The test stops at the first missing object, so just one message appears, and out is still
    // untouched when false is returned.
    if (!ControlExists(from) || !ControlExists(to))
        return false;
    out = TLegComparison();
    // A class name that is not found leaves classId at 0 or below; the walk then skips each run,
    // and the result is empty but still true.
    const qint32 classId = allClasses ? 0 : FindClassByName(className);
    const int nameWidth = EventBuf[EventField::EventNameLength] > 0 ? EventBuf[EventField::EventNameLength] : 25;
    TSortedKeyList lines;
    {
        TKeepBuffer keepRun(rkRun);
        TKeepBuffer keepClass(rkClass);
        TKeepBuffer keepCourse(rkCourse);
        TKeepBuffer keepTeam(rkTeam);
        TKeepBuffer keepCompetitor(rkCompetitor);
        TKeepBuffer keepClub(rkClub);
        TKeepBuffer keepSplit(rkSplit);
        ProgressStart(QString(), RecordCount(rkRun));
        TProgressGuard progress;
        int step = 0;
        ForEachRecord(rkRun, [&](qint32 runId) {
            // Every step repaints the bar: a large event steps it now and then.
            if (++step % 64 == 0)
                ProgressStep(step);
            if (GetU16(RunBuf, RunField::Stage) != CurrentStage)
                return true;
            if (!allClasses && (classId <= 0 || GetU16(RunBuf, RunField::ClassId) != classId))
                return true;
            if (!LoadCourseOfRun())
                return true;
            // By punching position, as the splits are kept: a map exchange makes no leg.
            const int last = std::min(CurrentCourse.Controls + 1, CoursePositionCount - 1);
            // Position 0 is the start and Controls + 1 the finish, so 3 controls give the legs 1
            // to 4. A course that holds the leg twice can add a line for each pass.
            for (int p = 1; p <= last; ++p) {
                if (CurrentCourse.ControlSequence[size_t(p - 1)] != from || CurrentCourse.ControlSequence[size_t(p)] != to)
                    continue;
                if (!LoadSplit(CurrentStage, runId, p))
                    continue;
                const TPackedTime leg = ReadPackedTime(SplitBuf, SplitField::SplitTime);
                // A leg of zero would sort to the front and become the best time, by which the
                // percentages are divided.
                if (IsNoTime(leg) || PackedTimeToReal(leg) == 0)
                    continue;
                LoadCompetitor(GetU16(RunBuf, RunField::CompetitorId), false);
                const qint32 clubId = GetU16(CompetitorBuf, CompetitorField::ClubId);
                if (clubId <= 0 || !LoadRecordInPlace(rkClub, clubId))
                    ClearRecord(rkClub);
                // The cells are cut at columns 6, 36 and 36 + nameWidth further down; a changed
                // width here must be changed there too.
                lines.Add(PackedTimeOrBlankText(leg) + PadRightCut(CurrentCourse.Title, 30)
                          + PadRightCut(GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed(), nameWidth)
                          + GetText(ClubBuf, ClubField::ShortName, 10) + GetText(CompetitorBuf, CompetitorField::NatCode, 10));
            }
            return true;
        });
    }
    out.Lines = lines.Items();
    if (out.Lines.isEmpty())
        return true;
    // The time is read back from the first six characters, so losses and percentages follow the
    // time as printed.
    auto timeOf = [](const QString &line) {
        TPackedTime t;
        RealToPackedTime(t, StrToReal(line.left(6).trimmed()));
        return t;
    };
    const TPackedTime best = timeOf(out.Lines.first());
    for (int i = 0; i < out.Lines.size(); ++i) {
        const QString &line = out.Lines[i];
        const TPackedTime t = timeOf(line);
        // The ratio needs decimal minutes: 2.30 against 2.00 is 2.5 / 2.0, a loss of 25 %, where
        // the m.ss figures would give 15 %.
        const int percent = PackedTimeToReal(best) == 0
            ? 0
            : int(std::nearbyint((PackedDecimalMinutes(t) / PackedDecimalMinutes(best) - 1) * 100));
        out.Percent.push_back(percent);
        out.Rows.push_back({QString::number(i + 1), line.left(6),
                            QLatin1Char('+') + RealToStrF(6, 2, SubtractTimes(PackedTimeToReal(t), PackedTimeToReal(best))),
                            QLatin1Char('+') + QString::number(percent) + QLatin1Char('%'), line.mid(6, 30),
                            line.mid(36, nameWidth), line.mid(36 + nameWidth)});
    }
    return true;
}

} // namespace vesk
