/*
 * Builds and reads the text list of runs that a split-time analysis works on. FillAnalysisRunList
 * walks the run table, turns each fitting run into a fixed-column line and adds it to the shared
 * AnalRunList; GetSelectedRun later takes the first line apart again into IDs. The line text is
 * the only link between the two, so its column widths must agree on both sides. The table
 * functions work in the global record buffers and hold TKeepBuffer guards over those they load.
 */
#include "analysis/RunSelection.h"

#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/RunFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"

#include <cmath>

namespace vesk {

TSortedKeyList AnalRunList;

QString AnalRunLine(const QString &sortKey, const QString &name, qint64 runKey)
{
    // The run key must start at 10 + 1 + 40 + 1 = 52, which is AnalLineRunKeyStart. Key and name
    // are cut as well as padded, since one character too many would shift the run key.
    return PadLeftCut(sortKey, AnalLineKeyWidth) + QLatin1Char(' ') + PadRightCut(name, AnalLineNameWidth)
        + QLatin1Char(' ') + PadLeft(QString::number(runKey), AnalLineRunKeyWidth);
}

qint64 AnalLineRunKey(const QString &line)
{
    bool ok = false;
    // A line that ends before column 52 gives an empty text, the conversion fails and the result
    // is -1, as it is for a key of zero.
    const qint64 key = line.mid(AnalLineRunKeyStart, AnalLineRunKeyWidth).trimmed().toLongLong(&ok);
    return ok && key > 0 ? key : -1;
}

bool DecodeAnalLine(const QString &line, TSelectedRun &run)
{
    const qint64 key = AnalLineRunKey(line);
    if (key < 0)
        return false;
    // Characters 6-9, 10 and 11-15 of the 15-character key text.
    const QString text = QString::number(key).rightJustified(AnalLineRunKeyWidth, QLatin1Char('0'));
    TSelectedRun r;
    // Key 100123200045 is padded to 000100123200045, which gives team 123, leg 2 and competitor
    // 45. Without the zeros in front the offsets would not fit shorter keys.
    r.TeamId = text.mid(5, 4).toInt();
    r.Leg = text.mid(9, 1).toInt();
    r.CompetitorId = text.mid(10, 5).toInt();
    if (r.CompetitorId == 0 && r.TeamId == 0)
        return false;
    // Assigned only after all checks, so the caller's run is untouched when false is returned.
    run = r;
    return true;
}

static bool ClassRunsInStage(const quint8 *cls, int s)
{
    // Stage s is bit s - 1 of the set, so stage 3 tests the bit of value 4. The range test comes
    // first and keeps the shift count between 0 and 9.
    return s >= 1 && s <= 10 && ((GetU16(cls, ClassField::StageSet) >> (s - 1)) & 1);
}

QStringList AnalysisClassNames()
{
    QStringList names;
    TKeepBuffer keep(rkClass);
    ForEachRecord(rkClass, [&](qint32) {
        if (ClassRunsInStage(ClassBuf, CurrentStage))
            names << GetText(ClassBuf, ClassField::Name, 30).trimmed();
        return true;
    });
    return names;
}

void FillAnalysisRunList(const QString &className, bool byResult)
{
    AnalRunList.Clear();
    const qint32 classId = FindClassByName(className);
    if (classId <= 0)
        return;
    TKeepBuffer keepClass(rkClass);
    TKeepBuffer keepRun(rkRun);
    TKeepBuffer keepCompetitor(rkCompetitor);
    TKeepBuffer keepTeam(rkTeam);
    // The class stays in ClassBuf during the whole walk, where RunResultSortText reads it for each
    // run.
    if (!LoadRecordInPlace(rkClass, classId))
        return;
    ProgressStart(className, RecordCount(rkRun));
    TProgressGuard progress;
    int step = 0;
    ForEachRecord(rkRun, [&](qint32) {
        // Every step repaints the bar: a large event steps it now and then.
        if (++step % 64 == 0)
            ProgressStep(step);
        // Returning true for a run that does not fit skips it and lets the walk go on.
        if (GetU16(RunBuf, RunField::Stage) != CurrentStage || GetU16(RunBuf, RunField::ClassId) != classId)
            return true;
        if (byResult && ReadPackedTime(RunBuf, RunField::RunTime).Minutes >= NoTimeMinutes)
            return true;
        LoadCompetitor(GetU16(RunBuf, RunField::CompetitorId), false);
        // A relay run sorts by the legs its team has finished.
        const int teamId = GetU16(RunBuf, RunField::TeamId);
        // Without the clearing, the team of an earlier run would still be in the buffer when this
        // run's key is built.
        if (teamId <= 0 || !LoadRecordInPlace(rkTeam, teamId))
            ClearRecord(rkTeam);
        QString key;
        if (byResult) {
            key = RunResultSortText(RunBuf, ClassBuf, CurrentStage, false);
        } else if (GetU16(RunBuf, RunField::TeamId) == 0) {
            // Right-aligned, because a blank sorts before a digit and shorter times so come ahead
            // of longer ones.
            key = PadLeft(PackedTimeOrBlankText(ReadPackedTime(RunBuf, RunField::StartTime)), AnalLineKeyWidth);
        } else {
            // The team lookup moves nothing of the run walk.
            key = PadLeft(RunStartNoText(), AnalLineKeyWidth);
        }
        const qint64 runKey = RunKey(GetU16(RunBuf, RunField::Stage), GetU16(RunBuf, RunField::TeamId),
                                     GetU8(RunBuf, RunField::Leg), GetU16(RunBuf, RunField::CompetitorId));
        AnalRunList.Add(AnalRunLine(key, GetText(CompetitorBuf, CompetitorField::Name, 40), runKey));
        return true;
    });
}

bool GetSelectedRun(TSelectedRun &run)
{
    if (AnalRunList.Count() == 0)
        return false;
    return DecodeAnalLine(AnalRunList.At(0), run);
}

QString SelectedRunIdText(const TSelectedRun &run)
{
    if (run.TeamId > 0 && run.Leg > 0)
        return QStringLiteral("%1-%2").arg(run.TeamId).arg(run.Leg);
    return QString::number(run.CompetitorId);
}

bool CheckAnalysisCourse(const QString &className)
{
    const qint32 classId = FindClassByName(className);
    if (classId <= 0)
        return true;
    TKeepBuffer keepClass(rkClass);
    TKeepBuffer keepCourse(rkCourse);
    if (!LoadRecordInPlace(rkClass, classId))
        return true;
    const int courseId = ClassCourseId(ClassBuf, CurrentStage);
    // The order of the tests matters: CourseBuf holds this class's course only once the load has
    // succeeded.
    if (courseId <= 0 || !LoadRecordInPlace(rkCourse, courseId) || CourseBuf[CourseField::FreeOrder] == 0)
        return true;
    MyMessageDlg(QString(),
                 GetLangText(QStringLiteral("Tuto funkci nelze použít na typ trati s libovolným pořadím"),
                             QStringLiteral("This function can not be applied on the course with free control sequence"))
                     + QLatin1Char(' ') + GetText(CourseBuf, CourseField::Name, 30).trimmed(),
                 mtInformation, mbOK);
    return false;
}

} // namespace vesk
