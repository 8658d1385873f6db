/*
 * Corrects by hand what is stored for one run: the punches of its card, its split times, or a
 * paper card's ticks turned into punches. Open comes first and copies the stage and the run or
 * card numbers into the editor; later calls build record keys from them, load a record into a
 * shared buffer, change it and write it back. Punch edits are stored at once and the result is
 * recomputed in Close, while a paper card's ticks stay in memory until Store. The punch editor
 * reads CurrentCourse whenever it shows a code, so that course must stay loaded; the split editor
 * and the paper card keep copies.
 */
#include "entries/RunPunches.h"

#include "courses/CourseOfRun.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "courses/TeamLabels.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "results/RunResult.h"

namespace vesk {

namespace {

namespace R = RunField;
namespace P = PunchField;
namespace S = SplitField;

// Loads the run of that number (not deleted) with its competitor.
bool LoadLiveRun(qint32 runId)
{
    if (runId <= 0 || !LoadRunByNo(runId, true, false) || IsRecordDeleted(rkRun))
        return false;
    return true;
}

// Limits the course length to 0..MaxCoursePositions, whatever Len holds; the loops and row checks
// over the course codes rely on it.
int CoursePositions() { return qBound(0, int(CurrentCourse.Len), MaxCoursePositions); }

QString TrimmedTime(const TPackedTime &p) { return PackedTimeToText(p).trimmed(); }

} // namespace

// ---- punches

bool TRunPunchEditor::Open(qint32 runId)
{
    if (!LoadLiveRun(runId))
        return false;
    // These fields are filled before the card and course checks. After a false return they already
    // name the new run while m_rows is still the old count, so the editor must not be used then.
    Stage = GetU16(RunBuf, R::Stage);
    CardNo = GetI32(RunBuf, R::CardNo);
    CardUse = RunBuf[R::CardUse];
    RunId = runId;
    CompetitorId = GetU16(RunBuf, R::CompetitorId);
    CompetitorName = GetText(CompetitorBuf, CompetitorField::Name, 40);
    Start = PackedTimeToReal(ReadPackedTime(RunBuf, R::StartTime));
    Finish = PackedTimeToReal(ReadPackedTime(RunBuf, R::FinishTime));
    Written = false;
    // Punches are kept per card: a run without a card would edit the
    // punches every other card-less run shares.
    if (CardNo <= 0) {
        WriteLog(QStringLiteral("Punches of run %1 not opened: the run has no card").arg(runId), 1);
        return false;
    }
    if (!LoadCourseOfRun())
        return false;
    // The run is read again after the course was loaded, because the punch count must come from
    // this run's record in RunBuf.
    LoadRecordInPlace(rkRun, RunId);
    m_rows = qMin(int(RunBuf[R::PunchCount]), MaxRows);
    if (m_rows == 0) {
        AddPunchRecord(Stage, CardNo, CardUse, 1, 0, 0);
        SetRunPunchCount(1);
    }
    return true;
}

void TRunPunchEditor::Close()
{
    if (!Written)
        return;
    // The stored punches checked again; the split times follow them.
    int missing = 0, shortfall = 0;
    // The start and finish handed over are those read in Open. The two counts are only received
    // here and not used further.
    ComputeRunResult(RunId, CardNo, CardUse, TCardReadout(), false, false, Finish, Start, missing, shortfall);
}

QString TRunPunchEditor::CellText(int col, int row) const
{
    if (col == 1) {
        if (row < 1 || row > CoursePositions())
            return QString();
        return QString::number(CurrentCourse.Codes[size_t(row)]).left(3);
    }
    // Reading a cell replaces PunchBuf although the method is const, so a punch changed there must
    // be written back before any cell text is asked for.
    if (!LoadPunch(Stage, CardNo, CardUse, row))
        return QString();
    if (col == 2)
        return QString::number(GetU16(PunchBuf, P::ControlCode));
    if (col == 3)
        return TrimmedTime(ReadPackedTime(PunchBuf, P::Time));
    return QString();
}

void TRunPunchEditor::SetCellText(int col, int row, const QString &text)
{
    if (row < 1 || row > MaxRows || (col != 2 && col != 3))
        return;
    // A row without a record gets an empty punch first, so that the edit below has something to
    // change.
    if (!LoadPunch(Stage, CardNo, CardUse, row)) {
        AddPunchRecord(Stage, CardNo, CardUse, row, 0, 0);
        LoadPunch(Stage, CardNo, CardUse, row);
    }
    if (col == 2) {
        bool ok = false;
        const int code = text.trimmed().toInt(&ok);
        // "1200" is stored as 999 and "-5" as 0. Text that is no number also stores 0, so emptying
        // the cell clears the code, whereas an unreadable time changes nothing.
        SetU16(PunchBuf, P::ControlCode, quint16(ok ? qBound(0, code, 999) : 0));
    } else {
        TPackedTime t;
        if (!TextToPackedTime(text, t))
            return; // an unreadable time keeps the stored one
        WritePackedTime(PunchBuf, P::Time, t);
    }
    WriteRecordInPlace(rkPunch);
    Written = true;
}

bool TRunPunchEditor::CellValid(int col, int row) const { return col != 1 || !CellText(1, row).isEmpty(); }

// Overwrites the punch of that number or creates it, so the shifting loops need not care whether
// the target exists. A new record is loaded back to receive its time in packed form.
void TRunPunchEditor::PutPunch(int punchNo, int code, const TPackedTime &time)
{
    if (LoadPunch(Stage, CardNo, CardUse, punchNo)) {
        SetU16(PunchBuf, P::ControlCode, quint16(code));
        WritePackedTime(PunchBuf, P::Time, time);
        WriteRecordInPlace(rkPunch);
        return;
    }
    AddPunchRecord(Stage, CardNo, CardUse, punchNo, code, 0);
    LoadPunch(Stage, CardNo, CardUse, punchNo);
    WritePackedTime(PunchBuf, P::Time, time);
    WriteRecordInPlace(rkPunch);
}

// Keeps m_rows and the count stored in the run in step. The stored count is one byte, which the
// limit of 96 rows fits.
void TRunPunchEditor::SetRunPunchCount(int rows)
{
    m_rows = rows;
    if (!LoadRecordInPlace(rkRun, RunId))
        return;
    RunBuf[R::PunchCount] = quint8(rows);
    WriteRecordInPlace(rkRun);
}

bool TRunPunchEditor::AppendRow()
{
    if (m_rows >= MaxRows)
        return false;
    // The punch is written before the count rises, so the count does not cover a number that has
    // no record yet.
    PutPunch(m_rows + 1, 0, NoTime);
    SetRunPunchCount(m_rows + 1);
    return true;
}

void TRunPunchEditor::OpenGapAt(int row)
{
    if (row < 1 || row >= m_rows)
        return;
    // Runs from the end backwards, as going forwards would copy one punch over all later ones.
    // With 5 rows and a gap at 2, punch 4 goes to 5, 3 to 4 and 2 to 3. The former punch 5 is
    // overwritten, which is why AppendRow must have added an empty one.
    for (int k = m_rows - 1; k >= row; --k) {
        int code = 0;
        TPackedTime time = NoTime;
        // A number without a record moves on as an empty punch, so the numbering stays without
        // holes.
        if (LoadPunch(Stage, CardNo, CardUse, k)) {
            code = GetU16(PunchBuf, P::ControlCode);
            time = ReadPackedTime(PunchBuf, P::Time);
        }
        PutPunch(k + 1, code, time);
    }
    PutPunch(row, 0, NoTime);
}

bool TRunPunchEditor::InsertRow(int row)
{
    if (!AppendRow())
        return false;
    OpenGapAt(row);
    return true;
}

void TRunPunchEditor::DeleteRow(int row)
{
    if (row < 1 || row > m_rows)
        return;
    // Runs forwards, so each punch is read before its own number is overwritten. Deleting row 2 of
    // 5 moves 3 to 2, 4 to 3 and 5 to 4; the record of number 5 is then left over and is deleted
    // below.
    for (int k = row + 1; k <= m_rows; ++k) {
        int code = 0;
        TPackedTime time = NoTime;
        if (LoadPunch(Stage, CardNo, CardUse, k)) {
            code = GetU16(PunchBuf, P::ControlCode);
            time = ReadPackedTime(PunchBuf, P::Time);
        }
        PutPunch(k - 1, code, time);
    }
    if (FindRecord(rkPunch, PunchKey(Stage, CardNo, CardUse, m_rows)) > 0)
        DeleteRecord(rkPunch);
    SetRunPunchCount(m_rows - 1);
}

// ---- split times

bool TRunSplitEditor::Open(qint32 runId)
{
    if (runId <= 0 || !LoadRunByNo(runId, true, true) || IsRecordDeleted(rkRun))
        return false;
    if (WarnClassWithoutCourse() != 0)
        return false;
    Stage = GetU16(RunBuf, R::Stage);
    RunId = runId;
    CompetitorId = GetU16(RunBuf, R::CompetitorId);
    CompetitorName = GetText(CompetitorBuf, CompetitorField::Name, 40);
    if (!LoadCourseOfRun() || CurrentCourse.Len <= 0)
        return false;
    m_len = CoursePositions();
    // The codes are copied, so the first column stays right when another course is loaded later.
    // Index 0 is unused, to match positions that count from 1.
    m_codes = QVector<int>(m_len + 1, 0);
    for (int p = 1; p <= m_len; ++p)
        m_codes[p] = CurrentCourse.Codes[size_t(p)];
    // The extra row is the finish: a course of 10 controls gives 11 rows, with the finish in row
    // 11.
    m_rows = m_len + 1;
    return true;
}

QString TRunSplitEditor::CellText(int col, int row) const
{
    if (col == 1) {
        if (row >= 1 && row <= m_len)
            return QString::number(m_codes[row]);
        if (row == m_len + 1)
            return GetLangText(QStringLiteral("Cíl"), QStringLiteral("Finish"));
        return QString();
    }
    // A split's control number is stored in one byte, so rows above 255 cannot have a split.
    if (row < 1 || row > 255 || !LoadSplit(Stage, RunId, row))
        return QString();
    switch (col) {
    case 2:
        return TrimmedTime(ReadPackedTime(SplitBuf, S::AbsTime));
    case 3:
        return NumberOrEmptyText(GetI32(SplitBuf, S::PlaceOnControl)).trimmed();
    case 4:
        return TrimmedTime(ReadPackedTime(SplitBuf, S::SplitTime));
    case 5:
        return NumberOrEmptyText(GetI32(SplitBuf, S::PlaceOnLeg)).trimmed();
    default:
        return QString();
    }
}

void TRunSplitEditor::SetCellText(int col, int row, const QString &text)
{
    if ((col != 2 && col != 4) || row < 1 || row > 255 || !LoadSplit(Stage, RunId, row))
        return;
    TPackedTime t;
    // Unlike in the punch editor, unreadable text clears the time instead of keeping it. Only this
    // one field changes; the other time and both places stay as stored.
    if (!TextToPackedTime(text, t) || PackedTimeToReal(t) == 0.0)
        t = NoTime;
    WritePackedTime(SplitBuf, col == 2 ? S::AbsTime : S::SplitTime, t);
    WriteRecordInPlace(rkSplit);
}

int TRunSplitEditor::AppendRow()
{
    if (!LoadRecordInPlace(rkRun, RunId) || IsRecordDeleted(rkRun))
        return 0;
    // The new number follows the run's punch count, not the rows shown. With 11 rows and a count
    // of 8 the split gets number 9 and the grid keeps its 11 rows.
    const int contNo = RunBuf[R::PunchCount] + 1;
    if (contNo > 255)
        return 0;
    RunBuf[R::PunchCount] = quint8(contNo);
    WriteRecordInPlace(rkRun);
    // SplitBuf still holds the split read last, so it is cleared before the new record is filled.
    ClearSplitRecord();
    SetI32(SplitBuf, S::RunId, RunId);
    SetU8(SplitBuf, S::ControlNo, quint8(contNo));
    AppendRecord(rkSplit);
    m_rows = qMax(m_rows, contNo);
    return contNo;
}

void TRunSplitEditor::DeleteRow(int row)
{
    if (row >= 1 && row <= 255 && FindRecord(rkSplit, SplitKey(Stage, RunId, row)) > 0)
        DeleteRecord(rkSplit);
    if (m_rows > 0)
        --m_rows;
}

// ---- paper card

void TPaperCard::Open(qint32 cardNo, int cardUse)
{
    CardNo = cardNo;
    CardUse = cardUse;
    Stage = CurrentStage;
    m_columns = qBound(2, int(GetU16(EventBuf, EventField::CardFieldsPerRow)), 20);
    m_boxCount = qBound(6, int(GetU16(EventBuf, EventField::CardFields)), 50);
    // Rounds up to whole rows: 23 fields in 5 columns give (23 - 1) / 5 + 1 = 5 rows. The grid
    // then has 25 boxes, more than the event's field count.
    m_gridRows = (m_boxCount - 1) / m_columns + 1;
    const int len = CoursePositions();
    m_boxes = QVector<TBox>(m_gridRows * m_columns + 1, TBox{});
    for (int b = 1; b < m_boxes.size() && b <= len; ++b) {
        TBox &box = m_boxes[b];
        box.Code = CurrentCourse.Codes[size_t(b)];
        // The code is kept even when the box stays blank, so BoxCode can return a code for which
        // BoxShown is false.
        if (box.Code >= 31 && box.Code <= 599 && LoadControl(Stage, box.Code)) {
            box.Shown = true;
            box.Points = ControlBuf[ControlField::Points];
            box.Pattern = GetText(ControlBuf, ControlField::PunchPattern, 3);
        }
    }
    // A punch ticks the first position of its code not ticked yet, so a
    // control visited twice ticks both of its boxes.
    for (int k = 1; k <= len && LoadPunch(Stage, CardNo, CardUse, k); ++k) {
        const int code = GetU16(PunchBuf, PunchField::ControlCode);
        for (int b = 1; b < m_boxes.size(); ++b) {
            // On a course 31, 45, 31 two punches of 31 tick boxes 1 and 3. A punch whose code has
            // no free box left ticks nothing.
            if (m_boxes[b].Shown && m_boxes[b].Code == code && !m_boxes[b].Ticked) {
                m_boxes[b].Ticked = true;
                break;
            }
        }
    }
}

int TPaperCard::BoxAt(int col, int row) const
{
    if (col < 1 || col > m_columns || row < 1 || row > m_gridRows)
        return 0;
    // Boxes are numbered row by row: with 5 columns, column 2 of row 3 is box 2 + 2 * 5 = 12.
    return col + (row - 1) * m_columns;
}

int TPaperCard::BoxCode(int box) const { return box >= 1 && box < m_boxes.size() ? m_boxes[box].Code : 0; }
bool TPaperCard::BoxShown(int box) const { return box >= 1 && box < m_boxes.size() && m_boxes[box].Shown; }
int TPaperCard::BoxPoints(int box) const { return BoxShown(box) ? m_boxes[box].Points : 0; }
QString TPaperCard::BoxPattern(int box) const { return BoxShown(box) ? m_boxes[box].Pattern : QString(); }
bool TPaperCard::Ticked(int box) const { return box >= 1 && box < m_boxes.size() && m_boxes[box].Ticked; }

// Only boxes that show a control can be ticked: a blank box (a map exchange,
// a box beyond the course) is no punch.
void TPaperCard::Toggle(int box)
{
    if (BoxShown(box))
        m_boxes[box].Ticked = !m_boxes[box].Ticked;
}

void TPaperCard::SetAll(bool ticked)
{
    // Blank boxes stay unticked even when all are ticked, so Store writes no punch for them.
    for (int b = 1; b < m_boxes.size(); ++b)
        m_boxes[b].Ticked = ticked && m_boxes[b].Shown;
}

int TPaperCard::Points() const
{
    int sum = 0;
    for (int b = 1; b < m_boxes.size(); ++b)
        if (m_boxes[b].Ticked)
            sum += m_boxes[b].Points;
    return sum;
}

void TPaperCard::Store()
{
    int k = 0;
    for (int b = 1; b < m_boxes.size(); ++b) {
        if (!m_boxes[b].Ticked)
            continue;
        ++k;
        if (LoadPunch(Stage, CardNo, CardUse, k)) {
            // Only the code is replaced; a punch that already had this number keeps its stored
            // time.
            SetU16(PunchBuf, PunchField::ControlCode, quint16(m_boxes[b].Code));
            WriteRecordInPlace(rkPunch);
        } else {
            AddPunchRecord(Stage, CardNo, CardUse, k, m_boxes[b].Code, 0);
        }
    }
    // Removes what an earlier, longer set of ticks left behind. With 3 boxes ticked and 5 punches
    // stored, 4 and 5 are deleted and the loop ends at the missing 6, so it relies on numbers
    // without gaps.
    for (int n = k + 1; n <= MaxCoursePositions; ++n) {
        if (FindRecord(rkPunch, PunchKey(Stage, CardNo, CardUse, n)) <= 0)
            break;
        DeleteRecord(rkPunch);
    }
}

} // namespace vesk
