/*
 * Keeps an in-memory list of the rows of one queue (stage, lane and status) beside its database
 * table, and feeds card log lines into runs and that list. Rows are held by record ID; cell texts
 * come from cached views, which TakeRowView marks stale and RefreshViews reads again. Records pass
 * through shared buffers such as FinishQueueBuf and RunBuf, so a load replaces what the previous
 * step left there. On the desk side, Tick picks a reader, TakeLine fetches one line, ServeCard
 * processes it, and the log pointer moves only after ServeCard has returned without an exception.
 */
#include "epunch/FinishQueue.h"

#include "datastore/ClassRecord.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/FinishTable.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "datastore/fields/FinishQueueFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "epunch/CardLog.h"
#include "foundation/AppConfig.h"
#include "foundation/BitUtils.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StrUtils.h"
#include "platform/db/DbTypes.h"
#include "results/RunResult.h"

#include <QFile>
#include <algorithm>

namespace vesk {

namespace {

namespace F = FinishQueueField;
namespace R = RunField;
using tablesupport::GetTime;

// A time at or above NoPunchTime counts as no time, so the test is a comparison and not an
// equality.
bool IsNone(double t) { return t >= NoPunchTime; }

// Tests the row now in FinishQueueBuf, so the caller must have loaded one.
bool RowMatches(int stage, int lane, int status)
{
    return GetU16(FinishQueueBuf, F::Stage) == stage && GetU8(FinishQueueBuf, F::FinishNo) == lane
        && GetU8(FinishQueueBuf, F::Status) == status;
}

double RowTime() { return GetTime(FinishQueueBuf, F::Time); }

// Loads the run of a queue row with its competitor; false for rows without
// one.
bool LoadRowRun(qint32 run)
{
    // Run ID 0 (no run) and -1 (the "-" mark) both end here. The two buffers are cleared so that
    // texts of the row read before cannot show up in this one.
    if (run <= 0 || !LoadRecordInPlace(rkRun, run) || IsRecordDeleted(rkRun)) {
        ClearRecord(rkRun);
        ClearRecord(rkCompetitor);
        return false;
    }
    // A run without a loadable competitor still counts as loaded; its name cells then come from a
    // cleared competitor buffer.
    const int comp = GetU16(RunBuf, R::CompetitorId);
    if (comp <= 0 || !LoadRecordInPlace(rkCompetitor, comp))
        ClearRecord(rkCompetitor);
    return true;
}

// Reads RunBuf: a run with a team gives the team and leg text, one without gives the plain
// competitor ID.
QString RunNumberText()
{
    const int team = GetU16(RunBuf, R::TeamId);
    return team > 0 ? TeamIdLegText(team, GetU8(RunBuf, R::Leg)) : QString::number(GetU16(RunBuf, R::CompetitorId));
}

} // namespace

// Leaves the new record in FinishQueueBuf; AddQueueRow takes its record ID from there straight
// afterwards. Lane and status are stored in 8 bits and the position in 16, so larger values would
// not survive the casts.
void AppendFinishQueueRow(int lane, int status, int position, double time, qint32 runId)
{
    ClearFinishQueueRecord();
    SetU8(FinishQueueBuf, F::FinishNo, quint8(lane));
    SetU8(FinishQueueBuf, F::Status, quint8(status));
    SetU16(FinishQueueBuf, F::Position, quint16(position));
    SetI32(FinishQueueBuf, F::RunId, runId);
    tablesupport::SetTime(FinishQueueBuf, F::Time, time);
    AppendRecord(rkFinishQueue);
}

// Returns 0 for an empty queue, so that the caller's "+ 1" starts it at position 1. The caller's
// queue record is kept, since the search may replace it.
int HighestQueuePosition(int stage, int lane, int status)
{
    TKeepBuffer keep(rkFinishQueue);
    int highest = 0;
    if (IsTableKind(rkFinishQueue)) {
        // The last row of that queue in its index (positions ascend in it),
        // not a walk of every queue's rows for each card read.
        db::TDbTable &t = FinishTable;
        tablesupport::UseIndex(t, QStringLiteral("StaFinNo"));
        // The guard puts the primary index back on each way out, an exception included; the table
        // object is shared with other code.
        const TScopeGuard restore([&] { tablesupport::UseIndex(t, QStringLiteral("id_primary")); });
        const auto inQueue = [&] {
            return !t.IsEmpty() && t.AsInteger("StageNo") == stage && t.AsInteger("FinishNo") == lane
                && t.AsInteger("Status") == status;
        };
        // The first row after the queue; past the last row the table stays on it.
        t.FindNearest({stage, lane, status + 1});
        // If the search stopped on a row of a later queue, the wanted queue can only end one row
        // before it. If it stayed on the last row of the table, that row may already belong to the
        // queue, and stepping back would miss the highest position.
        if (!inQueue())
            t.Prior();
        // For a queue without rows the step back lands on a foreign row or on none, and the second
        // test turns that into 0.
        return inQueue() ? int(t.AsInteger("NoInQueue")) : 0;
    }
    // Without a database table there is no index to use, so the rows are walked and the maximum is
    // taken.
    ForEachRecord(rkFinishQueue, [&](qint32) {
        if (RowMatches(stage, lane, status))
            highest = std::max<int>(highest, GetU16(FinishQueueBuf, F::Position));
        return true;
    });
    return highest;
}

// --- rows

void TFinishQueueRows::LoadRows()
{
    // The walk below runs through FinishQueueBuf, so the caller's row is put back at the end.
    TKeepBuffer keep(rkFinishQueue);
    const TRecordReadPass pass;
    QList<QPair<int, qint32>> rows;
    m_lastAssigned = 0;
    m_views.clear();
    m_stale.clear();
    m_allChanged = true;
    ForEachRecord(rkFinishQueue, [&](qint32) {
        if (RowMatches(CurrentStage, m_lane, m_status)) {
            rows.append({GetU16(FinishQueueBuf, F::Position), GetRecordId(rkFinishQueue)});
            // Within the walk only the queue fields are taken and rows with a run are marked
            // stale; their run, club and class records are read by RefreshViews after it.
            TakeRowView(rows.last().second);
        }
        return true;
    });
    // Records come in table order, not in queue order. The stable sort keeps rows that share a
    // position in the order they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    m_keys.clear();
    for (const auto &row : rows) {
        m_keys.append(row.second);
        // The last row in position order whose run ID is not 0 wins, and the "-" mark (-1) counts
        // too. With run IDs 12, 0, -1, 0 at positions 1 to 4 the result is 3, so the gap at
        // position 2 is not filled later.
        if (m_views.value(row.second).RunId != 0)
            m_lastAssigned = row.first;
    }
    RefreshViews();
    if (OnReloaded)
        OnReloaded();
}

// The record of the given key must be in FinishQueueBuf. A row with a run gets only its queue
// fields here and waits in m_stale for its texts; a row without one is finished at once, because
// its texts need no further record.
void TFinishQueueRows::TakeRowView(qint32 key)
{
    m_changed.insert(key);
    TRowView &view = m_views[key];
    view.Position = GetU16(FinishQueueBuf, F::Position);
    view.RunId = GetI32(FinishQueueBuf, F::RunId);
    view.Time = ReadPackedTime(FinishQueueBuf, F::Time);
    if (view.RunId > 0) {
        m_stale.insert(key);
    } else {
        ReadRunTexts(view);
        m_stale.remove(key);
    }
}

// A positive runId first marks the rows showing that run; otherwise only rows already stale are
// read. Callers use it after a run has changed, since the views do not notice that by themselves.
void TFinishQueueRows::RefreshViews(qint32 runId)
{
    if (runId > 0)
        for (auto it = m_views.cbegin(); it != m_views.cend(); ++it)
            if (it->RunId == runId)
                m_stale.insert(it.key());
    if (m_stale.isEmpty())
        return;
    // Reading the texts loads records of five kinds, and callers may still be working with theirs.
    TKeepBuffer keepRow(rkFinishQueue), keepRun(rkRun), keepCompetitor(rkCompetitor), keepClub(rkClub),
        keepClass(rkClass);
    try {
        // The loop runs over a copy of the keys, because TakeRowView inserts into m_stale and the
        // loop removes from it. The key is already in m_views, so TakeRowView adds no entry there
        // and the iterator stays usable.
        for (const qint32 key : m_stale.values()) {
            auto it = m_views.find(key);
            if (it != m_views.end() && LoadRecordInPlace(rkFinishQueue, key)) {
                TakeRowView(key);
                ReadRunTexts(*it);
            }
            // Removed only after the read: if that throws, this key and those not yet reached stay
            // stale for the next refresh. A row whose record no longer loads keeps its old view.
            m_stale.remove(key);
        }
    } catch (const db::EDbError &e) {
        // A failed read or write of the database is logged and tried again with the next refresh;
        // other database errors go on to the caller.
        if (e.kind() != db::TDbErrorKind::Io)
            throw;
        WriteLog(QStringLiteral("Finish queue rows not read again: ") + e.message(), 2);
    }
}

void TFinishQueueRows::RefreshRow(int row, qint32 runId)
{
    if (const qint32 key = KeyOfRow(row); key > 0)
        m_stale.insert(key);
    RefreshViews(runId);
}

// Rows count from 1, as row 0 is the heading. Anything outside the list gives 0, which callers
// treat as no record.
qint32 TFinishQueueRows::KeyOfRow(int row) const
{
    return row >= 1 && row <= m_keys.size() ? m_keys[row - 1] : 0;
}

// On failure the buffer is cleared, so that a caller cannot take the fields of an earlier row for
// this one.
bool TFinishQueueRows::LoadRow(int row) const
{
    const qint32 key = KeyOfRow(row);
    if (key <= 0 || !LoadRecordInPlace(rkFinishQueue, key)) {
        ClearFinishQueueRecord();
        return false;
    }
    return true;
}

// Row number and position differ once a row has been deleted: of positions 1, 2, 3 without the
// second, position 3 is on row 2.
int TFinishQueueRows::RowOfPosition(int position) const
{
    for (int r = 1; r <= m_keys.size(); ++r)
        if (m_views.value(m_keys[r - 1]).Position == position)
            return r;
    return 0;
}

void TFinishQueueRows::AddQueueRow(qint32 runId, double finish)
{
    // A card read again keeps the row of its run: the row takes the new time.
    if (runId > 0 && FindQueuedRun(CurrentStage, m_lane, m_status, runId)) {
        // FindQueuedRun has left the found row in FinishQueueBuf, so it can be changed and written
        // in place, keeping its position.
        tablesupport::SetTime(FinishQueueBuf, F::Time, finish);
        WriteRecordInPlace(rkFinishQueue);
        TakeRowView(GetRecordId(rkFinishQueue));
        // The found row may be in the table but not in this list; indexOf then gives -1, row
        // becomes 0 and nothing is selected.
        const int row = int(m_keys.indexOf(GetRecordId(rkFinishQueue))) + 1;
        if (row > 0 && OnSelectRow)
            OnSelectRow(row);
        return;
    }
    // The number comes from the table and not from the row count, so deleted rows and rows this
    // list has not loaded cannot lead to a position used twice.
    const int position = HighestQueuePosition(CurrentStage, m_lane, m_status) + 1;
    AppendFinishQueueRow(m_lane, m_status, position, finish, runId);
    if (runId > 0)
        m_lastAssigned = position;
    // The new position is the highest of the queue, so appending the key keeps m_keys in position
    // order.
    m_keys.append(GetRecordId(rkFinishQueue));
    TakeRowView(m_keys.last());
    if (OnSelectRow)
        OnSelectRow(int(m_keys.size()));
}

// Run ID 0 bypasses the search for an existing row in AddQueueRow, so a new row is added and it is
// the last one.
int TFinishQueueRows::AppendEmptyRow()
{
    AddQueueRow(0, NoPunchTime);
    return RowCount();
}

void TFinishQueueRows::DeleteRow(int row)
{
    const qint32 key = KeyOfRow(row);
    if (key <= 0)
        return;
    if (LoadRecordInPlace(rkFinishQueue, key))
        DeleteRecord(rkFinishQueue);
    // The row leaves the list even if its record could not be loaded. The positions of the other
    // rows are not renumbered here, which leaves a gap.
    m_keys.removeAt(row - 1);
    m_views.remove(key);
    m_stale.remove(key);
    // The rows below move up by one, so redrawing single rows would not be enough.
    m_allChanged = true;
}

// Hands over the changes and forgets them, so a second call reports nothing new. True means that
// all rows must be redrawn, and the list is then empty; keys no longer in the list are skipped.
bool TFinishQueueRows::TakeChangedRows(QList<int> &rows)
{
    rows.clear();
    const bool all = m_allChanged;
    if (!all)
        for (const qint32 key : std::as_const(m_changed))
            if (const qsizetype at = m_keys.indexOf(key); at >= 0)
                rows.append(int(at) + 1);
    m_changed.clear();
    m_allChanged = false;
    return all;
}

void TFinishQueueRows::SelectPosition(int position)
{
    // The caller wrote the row: it is read again with the next refresh.
    const int row = RowOfPosition(position);
    if (row > 0)
        m_stale.insert(KeyOfRow(row));
    // A position that is not in the list selects row 0.
    if (OnSelectRow)
        OnSelectRow(row);
}

// The column numbers are also the indexes at which ReadRunTexts stores its texts; a column moved
// here must move there too.
QString TFinishQueueRows::HeaderText(int col)
{
    switch (col) {
    case 1: return L("Čas", "Time");
    case 2: return L("Číslo", "Number");
    case 3: return L("St.č.", "St.N.");
    case 4: return L("Jméno", "Name");
    case 5: return L("Oddíl", "Club");
    case 6: return L("Reg.č.", "Nat.code");
    case 7: return L("Výsledek", "Result");
    case 8: return L("Kategorie", "Class");
    case 9: return L("e-průkaz", "e-card");
    case 10: return L("Půjč.", "Lent");
    default: return QString();
    }
}

// Works from the cached view alone and reads no record, so drawing leaves the shared buffers
// untouched. Columns past the cached texts give an empty cell.
QString TFinishQueueRows::CellText(int col, int row) const
{
    if (row == 0)
        return HeaderText(col);
    if (col == 0)
        return QString::number(row);
    const auto it = m_views.constFind(KeyOfRow(row));
    if (it == m_views.cend())
        return QString();
    if (col == 1)
        return PackedTimeToTextTenths(it->Time, Tenths ? 1 : 0).trimmed();
    // In start number mode column 2 repeats the text of column 3. Rows without a run fall through,
    // so the "-" mark still shows.
    if (col == 2 && StartNoMode && it->RunId > 0)
        return it->Texts[3];
    return col < int(it->Texts.size()) ? it->Texts[size_t(col)] : QString();
}

// Loads into the run, competitor, club and class buffers without keeping them; RefreshViews does
// that around its calls. For run IDs 0 and -1 LoadRowRun still clears the run and competitor
// buffers.
void TFinishQueueRows::ReadRunTexts(TRowView &view) const
{
    std::array<QString, 11> &t = view.Texts;
    t.fill(QString());
    if (view.RunId == -1)
        t[2] = QStringLiteral("-");
    if (!LoadRowRun(view.RunId))
        return;
    t[2] = RunNumberText();
    t[3] = RunStartNoText().trimmed();
    t[4] = GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed();
    const int club = GetU16(CompetitorBuf, CompetitorField::ClubId);
    if (club > 0 && LoadRecordInPlace(rkClub, club))
        t[5] = GetText(ClubBuf, ClubField::ShortName, 10).trimmed();
    t[6] = GetText(CompetitorBuf, CompetitorField::NatCode, 10).trimmed();
    const int cls = GetU16(RunBuf, R::ClassId);
    // RunResultText below reads ClassBuf, so without a class it must be empty and not that of the
    // previous row.
    if (cls <= 0 || !LoadRecordInPlace(rkClass, cls))
        ClearRecord(rkClass);
    t[7] = RunResultText(RunBuf, ClassBuf, CurrentStage, false).trimmed();
    t[8] = ClassNameText(cls).trimmed();
    t[9] = QString::number(GetI32(RunBuf, R::CardNo));
    t[10] = BoolToText(GetU8(RunBuf, R::CardLent) != 0);
}

// Only time (1) and number (2) are stored; for other columns the text is dropped and true
// returned. False means the row could not be loaded or the time could not be read.
bool TFinishQueueRows::SetCellText(int col, int row, const QString &text)
{
    if (col != 1 && col != 2)
        return true;
    // Typing below the last row adds one row however far below it is: with 5 rows, an entry in row
    // 9 goes to row 6.
    if (row > RowCount())
        row = AppendEmptyRow();
    if (!LoadRow(row))
        return false;
    const int position = GetU16(FinishQueueBuf, F::Position);
    if (col == 1) {
        TPackedTime p;
        // Text that is no time is refused before the record is touched, but an empty cell is let
        // through.
        if (!TextToPackedTime(text.trimmed(), p) && !text.trimmed().isEmpty())
            return false;
        WritePackedTime(FinishQueueBuf, F::Time, p);
    } else if (text.trimmed() == QLatin1String("-")) {
        // "-" marks the row as dealt with though it has no run, so m_lastAssigned moves up to it
        // and the next card is not put there.
        SetI32(FinishQueueBuf, F::RunId, -1);
        m_lastAssigned = std::max(m_lastAssigned, position);
    } else {
        QString idText = text.trimmed();
        {
            // The lookup must not replace the queue row in the buffer, which is changed and
            // written further down.
            TKeepBuffer keep(rkFinishQueue);
            if (StartNoMode)
                idText = CompetitorIdByStartNo(CurrentStage, idText);
        }
        qint32 runId = 0;
        {
            TKeepBuffer keep(rkFinishQueue);
            if (!idText.isEmpty() && LoadRunByIdText(CurrentStage, idText))
                runId = GetRecordId(rkRun);
        }
        // Empty text or an unknown number stores 0 and so takes the run off the row.
        // m_lastAssigned does not go back in that case, as it is only ever raised here.
        SetI32(FinishQueueBuf, F::RunId, runId);
        if (runId > 0)
            m_lastAssigned = std::max(m_lastAssigned, position);
    }
    // The order matters: RecalcEditedRow loads the row from the table again, so it must be written
    // first. RefreshViews comes last so that the texts include the recomputed result.
    WriteRecordInPlace(rkFinishQueue);
    TakeRowView(KeyOfRow(row));
    RecalcEditedRow(row);
    RefreshViews();
    return true;
}

// Carries an edited row over to its run. It needs both a real time and a run, so filling in the
// first of the two changes no run.
void TFinishQueueRows::RecalcEditedRow(int row)
{
    if (!LoadRow(row))
        return;
    const double time = RowTime();
    const qint32 runId = GetI32(FinishQueueBuf, F::RunId);
    if (time <= 0 || IsNone(time) || runId <= 0 || !LoadRecordInPlace(rkRun, runId))
        return;
    const bool recalc = EventBuf[EventField::QueueEditRecalc] != 0;
    // In a start queue the row's time is the start time of the run, and it is stored only with
    // QueueEditRecalc set.
    if (IsStartQueue()) {
        if (recalc) {
            tablesupport::SetTime(RunBuf, R::StartTime, time);
            WriteRecordInPlace(rkRun);
        }
    } else {
        int missing = 0, shortfall = 0, status = 0;
        const double start = GetTime(RunBuf, R::StartTime);
        if (PunchingSystem() != 0) {
            // An edited row brings no new card data, so an empty readout is passed along with the
            // card number stored in the run.
            TCardReadout none;
            status = ComputeRunResult(runId, GetI32(RunBuf, R::CardNo), GetU8(RunBuf, R::CardUse), none, false, false,
                                      time, start, missing, shortfall);
            // The run is loaded again because the points, start and check times below are taken
            // from RunBuf.
            LoadRecordInPlace(rkRun, runId);
        }
        // Without QueueEditRecalc neither WriteReadoutToRun nor the ticket follows; the run is
        // only shown. With PunchingSystem 0 the status stays 0 and no punches are reported
        // missing.
        if (recalc) {
            const double points = GetFloat(RunBuf, R::Points);
            WriteReadoutToRun(CurrentStage, runId, QString(), true, points, shortfall, missing, status != rsMispunch,
                              0, time, GetTime(RunBuf, R::StartTime), GetTime(RunBuf, R::CheckTime));
            if (PrintTickets && OnPrintTicket)
                OnPrintTicket(1, runId);
        }
    }
    if (OnShowRun)
        OnShowRun(runId);
}

// --- shifting

void ShiftQueueRows(int status, int lane, int first, int kind, int direction, int last)
{
    if (direction == 0 || first > last)
        return;
    // Moving down starts at the bottom so that no item is overwritten before it has moved. With
    // direction 1, first 3, last 5 and rows 2 to 6 present, 5 goes to 6, 4 to 5, 3 to 4, and the
    // step at 2 empties row 3. What row 6 held is lost. The loop steps by one, so direction is
    // meant to be 1 or -1.
    const int from = direction > 0 ? last : first;
    const int to = direction > 0 ? first - 1 : last + 1;
    const int step = direction > 0 ? -1 : 1;
    auto item = [&] {
        return kind == ShiftTime ? qint64(TimeToHundredths(RowTime())) : qint64(GetI32(FinishQueueBuf, F::RunId));
    };
    auto setItem = [&](qint64 value, bool empty) {
        if (kind == ShiftTime) {
            if (empty)
                WritePackedTime(FinishQueueBuf, F::Time, NoTime);
            else
                tablesupport::SetTime(FinishQueueBuf, F::Time, HundredthsToTime(qint32(value)));
        } else {
            // An emptied run cell gets -1, the "-" mark, and not 0, so it counts as assigned when
            // the rows are loaded.
            SetI32(FinishQueueBuf, F::RunId, empty ? -1 : qint32(value));
        }
    };
    // Walk from the far end towards the row left behind: each row hands its
    // item on before it takes the next one; the last step empties.
    for (int h = from;; h += step) {
        const bool lastStep = h == to;
        if (FindFinishQueueEntry(CurrentStage, lane, status, h)) {
            // The item must be read before the next search, which loads the target row into the
            // same buffer. If either row is missing nothing is written and the walk goes on.
            const qint64 value = item();
            if (FindFinishQueueEntry(CurrentStage, lane, status, h + direction)) {
                setItem(value, lastStep);
                WriteRecordInPlace(rkFinishQueue);
            }
        }
        if (lastStep)
            break;
    }
}

// --- desks

bool RacomFileMode() { return ReadAppIniBool(QStringLiteral("Options"), QStringLiteral("RacomEPL"), false); }

// Returns 0 for a line that does not parse; Tick drops lines with a number below 1.
qint32 DeskCardNumber(const QString &line, TCardReadout &readout)
{
    if (!ParseCardLogLine(line, readout, true, CardLogContextNow()))
        return 0;
    return readout.CardNo;
}

// Readers count from 1 and slot 0 stays unused; ports beyond the last slot are ignored.
void TReadoutDesk::SetReaderPorts(std::initializer_list<int> ports)
{
    int r = 0;
    for (const int port : ports) {
        if (++r >= int(m_readers.size()))
            break;
        TDeskReader &reader = m_readers[size_t(r)];
        reader.Port = std::max(0, port);
        int first = 0;
        // LogName depends on the port, so the port is set before the comparison. Two readers on
        // one log would each keep their own offset and serve the same card twice, so the lower
        // reader number keeps the log.
        for (int earlier = 1; earlier < r && reader.Port > 0 && first == 0; ++earlier)
            if (ReaderUsed(earlier) && LogName(earlier) == LogName(r))
                first = earlier;
        if (first > 0) {
            if (!m_sharedLogged[size_t(r)])
                WriteLog(QStringLiteral("Reader %1 not started: reader %2 reads its card log %3")
                             .arg(r)
                             .arg(first)
                             .arg(LogName(r)),
                         1);
            reader.Port = 0;
        }
        // Remembered so that the message is written once and not at each call, and again only
        // after the clash had gone in between.
        m_sharedLogged[size_t(r)] = first > 0;
    }
}

QString TReadoutDesk::LogName(int reader) const
{
    return GetCardLogFileName(m_lane, m_readers[size_t(reader)].Port, true, true);
}

// Built from the same lane and port as LogName, so a changed port changes log and pointer
// together.
QString TReadoutDesk::PointerName(int reader) const
{
    return GetCardLogPointerFileName(m_lane, m_readers[size_t(reader)].Port, true, true);
}

void TReadoutDesk::InitReaderPointer(bool ask, int reader)
{
    TDeskReader &r = m_readers[size_t(reader)];
    if (!ReaderUsed(reader)) {
        r.Offset = 0;
        return;
    }
    const QString pointer = PointerName(reader);
    r.Offset = ReadCardLogPointer(pointer);
    const qint64 size = CardLogFileSize(LogName(reader));
    const QString suffix = QStringLiteral(" [%1,%2]").arg(size).arg(r.Offset);
    const QString no = QString::number(reader);
    // The offset counts bytes. With a log of 500 bytes and an offset of 380, "No" stores 500 and
    // skips the remaining 120 bytes for good; "Yes" leaves 380 and the ticks read them.
    if (ask && r.Offset < size) {
        const int answer = MyMessageDlg(
            QString(),
            FormatPercentS(L("Ve frontě vyčítací jednotky č. %s jsou nenačtené e-průkazy. Načíst je?",
                             "Nonread e-cards are in the queue of readout unit No. %s. Read them?"),
                           {no})
                + suffix,
            mtWarning, TMsgDlgButtons(mbYes | mbNo));
        if (answer != mrYes) {
            r.Offset = size;
            WriteCardLogPointer(pointer, r.Offset);
        }
    }
    // Asked even when ask is false. If the user declines, the reader stays silent until the log
    // has grown past the old offset.
    if (size < r.Offset) {
        const int answer = MyMessageDlg(
            QString(),
            FormatPercentS(L("Ukazatel na číslo ve frontě e-průkazů vyčítací jednotky č. %s je větší než velikost fronty. Opravit?",
                             "Pointer to number in e-cards queue of readout unit No. %s is higher than queue size. Correct it?"),
                           {no})
                + suffix,
            mtWarning, TMsgDlgButtons(mbYes | mbNo));
        if (answer == mrYes) {
            r.Offset = size;
            WriteCardLogPointer(pointer, r.Offset);
        }
    }
}

// Compares sizes only; whether a line can be taken from the new bytes is decided in TakeLine.
bool TReadoutDesk::ReaderHasNewCards(int reader) const
{
    return ReaderUsed(reader) && CardLogFileSize(LogName(reader)) > m_readers[size_t(reader)].Offset;
}

// Fetches the next line without moving the offset; it only notes reader, start and length.
// ConsumeLine must follow once the line is dealt with, or the next call returns the same line.
bool TReadoutDesk::TakeLine(int reader, QString &line)
{
    TDeskReader &r = m_readers[size_t(reader)];
    if (!ReaderUsed(reader))
        return false;
    const qint64 size = CardLogFileSize(LogName(reader));
    if (size <= r.Offset)
        return false;
    // A line served again after a failure is not logged every tick.
    const bool again = m_failed == qMakePair(reader, r.Offset);
    if (!again)
        WriteLog(QStringLiteral("TfEditCile.Timer1Timer 1 Size:%1 Reeader:%2 NewSize:%3").arg(r.Offset).arg(reader).arg(size), 2);
    qint64 consumed = 0;
    if (!TakeCardLogLine(LogName(reader), r.Offset, line, consumed))
        return false;
    m_servingReader = reader;
    m_lineStart = r.Offset;
    m_lineSize = consumed;
    if (!again)
        WriteLog(QStringLiteral("TfEditCile.Timer1Timer 1a Size:%1 Reeader:%2 NewSize:%3")
                     .arg(r.Offset + consumed)
                     .arg(reader)
                     .arg(size),
                 3);
    return true;
}

// Does nothing for a reader other than the one being served or for a line already consumed, so a
// repeated call cannot skip a line. A line of 40 bytes at 380 moves the offset to 420.
void TReadoutDesk::ConsumeLine(int reader)
{
    if (reader != m_servingReader || m_lineSize <= 0)
        return;
    TDeskReader &r = m_readers[size_t(reader)];
    r.Offset = m_lineStart + m_lineSize;
    m_lineSize = 0;
    m_decided = {0, -1};
    QString cause;
    // The offset in memory has already moved, so the desk goes on if the file cannot be written;
    // UpdateWaiting tries again. Until that succeeds the file still points before this card.
    if (WriteCardLogPointer(PointerName(reader), r.Offset, &cause))
        m_pointerCause.clear();
    else
        m_pointerCause = cause;
}

// An answer belongs to one line, known by reader and start offset. When that line comes back after
// a failed store, the user is not asked again.
bool TReadoutDesk::ReadAgainDecided() const
{
    return m_lineSize > 0 && m_decided == qMakePair(m_servingReader, m_lineStart);
}

void TReadoutDesk::NoteReadAgainDecided()
{
    if (m_lineSize > 0)
        m_decided = {m_servingReader, m_lineStart};
}

// Serves first and consumes afterwards, so an exception leaves the line in place for a later tick.
// A normal return consumes it even when the card was not processed, for example because the user
// declined.
TDeskTick TReadoutDesk::ServeTakenLine(int reader, qint32 cardNo, const std::function<TDeskTick()> &serve)
{
    try {
        TDeskTick tick = serve();
        ConsumeLine(reader);
        m_storeCause.clear();
        m_failed = {0, -1};
        return tick;
    } catch (const std::exception &e) {
        // The card is not taken: its line stays before the pointer.
        const QString why = QString::fromUtf8(e.what());
        // Lets TakeLine recognise the line and not log it again at each retry.
        m_failed = {reader, m_lineStart};
        m_storeCause = FormatPercentS(L("E-průkaz %s nebyl uložen", "E-card %s was not stored"), {QString::number(cardNo)})
            + QStringLiteral(": ") + why;
        TDeskTick tick;
        tick.Reader = reader;
        tick.CardNo = cardNo;
        tick.Waiting = true;
        return tick;
    }
}

// Counts line ends from the offset to the end of the log, so an unfinished last line is not
// included. Logs that cannot be opened count as empty.
int TReadoutDesk::UnreadLines() const
{
    int lines = 0;
    for (int reader = 1; reader < int(m_readers.size()); ++reader) {
        if (!ReaderUsed(reader))
            continue;
        QFile f(LogName(reader));
        if (!f.open(QIODevice::ReadOnly) || !f.seek(m_readers[size_t(reader)].Offset))
            continue;
        while (!f.atEnd())
            lines += int(f.read(64 * 1024).count('\n'));
    }
    return lines;
}

void TReadoutDesk::UpdateWaiting()
{
    // A pointer not stored is written again while nothing else moves it.
    if (!m_pointerCause.isEmpty()) {
        bool written = true;
        // Rewrites the pointers of the readers in use and stops at the first failure, whose cause
        // replaces the old one.
        for (int reader = 1; reader < int(m_readers.size()) && written; ++reader)
            if (ReaderUsed(reader))
                written = WriteCardLogPointer(PointerName(reader), m_readers[size_t(reader)].Offset, &m_pointerCause);
        if (written)
            m_pointerCause.clear();
    }
    QString heldCause;
    const int held = TCardLogWriter::HeldByAll(&heldCause);
    QStringList causes;
    // One fault can hit several places with the same message, so equal causes are shown once.
    for (const QString &cause : {m_storeCause, held > 0 ? heldCause : QString(), m_pointerCause})
        if (!cause.isEmpty() && !causes.contains(cause))
            causes << cause;
    TDeskWaiting now;
    if (!causes.isEmpty()) {
        now.Cause = causes.join(QStringLiteral("; "));
        // Unread lines count as waiting only after a failed store; otherwise they are just cards
        // not yet polled. With 2 held cards and 3 unread lines the number is 5.
        now.Cards = held + (m_storeCause.isEmpty() ? 0 : UnreadLines());
    }
    // Log, hint and callback follow only a change, as this runs at each tick.
    if (now == m_waiting)
        return;
    m_waiting = now;
    if (now.Any()) {
        WriteLog(QStringLiteral("Lane %1: ").arg(m_lane) + now.Text(), 1);
        m_waitingHint = now.Text();
        SetApplicationHint(m_waitingHint);
    } else {
        WriteLog(QStringLiteral("Lane %1: no e-card waits any more").arg(m_lane), 1);
        // The hint is removed only if it is still the text set here, so a newer hint from
        // elsewhere stays.
        if (!m_waitingHint.isEmpty() && ApplicationHint() == m_waitingHint)
            SetApplicationHint(QString());
        m_waitingHint.clear();
    }
    if (OnWaitingChanged)
        OnWaitingChanged(m_waiting);
}

QString TDeskWaiting::Text() const
{
    // Without waiting cards, as when only a pointer could not be stored, the cause stands alone.
    if (Cards <= 0)
        return Cause;
    return FormatPercentS(L("E-průkazy čekající v logu čipů: %s. Příčina: %s. Uloží se, jakmile to půjde.",
                            "E-cards waiting in the card log: %s. Cause: %s. They are stored as soon as it can be done."),
                          {QString::number(Cards), Cause});
}

TFinishQueueDesk::TFinishQueueDesk(TFinishQueueRows &rows) : TReadoutDesk(rows.Lane()), m_rows(rows) { TakePorts(); }

void TFinishQueueDesk::TakePorts()
{
    SetReaderPorts({EventBuf[EventField::ReadoutPort1], EventBuf[EventField::ReadoutPort2],
                    EventBuf[EventField::ReadoutPort3]});
}

// Serves at most one line per call, so a long backlog does not hold up the caller.
TDeskTick TFinishQueueDesk::Tick()
{
    int reader = 0;
    if (RacomFileMode()) {
        if (ReaderHasNewCards(1))
            reader = 1;
    } else {
        // The search starts after the reader tried last: with CurrentReader 2 the order is 3, 1,
        // 2. A busy reader thus cannot keep the others waiting.
        for (int i = 0; i < 3 && reader == 0; ++i) {
            CurrentReader = CurrentReader % 3 + 1;
            if (ReaderHasNewCards(CurrentReader))
                reader = CurrentReader;
        }
    }
    TDeskTick tick;
    QString line;
    if (reader > 0 && TakeLine(reader, line)) {
        tick.Reader = reader;
        TCardReadout readout;
        // A line without a usable card number is consumed at once; left in place, it would block
        // the lines behind it.
        if (DeskCardNumber(line, readout) < 1)
            ConsumeLine(reader);
        else
            tick = ServeTakenLine(reader, readout.CardNo, [&] { return ServeCard(readout, reader); });
    }
    // Runs without a new card too, since this is where an unsaved pointer is written again.
    UpdateWaiting();
    return tick;
}

// Runs inside ServeTakenLine: an exception from here keeps the line for another try, while each
// return, processed or not, lets it be consumed.
TDeskTick TFinishQueueDesk::ServeCard(const TCardReadout &readout, int reader)
{
    TDeskTick tick;
    tick.Reader = reader;
    tick.CardNo = readout.CardNo;
    const int mode = EventBuf[EventField::ReadoutQueueAction];
    bool process = true;
    double finish = NoPunchTime;
    if (EventBuf[EventField::ReadFinishFromCard] != 0)
        finish = readout.Finish.Time;
    // In this mode the times are already in the queue and cards fill them in order: after filled
    // position 7 the card gets the time of position 8, in place of the card's own. Without that
    // row the card is refused.
    if (mode == ReadModeNextRow) {
        const int position = m_rows.FilledPosition() + 1;
        if (FindFinishQueueEntry(CurrentStage, m_rows.Lane(), QueueFinish, position)) {
            finish = RowTime();
        } else {
            MyMessageDlg(QString(),
                         FormatPercentS(L("Není možné načíst %s řádek cílové fronty (čtení cílových časů bez SI)",
                                          "It is not possible to read %s row of finish queue (reading finish times without SI)"),
                                        {QString::number(position)}),
                         mtError, mbOK);
            process = false;
        }
    }
    WriteLog(QStringLiteral("TfEditCile.Timer1Timer 2 CardNo:%1").arg(readout.CardNo), 3);
    int highest = 0;
    if (process && !ReadAgainDecided() && CountCardReadouts(readout.CardNo, highest) > 0
        && !ReadAppIniBool(QStringLiteral("Testing"), QStringLiteral("DoNotAskReadAgain"), false)) {
        // The question comes only when exactly one run has the card. With none or several there is
        // no single result to overwrite, and the choice is left to SelectCompetitorForCard.
        if (CountCardRuns(readout.CardNo, highest) == 1) {
            PlayReadoutSound(QStringLiteral("Read_again.wav"), 0);
            const QString question =
                FormatPercentS(L("E-průkaz %s byl již načten. Načíst znovu a přepsat existující data?",
                                 "E-card %s has already been read. Read it again and overwrite existing data?"),
                               {QString::number(readout.CardNo)});
            if (MyMessageDlg(QString(), question, mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) != mrYes)
                process = false;
        }
    }
    if (!process)
        return tick;
    // Must come before the store, so that a retry after a failure finds the decision already made.
    NoteReadAgainDecided();
    const int cardUse = SelectCompetitorForCard(readout.CardNo);
    qint32 runId = 0;
    if (!StoreCardReadout(readout.CardNo, [&] {
            runId = ProcessCardReadout(readout.CardNo, cardUse, nullptr, finish, m_rows.Lane(), readout);
        }))
        return tick;
    tick.Processed = true;
    tick.RunId = runId;
    if (runId > 0 && m_rows.OnShowRun)
        m_rows.OnShowRun(runId);
    if (mode == ReadModeAppend) {
        // The row takes the finish time of the card even when ReadFinishFromCard is off and the
        // run was processed without it.
        m_rows.AddQueueRow(runId, readout.Finish.Time);
    } else if (mode == ReadModeNextRow) {
        const int position = m_rows.FilledPosition() + 1;
        // The row is searched again, because the processing in between may have put another record
        // into FinishQueueBuf. The filled position moves on only after the run has been written.
        if (FindFinishQueueEntry(CurrentStage, m_rows.Lane(), QueueFinish, position)) {
            SetI32(FinishQueueBuf, F::RunId, runId);
            WriteRecordInPlace(rkFinishQueue);
            m_rows.SetFilledPosition(position);
            m_rows.SelectPosition(position);
        }
    } else if (HighestQueuePosition(CurrentStage, m_rows.Lane(), QueueFinish) > m_rows.RowCount()) {
        // In the other modes no row is added here. The list is loaded again when the table holds a
        // position beyond its row count, such as position 6 with 5 rows.
        m_rows.LoadRows();
    }
    if (runId > 0 && LoadRecordInPlace(rkRun, runId)) {
        const bool rented = GetU8(RunBuf, R::CardLent) != 0;
        if (rented)
            PlayReadoutSound(QStringLiteral("Return_Card.wav"), readout.CardNo);
        if (OnReturnCard)
            OnReturnCard(rented);
        if (PrintTickets && m_rows.OnPrintTicket) {
            // Each reader prints on the printer of its own number, and readers beyond the last
            // printer share that one: reader 3 with 2 printers uses 2. A count of 0 is taken as 1.
            const int printers = std::max(1, int(EventBuf[EventField::TicketPrinterCount]));
            m_rows.OnPrintTicket(std::min(reader, printers), runId);
        }
        // The callbacks above may have loaded another run, and the log line is made from RunBuf.
        LoadRecordInPlace(rkRun, runId);
        FinishLogLine(RunBuf, m_rows.Lane());
    }
    // Comes last so that all rows of this run show the result just stored, including the one
    // SelectPosition marked.
    m_rows.RefreshViews(runId);
    return tick;
}

} // namespace vesk
