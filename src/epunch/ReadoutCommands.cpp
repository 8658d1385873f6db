/*
 * Runs the operator's bulk commands on the current stage: reading card and finish time logs back
 * into runs and the finish queue, recalculating or printing from queue rows, and shifting start or
 * punch times. Records pass through one shared buffer per kind (RunBuf, PunchBuf, SplitBuf,
 * FinishQueueBuf), so a record has to be loaded before its fields are touched and written back
 * afterwards. The helpers therefore gather ids or copy rows first, and the commands then load the
 * records one at a time. The input boxes come before the first change, so cancelling one leaves
 * the records as they were.
 */
#include "epunch/ReadoutCommands.h"

#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/FinishTable.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/FinishQueueFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "epunch/CardLog.h"
#include "epunch/FinishQueue.h"
#include "epunch/ReadoutProcessing.h"
#include "epunch/Tickets.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StrUtils.h"
#include "results/RunResult.h"
#include "epunch/EpunchPorts.h"

#include <QFile>
#include <QSet>

#include <algorithm>

namespace vesk {

// Null when no port is set, so callers test the result and its lane before they use the grid.
TFinishQueueRows *GetFinishQueueGrid() { return EpunchPorts.FinishQueueRows ? EpunchPorts.FinishQueueRows() : nullptr; }

namespace {

namespace F = FinishQueueField;
namespace R = RunField;
using tablesupport::GetTime;
using tablesupport::SetTime;


bool AskYes(const QString &text)
{
    // Whatever answer is not Yes counts as no, closing the dialog included.
    return MyMessageDlg(QString(), text, mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) == mrYes;
}

// A whole number typed into an input box; 0 for Cancel or no number.
int AskNumber(const QString &caption, const QString &prompt, const QString &proposed)
{
    QString text = proposed;
    if (!MyInputQuery(caption, prompt, text))
        return 0;
    return int(tablesupport::RoundedNumber(text.trimmed()));
}

// A time difference in minutes.seconds; 0 for Cancel or no number.
double AskDifference(const QString &caption)
{
    QString text = QStringLiteral("0.00");
    if (!MyInputQuery(caption, L("Časový rozdíl", "Time difference"), text))
        return 0;
    bool ok = false;
    // Takes a decimal comma as well as a point, so "1,42" and "1.42" give the same value. A typed
    // zero looks like Cancel to the callers, which is harmless because both mean nothing to move.
    const double value = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? value : 0;
}

void FileNotFound(const QString &name)
{
    MyMessageDlg(QString(), FormatPercentS(L("Soubor %s nenalezen", "File %s not found"), {name}), mtError, mbOK);
}

// Deletes every record of the kind the predicate picks (read in its buffer).
void DeleteRecordsWhere(TRecordKind kind, const std::function<bool()> &pick)
{
    // Ids are gathered first and the deleting starts after the walk, so the table does not change
    // under ForEachRecord. Each id is loaded again below because DeleteRecord gets only the kind
    // and works on the record loaded last.
    QList<qint32> ids;
    ForEachRecord(kind, [&](qint32) {
        if (pick())
            ids.append(GetRecordId(kind));
        return true;
    });
    for (qint32 id : ids)
        if (LoadRecordInPlace(kind, id))
            DeleteRecord(kind);
}

QList<qint32> StageRuns()
{
    QList<qint32> runs;
    ForEachRecord(rkRun, [&](qint32) {
        if (GetU16(RunBuf, R::Stage) == CurrentStage)
            runs.append(GetRecordId(rkRun));
        return true;
    });
    return runs;
}

// A copy of the queue fields the commands need, so that loading other queue rows into
// FinishQueueBuf does not disturb a loop over them.
struct TQueueRow {
    qint32 Key = 0;
    int Position = 0;
    qint32 RunId = 0;
    double Time = NoPunchTime;
};

// The rows of stage, lane and status in position order.
QList<TQueueRow> QueueRows(int lane, int status)
{
    QList<TQueueRow> rows;
    ForEachRecord(rkFinishQueue, [&](qint32) {
        if (GetU16(FinishQueueBuf, F::Stage) == CurrentStage && GetU8(FinishQueueBuf, F::FinishNo) == lane
            && GetU8(FinishQueueBuf, F::Status) == status)
            rows.append({GetRecordId(rkFinishQueue), GetU16(FinishQueueBuf, F::Position),
                         GetI32(FinishQueueBuf, F::RunId), GetTime(FinishQueueBuf, F::Time)});
        return true;
    });
    // The walk does not promise position order, so the rows are sorted here. The stable sort keeps
    // rows that share a position in the order the walk met them.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.Position < b.Position; });
    return rows;
}

QStringList LogLines(const QString &fileName)
{
    // A file that cannot be opened gives an empty list, the same as an empty file.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (QByteArray line : f.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Latin-1 turns each byte into one character, so column positions in the line stay equal
        // to byte positions in the file.
        lines.append(QString::fromLatin1(line));
    }
    // A closing line break leaves an empty piece after the split: "a\nb\n" splits into three and
    // ends here as two lines. Empty lines further up stay, so line numbers still match the file.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The times of the lines into the lane's finish rows in position order,
// rows added after the last; in one batch.
void WriteFinishTimes(int lane, const QStringList &lines)
{
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    // Lines and rows are paired by order, not by position number: with rows at positions 1, 2 and
    // 5 the third line goes to position 5.
    const QList<TQueueRow> rows = QueueRows(lane, QueueFinish);
    int highest = rows.isEmpty() ? 0 : rows.last().Position;
    for (int i = 0; i < lines.size(); ++i) {
        // A line without a usable time gives 0, which is stored as no time rather than as a finish
        // at zero.
        double time = FinishTimesLogTime(lines[i]);
        if (time == 0)
            time = NoPunchTime;
        if (i < rows.size()) {
            if (!LoadRecordInPlace(rkFinishQueue, rows[i].Key))
                continue;
            SetTime(FinishQueueBuf, F::Time, time);
            WriteRecordInPlace(rkFinishQueue);
        } else {
            // A new row goes after the highest position and never below its line number. Rows at
            // 1, 2 and 5 with five lines give 6 and 7 to the last two; two rows that share
            // position 1 make the third line max(2, 3) = 3.
            highest = std::max(highest + 1, i + 1);
            AppendFinishQueueRow(lane, QueueFinish, highest, time, 0);
        }
    }
}

// Takes the stage back to its state before the readout: punches, splits and, if asked, the lane's
// finish rows are deleted, while the runs stay and have their results cleared.
void DeleteStageResults(bool finishRows, int lane)
{
    const qint32 total = RecordCount(rkPunch) + RecordCount(rkSplit) + RecordCount(rkRun) + RecordCount(rkFinishQueue);
    ProgressStart(L("Mažu ražení...", "Deleting punches..."), total);
    TProgressGuard progress;
    // The stage's results are taken away in one batch.
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    DeleteRecordsWhere(rkPunch, [] { return GetU8(PunchBuf, PunchField::Stage) == CurrentStage; });
    // A split is matched by its run and not by a stage, so the stage's run ids are needed before
    // the splits can be picked. The set keeps that test quick for a large split table.
    const QList<qint32> runs = StageRuns();
    const QSet<qint32> runSet(runs.begin(), runs.end());
    DeleteRecordsWhere(rkSplit, [&] { return runSet.contains(GetI32(SplitBuf, SplitField::RunId)); });
    int step = 0;
    for (qint32 id : runs) {
        ProgressStep(++step);
        if (!LoadRecordInPlace(rkRun, id))
            continue;
        RunBuf[R::PunchCount] = 0;
        WritePackedTime(RunBuf, R::RunTime, NoTime);
        WritePackedTime(RunBuf, R::FinishTime, NoTime);
        // A team's legs after the first lose their start time together with the results. First
        // legs and runs without a team keep theirs.
        if (GetU16(RunBuf, R::TeamId) > 0 && GetU8(RunBuf, R::Leg) > 1)
            WritePackedTime(RunBuf, R::StartTime, NoTime);
        SetI32(RunBuf, R::Place, 32000);
        SetI32(RunBuf, R::TotalPlace, 32000);
        WriteRecordInPlace(rkRun);
    }
    if (finishRows) {
        DeleteRecordsWhere(rkFinishQueue, [&] {
            return GetU16(FinishQueueBuf, F::Stage) == CurrentStage && GetU8(FinishQueueBuf, F::FinishNo) == lane
                && GetU8(FinishQueueBuf, F::Status) == QueueFinish;
        });
        // The grid holds rows that were just deleted, so it is loaded again if it shows this lane.
        if (TFinishQueueRows *rows = GetFinishQueueGrid(); rows && rows->Lane() == lane)
            rows->LoadRows();
    }
}

} // namespace

// Gives lane 1 without asking when there is no LAN mode or the caller wants no question. Otherwise
// 0 means Cancel, and a typed number below 1 becomes 1, so callers need to test only for a result
// below 1.
int AskCommandLane(bool ask)
{
    if (!LanMode || !ask)
        return 1;
    QString text = QStringLiteral("1");
    if (!MyInputQuery(L("Dráha", "Lane"), L("Dráha", "Lane"), text))
        return 0;
    return std::max(1, int(tablesupport::RoundedNumber(text.trimmed())));
}

// Stores the readouts of a card log again, for all cards or for one, through the same
// ProcessCardReadout path. The choices are made and the log file is found before anything is
// deleted, so a wrong port number does not cost the stage its results.
void ReadAllFromCardLog()
{
    const bool all = AskYes(L("Načíst všechny závodníky z logu", "Read all competitors from log file"));
    qint32 oneCard = 0;
    if (!all) {
        oneCard = AskNumber(L("Zadej číslo e-průkazu", "Enter e-card number"), L("e-průkaz", "e-card"), QString());
        if (oneCard <= 0)
            return;
    }
    const int port = AskNumber(L("Zadej číslo COM portu", "Enter com port number"), L("COM port", "COM port"),
                               QString::number(EventBuf[EventField::ReadoutPort1]));
    if (port <= 0)
        return;
    const bool fromCard = EventBuf[EventField::ReadFinishFromCard] != 0;
    const bool deleteAll =
        all
        && AskYes(FormatPercentS(L("Smazat všechna ražení a výsledky z etapy %s", "Delete all punches and results from the stage %s"),
                                 {QString::number(CurrentStage)}));
    int lane = 1;
    // The lane matters here because the old finish rows of that lane are about to be deleted. In
    // the other cases lane 1 is used.
    if (LanMode && deleteAll && fromCard) {
        QString text = QStringLiteral("1");
        if (!MyInputQuery(L("Načíst pro dráhu", "Read for lane"), L("Dráha", "Lane"), text))
            return;
        lane = std::max(1, int(tablesupport::RoundedNumber(text.trimmed())));
    }
    const QString logName = GetCardLogFileName(lane, port, true, true);
    if (!QFile::exists(logName)) {
        FileNotFound(logName);
        return;
    }
    if (deleteAll)
        DeleteStageResults(fromCard, lane);

    const QStringList lines = LogLines(logName);
    TFinishQueueRows *rows = GetFinishQueueGrid();
    // The open grid takes part only if it shows the lane being read; otherwise the queue rows are
    // added straight to the table at the end of the loop.
    TReadoutQueueGrid *queue = rows && rows->Lane() == lane ? rows : nullptr;
    ProgressStart(L("Načítám log...", "Reading log..."), int(lines.size()));
    TProgressGuard progress;
    // Each card commits on its own, as at the desk; their reads share a pass.
    const TRecordReadPass pass;
    // Taken once before the loop, so all lines are parsed against the same context.
    const TCardLogContext context = CardLogContextNow();
    for (int i = 0; i < lines.size(); ++i) {
        ProgressStep(i + 1);
        TCardReadout r;
        // This first parse serves to learn the card number. The second one, with the flag set, is
        // made only for a line that passes the card filter.
        if (!ParseCardLogLine(lines[i], r, false, context) || r.CardNo < 1)
            continue;
        if (oneCard > 0 && r.CardNo != oneCard)
            continue;
        if (!ParseCardLogLine(lines[i], r, true, context))
            continue;
        const double finish = fromCard ? r.Finish.Time : NoPunchTime;
        const int cardUse = SelectCompetitorForCard(r.CardNo);
        // A card whose run has its row in the lane's queue is stored again
        // but keeps that one row.
        const qint32 known = LoadRunByCardUse(CurrentStage, r.CardNo, cardUse) ? GetRecordId(rkRun) : 0;
        const bool queued = known > 0 && FindQueuedRun(CurrentStage, lane, QueueFinish, known);
        const qint32 runId = ProcessCardReadout(r.CardNo, cardUse, queued ? nullptr : queue, finish, lane, r);
        // Nothing is left to add when the grid was handed to ProcessCardReadout, when the run had
        // its row before, or when it has one now.
        if (queue || queued || (runId > 0 && FindQueuedRun(CurrentStage, lane, QueueFinish, runId)))
            continue;
        // Positions are never given twice: a line number already taken
        // goes after the lane's last row.
        int position = i + 1;
        // An unknown card read again finds its own row at its line.
        if (runId <= 0 && oneCard == 0 && FindFinishQueueEntry(CurrentStage, lane, QueueFinish, position)
            && GetI32(FinishQueueBuf, F::RunId) == runId)
            continue;
        if (oneCard > 0 || FindFinishQueueEntry(CurrentStage, lane, QueueFinish, position))
            position = HighestQueuePosition(CurrentStage, lane, QueueFinish) + 1;
        AppendFinishQueueRow(lane, QueueFinish, position, fromCard ? r.Finish.Time : NoPunchTime, runId);
    }
}

void ReadFinishTimesLog()
{
    const int lane = AskCommandLane(true);
    if (lane < 1)
        return;
    const QString fileName = GetFinishTimesLogFileName(lane);
    if (!QFile::exists(fileName)) {
        FileNotFound(fileName);
        return;
    }
    const QStringList lines = LogLines(fileName);
    WriteFinishTimes(lane, lines);
    if (TFinishQueueRows *grid = GetFinishQueueGrid(); grid && grid->Lane() == lane)
        grid->LoadRows();
}

// Works through the queue rows of a lane and status with positions first to last, either printing
// tickets or computing results again. A zero for first, last or lane means that the operator is
// asked for it.
void RecalcFromFinishQueue(int mode, int first, int last, int lane, int status)
{
    if (first == 0) {
        first = AskNumber(L("Od řádku ve frontě", "From line in queue"), L("Řádek", "Row"), QStringLiteral("1"));
        if (first <= 0)
            return;
    }
    if (last == 0) {
        last = AskNumber(L("Do řádku ve frontě", "To line in queue"), L("Řádek", "Row"), QStringLiteral("1"));
        if (last <= 0)
            return;
    }
    if (lane == 0) {
        lane = AskCommandLane(true);
        if (lane < 1)
            return;
    }
    bool useQueueTimes = false;
    if (mode == RecalcResults)
        useQueueTimes = AskYes(L("Použít cílové časy z fronty", "Use finish times from the queue"));
    else
        BeginTicketBatch(1);
    // Set up after the questions, so a cancelled command leaves no ticket batch open. In print
    // mode it prints and closes the batch on whatever way the function ends.
    TScopeGuard endBatch([mode] {
        if (mode == RecalcPrint) {
            PrintTicket(1);
            EndTicketBatch();
        }
    });
    const QList<TQueueRow> rows = QueueRows(lane, status);
    ProgressStart(L("Přepočítávám výsledky...", "Recalculating results..."), int(rows.size()));
    TProgressGuard progress;
    const bool punching = PunchingSystem() != 0;
    int step = 0;
    for (const TQueueRow &row : rows) {
        ProgressStep(++step);
        // The limits are positions, both included, not row counts: with rows at 3, 5 and 9, the
        // range 4 to 9 takes 5 and 9. Rows without a run are passed over silently.
        if (row.Position < first || row.Position > last || row.RunId <= 0)
            continue;
        if (!LoadRunByNo(row.RunId, true, false) || IsRecordDeleted(rkRun)) {
            MyMessageDlg(QString(),
                         FormatPercentS(L("Závodník na řádku %s nenalezen", "Competitor on the row %s not found"),
                                        {QString::number(row.Position)}),
                         mtWarning, mbOK);
            continue;
        }
        if (mode == RecalcPrint) {
            PrintTicketBuffered(1, row.RunId, true, false);
            continue;
        }
        const double finish = useQueueTimes ? row.Time : GetTime(RunBuf, R::FinishTime);
        const double start = GetTime(RunBuf, R::StartTime);
        int missing = 0, shortfall = 0, result = 0;
        if (punching) {
            // An empty readout, as no card is being read at this moment; the run's own card number
            // and card use are passed along with it.
            TCardReadout none;
            result = ComputeRunResult(row.RunId, GetI32(RunBuf, R::CardNo), GetU8(RunBuf, R::CardUse), none, false,
                                      false, finish, start, missing, shortfall);
            // Loads the run again, so that the start and check times passed on below come from
            // this run whatever the computing left in RunBuf. Without a punching system this step
            // is skipped, and missing and shortfall stay 0.
            LoadRecordInPlace(rkRun, row.RunId);
        }
        WriteReadoutToRun(CurrentStage, row.RunId, QString(), true, -1, shortfall, missing, result != rsMispunch, 0,
                          finish, GetTime(RunBuf, R::StartTime), GetTime(RunBuf, R::CheckTime));
    }
}

// Writes the times of start queue rows into the start times of their runs, both limits included.
// Positions with no row, no run or a run that cannot be loaded are skipped.
void CopyStartTimesFromStartQueue(int first, int last, int lane)
{
    for (int position = first; position <= last; ++position) {
        if (!FindFinishQueueEntry(CurrentStage, lane, QueueStart, position))
            continue;
        const qint32 runId = GetI32(FinishQueueBuf, F::RunId);
        const double time = GetTime(FinishQueueBuf, F::Time);
        if (runId <= 0 || !LoadRecordInPlace(rkRun, runId))
            continue;
        SetTime(RunBuf, R::StartTime, time);
        WriteRecordInPlace(rkRun);
    }
}

// Carries out a tool on the selected queue rows; false means the tool had nothing to do or the
// lane question was cancelled.
bool RunQueueTool(int status, int action, int from, int to, int direction, int kind, int rowCount)
{
    if (action == QueueToolShift) {
        // Row 1 cannot move up, so a selection ending there is replaced by row 2. Downwards the
        // last row is left out: 8 to 10 of 10 rows becomes 8 to 9, while row 10 alone becomes 10
        // to 9 and is refused below.
        if (direction < 0 && to == 1)
            from = to = 2;
        if (direction > 0 && to == rowCount)
            to = to - 1;
        if (from > to)
            return false;
        ShiftQueueRows(status, 1, from, kind, direction, to);
        return true;
    }
    const int lane = AskCommandLane(true);
    if (lane < 1)
        return false;
    // For the start queue, recalculating means copying its times into the runs. Other actions do
    // nothing there.
    if (status == QueueStart) {
        if (action != QueueToolRecalc)
            return false;
        CopyStartTimesFromStartQueue(from, to, lane);
        return true;
    }
    RecalcFromFinishQueue(action == QueueToolPrint ? RecalcPrint : RecalcResults, from, to, lane, QueueFinish);
    return true;
}

void MoveStartTimes()
{
    const double difference =
        AskDifference(L("Posun startu ve formátu ", "Move start in format ") + QStringLiteral("\"1.42\""));
    if (difference == 0)
        return;
    QString text = QStringLiteral("0");
    if (!MyInputQuery(L("Posun od minuty", "Move from minute"), L("Posun od minuty", "Move from minute"), text))
        return;
    const int fromMinute = int(tablesupport::RoundedNumber(text.trimmed()));
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    const QList<qint32> runs = StageRuns();
    ProgressStart(L("Posouvám startovní časy závodníků...", "Move competitors start times..."), int(runs.size()));
    TProgressGuard progress;
    int step = 0;
    for (qint32 id : runs) {
        ProgressStep(++step);
        if (!LoadRecordInPlace(rkRun, id))
            continue;
        const TPackedTime start = ReadPackedTime(RunBuf, R::StartTime);
        // Runs without a start time stay without one. The limit compares whole minutes: from
        // minute 60, a start at 59.50 stays and one at 60.00 moves.
        if (IsNoTime(start) || start.Minutes < fromMinute)
            continue;
        // The values are minutes.seconds, so AddTimes is needed: a plain + would make 0.70 of 0.50
        // and 0.20, where 1.10 is meant.
        SetTime(RunBuf, R::StartTime, AddTimes(PackedTimeToReal(start), difference));
        WriteRecordInPlace(rkRun);
    }
}

void MovePunchTimes()
{
    const double difference =
        AskDifference(L("Posun časů ražení ve formátu ", "Move punch times in format ") + QStringLiteral("\"1.42\""));
    if (difference == 0)
        return;
    QString codes;
    if (!MyInputQuery(L("Zadej kód kontroly nebo seznam kódů", "Enter control code or list of codes")
                          + QStringLiteral("  (31,32,33)"),
                      QString(), codes)
        || codes.trimmed().isEmpty())
        return;
    // Commas at both ends let a code be found as a whole item: "31, 32" becomes ",31,32,", which
    // contains ",31," but not ",3,".
    QString list = QLatin1Char(',') + codes.remove(QLatin1Char(' ')) + QLatin1Char(',');
    QString text = QStringLiteral("0");
    if (!MyInputQuery(L("Posun od minuty", "Move since minute"), L("Posun od minuty", "Move from minute"), text))
        return;
    const int fromMinute = int(tablesupport::RoundedNumber(text.trimmed()));
    QList<qint32> punches;
    ForEachRecord(rkPunch, [&](qint32) {
        if (GetU8(PunchBuf, PunchField::Stage) != CurrentStage)
            return true;
        const QString code = QLatin1Char(',') + QString::number(GetU16(PunchBuf, PunchField::ControlCode)) + QLatin1Char(',');
        const TPackedTime time = ReadPackedTime(PunchBuf, PunchField::Time);
        // The upper limit keeps out punches that carry no time, which would otherwise pass the
        // minute test and be moved.
        if (list.contains(code) && time.Minutes >= fromMinute && time.Minutes < NoTimeMinutes)
            punches.append(GetRecordId(rkPunch));
        return true;
    });
    ProgressStart(L("Posouvám časy ražení...", "Move punch times..."), int(punches.size()));
    int count = 0;
    {
        // The block ends the progress display and the write batch before the closing message waits
        // for a click.
        TProgressGuard progress;
        const TRecordWriteBatch batch;
        for (qint32 id : punches) {
            ProgressStep(count + 1);
            if (!LoadRecordInPlace(rkPunch, id))
                continue;
            SetTime(PunchBuf, PunchField::Time, AddTimes(GetTime(PunchBuf, PunchField::Time), difference));
            WriteRecordInPlace(rkPunch);
            // Counts the punches really rewritten, so the message leaves out those that could not
            // be loaded.
            ++count;
        }
    }
    MyMessageDlg(QString(),
                 FormatPercentS(L("%s časů ražení nahrazeno", "%s punch times replaced"), {QString::number(count)}),
                 mtInformation, mbOK);
}

} // namespace vesk
