/*
 * Supplies the titles and texts of a grid with one row per stage of a competitor, and stores what
 * is typed into its cells. Reading and storing both find the run from competitor and stage and
 * work in RunBuf. A store takes the old fee where the column affects one, changes the field,
 * writes the run and then books the fee against the old amount. Input that is refused leaves
 * through an early return, before that write and booking.
 */
#include "entries/CompetitorStages.h"
#include "entries/ZavGridRules.h"

#include "courses/EditorCells.h"
#include "courses/RecordList.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EntryChecks.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "foundation/BitUtils.h"
#include "foundation/Lang.h"
#include "courses/CoursesPorts.h"

#include <algorithm>

namespace vesk {

namespace R = RunField;

namespace {

QString NumberOrEmpty(qint64 n) { return n == 0 ? QString() : QString::number(n); }

bool LoadStageRun(qint32 competitorId, int stage) { return LoadRunByParts(stage, 0, 0, competitorId); }

// The class chosen for a typed name: found by name, else picked from the
// list; 0 when none.
qint32 ClassForText(const QString &text)
{
    const qint32 found = FindClassByName(text.trimmed());
    if (found > 0)
        return found;
    if (!CoursesPorts.ShowRecordList)
        return 0;
    // The selection is cleared before the list is shown, so closing it without a choice does not
    // return a class picked earlier.
    ClearRecordListSelection(rkClass);
    CoursesPorts.ShowRecordList(GetLangText("Vyber kategorii", "Select class"), rkClass);
    return SelectedClassRecord;
}

} // namespace

QString StageColumnTitle(int col)
{
    switch (col) {
    case scStage: return GetLangText("ETAPA", "STAGE");
    case scRun: return GetLangText("BĚŽÍ", "RUN");
    case scClass: return GetLangText("KATEG.", "CLASS");
    case scCard: return GetLangText("ČIP", "CARD");
    case scLent: return GetLangText("PŮJČ.", "LENT");
    case scStartNo: return GetLangText("ST.Č.", "ST.NO");
    case scStart: return GetLangText("START", "START");
    case scWildCard: return GetLangText("Div.k.", "Wi.C.");
    case scSet: return GetLangText("Nast.", "Set");
    case scSet2: return GetLangText("Nast.2", "Set2");
    case scGroup: return GetLangText("Skup.", "Group");
    case scNotCompeting: return GetLangText("Mimo p.", "No O.");
    default: return QString();
    }
}

QString StageRunCellText(qint32 competitorId, int stage, int col)
{
    // The stage number needs no run, so it is answered before anything is loaded.
    if (col == scStage)
        return QString::number(stage);
    // Without a run for the stage the buffer is cleared, or the cells would show values of the run
    // loaded before.
    const bool exists = LoadStageRun(competitorId, stage);
    if (!exists)
        ClearRecord(rkRun);
    switch (col) {
    case scRun: return BoolToText(GetU8(RunBuf, R::Runs) != 0);
    case scClass: return exists ? ClassNameText(GetU16(RunBuf, R::ClassId)) : QString();
    case scCard: return NumberOrEmpty(GetI32(RunBuf, R::CardNo));
    case scLent: return BoolToText(GetU8(RunBuf, R::CardLent) != 0);
    case scStartNo:
        if (StartNoPerCompetitor()) {
            // The number belongs to the competitor here, so that record is loaded. The keeper
            // guards CompetitorBuf, because showing a cell should not change which competitor
            // other code has loaded.
            TKeepBuffer keep(rkCompetitor);
            LoadCompetitor(competitorId, false);
            return CompetitorStartNoText();
        }
        return CompetitorStartNoText();
    case scStart: return PackedTimeToText(ReadPackedTime(RunBuf, R::StartTime));
    case scWildCard: return NumberOrEmpty(GetU8(RunBuf, R::WildCard));
    case scSet: return NumberOrEmpty(GetI32(RunBuf, R::StartReq));
    case scSet2: return NumberOrEmpty(GetI32(RunBuf, R::StartReq2));
    case scGroup: return NumberOrEmpty(GetU8(RunBuf, R::StartGroup));
    case scNotCompeting: return BoolToText(GetU8(RunBuf, R::NotCompeting) != 0);
    default: return QString();
    }
}

void StoreStageRunCell(qint32 competitorId, int stage, int col, const QString &text)
{
    // The stage column cannot be edited, and columns outside the grid or a missing competitor are
    // ignored.
    if (col <= scStage || col >= scColumnCount || competitorId <= 0)
        return;
    if (!LoadStageRun(competitorId, stage)) {
        // A competitor without a run in this stage gets one with class 0, which is then loaded by
        // the same stage and competitor. If it still cannot be found, nothing more is done.
        StoreRunClass(stage, 0, 0, competitorId, 0);
        if (!LoadStageRun(competitorId, stage))
            return;
    }
    const int teamId = GetU16(RunBuf, R::TeamId);
    const int leg = GetU8(RunBuf, R::Leg);
    // The old fee has to be taken while the stored run is unchanged; after the write it would
    // already be the new one. Lending affects the card rental fee, running and class the entry
    // fee.
    double feeBefore = 0;
    if (col == scLent)
        feeBefore = CardRentalFee(competitorId, teamId, leg);
    else if (col == scRun || col == scClass)
        feeBefore = ZjistiVklad(competitorId);
    // The fee functions may have left another record in RunBuf, so the run is loaded again before
    // its field is set.
    LoadStageRun(competitorId, stage);

    switch (col) {
    case scRun: SetU8(RunBuf, R::Runs, TextToBool(text)); break;
    case scLent: SetU8(RunBuf, R::CardLent, TextToBool(text)); break;
    case scNotCompeting: SetU8(RunBuf, R::NotCompeting, TextToBool(text)); break;
    case scClass: {
        const qint32 classId = ClassForText(text);
        if (classId <= 0)
            return;
        // Choosing a class can open the record list, so the run is loaded again before the id goes
        // in.
        LoadStageRun(competitorId, stage);
        SetU16(RunBuf, R::ClassId, quint16(classId));
        break;
    }
    case scCard: {
        qint64 card = 0;
        // The upper limit is the largest value the 32-bit card field can hold.
        if (!CellWholeNumber(text, 0, 0x7FFFFFFF, GetLangText(QStringLiteral("číslo e-karty"), QStringLiteral("e-card No")),
                             card))
            return;
        int use = 0;
        // Card number 0 means no card and skips the reuse check. For any other number the check
        // can refuse it, and otherwise supplies the use that is stored with it.
        if (card != 0 && !CheckCardReuse(stage, qint32(card), use))
            return;
        LoadStageRun(competitorId, stage);
        SetI32(RunBuf, R::CardNo, qint32(card));
        SetU8(RunBuf, R::CardUse, quint8(use));
        break;
    }
    case scStartNo: {
        // Both records are loaded, since the start number may belong to either. The run is written
        // at the end in any case, the competitor only when it holds the number.
        LoadCompetitor(competitorId, false);
        LoadStageRun(competitorId, stage);
        SetStartNoText(text);
        // Numbers kept per competitor live in its record.
        if (StartNoPerCompetitor())
            WriteRecordBack(rkCompetitor);
        break;
    }
    case scStart: {
        // An empty cell clears the start time, while text that is no time leaves the stored one as
        // it was.
        TPackedTime start = NoTime;
        if (!text.trimmed().isEmpty() && !TextToPackedTime(text, start)) {
            return;
        }
        WritePackedTime(RunBuf, R::StartTime, start);
        break;
    }
    case scWildCard:
    case scGroup: {
        // These fields are single bytes, so 300 is stored as 255 and -4 as 0 instead of wrapping
        // around.
        const qint64 n = std::clamp<qint64>(tablesupport::RoundedNumber(text), 0, 255);
        SetU8(RunBuf, col == scWildCard ? R::WildCard : R::StartGroup, quint8(n));
        break;
    }
    case scSet:
    case scSet2: {
        // The limits keep the number within the 32-bit field before it is narrowed.
        const qint64 n = std::clamp<qint64>(tablesupport::RoundedNumber(text), -0x7FFFFFFF, 0x7FFFFFFF);
        SetI32(RunBuf, col == scSet ? R::StartReq : R::StartReq2, qint32(n));
        break;
    }
    default: return;
    }
    WriteRecordBack(rkRun);

    // Booking comes after the write, so that the new fee is worked out from the stored run and set
    // against feeBefore.
    if (col == scLent)
        BookCardRentalFee(competitorId, teamId, leg, feeBefore);
    else if (col == scRun || col == scClass)
        ZapsatVkladJedn(competitorId, feeBefore);
}

} // namespace vesk
