/*
 * Builds relay results, team results and team start lists from the event's records, one class
 * after another. TeamListReport drives all three: it sorts the teams, prints a heading when the
 * class changes and hands each team to the writer for the chosen list, which collects lines in a
 * TRelayState until EndReport closes the report. Data travels in shared record buffers (TeamBuf,
 * ClassBuf, CourseBuf, RunBuf, CompetitorBuf), so the order of loads matters: the team and its
 * class must be loaded before a writer runs, and writers copy what they still need before they
 * load the legs.
 */
#include "reports/RelayLists.h"

#include "courses/CurrentCourse.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "platform/CodePage.h"
#include "reportcore/RepoLayout.h"
#include "reportcore/ReportCore.h"

#include <QFile>
#include <algorithm>
#include <array>

namespace vesk {

namespace {

enum class TTeamList { Relay, Team, Start };

// Carried through one whole report, so that Count, Lines and Width run on across the classes.
struct TRelayState {
    TTeamList List = TTeamList::Relay;
    TReportKind Kind = rkViewer;
    int Count = 0;
    std::unique_ptr<QStringList> Lines;
    // The widest line so far, at least 100. The rule under a class heading and the call that ends
    // the report both use it.
    int Width = 100;
    bool Template = false;
    void Line(const QString &text)
    {
        // A style mark such as "<B>" takes three characters of the text but no column on paper, so
        // it is left out of the width: "<B>" and 120 characters count as 120.
        Width = std::max(Width, int(text.size()) - (LineStyleOf(text) != lsPlain ? 3 : 0));
        ReportLine(Lines, text, Count, Kind);
    }
};

// Column widths are set in the event record, so rows of different teams line up as long as they
// take them from here.
int NameWidth() { return EventBuf[EventField::EventNameLength]; }
int ClubWidth() { return EventBuf[EventField::EventClubShortNameLength]; }
int NatWidth() { return EventBuf[EventField::EventNatCodeLength]; }

QString ClassNameOfBuf() { return GetText(ClassBuf, ClassField::Name, 30); }

// The leg's run, its competitor (cleared when absent) and the competitor's club.
bool LoadMember(int teamId, int leg)
{
    // Clearing the buffers on a failed lookup keeps the previous member's name, club or times out
    // of this leg's columns.
    const bool found = LoadTeamLegRun(CurrentStage, teamId, leg);
    if (!found)
        ClearRunRecord();
    // The run is set aside because the competitor and club lookups below may load over RunBuf; it
    // is put back at the end, so callers can read the leg's run, competitor and club together.
    // TeamBuf gets no such care here: a caller that needs the team afterwards restores it itself.
    const QByteArray run(reinterpret_cast<const char *>(RunBuf), RunBufSize);
    const int competitor = GetU16(RunBuf, RunField::CompetitorId);
    if (!found || competitor <= 0 || FindRecord(rkCompetitor, CompetitorKey(competitor)) <= 0)
        ClearRecord(rkCompetitor);
    else
        ReadRecordInPlace(rkCompetitor);
    // The club is taken from the competitor just loaded, so this step has to follow the competitor
    // lookup.
    const int club = GetU16(CompetitorBuf, CompetitorField::ClubId);
    if (club <= 0 || club == NoClubId || !LoadRecord(rkClub, club))
        ClearRecord(rkClub);
    std::copy(run.begin(), run.end(), reinterpret_cast<char *>(RunBuf));
    return found;
}

// Reads the club and competitor that LoadMember left in the buffers, so it belongs directly after
// that call.
QString RegCodeColumns()
{
    return PadRight(GetText(ClubBuf, ClubField::ShortName, 10), ClubWidth()) +
           PadRight(GetText(CompetitorBuf, CompetitorField::NatCode, 10), NatWidth()) + QLatin1Char(' ');
}

// Needs the class in ClassBuf and its course in CourseBuf. The language is chosen per phrase, and
// the class name is padded to 10 characters.
QString ClassHeading(bool results)
{
    QString h = results ? QStringLiteral("<B>") + FinalOrPreliminaryText() + QLatin1Char(' ') +
                              GetLangText(QStringLiteral("výsledky kategorie"), QStringLiteral("class results"))
                        : QStringLiteral("<B>") + GetLangText(QStringLiteral("Startovka kategorie"), QStringLiteral("Class start list"));
    h += QStringLiteral(": ") + PadRight(ClassNameOfBuf(), 10) + QLatin1Char(' ');
    // Length, climb and control count are given as ranges from the one course in CourseBuf, so
    // they are printed just for a class with a combined count of 0.
    if (ClassCombinedCount(ClassBuf, CurrentStage) == 0)
        h += RealToStrF(4, 1, GetReal(CourseBuf, CourseField::LengthMin)) + QLatin1Char('-') +
             RealToStrF(4, 1, GetReal(CourseBuf, CourseField::LengthMax)) + QStringLiteral("km ") +
             PadLeft(QString::number(GetI16(CourseBuf, CourseField::ClimbMin)), 4) + QLatin1Char('-') +
             PadLeft(QString::number(GetI16(CourseBuf, CourseField::ClimbMax)), 4) + QStringLiteral("m ") +
             QString::number(CourseBuf[CourseField::ControlCountMin]) + QLatin1Char('-') +
             QString::number(CourseBuf[CourseField::ControlCountMax]) + QStringLiteral("k");
    return h;
}

// Numbers the control columns above the split times. Five blanks match the leg label of
// WriteSplitLines ("   1:"), and each number fills six characters, the width of a split there:
// control 7 becomes "   7  ", or "   7* " at a fork.
QString ControlHeader()
{
    const int most = CourseBuf[CourseField::ControlCountMax];
    // Forks can be marked only if each branch has the same number of controls and the course has
    // no further positions; otherwise column j need not be the same position on each branch.
    const bool fixed = GetI16(CourseBuf, CourseField::Positions) == CourseBuf[CourseField::ControlCountMin] &&
                       CourseBuf[CourseField::ControlCountMin] == most;
    const bool branched = CourseBuf[CourseField::Branches] > 1;
    QString h = QStringLiteral("<I>") + Spaces(5);
    for (int j = 1; j <= most; ++j) {
        // A fork control: the branches run different points there.
        const bool fork = fixed && branched && j <= CourseField::MaxPosition &&
                          CourseBuf[CourseField::SharedPosition(j)] == 0;
        h += QStringLiteral("  ") + PadLeft(QString::number(j), 2) + (fork ? QStringLiteral("* ") : QStringLiteral("  "));
    }
    return h;
}

// Place text of a team: blanks for a status or a team out of competition,
// equal times share a place, the next time takes its list position.
QString TeamPlaceText(double time, int k, double &previous, int &place)
{
    QString text = Spaces(3);
    if (time < FirstResultState && TeamBuf[TeamField::NotCompeting] == 0) {
        // The place moves on only when the time changes. Times 90, 90 and 92.5 at list positions
        // 1, 2 and 3 give places 1, 1 and 3.
        if (time != previous)
            place = k;
        text = PadLeft(QString::number(place), 3);
    }
    previous = time;
    return text;
}

// The left part of a team's row. lastRun is a copy of the run of the team's last finished leg and
// supplies the total result; it is passed in because RunBuf changes as the legs are read.
QString TeamPart(const QString &placeText, const QByteArray &lastRun)
{
    const int first = GetU16(ClassBuf, ClassField::FirstStartNo(CurrentStage));
    // Start numbers count on from the first one of the class at this stage: with 101 as the first,
    // the team numbered 3 in its class gets 103.
    const QString startNo = PadLeft(QString::number(first + GetI16(TeamBuf, TeamField::NoInClass) - 1), 4);
    return placeText + QLatin1Char(' ') + startNo + QLatin1Char(' ') +
           PadRight(ClubShortNameText(GetU16(TeamBuf, TeamField::ClubId)), ClubWidth()) + QLatin1Char(' ') +
           PadRight(GetText(TeamBuf, TeamField::Name, 22), 22) +
           RunResultText(reinterpret_cast<const quint8 *>(lastRun.constData()), ClassBuf, CurrentStage, true) +
           QLatin1Char(' ');
}

// Takes the place at offset off of the run in RunBuf. With places switched on the column is a
// slash and the place padded to three, otherwise a single blank, so a row's width depends on the
// option.
QString PlaceColumn(int off)
{
    return ReportOptions.RelayPlaces ? QLatin1Char('/') + PadRight(PlaceTextLeft(GetI32(RunBuf, off)), 3)
                                     : QStringLiteral(" ");
}

// One line for each leg, with six characters per position and blanks where a split is absent. A
// leg without a run still gets its number. CourseBuf is left holding a leg's course, which the
// class headings tolerate because the class's course is loaded again before they are built.
void WriteSplitLines(TRelayState &st, int teamId, int legs)
{
    for (int leg = 1; leg <= legs; ++leg) {
        QString line = QStringLiteral("  ") + PadLeft(QString::number(leg), 2) + QLatin1Char(':');
        if (LoadTeamLegRun(CurrentStage, teamId, leg)) {
            // The run's id is taken before the course is loaded, since every split below is looked
            // up by it.
            const qint32 runId = GetRecordId(rkRun);
            TKeepBuffer keepClass(rkClass);
            const int course = ClassCourseOfLeg(CurrentStage, leg);
            const int most = course > 0 && LoadRecord(rkCourse, course) ? CourseBuf[CourseField::ControlCountMax] : 0;
            // Goes one position past the last control, so a course with 12 controls gives 13
            // columns. Without a course the loop still tries position 1.
            for (int p = 1; p <= most + 1; ++p)
                line += LoadSplit(CurrentStage, runId, p) ? PackedTimeToText(ReadPackedTime(SplitBuf, SplitField::AbsTime))
                                                          : Spaces(6);
        }
        st.Line(line);
    }
}

// The template line of the team with the fields of every leg.
QString TemplateTeam(int teamId, int legs, const QString &order)
{
    // The team's own columns go in first, while TeamBuf still holds the team; the legs then add
    // theirs to the same line.
    QString line;
    TemplateTeamLine(line);
    // A layout column of 0 or less means that the template has no place for the order text.
    if (ReportLayout.order > 0)
        PutStrAt(line, order, ReportLayout.order);
    // Loading the members may replace the team, so it is copied and put back for the caller.
    // RunBuf and CompetitorBuf are not put back and end on the last leg.
    const std::vector<quint8> team(TeamBuf, TeamBuf + TeamBufSize);
    for (int leg = 1; leg <= legs; ++leg) {
        LoadMember(teamId, leg);
        TemplateCompetitorColumns(line, false);
        TemplateRunColumns(line, leg);
    }
    std::copy(team.begin(), team.end(), TeamBuf);
    return line;
}

// A team without a time gets no line, though the caller still counts it in k. Others get one row
// with three legs on each line: four legs put legs 1 to 3 on the first line and leg 4 on a second,
// indented by the width of the team part.
void RelayTeam(TRelayState &st, int teamId, const QString &placeText, double time, int k, int limit)
{
    if (time == NoTimeMinutes)
        return;
    const int legs = CurrentClassLegCount();
    const int finLeg = TeamBuf[TeamField::FinishedLegs];
    if (!LoadTeamLegRun(CurrentStage, teamId, finLeg))
        ClearRunRecord();
    // Copied before the leg loop, because LoadMember overwrites RunBuf and the team part needs the
    // run of the last finished leg.
    const QByteArray lastRun(reinterpret_cast<const char *>(RunBuf), RunBufSize);
    if (st.Template) {
        const QString line = TemplateTeam(teamId, legs, placeText);
        st.Width = std::max(st.Width, int(line.size()));
        WriteTemplateLine(st.Lines, QStringLiteral("<B>") + line, st.Count, st.Kind);
        return;
    }
    const QString part = TeamPart(placeText, lastRun);
    const std::vector<quint8> team(TeamBuf, TeamBuf + TeamBufSize);
    QString line = part;
    const TReportOptions &opt = ReportOptions;
    for (int leg = 1; leg <= legs; ++leg) {
        LoadMember(teamId, leg);
        // The name column follows the event's width but is cut at 18 characters, to leave room for
        // three legs side by side.
        line += PadRight(GetText(CompetitorBuf, CompetitorField::Name, 40), NameWidth()).left(18);
        if (opt.RelayClubRegCode)
            line += RegCodeColumns();
        // Puts the team back after LoadMember, before anything reads TeamBuf again.
        std::copy(team.begin(), team.end(), TeamBuf);
        line += RunResultText(RunBuf, ClassBuf, CurrentStage, false) + PlaceColumn(RunField::Place);
        // After leg 1 the total is just that leg's time, so short relays leave it out. From four
        // legs on, leg 4 stands below leg 1 and has a total, so leg 1 prints one too; otherwise
        // the columns to its right would not line up.
        if (opt.RelayTotal && (leg > 1 || legs >= 4))
            line += RunResultText(RunBuf, ClassBuf, CurrentStage, true) + PlaceColumn(RunField::TotalPlace);
        else
            line += QLatin1Char(' ');
        if (leg % 3 == 0) {
            st.Line(QStringLiteral("<B>") + line);
            line = Spaces(int(part.size()));
        }
    }
    st.Line(QStringLiteral("<B>") + line);
    // A limit of 0 means no limit.
    if (opt.RelaySplitTimes && (limit == 0 || k <= limit))
        WriteSplitLines(st, teamId, legs);
}

// Prints the team's row, then three lines for each member: control labels, times since the start,
// and times since the previous punch. A team without a time leaves just an empty line.
void TeamEventTeam(TRelayState &st, int teamId, const QString &placeText, double time)
{
    if (time == NoTimeMinutes) {
        st.Line(QString());
        return;
    }
    const int legs = CurrentClassLegCount();
    if (!LoadTeamLegRun(CurrentStage, teamId, TeamBuf[TeamField::FinishedLegs]))
        ClearRunRecord();
    const QByteArray lastRun(reinterpret_cast<const char *>(RunBuf), RunBufSize);
    if (st.Template) {
        // Written after the members, so that their fields are in it.
        const QString line = TemplateTeam(teamId, legs, placeText);
        st.Width = std::max(st.Width, int(line.size()));
        WriteTemplateLine(st.Lines, QStringLiteral("<B>") + line, st.Count, st.Kind);
        return;
    }
    QString part = TeamPart(placeText, lastRun);
    // The sort offset has to come off before the time can be compared with a status. The team log
    // is read for mispunched teams only.
    if (StripSortOffset(time) == double(rsMispunch)) {
        QString missing;
        TeamMissingControlsText(missing);
        if (!missing.isEmpty())
            part += GetLangText(QStringLiteral("Chybí"), QStringLiteral("Missing")) + QLatin1Char(':') + missing;
    }
    st.Line(QStringLiteral("<B>") + part);
    // Class, team and run are all copied, because loading the member and then the course of the
    // leg can replace them. They are put back before the member's line is built; the run is copied
    // after LoadMember, as it differs for each leg.
    const std::vector<quint8> team(TeamBuf, TeamBuf + TeamBufSize);
    const std::vector<quint8> cls(ClassBuf, ClassBuf + ClassBufSize);
    for (int leg = 1; leg <= legs; ++leg) {
        LoadMember(teamId, leg);
        const QByteArray run(reinterpret_cast<const char *>(RunBuf), RunBufSize);
        const int course = ClassCourseOfLeg(CurrentStage, leg);
        LoadCourseById(0, true, course, 0, 0, 0, 0, false);
        // Flags the positions of the leg's course that may be visited in free order. It is filled
        // after LoadCourseById, which sets the course it relates to.
        std::array<quint8, CoursePositionCount> freeOrder{};
        GetFreeOrderFlags(freeOrder);
        std::copy(cls.begin(), cls.end(), ClassBuf);
        std::copy(team.begin(), team.end(), TeamBuf);
        std::copy(run.begin(), run.end(), reinterpret_cast<char *>(RunBuf));
        QString member = PadRight(GetText(CompetitorBuf, CompetitorField::Name, 40), NameWidth()).left(40);
        if (ReportOptions.RelayClubRegCode)
            member += RegCodeColumns();
        member += RunResultText(RunBuf, ClassBuf, CurrentStage, false) + QLatin1Char(' ');
        // Both extra lines start with as many blanks as the member's name and result take, so each
        // punch's label, time and leg time stand in one column.
        QString labels = Spaces(int(member.size()));
        QString legTimes = labels;
        const double start = PackedTimeToReal(ReadPackedTime(RunBuf, RunField::StartTime));
        const qint32 card = GetI32(RunBuf, RunField::CardNo);
        const int use = RunBuf[RunField::CardUse];
        const int controls = std::min(int(CurrentCourse.Controls), MaxCoursePositions);
        double previous = start;
        for (int i = 1; i <= RunBuf[RunField::PunchCount]; ++i) {
            if (!LoadPunch(CurrentStage, card, use, i)) {
                // An unreadable punch gets no column, and the next leg time stays blank rather
                // than spanning two legs.
                previous = NoTimeMinutes;
                continue;
            }
            const double t = PackedTimeToReal(ReadPackedTime(PunchBuf, PunchField::Time));
            const int code = GetU16(PunchBuf, PunchField::ControlCode);
            member += RealTimeOrBlankText(SubtractTimes(t, start)) + QLatin1Char(' ');
            const bool both = t != NoTimeMinutes && previous != NoTimeMinutes;
            legTimes += (both ? RealTimeOrBlankText(SubtractTimes(t, previous)) : Spaces(6)) + QLatin1Char(' ');
            QString label = QLatin1Char(' ') + QString::number(code);
            for (int j = 1; j <= controls; ++j) {
                // A control with a fixed position is labelled with its letter, first position A:
                // code 45 at position 3 gives " C(45)". Free-order controls and codes not on the
                // course show the bare code. The first matching position wins if a code occurs
                // twice.
                if (CurrentCourse.Codes[size_t(j)] == code && freeOrder[size_t(j)] == 0) {
                    label = QLatin1Char(' ') + QChar(QLatin1Char('A').unicode() + j - 1) + QLatin1Char('(') +
                            QString::number(code) + QLatin1Char(')');
                    break;
                }
            }
            // Seven characters match the six of a time and the blank after it.
            labels += PadRight(label, 7);
            previous = t;
        }
        st.Line(labels);
        st.Line(QStringLiteral("<B>") + member);
        st.Line(legTimes);
    }
    st.Line(QString());
}

void StartListTeam(TRelayState &st, int teamId, int k)
{
    const int legs = CurrentClassLegCount();
    if (st.Template) {
        const QString line = TemplateTeam(teamId, legs, PadLeft(QString::number(k), 3));
        st.Width = std::max(st.Width, int(line.size()));
        ReportLine(st.Lines, QStringLiteral("<B>") + line, st.Count, st.Kind);
        return;
    }
    const TReportOptions &opt = ReportOptions;
    // Built before the legs are read, because this writer does not put TeamBuf back after
    // LoadMember.
    const QString part = PadLeft(QString::number(k), 3) + QLatin1Char(' ') +
                         PadLeft(QString::number(GetI32(TeamBuf, TeamField::TeamNo)), 4) + QLatin1Char(' ') +
                         PadLeft(QLatin1Char('(') + QString::number(teamId) + QLatin1Char(')'), 6) + QLatin1Char(' ') +
                         PadRight(ClubShortNameText(GetU16(TeamBuf, TeamField::ClubId)), ClubWidth()) +
                         QLatin1Char(' ') + PadRight(GetText(TeamBuf, TeamField::Name, 22), 22);
    QString line = part, members;
    for (int leg = 1; leg <= legs; ++leg) {
        LoadMember(teamId, leg);
        members += PackedTimeToText(ReadPackedTime(RunBuf, RunField::StartTime)) + QLatin1Char(' ');
        if (opt.RelayNames)
            members += PadRight(GetText(CompetitorBuf, CompetitorField::Name, 40), NameWidth()) + QLatin1Char(' ');
        if (opt.RelayCards) {
            const qint32 chip = GetI32(RunBuf, RunField::CardNo);
            // Seven blanks stand for a card number of 0, which keeps the following legs in their
            // columns.
            members += (chip == 0 ? Spaces(7) : PadLeft(QString::number(chip), 7)) + QLatin1Char(' ');
        }
        // Three legs to a line, as in the relay results; the next line is indented to where the
        // team part ended.
        if (leg % 3 == 0) {
            st.Line(QStringLiteral("<B>") + line + QLatin1Char(' ') + members);
            line = Spaces(int(part.size()));
            members.clear();
        }
    }
    st.Line(QStringLiteral("<B>") + line + QLatin1Char(' ') + members);
}

// The common loop of the three lists. Classes are handled in the order given, their teams in the
// order of the sorted keys. Heading, course and template are set up when the first team of a class
// is read, so a class without teams prints nothing.
void TeamListReport(TTeamList list, TReportKind Kind, const QStringList &Classes)
{
    const TReportOptions &opt = ReportOptions;
    const bool results = list != TTeamList::Start;
    TRelayState st;
    st.List = list;
    st.Kind = Kind;
    st.Template = EventBuf[EventField::UseReportTemplate] != 0;
    if (!BeginReport(Kind, st.Count, st.Lines))
        return;
    const int teams = RecordCount(rkTeam);
    // Twice the number of teams: one share for building the list, one spread over the classes.
    // With 60 teams and 4 classes each class moves the bar by 15.
    ProgressStart(GetLangText(QStringLiteral("Vytvářím seznam závodníků"), QStringLiteral("creating list")), 2 * teams);
    TProgressGuard progress;
    TSortedKeyList keys;
    int counter = 0;
    BuildTeamList(results ? 1 : 0, keys, CurrentStage, &Classes, counter);
    const int step = Classes.isEmpty() ? 0 : teams / int(Classes.size());
    const bool newPages = results ? opt.NewPages : opt.StartNewPages;
    for (int i = 0; i < Classes.size(); ++i) {
        const QStringList entries = GetClassEntries(keys, Classes.at(i), 30);
        counter += step;
        ProgressStep(counter);
        // The limit stays 0, meaning none, until a results heading sets it. The previous class of
        // -1 forces a heading for the first team, and the previous time of -1 makes the first time
        // count as new.
        int previousClass = -1, limit = 0, place = 0;
        double previousTime = -1;
        qint32 classId = -1;
        int k = 1;
        for (const QString &entry : entries) {
            if (results && limit != 0 && k > limit)
                break;
            // The team id sits in five characters of the key from index 40. Text that is not a
            // number becomes 0. A team that cannot be loaded is skipped without using up a
            // position.
            const int teamId = entry.mid(40, 5).trimmed().toInt();
            if (!LoadRecord(rkTeam, teamId))
                continue;
            classId = GetU16(TeamBuf, TeamField::ClassId);
            if (classId != previousClass) {
                if (classId <= 0 || !LoadRecord(rkClass, classId))
                    ClearRecord(rkClass);
                // The course is found through the class just loaded, and both are needed by the
                // heading below.
                const int course = ClassCourseId(ClassBuf, CurrentStage);
                if (course <= 0 || !LoadRecord(rkCourse, course))
                    ClearRecord(rkCourse);
                st.Line(newPages && i > 0 ? QStringLiteral("<FF>") : QStringLiteral(" "));
                if (st.Template)
                    LoadReportFormat(results ? 3 : 2, 0);
                st.Line(ClassHeading(results));
                ReportLine(st.Lines, QStringLiteral("<B>") + RepeatChar(std::min(st.Width, 255), QLatin1Char('-')),
                           st.Count, Kind);
                if (results) {
                    if (opt.RelaySplitTimes && ClassCombinedCount(ClassBuf, CurrentStage) == 0)
                        st.Line(ControlHeader());
                    k = 1;
                    limit = GetPeopleRangeCount(opt);
                }
                previousClass = classId;
            }
            if (results) {
                const int finLeg = TeamBuf[TeamField::FinishedLegs];
                double time = NoTimeMinutes;
                {
                    // Reads the total after the last finished leg in a scope of its own, so that
                    // the guard on the run buffer ends before a writer starts. Without such a run
                    // the time stays NoTimeMinutes.
                    TKeepBuffer keepRun(rkRun);
                    if (LoadTeamLegRun(CurrentStage, teamId, finLeg))
                        time = PackedTimeToReal(ReadPackedTime(RunBuf, RunField::TotalTime));
                }
                const QString placeText = TeamPlaceText(time, k, previousTime, place);
                if (list == TTeamList::Relay)
                    RelayTeam(st, teamId, placeText, time, k, limit);
                else
                    TeamEventTeam(st, teamId, placeText, time);
            } else {
                StartListTeam(st, teamId, k);
            }
            ++k;
        }
        // Marks the class as having its results printed for this stage. The record is read again
        // first, so the flag is written into its stored contents and not into whatever the writers
        // left in ClassBuf. Start lists change no class record.
        if (results && classId > 0 && !entries.isEmpty() && LoadRecordInPlace(rkClass, classId)) {
            ClassBuf[ClassField::ResultsPrinted(CurrentStage)] = 1;
            WriteRecordInPlace(rkClass);
        }
    }
    ProgressStop();
    QString caption;
    if (results)
        caption = GetLangText(QStringLiteral("Výsledky kategorií štafet"), QStringLiteral("Class results for teams"));
    else if (opt.RelayEventMode == 3)
        caption = GetLangText(QStringLiteral("Startovka kategorií týmů"), QStringLiteral("Start list for classes - teams"));
    else
        caption = GetLangText(QStringLiteral("Startovka kategorií štafet"), QStringLiteral("Start list for classes - relay"));
    EndReport(Kind, st.Lines, caption, EventReportTitle(), st.Width, true);
}

} // namespace

void RelayResultsReport(TReportKind Kind, const QStringList &Classes) { TeamListReport(TTeamList::Relay, Kind, Classes); }

void TeamClassResultsReport(TReportKind Kind, const QStringList &Classes)
{
    TeamListReport(TTeamList::Team, Kind, Classes);
}

void RelayStartListReport(TReportKind Kind, const QStringList &Classes) { TeamListReport(TTeamList::Start, Kind, Classes); }

// Expects lines split by semicolons: the second field holds the team id after a colon, the fourth
// the controls after a colon. "x;t:12;y;m:31,45" gives "31,45" for team 12. The first line of the
// team ends the search, even if it is too short to have a fourth field.
void TeamMissingControlsText(QString &Text)
{
    Text.clear();
    QFile file(EventBasePath + QStringLiteral(".teamlog"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const qint32 teamId = GetRecordId(rkTeam);
    while (!file.atEnd()) {
        QByteArray raw = file.readLine(64 * 1024);
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        const QStringList fields = FromCodePage(raw).split(QLatin1Char(';'));
        if (fields.size() < 2)
            continue;
        bool ok = false;
        // The id is read as a decimal and rounded, so "12.0" also matches team 12.
        const double id = fields.at(1).section(QLatin1Char(':'), 1, 1).trimmed().toDouble(&ok);
        if (!ok || qRound64(id) != teamId)
            continue;
        if (fields.size() >= 4)
            Text = fields.at(3).section(QLatin1Char(':'), 1);
        return;
    }
}

} // namespace vesk
