/*
 * Writes start lists and result lists by class or by group, for one stage or for all stages in
 * columns, as laid-out text or as semicolon-separated lines. ClassListReport has
 * BuildCompetitorList sort the entries, then goes through the names in Classes, writes a heading
 * and builds one line per entry from its runs. Data passes through shared record buffers
 * (EventBuf, ClassBuf, CourseBuf, RunBuf, CompetitorBuf, ClubBuf), so a helper that formats a
 * column relies on the right record having been loaded just before. TListState carries the
 * report's mode, its open line list and the widest line so far from the first heading to
 * EndReport.
 */
#include "reports/ClassLists.h"

#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "reportcore/ReportCore.h"

#include <algorithm>
#include <cmath>

namespace vesk {

// When false, result lists carry neither the ranking text in the heading nor the points behind the
// runners.
bool RankingInResults = true;

int RankingCoefficientPercent()
{
    // A reference into the event buffer: a value below 50 is replaced by 100 there as well, so
    // later readers of EventBuf see the corrected one. Being a byte, the result lies between 50
    // and 255 percent.
    quint8 &c = EventBuf[EventField::RankingCoefficient];
    if (c < 50)
        c = 100;
    return c;
}

namespace {

// Stage 2 and code 31 give 2031. Keys of two stages stay apart as long as codes are below 1000.
constexpr int ControlKeyOf(int stage, int code) { return stage * 1000 + code; }

// Reads whatever run is in RunBuf, so the run has to be loaded first; the offset selects which
// time of it.
double RunTimeReal(int off) { return PackedTimeToReal(ReadPackedTime(RunBuf, off)); }

// Hundredths rounded to whole seconds, as lists of seconds show them.
double RoundToSeconds(double t)
{
    const qint32 h = TimeToHundredths(t);
    // Integer division cuts, hence the 50 added first: 6149 hundredths become 6100, 6150 become
    // 6200.
    return HundredthsToTime((h + 50) / 100 * 100);
}

QString LongClassName(const QString &name)
{
    if (name == QLatin1String("K"))
        return QStringLiteral("Kurz");
    if (name == QLatin1String("L"))
        return QStringLiteral("Lang");
    if (name == QLatin1String("ME"))
        return QStringLiteral("Mittel Einfach");
    if (name == QLatin1String("MS"))
        return QStringLiteral("Mittel Schwierig");
    return name;
}

// Letters ISO-8859-1 lacks lose their diacritics instead of turning into
// other letters.
QString ToLatin1Letters(const QString &text)
{
    // Works letter by letter and keeps the length. U+00E1 fits and stays, U+010D is reduced to its
    // base letter, and what is still above 0xFF after that becomes a question mark.
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() > 0xFF)
            c = RemoveDiacritics(QString(c)).at(0).unicode() > 0xFF ? QLatin1Char('?') : RemoveDiacritics(QString(c)).at(0);
    return out;
}

// The mode and progress of one report. From and To bound the stages shown in a line. Widest starts
// at 80 and grows with headings and lines; it sets the length of the dashes and is handed to
// EndReport as characters per line. Lines is filled by BeginReport and released by EndReport.
struct TListState {
    TReportKind Kind = rkTextFile;
    int Total = 0;
    int Results = 0;
    int ByGroups = 0;
    bool Csv = false;
    int From = 1, To = 1;
    int Widest = 80;
    int Count = 0;
    std::unique_ptr<QStringList> Lines;
    bool Template = false;
};

// Writes a form feed or blank line, the bold heading and a bold row of dashes. Outside group mode
// it leaves the class of that name in ClassBuf, if there is one.
void ClassHeading(TListState &st, const QString &name, bool pageBreak, const QString &rankingText)
{
    ReportLine(st.Lines, pageBreak ? QStringLiteral("<FF>") : QStringLiteral(" "), st.Count, st.Kind);
    QString h = QStringLiteral("<B>") + ListHeadingText(st.Total, st.Results, st.ByGroups);
    if (st.Total && st.Results)
        h = PadRightCut(h, 38);
    h += QStringLiteral(": ") + PadRight(name, 10);
    if (st.Total && st.Results) {
        h += Spaces(11);
        const QString stageWord = GetLangText(QStringLiteral("E"), QStringLiteral("S"));
        const QString totalWord = GetLangText(QStringLiteral("Cel."), QStringLiteral("Tot."));
        for (int i = 1; i <= CurrentStage; ++i) {
            // A stage heading is 14 characters wide (4 + 2 + 1 + 1 + 6), as is the total heading
            // after it (1 + 4 + 2 + 1 + 1 + 5). The entry lines use 10 for a result and 4 for the
            // place, so a change of either width must be made in both spots.
            h += QStringLiteral("    ") + PadLeft(QString::number(i), 2) + QLatin1Char('.') + stageWord + Spaces(6);
            if (i > 1)
                h += QLatin1Char(' ') + totalWord + PadLeft(QString::number(i), 2) + QLatin1Char('.') + stageWord + Spaces(5);
        }
    }
    if (!st.ByGroups) {
        const qint32 id = FindClassByName(name);
        if (id > 0)
            LoadRecord(rkClass, id);
    }
    // Course figures belong to a single stage, so lists over all stages leave them out, as do
    // classes without a course. LoadCourseOfClass goes by the class in ClassBuf and has to run
    // before CourseBuf is read.
    if (!st.Total && GetI16(ClassBuf, ClassField::CourseId(CurrentStage)) > 0) {
        LoadCourseOfClass();
        h += QLatin1Char(' ') + RealToStrF(4, 1, GetReal(CourseBuf, CourseField::Length)) + QStringLiteral("km ") +
             PadLeft(QString::number(GetI16(CourseBuf, CourseField::Climb)), 4) + QStringLiteral("m ") +
             QString::number(GetU16(CourseBuf, CourseField::ControlCount)) +
             GetLangText(QStringLiteral("k"), QStringLiteral("c"));
    }
    h += QStringLiteral("  ") + rankingText;
    // Raised before the dashes are written, so that they reach at least as far as this heading, up
    // to 255 characters.
    st.Widest = std::max(st.Widest, int(h.size()));
    ReportLine(st.Lines, h, st.Count, st.Kind);
    ReportLine(st.Lines, QStringLiteral("<B>") + RepeatChar(std::min(st.Widest, 255), QLatin1Char('-')), st.Count,
               st.Kind);
}

// Ranking points of the class's entries (0 where none), by their position.
std::vector<int> RankingPoints(const QStringList &entries, double &base, int coefficient, const TListedRuns &runs,
                               TPassRecords &records)
{
    // Same order and size as the entries, so the caller can index it by list position; an entry
    // skipped below keeps 0.
    std::vector<int> points(size_t(entries.size()), 0);
    double sum = 0;
    std::vector<double> best; // RankPoints of the finishers, best first
    std::vector<double> times(size_t(entries.size()), 32000);
    for (int i = 0; i < entries.size(); ++i) {
        const int c = entries.at(i).mid(40, 5).trimmed().toInt();
        records.LoadCompetitor(c);
        runs.LoadOrRead(CurrentStage, c);
        const double t = RunTimeReal(RunField::RunTime);
        times[size_t(i)] = t;
        // The first three entries are the three best, as the list is sorted by result. Their
        // average time is the measure for all others.
        if (i < 3)
            sum = AddTimes(sum, t);
        // Runs that ended in a state instead of a time do not count towards the base.
        if (t < FirstResultState)
            best.push_back(GetDoubleField(CompetitorBuf, CompetitorField::RankPoints));
    }
    // Equal values count each time: the base is the average of the five best.
    std::sort(best.begin(), best.end(), std::greater<>());
    // With fewer than five finishers the base stays 0, and so do all points.
    base = 0;
    if (best.size() >= 5) {
        for (int i = 0; i < 5; ++i)
            base += best[size_t(i)];
        base /= 5;
    }
    const double tm = TimeToDecimalMinutes(sum) / 3;
    const int method = ClassBuf[ClassField::DrawMethod(CurrentStage)];
    // The share of points taken from the last entry. It depends on the class's draw method for
    // this stage; other methods take nothing.
    const double u = method == 4 ? 0.08 : method == 8 ? 0.15 : 0;
    const int n = int(entries.size());
    for (int i = 0; i < n; ++i) {
        const double t = times[size_t(i)];
        // States and zero times earn nothing, and a zero average must not reach the division
        // below.
        if (t >= FirstResultState || t == 0 || tm == 0)
            continue;
        // Falls evenly from 1 for the first entry to 1 - u for the last: with 5 entries and u =
        // 0.08 the third gets 0.96 and the fifth 0.92. A single entry would divide by zero.
        const double k = n == 1 ? 1 : 1 - i * u / (n - 1);
        // With an average of 60 minutes, a base of 8000 and 100 percent, a run of 66 minutes gives
        // (2 - 1.1) * 8000 = 7200 before the factor k. Twice the average gives 0, and anything
        // slower would be negative and is set to 0.
        const double value = (2 - TimeToDecimalMinutes(t) / tm) * base * coefficient / 100.0 * k;
        points[size_t(i)] = value > 0 ? int(std::lround(value)) : 0;
    }
    return points;
}

// Lists the punches of the run in RunBuf, joined by commas after a leading blank. With a punching
// system they are found by card number and card use, otherwise by competitor number and use 0.
// Without punches the blank alone is returned.
QString PunchListText(int competitorId)
{
    QStringList parts;
    const bool byCard = PunchingSystem() != 0;
    const qint32 card = byCard ? GetI32(RunBuf, RunField::CardNo) : competitorId;
    const int use = byCard ? RunBuf[RunField::CardUse] : 0;
    for (int n = 1; n <= 70; ++n) {
        // Punches are numbered from 1 without gaps as far as this loop is concerned: the first
        // number not found ends the list, and 70 is the most it takes.
        if (!LoadPunch(CurrentStage, card, use, n))
            break;
        const int code = GetU16(PunchBuf, PunchField::ControlCode) + ReportOptions.ChangeCodeBy;
        QString part = QString::number(code);
        if (ReportOptions.WritePoints) {
            // The control is looked up by the code as punched, not by the shifted one that is
            // printed. With a shift of 100, code 31 worth 3 points appears as 131-3, and a control
            // that is not found counts 0 points.
            const qint32 found = FindRecord(rkControl, ControlKeyOf(CurrentStage, GetU16(PunchBuf, PunchField::ControlCode)));
            int points = 0;
            if (found > 0) {
                ReadRecordInPlace(rkControl);
                points = ControlBuf[ControlField::Points];
            }
            part += QLatin1Char('-') + QString::number(points);
        }
        parts << part;
    }
    return QLatin1Char(' ') + parts.join(QLatin1Char(','));
}

} // namespace

// Opens the report, collects and sorts all entries at once, then writes class after class. The
// names in Classes choose the sections and their order; in group mode they are not passed on as a
// class filter. An error raised on the way skips EndReport, so a report file of kind 3 stays open
// until CancelReport or the next BeginReport drops it.
void ClassListReport(TReportKind Kind, int Total, int Results, int ByGroups, QStringList &Classes, bool Csv)
{
    TListState st;
    st.Kind = Kind;
    st.Total = Total;
    st.Results = Results;
    st.ByGroups = ByGroups;
    st.Csv = Csv;
    st.From = st.To = CurrentStage;
    // One stage is From = To. Total results run up to the current stage, total start lists up to
    // the last stage of the event.
    if (Total) {
        st.From = 1;
        st.To = Results ? CurrentStage : StageCount();
    }
    const TReportOptions &opt = ReportOptions;
    // Total results may be limited to the current stage when runners are searched, while the
    // columns still begin at stage 1.
    const bool finishedOnly = Total && Results && opt.TotalFinishedStageOnly;
    const int searchFrom = finishedOnly ? CurrentStage : st.From;
    const bool newPages = Results ? opt.NewPages : opt.StartNewPages;
    const bool showId = Results ? opt.ShowId : opt.StartShowId;
    const bool finalResults = EventBuf[EventField::FinalResults] != 0;
    const int nameWidth = EventBuf[EventField::EventNameLength];
    const int clubWidth = EventBuf[EventField::EventClubShortNameLength];
    const int natWidth = EventBuf[EventField::EventNatCodeLength];
    // The semicolon format has fixed fields, so a report template is ignored for it.
    st.Template = EventBuf[EventField::UseReportTemplate] != 0 && !Csv;

    BeginReport(Kind, st.Count, st.Lines, Csv ? QStringLiteral("ISO-8859-1") : QString());
    const int competitors = RecordCount(rkCompetitor);
    ProgressStart(GetLangText(QStringLiteral("Vytvářím seznam závodníků"), QStringLiteral("Creating list")),
                  2 * competitors);
    TProgressGuard progress;
    const TRecordReadPass pass;
    // Text for the semicolon format is reduced to Latin-1 letters, matching the encoding the
    // report was opened with.
    auto line = [&](const QString &text) { ReportLine(st.Lines, Csv ? ToLatin1Letters(text) : text, st.Count, Kind); };

    if (Csv) {
        TStageTexts places, setters;
        SplitStageTexts(places, GetText(EventBuf, EventField::StagePlaces, 99));
        SplitStageTexts(setters, GetText(EventBuf, EventField::StageCourseSetters, 99));
        const QString event = EventName();
        const QString date = StageDateIsoText();
        line(QStringLiteral("//Event: ") + date + QLatin1Char(' ') + event + QLatin1Char(';') + event +
             QLatin1Char(';') + date + QLatin1Char(';') + places[size_t(CurrentStage)] + QLatin1Char(';') +
             setters[size_t(CurrentStage)] + QLatin1Char(';') + GetText(EventBuf, EventField::OrganizerClub, 30));
        line(QStringLiteral("//") + QString::number(UnixMillisecondsNow()));
        line(QStringLiteral("//Format: Rank;Name;YearOfBirth;Town;Club;Result"));
        line(QStringLiteral("//Encoding: ISO-8859-1"));
    }

    TSortedKeyList keys;
    int counter = 0;
    TListedRuns runs;
    TPassRecords records;
    // Besides the sorted keys this hands over the runs and records objects, which the class loop
    // uses to load the buffers again for the single lines.
    BuildCompetitorList(Total, Results, ByGroups, ByGroups ? nullptr : &Classes, counter, finishedOnly, st.To,
                        searchFrom, keys, &runs, &records);
    records.ReadClubsOfCompetitors();

    const int coefficient = RankingCoefficientPercent();
    // Guards the division when no class was asked for.
    const int step = Classes.isEmpty() ? 0 : competitors / int(Classes.size());
    bool firstClass = true;
    for (const QString &className : std::as_const(Classes)) {
        const QStringList entries = GetClassEntries(keys, className, 30);
        counter += step;
        ProgressStep(counter);

        // Outside group mode the class record stays in ClassBuf for the lines.
        double limit = -1e9;
        // Until a class is found the limit stays far below any result, so no line gets the ">"
        // mark.
        if (!ByGroups) {
            const qint32 id = FindClassByName(className);
            if (id > 0 && LoadRecordInPlace(rkClass, id)) {
                // The report also writes to the class table: the record is loaded in place,
                // flagged as printed for this stage and stored back, in that order.
                ClassBuf[ClassField::ResultsPrinted(CurrentStage)] = 1;
                WriteRecordInPlace(rkClass);
                LoadCourseOfClass();
                // The time the last starter, delay included, has already been out. At race time
                // 150 with a last start at 60 and a delay of 5 the limit is 85: a result of 80 can
                // no longer be beaten and is marked ">", one of 90 still can.
                limit = SubtractTimes(GetRaceTime(false), AddTimes(GetReal(ClassBuf, ClassField::LastStart(CurrentStage)),
                                                                   opt.DelayMinutes));
            } else {
                // Otherwise the lines would be formatted with the data of the class before.
                ClearRecord(rkClass);
            }
        }
        // Points are for single-stage results of classes with "21" in the name. Fewer than five
        // entries could never give the five finishers the base needs.
        const bool ranking = className.contains(QLatin1String("21")) && Total == 0 && Results && RankingInResults &&
                             entries.size() >= 5;
        std::vector<int> rankPoints;
        QString rankingText;
        if (ranking) {
            double base = 0;
            rankPoints = RankingPoints(entries, base, coefficient, runs, records);
            rankingText = QStringLiteral("Ranking:") + RealToStrF(6, 4, base / 10000) + QStringLiteral(" * ") +
                          RealToStrF(4, 2, coefficient / 100.0);
            // Loaded again so that the heading and lines start from this class, whatever the
            // lookups for the points left in ClassBuf.
            if (!ByGroups) {
                const qint32 id = FindClassByName(className);
                if (id > 0)
                    LoadRecord(rkClass, id);
            }
        }
        if (st.Template)
            LoadReportFormat(Results, Total);

        if (!Csv) {
            ClassHeading(st, className, newPages && !firstClass, rankingText);
        } else {
            // The class line takes its length, climb and control count from CourseBuf.
            LoadCourseOfClass();
            line(QString());
            // The length is held in kilometres and written in whole metres, 5.4 as 5400.
            line(QStringLiteral("class=") + CsvField(className) + QLatin1Char(';') + CsvField(LongClassName(className)) +
                 QLatin1Char(';') + QString::number(qRound(GetReal(CourseBuf, CourseField::Length) * 1000)) +
                 QLatin1Char(';') + QString::number(GetI16(CourseBuf, CourseField::Climb)) + QLatin1Char(';') +
                 QString::number(GetU16(CourseBuf, CourseField::ControlCount)) + QLatin1Char(';') +
                 QString::number(GetU16(ClassBuf, ClassField::CompetitorCount)) + QLatin1Char(';') +
                 QString::number(ClassBuf[ClassField::ReadoutCount(CurrentStage)]));
        }
        firstClass = false;
        if (st.Template && !ReportLayout.HeaderText.isEmpty()) {
            line(QStringLiteral("<I>") + ReportLayout.HeaderText);
            line(QString());
        }
        // 0 means no limit, which holds for all start lists.
        const int rangeCount = Results ? GetPeopleRangeCount(opt) : 0;
        const qint32 classId = ByGroups ? -1 : FindClassByName(className);

        // No result equals -1, so the first entry with a valid result gets its own position as
        // place.
        double previous = -1;
        int previousPlace = 0;
        double winner = 0;
        for (int i = 0; i < entries.size(); ++i) {
            const int p = i + 1;
            const QString &key = entries.at(i);
            const int c = QStringView(key).mid(40, 5).trimmed().toInt();
            // In a sort key the result text stands at 30 to 39 and the competitor number at 40 to
            // 44.
            const QString valueText = key.mid(30, 10).trimmed();
            QString placeText = Spaces(3);
            QString mark = QStringLiteral(" ");
            QString text;
            int runTimeMinutes = NoTimeMinutes;
            double stageRunTime = NoTimeMinutes;
            int mistakes = 0;
            // One pass per stage, all adding to the same text line.
            for (int s = st.From; s <= st.To; ++s) {
                const bool found = runs.LoadOrRead(s, c);
                // A run of the same competitor in another class at that stage counts as absent,
                // except in group mode, where classes are mixed.
                const bool present = found && RunBuf[RunField::Runs] != 0 &&
                                     (ByGroups || GetU16(RunBuf, RunField::ClassId) == classId);
                // A group has no class of its own, so the runner's class is loaded for the
                // precision, the result text and the limit.
                if (ByGroups && present) {
                    LoadRecord(rkClass, GetU16(RunBuf, RunField::ClassId));
                    if (s == CurrentStage)
                        limit = SubtractTimes(GetRaceTime(false),
                                              AddTimes(GetReal(ClassBuf, ClassField::LastStart(CurrentStage)), opt.DelayMinutes));
                }
                const int precision = ClassTimePrecision(ClassBuf, CurrentStage);
                // The place comes from the sort value in the key and is settled once, at the first
                // stage shown.
                if (s == st.From && Results) {
                    const double v = precision != 0 ? ParseCommaTime(valueText) : StrToReal(valueText);
                    // Values from here on are states, not times, and get no place. Totals use a
                    // higher bound than single stages.
                    const double statusLimit = Total ? 32010 : 31950;
                    if (v >= statusLimit || v == 0) {
                        placeText = Spaces(3);
                    } else {
                        // Equal values share a place and the following one skips ahead: 30, 31,
                        // 31, 33 become 1, 2, 2, 4.
                        const int place = v != previous ? p : previousPlace;
                        previousPlace = place;
                        placeText = PadLeft(QString::number(place), 3);
                    }
                    previous = v;
                    if (!Total && v < limit)
                        mark = QStringLiteral(">");
                    // Once results are declared final the dot replaces the ">" mark, and the
                    // legend at the end is dropped too.
                    if (finalResults)
                        mark = v < statusLimit ? QStringLiteral(".") : QStringLiteral(" ");
                }
                const double runTime = present ? RunTimeReal(RunField::RunTime) : double(NoTimeMinutes);
                // The first entry of the list is the winner. His time is rounded like the others
                // when the class is timed in whole seconds.
                if (p == 1 && s == CurrentStage)
                    winner = precision == 0 ? RoundToSeconds(runTime) : runTime;
                // A blank and two letters keep the three characters of a place.
                if (present && Results && RunBuf[RunField::NotCompeting] != 0)
                    placeText = QLatin1Char(' ') + GetLangText(QStringLiteral("MS"), QStringLiteral("nC"));
                // Kept aside for the semicolon format, whose result is put together after the
                // stage loop.
                if (s == CurrentStage || (!present && s == st.To)) {
                    runTimeMinutes = present ? ReadPackedTime(RunBuf, RunField::RunTime).Minutes : NoTimeMinutes;
                    stageRunTime = runTime;
                    mistakes = present ? GetI16(RunBuf, RunField::Mistakes) : 0;
                }
                // Columns read straight from RunBuf must come out empty and not show a run that
                // does not belong in this line.
                if (!present)
                    ClearRunRecord();

                // The runner's own columns are built once; later stages append to them.
                if (s == st.From) {
                    // The run lookup keeps the competitor buffer; load it whole.
                    const QByteArray run(reinterpret_cast<const char *>(RunBuf), RunBufSize);
                    // The club is found through the competitor, so the competitor is loaded first.
                    // RunBuf is put back afterwards, as the columns below need the run of this
                    // stage, or the cleared one.
                    records.LoadCompetitor(c);
                    records.LoadClubOfCompetitor();
                    std::copy(run.begin(), run.end(), reinterpret_cast<char *>(RunBuf));
                    if (st.Template) {
                        TemplateCompetitorColumns(text, true);
                        // Column 0 means the template does not show the place. The mark goes 3
                        // further on, right behind the three characters of the place.
                        if (ReportLayout.order > 0) {
                            if (Results) {
                                PutStrAt(text, placeText, ReportLayout.order);
                                PutStrAt(text, mark, ReportLayout.order + 3);
                            } else {
                                PutStrAt(text, PadLeft(QString::number(p), 3), ReportLayout.order);
                            }
                        }
                    } else {
                        text = (Results ? placeText + mark : PadLeft(QString::number(p), 3) + QLatin1Char(' '));
                        if (showId)
                            text += QLatin1Char(' ') + PadLeft(QString::number(c), 5) + QLatin1Char(' ');
                        text += PadRight(GetText(CompetitorBuf, CompetitorField::Name, 40), nameWidth) +
                                PadRightCut(GetText(ClubBuf, ClubField::Name, 40), 20) + QLatin1Char(' ') +
                                PadRightCut(GetText(ClubBuf, ClubField::ShortName, 10), clubWidth) +
                                PadRightCut(GetText(CompetitorBuf, CompetitorField::NatCode, 10), natWidth) +
                                QLatin1Char(' ') +
                                PadRight(LicenceCodeToLetter(GetI32(CompetitorBuf, CompetitorField::Licence)), 1);
                    }
                }
                if (st.Template) {
                    // Runners of a group can be of different classes, so the layout is loaded
                    // again once the runner's class is in ClassBuf.
                    if (ByGroups && present)
                        LoadReportFormat(Results, Total);
                    TemplateRunColumns(text, s);
                }
                // Plain lists append every part. With a template a part is put at its column, and
                // parts given column 0 are left out.
                auto add = [&](qint16 column, const QString &part) {
                    if (!st.Template)
                        text += part;
                    else if (column > 0)
                        PutStrAt(text, part, column);
                };
                if (Results && !Total) {
                    add(0, RunResultText(RunBuf, ClassBuf, s, false));
                    // A loss needs two real times and a class whose result is a plain time;
                    // otherwise blanks fill the column.
                    const bool noLoss = winner >= FirstResultState || runTime >= FirstResultState ||
                                        ClassResultKind(ClassBuf, CurrentStage) != 0;
                    if (noLoss) {
                        add(0, Spaces(9));
                    } else {
                        // Both times are rounded before subtracting, so the loss fits the seconds
                        // shown: 30:00.4 and 30:10.6 appear as 30:00 and 30:11 with a loss of 11
                        // seconds, where the raw difference of 10.2 would give 10.
                        const double t = precision == 0 ? RoundToSeconds(runTime) : runTime;
                        add(ReportLayout.RunLoss, QStringLiteral("  +") + TimeToText(precision, SubtractTimes(t, winner)));
                    }
                    // rankPoints is empty unless ranking is set, so that test has to stay in front
                    // of the indexing.
                    if (ranking && runTime < FirstResultState && runTime != 0)
                        add(ReportLayout.NewRankPoints,
                            QStringLiteral("  R:") + PadLeft(QString::number(rankPoints[size_t(i)]), 5) +
                                GetLangText(QStringLiteral("b"), QStringLiteral("p")));
                    if (opt.WritePunches)
                        add(ReportLayout.Punches, PunchListText(c));
                } else if (Results) {
                    // When runners were searched by the current stage alone, its places are left
                    // blank and those of earlier stages stay.
                    const bool placeShown = present && !(finishedOnly && s >= CurrentStage);
                    add(0, present ? RunResultText(RunBuf, ClassBuf, s, false) : Spaces(10));
                    add(0, placeShown ? QLatin1Char('/') + PlaceTextLeft(GetI32(RunBuf, RunField::Place)) : Spaces(4));
                    // After the first stage the total equals the stage result, so total columns
                    // begin with the second.
                    if (s > st.From) {
                        add(0, present ? RunResultText(RunBuf, ClassBuf, s, true) : Spaces(10));
                        add(0, placeShown ? QLatin1Char('/') + PlaceTextLeft(GetI32(RunBuf, RunField::TotalPlace))
                                          : Spaces(4));
                    }
                } else if (!st.Template) {
                    // The card number is taken from the first stage and shown once; 0 is printed
                    // as blanks of the same width.
                    if (s == st.From) {
                        const qint32 chip = present ? GetI32(RunBuf, RunField::CardNo) : 0;
                        text += chip == 0 ? Spaces(8) : PadLeft(QString::number(chip), 8);
                    }
                    text += QLatin1Char(' ') + (present ? PackedTimeToText(ReadPackedTime(RunBuf, RunField::StartTime))
                                                        : Spaces(6));
                    if (!Total) {
                        text += QLatin1Char(' ') + CompetitorStartNoText();
                        const int ranking = GetU16(CompetitorBuf, CompetitorField::Ranking);
                        if (ranking != 0)
                            text += QStringLiteral(" R:") + PadLeft(QString::number(ranking), 4);
                    }
                }
            }
            // The text built above is thrown away here and replaced by the separated fields.
            if (Csv) {
                QString result;
                // Tested before the general branch for states, which would otherwise give its
                // usual status text.
                if (runTimeMinutes == rsDidNotFinish) {
                    result = QStringLiteral("Z.fehlt");
                } else if (runTimeMinutes >= FirstResultState) {
                    result = runTimeMinutes == NoTimeMinutes ? QString() : ResultStatusText(runTimeMinutes);
                } else {
                    TPackedTime t;
                    RealToPackedTime(t, stageRunTime);
                    result = ClockTimeText(t);
                    // Appended to the time, so 2 mistakes read as " / 2 Po.f." behind it.
                    if (mistakes > 0)
                        result += QStringLiteral(" / ") + QString::number(mistakes) + QStringLiteral(" Po.f.");
                }
                // Six fields in the order of the "//Format" line; NatCode fills the YearOfBirth
                // field and the expanded User1 text the Town field.
                text = CsvField(placeText.trimmed()) + QLatin1Char(';') +
                       CsvField(GetText(CompetitorBuf, CompetitorField::Name, 40)) + QLatin1Char(';') +
                       CsvField(GetText(CompetitorBuf, CompetitorField::NatCode, 10)) + QLatin1Char(';') +
                       CsvField(ExpandTownName(GetText(CompetitorBuf, CompetitorField::User1, 10))) + QLatin1Char(';') +
                       CsvField(GetText(ClubBuf, ClubField::Name, 40)) + QLatin1Char(';') + CsvField(result);
            }
            st.Widest = std::max(st.Widest, int(text.size()));
            // The limit counts list positions, not places. Entries beyond it are still worked
            // through but not written.
            if (rangeCount == 0 || p <= rangeCount) {
                if (st.Template)
                    WriteTemplateLine(st.Lines, text, st.Count, Kind);
                else
                    line(text);
            }
        }
    }
    ProgressStop();
    // The ">" mark is explained where it can occur: in single-stage results that are not yet
    // final.
    const QString legend = Results && !Total && !finalResults
                               ? QStringLiteral(" (\">\" ") +
                                     GetLangText(QStringLiteral("konečné umístění"), QStringLiteral("final result")) +
                                     QLatin1Char(')')
                               : QString();
    // Releases the lines, so nothing may be added to the report after this.
    EndReport(Kind, st.Lines, ListHeadingText(Total, Results, ByGroups) + legend, EventReportTitle(), st.Widest, true);
}

} // namespace vesk
