// Relay team results and the start list in IOF XML 3.0.
#include "reports/IofXmlExport.h"

#include "courses/CurrentCourse.h"
#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "reportcore/ReportCore.h"

namespace vesk {

namespace {

// Looks the variant up by class and number in the class. Both tests are needed: the pointer may be
// null, and an object may come back with Found unset.
bool TeamVariantExists(qint32 classId, int teamNumber)
{
    const TKeepBuffer keep(rkTeamVariant);
    const std::unique_ptr<TTeam> variant = TTeam::CreateByKey(TeamKey(classId, teamNumber));
    return variant && variant->Found;
}

void StartIofProgress()
{
    ProgressStart(GetLangText(QStringLiteral("Vytvářím seznam závodníků"), QStringLiteral("Creating list")),
                  2 * RecordCount(rkCompetitor));
}

// Place 3 gives "3"; zero, a negative value or anything from FirstResultState up gives a null
// string, so such numbers never appear as a rank.
QString PlaceNumber(qint32 place) { return place > 0 && place < FirstResultState ? QString::number(place) : QString(); }

} // namespace

// Walks the classes in the caller's order, then the team keys of a class, then the legs of a team.
// The element writers read the shared record buffers and CurrentCourse, so a load has to come
// before the writer that uses it. Failed class, run and club loads clear their buffer, otherwise
// data of the previous team or runner would be written again.
void ExportTeamResultsIof3(TReportKind kind, const QStringList &classes)
{
    TIofDoc doc(kind, iofXml30);
    // Returns before the progress display starts and without EndReport, as there is no open report
    // to fill or finish.
    if (!BeginIofReport(doc))
        return;
    StartIofProgress();
    TProgressGuard progress;
    const bool finalResults = EventBuf[EventField::FinalResults] != 0;
    doc.Line(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>"));
    AddIofXml3Root(doc, QStringLiteral("ResultList"),
                   XmlAttr(QStringLiteral("status"), finalResults ? QStringLiteral("Complete") : QStringLiteral("Snapshot")));
    if (!SelfTestMode)
        for (int i = 0; i < 4; ++i)
            doc.Line(QString());
    WriteIofEvent(doc);

    TSortedKeyList keys;
    int counter = 0;
    BuildTeamList(1, keys, CurrentStage, &classes, counter);
    for (const QString &className : classes) {
        ProgressStep(++counter);
        const QStringList entries = GetClassEntries(keys, className, 30);
        bool opened = false;
        int v = 0;
        int limit = 0;
        qint32 classId = 0;
        for (const QString &key : entries) {
            ++v;
            // A limit of 0 means no limit. With a limit of 3, the first usable team resets v to 1,
            // the next two keys make it 2 and 3, and the fourth breaks the loop. Keys skipped
            // before the first usable team do not count; keys skipped after it do.
            if (limit != 0 && v > limit)
                break;
            // The last five characters of a list key hold the team's ID. Text that is no number
            // converts to 0 and is skipped.
            const qint32 teamId = key.right(5).trimmed().toInt();
            if (teamId <= 0 || !LoadRecord(rkTeam, teamId) || IsRecordDeleted(rkTeam))
                continue;
            // The team's time is the total time in the run of its last finished leg. Without such
            // a run it becomes NoTimeMinutes, which the check below the class header uses to skip
            // the team. RunBuf is loaded again for each leg later on.
            const double teamTime = LoadTeamLegRun(CurrentStage, teamId, TeamBuf[TeamField::FinishedLegs])
                                        ? PackedTimeToReal(ReadPackedTime(RunBuf, RunField::TotalTime))
                                        : double(NoTimeMinutes);
            // The class element waits for the first usable team, because the class ID is taken
            // from TeamBuf. This comes before the time check, so a class whose teams all lack a
            // time still gets its header.
            if (!opened) {
                opened = true;
                classId = GetU16(TeamBuf, TeamField::ClassId);
                if (classId <= 0 || !LoadRecord(rkClass, classId))
                    ClearRecord(rkClass);
                LoadCourseOfClass();
                doc.Open(2, QStringLiteral("ClassResult"));
                // Leg 1 of team 1 supplies the course shown for the whole class. LoadIofCourse
                // changes CurrentCourse but leaves the record buffers alone, so TeamBuf still
                // holds the team for the code below.
                if (TeamVariantExists(classId, 1))
                    LoadIofCourse(classId, 1, 1, 1, 0);
                else
                    ClearCourseBuffer();
                WriteIofClassCourse(doc);
                v = 1;
                limit = GetPeopleRangeCount(ReportOptions);
            }
            if (teamTime == NoTimeMinutes)
                continue;

            const QString teamName = GetText(TeamBuf, TeamField::Name, 22);
            const qint32 teamClub = GetU16(TeamBuf, TeamField::ClubId);
            QString clubShort;
            {
                const TKeepBuffer keep(rkClub);
                // Club 0 and club 10000 are not looked up; the short name then stays empty.
                if (teamClub > 0 && teamClub != 10000 && LoadRecord(rkClub, teamClub) && !IsRecordDeleted(rkClub))
                    clubShort = GetText(ClubBuf, ClubField::ShortName, 10);
            }
            doc.Open(4, QStringLiteral("TeamResult"));
            doc.Leaf(6, QStringLiteral("Name"), clubShort + QLatin1Char(' ') + teamName);
            doc.Open(6, QStringLiteral("Organisation"));
            doc.Leaf(8, QStringLiteral("Id"), QString::number(teamId));
            doc.Leaf(8, QStringLiteral("Name"), teamName);
            doc.Leaf(8, QStringLiteral("ShortName"), clubShort);
            doc.Close(6, QStringLiteral("Organisation"));
            doc.Leaf(6, QStringLiteral("BibNumber"), QString::number(GetI32(TeamBuf, TeamField::TeamNo)));

            // The number within the class selects the team's course variant; it is a different
            // field from TeamNo, which is written as the bib.
            const int teamNumber = GetI16(TeamBuf, TeamField::NoInClass);
            const int legs = CurrentClassLegCount();
            for (int n = 1; n <= legs; ++n) {
                doc.Open(6, QStringLiteral("TeamMemberResult"));
                // A leg without a run still gets its TeamMemberResult, so the number of members
                // matches the legs of the class. The cleared run record keeps the previous leg's
                // times out of it.
                const bool runFound = LoadTeamLegRun(CurrentStage, teamId, n);
                if (!runFound)
                    ClearRunRecord();
                const qint32 runId = runFound ? GetRecordId(rkRun) : 0;
                if (LoadCompetitor(GetU16(RunBuf, RunField::CompetitorId), false))
                    LoadClubOfCompetitor();
                else
                    ClearRecord(rkClub);
                WriteIofPerson(doc, 8);
                doc.Open(8, QStringLiteral("Result"));
                const TPackedTime runTime = ReadPackedTime(RunBuf, RunField::RunTime);
                // The leg place is given only with a real run time; minutes from FirstResultState
                // up stand for a state.
                const QString place = runTime.Minutes < FirstResultState ? PlaceNumber(GetI32(RunBuf, RunField::Place))
                                                                          : QString();
                // After the first leg the overall standing equals the leg standing, so Place
                // serves for both; later legs use TotalPlace.
                const QString overallPlace = n == 1 ? PlaceNumber(GetI32(RunBuf, RunField::Place))
                                                    : PlaceTextLeft(GetI32(RunBuf, RunField::TotalPlace)).trimmed();
                WriteIofResult(doc, PackedTimeToReal(ReadPackedTime(RunBuf, RunField::TotalTime)), true, 10, place,
                               overallPlace, PackedTimeToReal(runTime),
                               PackedTimeToReal(ReadPackedTime(RunBuf, RunField::FinishTime)));
                // Course variants can differ by team and leg, so the course is loaded anew here
                // and replaces the class course in CurrentCourse, which has already been written.
                if (runFound && TeamVariantExists(classId, teamNumber)) {
                    LoadIofCourse(classId, 1, n, teamNumber, 0);
                    // Positions count from 1, and the second condition bounds the index into
                    // ControlSequence. A control without a split is still passed on, with exists
                    // false, so the sequence has no gaps.
                    for (int p = 1; p <= CurrentCourse.Controls && p < CoursePositionCount; ++p) {
                        const bool exists = LoadSplit(CurrentStage, runId, p);
                        WriteIofSplitTime(doc, 10, false, exists, CurrentCourse.ControlSequence[size_t(p)], p);
                    }
                }
                doc.Close(8, QStringLiteral("Result"));
                doc.Close(6, QStringLiteral("TeamMemberResult"));
            }
            doc.Close(4, QStringLiteral("TeamResult"));
        }
        // A class without a usable team opened no element, so there is none to close.
        if (opened)
            doc.Close(2, QStringLiteral("ClassResult"));
    }
    doc.Close(0, QStringLiteral("ResultList"));
    ProgressStop();
    EndReport(kind, doc.Lines, QString(), EventReportTitle(), 100, false);
}

// One PersonStart is written for each listed run that takes part, grouped by class in the caller's
// order. The header resource has to precede the root tag, and the body resource goes in just
// before the root closes.
void ExportStartListIof3(TReportKind kind, const QStringList &classes)
{
    TIofDoc doc(kind, iofXml30);
    if (!BeginIofReport(doc))
        return;
    StartIofProgress();
    TProgressGuard progress;
    WriteIofResource(doc, QStringLiteral("XmlStartListHeader"));
    doc.Line(QString());
    AddIofXml3Root(doc, QStringLiteral("StartList"), QString());
    doc.Line(QString());
    WriteIofEvent(doc);

    TSortedKeyList keys;
    int counter = 0;
    BuildRunList(0, 0, 1, 0, keys, CurrentStage, counter, &classes);
    for (const QString &className : classes) {
        ProgressStep(++counter);
        bool opened = false;
        for (const QString &key : GetClassEntries(keys, className, 30)) {
            const int c = key.right(5).trimmed().toInt();
            // The key ends in the competitor's ID, and a run found by it counts only if it belongs
            // to the current stage.
            if (!LoadRunByParts(CurrentStage, 0, 0, c) || GetU16(RunBuf, RunField::Stage) != CurrentStage)
                continue;
            LoadCompetitor(c, false);
            const qint32 classId = GetU16(RunBuf, RunField::ClassId);
            if (classId <= 0 || !LoadRecord(rkClass, classId))
                ClearRecord(rkClass);
            // The course depends on the class just loaded and the club on the competitor, so these
            // two calls come after both loads.
            LoadCourseOfClass();
            LoadClubOfCompetitor();
            if (!opened) {
                opened = true;
                doc.Open(2, QStringLiteral("ClassStart"));
                // CourseBuf must already hold the class's course here: 3 legs select mode 1, while
                // 1 or 0 legs select mode 0.
                LoadIofCourse(classId, CourseBuf[CourseField::Legs] > 1 ? 1 : 0, 0, 0, 1);
                WriteIofClassCourse(doc);
            }
            // Checked after the class header, so a class in which nobody runs still appears, as a
            // ClassStart without persons.
            if (RunBuf[RunField::Runs] == 0)
                continue;
            doc.Open(4, QStringLiteral("PersonStart"));
            WriteIofPerson(doc, 6);
            doc.Open(6, QStringLiteral("Start"));
            const QString bib = CompetitorStartNoText().trimmed();
            if (!bib.isEmpty())
                doc.Leaf(8, QStringLiteral("BibNumber"), bib);
            const TPackedTime start = ReadPackedTime(RunBuf, RunField::StartTime);
            // Minutes from FirstResultState up are no time of day, so the element is left out
            // instead of carrying a false start time.
            if (start.Minutes < FirstResultState)
                doc.Leaf(8, QStringLiteral("StartTime"), PackedTimeToIsoDateTime(start));
            const qint32 card = GetI32(RunBuf, RunField::CardNo);
            if (card != 0)
                doc.Leaf(8, QStringLiteral("ControlCard"), QString::number(card));
            doc.Close(6, QStringLiteral("Start"));
            doc.Close(4, QStringLiteral("PersonStart"));
        }
        if (opened)
            doc.Close(2, QStringLiteral("ClassStart"));
    }
    // The stylesheet for browsers, in the list's Extensions where the schema admits it.
    WriteIofResource(doc, QStringLiteral("XmlStartListBody"));
    doc.Close(0, QStringLiteral("StartList"));
    ProgressStop();
    EndReport(kind, doc.Lines,
              GetLangText(QStringLiteral("Export startovek ve formátu IOF"), QStringLiteral("Start list export in IOF format")),
              EventReportTitle(), 130, false);
}

} // namespace vesk
