/*
 * Prints each class as a heading and a pair of lines per runner, continued in further pairs when
 * the controls do not fit one row. The sorted run list is cut by class name, and the competitor
 * number in each entry leads to the run, competitor, club and class records. These sit in shared
 * buffers that other loads overwrite, so the run is copied aside and put back. Fixed-order courses
 * print the stored splits, free-order ones the punches of the runner's card.
 */
#include "reports/SplitTimesReport.h"

#include "courses/CurrentCourse.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "reportcore/ReportCore.h"

#include <algorithm>

namespace vesk {

namespace {

// Limit on the positions walked for one runner, whatever the course or the card says.
constexpr int MaxPositions = 192;

double TimeOf(const quint8 *rec, int off) { return PackedTimeToReal(ReadPackedTime(rec, off)); }

// A place at a control or on a leg: empty for none, "*" after the best.
QString SplitPlaceText(qint32 place)
{
    // The blank text is as wide as a filled one, which keeps the later columns in line: place 1
    // gives "1*" and a blank, place 12 gives "12" and a blank.
    if (place == NoTimeMinutes)
        return Spaces(3);
    return PadRight(QString::number(place) + (place == 1 ? QStringLiteral("*") : QString()), 3);
}

// The key joins stage and code, so control 45 of stage 2 is looked up as 2045. A control without a
// record counts 0 points. A found one is left in ControlBuf.
int ControlPoints(int stage, int code)
{
    const qint32 found = FindRecord(rkControl, stage * 1000 + code);
    if (found <= 0)
        return 0;
    ReadRecordInPlace(rkControl);
    return ControlBuf[ControlField::Points];
}

struct TSplitState {
    TReportKind Kind = rkViewer;
    int Count = 0;
    std::unique_ptr<QStringList> Lines;
    void Line(const QString &text) { ReportLine(Lines, text, Count, Kind); }
};

} // namespace

void SplitTimesReport(TReportKind Kind, const QStringList &Classes)
{
    const TReportOptions &opt = ReportOptions;
    // The byte is read as signed, so 0 and values from 128 up fall back to 16 columns.
    const int beside = qint8(EventBuf[EventField::SplitsSideBySide]);
    const int perRow = beside < 1 ? 16 : beside;
    const bool placesOption = opt.SplitTimesPlaces;
    const int nameWidth = EventBuf[EventField::EventNameLength];
    // Width of the block left of the times: place 3 and a blank, the name and a blank, and 10 for
    // the result. The competitor number adds 7, five digits between two blanks.
    const int q = nameWidth + 15 + (opt.ShowId ? 7 : 0);
    // A column takes 7 characters, a time of 6 and a separator, or 10 with a place of 3. With a
    // name width of 25, no numbers and 16 columns this is 40 + 1 + 112 = 153, or 201 with places.
    const int width = q + 1 + perRow * (placesOption ? 10 : 7);

    TSplitState st;
    st.Kind = Kind;
    BeginReport(Kind, st.Count, st.Lines);
    const int competitors = RecordCount(rkCompetitor);
    ProgressStart(GetLangText(QStringLiteral("Vytvářím seznam závodníků"), QStringLiteral("creating list")),
                  2 * competitors);
    TProgressGuard progress;
    TSortedKeyList keys;
    int counter = 0;
    BuildRunList(2, 1, 1, 0, keys, CurrentStage, counter, &Classes);

    // The class loop gets a share of the progress range equal to the number of competitors: 300
    // competitors and 7 classes give steps of 42. An empty class list must not reach the division.
    const int step = Classes.isEmpty() ? 0 : competitors / int(Classes.size());
    for (int i = 0; i < Classes.size(); ++i) {
        const QStringList entries = GetClassEntries(keys, Classes.at(i), 30);
        counter += step;
        ProgressStep(counter);
        double previousTime = 0;
        int place = 0, k = 0, limit = 0, mode = 0, positions = 0;
        bool places = placesOption;
        int previousClass = -1;
        for (const QString &entry : entries) {
            // Counts the entries of the class, skipped ones included, until the heading sets it
            // back to 1.
            ++k;
            // The sort key carries the competitor number in five characters from offset 40.
            const int competitorId = entry.mid(40, 5).trimmed().toInt();
            if (!LoadRunByParts(CurrentStage, 0, 0, competitorId) || GetU16(RunBuf, RunField::Stage) != CurrentStage)
                continue;
            const qint32 runId = GetRecordId(rkRun);
            // Raw copy of the run, put back into RunBuf after the record loads below and again
            // after the course is loaded.
            const QByteArray run(reinterpret_cast<const char *>(RunBuf), RunBufSize);
            const int classId = GetU16(RunBuf, RunField::ClassId);
            if (FindRecord(rkCompetitor, CompetitorKey(competitorId)) > 0) {
                ReadRecordInPlace(rkCompetitor);
                const int club = GetU16(CompetitorBuf, CompetitorField::ClubId);
                // A runner without a usable club gets a cleared record, or the club of the runner
                // before would be printed.
                if (club == NoClubId || club <= 0 || !LoadRecord(rkClub, club))
                    ClearRecord(rkClub);
            } else {
                // No competitor record: listed with empty name and club.
                ClearRecord(rkCompetitor);
                ClearRecord(rkClub);
            }
            if (classId <= 0 || !LoadRecord(rkClass, classId))
                ClearRecord(rkClass);
            std::copy(run.begin(), run.end(), reinterpret_cast<char *>(RunBuf));

            // The heading waits for the first run that loads, so a class without runs prints
            // nothing, not even a page break.
            if (classId != previousClass) {
                const int courseId = ClassCourseId(ClassBuf, CurrentStage);
                bool freeOrder = false;
                qint32 variants = 0;
                if (courseId > 0 && LoadRecord(rkCourse, courseId)) {
                    freeOrder = CourseBuf[CourseField::FreeOrder] != 0;
                    variants = GetI32(CourseBuf, CourseField::VariantCount);
                }
                // The score flag and the name have to be read before LoadCourseById replaces the
                // class in the buffer.
                const bool score = ClassResultKind(ClassBuf, CurrentStage) == 3;
                const QString className = GetText(ClassBuf, ClassField::Name, 30);
                // The number in class of the first runner goes into the lookup, so length, climb
                // and control count in the heading are those of this runner's course.
                LoadCourseById(0, false, classId, GetU16(RunBuf, RunField::NoInClass), 0, 0, 0, false);
                // Loading the course leaves another class in the buffer.
                if (classId <= 0 || !LoadRecord(rkClass, classId))
                    ClearRecord(rkClass);
                std::copy(run.begin(), run.end(), reinterpret_cast<char *>(RunBuf));
                const int controls = CurrentCourse.Controls;
                st.Line(opt.NewPages && i > 0 ? QStringLiteral("<FF>") : QStringLiteral(" "));
                st.Line(QStringLiteral("<B>") +
                        GetLangText(QStringLiteral("Výsledky kategorie s mezičasy"), QStringLiteral("Class results with splittimes")) +
                        QStringLiteral(": ") + PadRight(className, 10) + QLatin1Char(' ') +
                        RealToStrF(4, 1, CurrentCourse.Length) + QStringLiteral("km ") +
                        PadLeft(QString::number(CurrentCourse.Climb), 4) + QStringLiteral("m ") +
                        QString::number(controls) + QStringLiteral("k"));
                st.Line(QStringLiteral("<B>") + RepeatChar(std::min(width, 255), QLatin1Char('-')));
                mode = 0;
                places = placesOption;
                positions = controls;
                // Mode 0 prints stored splits, 1 punches with their codes, 2 codes with points. A
                // score class whose course is in fixed order stays in mode 0. In free order a
                // column is not the same control for every runner, so the places are switched off.
                if (freeOrder || CurrentCourse.HasFreeOrder) {
                    mode = score ? 2 : 1;
                    places = false;
                } else {
                    QString row = Spaces(q);
                    for (int j = 1; j <= controls; ++j) {
                        // Each heading cell is as wide as a time column: a blank, two digits, a
                        // dash and three for the code make 7, and places add 3. With several
                        // course variants the codes differ between runners, so blanks replace
                        // them.
                        row += QLatin1Char(' ') + PadLeft(QString::number(j), 2) +
                               (variants > 1 ? Spaces(4)
                                             : QLatin1Char('-') +
                                                   PadRight(QString::number(CurrentCourse.Codes[size_t(std::min(j, 71))]), 3)) +
                               (places ? Spaces(3) : QString());
                        if (j % perRow == 0) {
                            st.Line(QStringLiteral("<I>") + row);
                            row = Spaces(q);
                        }
                    }
                    // A full last row has been written in the loop: 20 controls at 16 per row
                    // leave 4 for this line, 16 leave none.
                    if (controls % perRow != 0)
                        st.Line(QStringLiteral("<I>") + row);
                }
                k = 1;
                limit = GetPeopleRangeCount(opt);
                previousClass = classId;
            }
            // In the punch modes the length of the list is the runner's own, not that of the
            // course.
            if (mode != 0)
                positions = RunBuf[RunField::PunchCount];

            const TPackedTime runTime = ReadPackedTime(RunBuf, RunField::RunTime);
            // A runner without a run time is left out and does not touch previousTime.
            if (runTime.Minutes == NoTimeMinutes)
                continue;
            const double time = PackedTimeToReal(runTime);
            QString placeText = Spaces(3);
            // Minutes from FirstResultState on stand for a state, not a time, and get no place.
            // Equal times share one: 50, 50 and 52 at k 1, 2 and 3 give places 1, 1 and 3.
            if (runTime.Minutes < FirstResultState) {
                if (time != previousTime)
                    place = k;
                placeText = PadLeft(QString::number(place), 3);
            }
            // A limit of 0 shows everybody. Runners beyond it are still worked through, but their
            // lines are not written.
            const bool shown = limit == 0 || k <= limit;
            QString line1 = placeText + QLatin1Char(' ');
            if (opt.ShowId)
                line1 += QLatin1Char(' ') + PadLeft(QString::number(competitorId), 5) + QLatin1Char(' ');
            line1 += PadRight(GetText(CompetitorBuf, CompetitorField::Name, 40), nameWidth) + QLatin1Char(' ') +
                     RunResultText(RunBuf, ClassBuf, CurrentStage, false);
            // Four blanks match the place column above, so the club starts under the name.
            const QString club = (Spaces(4) + GetText(ClubBuf, ClubField::Name, 40)).left(44);
            QString line2 = opt.ShowId ? Spaces(7) + PadRightCut(club, q - 7) : PadRightCut(club, q);
            QString codes = Spaces(q);
            // Writes the collected row and starts the next with q blanks, so continued times stand
            // under the first ones. The row of codes exists only in the punch modes.
            auto flush = [&] {
                if (mode != 0)
                    st.Line(QStringLiteral("<I>") + codes);
                st.Line(QStringLiteral("<B>") + line1);
                st.Line(line2);
                codes = line1 = line2 = Spaces(q);
            };
            const double start = TimeOf(RunBuf, RunField::StartTime);
            const qint32 card = GetI32(RunBuf, RunField::CardNo);
            const int use = RunBuf[RunField::CardUse];
            double previousPunch = start;
            int p = 1;
            // The walk goes one position past the last control or punch.
            for (; p <= positions + 1 && p <= MaxPositions; ++p) {
                bool found = false;
                if (mode == 0) {
                    found = LoadSplit(CurrentStage, runId, p);
                    if (found) {
                        const QString sep = places ? QStringLiteral("/") : QStringLiteral(" ");
                        line1 += PackedTimeToText(ReadPackedTime(SplitBuf, SplitField::AbsTime)) + sep;
                        line2 += PackedTimeToText(ReadPackedTime(SplitBuf, SplitField::SplitTime)) + sep;
                        if (places) {
                            line1 += SplitPlaceText(GetI32(SplitBuf, SplitField::PlaceOnControl));
                            line2 += SplitPlaceText(GetI32(SplitBuf, SplitField::PlaceOnLeg));
                        }
                    }
                } else {
                    found = LoadPunch(CurrentStage, card, use, p);
                    if (found) {
                        const int code = GetU16(PunchBuf, PunchField::ControlCode);
                        const double punch = TimeOf(PunchBuf, PunchField::Time);
                        QString codeText;
                        if (code != 0)
                            codeText = mode == 1 ? QLatin1Char(' ') + PadLeft(QString::number(code), 3)
                                                 : PadLeft(QString::number(code), 3) + QLatin1Char('-') +
                                                       QString::number(ControlPoints(CurrentStage, code));
                        codes += PadRight(codeText, 7);
                        line1 += RealTimeOrBlankText(SubtractTimes(punch, start)) + QLatin1Char(' ');
                        // A punch without a time blanks two legs, its own and the next, because it
                        // becomes previousPunch all the same.
                        const bool both = punch != NoTimeMinutes && previousPunch != NoTimeMinutes;
                        line2 += (both ? RealTimeOrBlankText(SubtractTimes(punch, previousPunch)) : Spaces(6)) +
                                 QLatin1Char(' ');
                        previousPunch = punch;
                    }
                }
                // The first position without a record ends the row; later ones are not looked for.
                if (!found) {
                    line1 += Spaces(7);
                    line2 += Spaces(7);
                    break;
                }
                if (shown && p % perRow == 0)
                    flush();
            }
            const int last = std::min(p, std::min(positions + 1, MaxPositions));
            if (shown && last % perRow != 0)
                flush();
            // Also set for runners beyond the limit, so the comparison is with the timed runner
            // just before.
            previousTime = time;
        }
    }
    ProgressStop();
    EndReport(Kind, st.Lines,
              GetLangText(QStringLiteral("Výsledky kategorií s mezičasy"), QStringLiteral("Results for classes with splittimes")),
              EventReportTitle(), width, true);
}

} // namespace vesk
