/*
 * Writes the results of the current stage as fixed-width text lines, one a run, in a Czech and a
 * Slovak layout. Both exports pass their head lines and a line-building function to one shared
 * routine, which selects the runs, loads the record buffers and calls the function for each run.
 * The function takes its data from those buffers, so it depends on the routine's loading order.
 * Control position 0 asks for the final result, any other position for the time at that control,
 * and runs without such a time are dropped.
 */
#include "reports/NationalExports.h"

#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "reportcore/ReportCore.h"

#include <QFileInfo>
#include <functional>

namespace vesk {

// Raises only the letters a to z and leaves accented letters and digits as they are: "abč1"
// becomes "ABč1". The work is done on a copy, one character for one, so the length and the column
// width stay the same.
QString NationalClubText(const QString &shortName)
{
    QString out = shortName;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

namespace {

// One line of a run (run, competitor, class, course and club loaded, the
// run's ID given); empty for none.
using TNationalLine = std::function<QString(qint32 runId)>;

// The head goes out before any run is read, so it appears even when no line follows. The line
// function is called only before this routine returns, which lets callers capture their locals by
// reference.
void NationalExport(TReportKind kind, int controlPosition, const QStringList &classes,
                    const QStringList &head, const TNationalLine &line)
{
    int count = 0;
    std::unique_ptr<QStringList> lines;
    BeginReport(kind, count, lines);
    // An empty choice means the classes of GetClassList. That list may be empty too, hence the
    // guard on the division for the progress step.
    const QStringList chosen = classes.isEmpty() ? GetClassList(1, 1, 0) : classes;
    ReportLines(lines, head, count, kind);
    const int competitors = RecordCount(rkCompetitor);
    ProgressStart(GetLangText(QStringLiteral("Vytvářím seznam závodníků"), QStringLiteral("Creating list")) +
                      QLatin1Char(' ') + QString::number(controlPosition),
                  2 * competitors);
    TProgressGuard progress;
    const TRecordReadPass pass;
    TSortedKeyList keys;
    int counter = 0;
    TListedRuns runs;
    TPassRecords records;
    BuildRunList(2, 1, 1, 0, keys, CurrentStage, counter, &chosen, &runs);
    // The competitors of the lines, read before the lines instead of one
    // lookup each, and their clubs with them.
    QList<QList<qint32>> ofClass;
    ofClass.reserve(chosen.size());
    QList<qint32> listed;
    for (const QString &className : chosen) {
        // IDs are kept by class to preserve the output order, and also gathered in one flat list
        // for reading the competitors in advance.
        QList<qint32> &ids = ofClass.emplaceBack();
        for (const QString &key : GetClassEntries(keys, className, 30))
            ids << qint32(QStringView(key).right(5).trimmed().toInt());
        listed << ids;
    }
    records.KeepCompetitors(std::move(listed));
    records.ReadClubsOfCompetitors();
    // With 500 competitors and 20 classes the step is 25, so the loop adds 500, half of the range
    // of 1000. The division rounds down: with more classes than competitors the step is 0.
    const int step = chosen.isEmpty() ? 0 : competitors / int(chosen.size());
    for (const QList<qint32> &ids : std::as_const(ofClass)) {
        counter += step;
        ProgressStep(counter);
        for (const qint32 c : ids) {
            // The runs collected while the list was built are tried first; the single lookup is
            // made only when that fails. Either way the run must belong to the current stage.
            if (!(runs.Load(CurrentStage, c) || LoadRunByParts(CurrentStage, 0, 0, c)) || GetU16(RunBuf, RunField::Stage) != CurrentStage)
                continue;
            const qint32 runId = GetRecordId(rkRun);
            records.LoadCompetitor(c);
            // The class ID comes from the run, so the run must be loaded first; the course then
            // follows from the class and the club from the competitor.
            records.LoadClass(GetU16(RunBuf, RunField::ClassId));
            records.LoadCourseOfClass();
            records.LoadClubOfCompetitor();
            const QString text = line(runId);
            // Only a null string drops the run. An empty string that is not null would still be
            // printed as a blank line.
            if (!text.isNull())
                ReportLine(lines, text, count, kind);
        }
    }
    ProgressStop();
    EndReport(kind, lines, GetLangText(QStringLiteral("Export výsledků kategorií"), QStringLiteral("Export of results for classes")),
              EventReportTitle(), 80, true);
}

// The packed time at control position n of the run; false when the run has
// no time there.
bool TimeAtControl(qint32 runId, int n, TPackedTime &t)
{
    // Without a split t stays untouched; with a split that has no time it is overwritten although
    // the result is false, so callers use t only after true.
    if (!LoadSplit(CurrentStage, runId, n))
        return false;
    t = ReadPackedTime(SplitBuf, SplitField::AbsTime);
    return t.Minutes < NoTimeMinutes;
}

// Gives just the club column, "ab" at width 3 becoming "AB " with one space; the callers append
// the NatCode column themselves.
QString ClubAndCode(int clubWidth)
{
    return PadRight(NationalClubText(GetText(ClubBuf, ClubField::ShortName, 10)), clubWidth);
}

bool NotCompeting() { return RunBuf[RunField::NotCompeting] != 0; }

} // namespace

void ExportResultsCzech(TReportKind kind, int controlPosition, const QStringList &classes)
{
    // Total times replace run times only for the final result and only while the marker file is in
    // the work folder. It is checked once, so all lines of an export use the same kind of time.
    const bool totals = controlPosition == 0 && QFileInfo::exists(WorkFolder() + QLatin1Char('/') + TotalsExportMarker);
    NationalExport(
        kind, controlPosition, classes, {},
        [&](qint32 runId) {
            TPackedTime result;
            if (controlPosition != 0) {
                if (!TimeAtControl(runId, controlPosition, result))
                    return QString();
            } else if (totals) {
                result = ReadPackedTime(RunBuf, RunField::TotalTime);
                // These two states drop the line. Other states are written, and the run-time
                // branch below drops nothing.
                if (result.Minutes == rsTotalIncomplete || result.Minutes == rsTotalNone)
                    return QString();
            } else {
                result = ReadPackedTime(RunBuf, RunField::RunTime);
            }
            const QString licence =
                NotCompeting() ? QStringLiteral("M")
                               : LicenceCodeToLetter(GetI32(CompetitorBuf, CompetitorField::Licence));
            // The columns are 10, 25, 3, 4 and 1 wide, so the result begins after 43 characters
            // when the texts fit. A runner not competing has M in the last column instead of the
            // licence letter.
            return PadRight(GetText(ClassBuf, ClassField::Name, 30), 10) +
                   PadRight(GetText(CompetitorBuf, CompetitorField::Name, 40), 25) + ClubAndCode(3) +
                   PadRight(GetText(CompetitorBuf, CompetitorField::NatCode, 10), 4) + PadRight(licence, 1) +
                   ResultSortKeyText(result);
        });
}

void ExportResultsSlovak(TReportKind kind, int controlPosition, const QStringList &classes)
{
    const QDate d = StageDate(CurrentStage);
    // For 5 March 2024 the first line ends in 20240305xx, with month and day padded to two digits,
    // while the date line shows 5.3.2024 without padding.
    const QStringList head = {
                QStringLiteral("# Identifikačné číslo: ") + QString::number(d.year()) + ZeroPad2(quint16(d.month())) +
                    ZeroPad2(quint16(d.day())) + QStringLiteral("xx"),
                QStringLiteral("# Dátum: ") + QString::number(d.day()) + QLatin1Char('.') + QString::number(d.month()) +
                    QLatin1Char('.') + QString::number(d.year()),
                QStringLiteral("# Usporiadateľ: ") + GetText(EventBuf, EventField::OrganizerClub, 30),
                QStringLiteral("# Oblasť: "),
                QStringLiteral("# Hodnotenie pretekov: "),
                QStringLiteral("#")};
    NationalExport(
        kind, controlPosition, classes, head,
        [&](qint32 runId) {
            const int group = ClassBuf[ClassField::ClassGroup];
            // Group 0 is written as a space to hold its column. With a one-digit group the common
            // part is 18 characters: 7+1+1+1+3+1+4.
            QString text = PadRight(GetText(ClassBuf, ClassField::Name, 30), 7) + QLatin1Char(' ') +
                           (group == 0 ? QStringLiteral(" ") : QString::number(group)) + QLatin1Char(' ') +
                           ClubAndCode(3) + QLatin1Char(' ') +
                           PadRight(GetText(CompetitorBuf, CompetitorField::NatCode, 10), 4);
            // The final result is set off by a space and ends in a column with M or a space. A
            // control time follows the common part directly and has no such column.
            if (controlPosition == 0)
                return text + QLatin1Char(' ') + ResultRankText(ReadPackedTime(RunBuf, RunField::RunTime)) +
                       QLatin1Char(' ') + (NotCompeting() ? QStringLiteral("M") : QStringLiteral(" "));
            TPackedTime t;
            if (!TimeAtControl(runId, controlPosition, t))
                return QString();
            return text + ResultSortKeyText(t);
        });
}

} // namespace vesk
