/*
 * Changes competitors, runs and classes for registration on race day: draw settings, cancelled and
 * added places, moved starts, card assignment and numbering. The functions work on the shared
 * buffers ClassBuf, CompetitorBuf and RunBuf, in the order load, change, write back. A load
 * replaces what its buffer held, so a record is loaded again after a dialog or a helper that may
 * have used the buffer. Commands that concern a whole competitor walk the stages from 1 to
 * StageCount and skip those without an individual run.
 */
#include "entries/Registration.h"

#include "courses/EditorCells.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "entries/StartDraw.h"
#include "entries/ZavGridRules.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/VeskConfig.h"

namespace vesk {

namespace K = ClassField;
namespace R = RunField;
namespace P = CompetitorField;

namespace {

// A deleted class counts as missing. On success the class is in ClassBuf, ready for
// WriteRecordInPlace.
bool LoadClass(qint32 classId)
{
    return classId > 0 && LoadRecordInPlace(rkClass, classId) && !IsRecordDeleted(rkClass);
}

// Any answer other than Yes, such as closing the dialog, counts as No.
bool Ask(const QString &text)
{
    return MyMessageDlg(QString(), text, mtConfirmation, mbYes | mbNo) == mrYes;
}

bool LoadRunByKey(qint64 runKey)
{
    if (FindRecord(rkRun, runKey) <= 0)
        return false;
    ReadRecordInPlace(rkRun);
    return true;
}

} // namespace

bool ReadClassDrawSettings(qint32 classId, TClassDrawSettings &settings)
{
    TKeepBuffer keep(rkClass);
    if (!LoadClass(classId))
        return false;
    const int s = CurrentStage;
    settings.FirstStart = GetReal(ClassBuf, K::FirstStart(s));
    settings.Interval = GetReal(ClassBuf, K::StartInterval(s));
    settings.FirstStartNo = GetU16(ClassBuf, K::FirstStartNo(s));
    // The vacant count and placing have no stage index: they are one value for the class, while
    // the start times, start number, draw method and map count belong to the stage.
    settings.VacantCount = GetU16(ClassBuf, K::VacantCount);
    settings.VacantPlacing = GetU16(ClassBuf, K::VacantPlacing);
    settings.DrawMethod = ClassBuf[K::DrawMethod(s)];
    settings.MapCount = GetU16(ClassBuf, K::MapCount(s));
    return true;
}

void StoreClassDrawSettings(qint32 classId, const TClassDrawSettings &settings)
{
    TKeepBuffer keep(rkClass);
    if (!LoadClass(classId))
        return;
    const int s = CurrentStage;
    SetReal(ClassBuf, K::FirstStart(s), settings.FirstStart);
    SetReal(ClassBuf, K::StartInterval(s), settings.Interval);
    // The values are limited before they are narrowed to 16 bits; otherwise 70000 would be stored
    // as 4464. MapCount is read by ReadClassDrawSettings but not written here.
    SetU16(ClassBuf, K::FirstStartNo(s), quint16(qBound(0, settings.FirstStartNo, 65535)));
    SetU16(ClassBuf, K::VacantCount, quint16(qBound(0, settings.VacantCount, 65535)));
    SetU16(ClassBuf, K::VacantPlacing, quint16(qBound(1, settings.VacantPlacing, 4)));
    ClassBuf[K::DrawMethod(s)] = quint8(qBound(1, settings.DrawMethod, 9));
    WriteRecordInPlace(rkClass);
}

bool LoadCompetitorRunOfStage(qint32 competitorId)
{
    if (competitorId <= 0 || !LoadRunByParts(CurrentStage, 0, 0, competitorId))
        return false;
    // The run is loaded first and kept while the competitor is read, since callers expect both
    // buffers filled.
    TKeepBuffer keep(rkRun);
    return LoadCompetitor(competitorId, false);
}

bool CancelRegistration(qint32 competitorId)
{
    if (!LoadCompetitor(competitorId, false))
        return false;
    const QString name = GetText(CompetitorBuf, P::Name, 40);
    if (!Ask(FormatPercentS(GetLangText("Odhlásit závodníka č. %s %s?", "Cancel registration for competitor No. %s %s?"),
                            {QString::number(competitorId), name})))
        return false;
    // CompetitorBuf is shared and a dialog has been open since the first load, so the record is
    // read afresh before it is changed.
    LoadCompetitor(competitorId, false);
    SetText(CompetitorBuf, P::Name, 40, VacantName);
    SetU16(CompetitorBuf, P::ClubId, quint16(NoClubId));
    SetText(CompetitorBuf, P::NatCode, 10, QString());
    SetI32(CompetitorBuf, P::Licence, 7);
    SetU16(CompetitorBuf, P::Ranking, 0);
    WriteRecordBack(rkCompetitor);
    // The runs themselves stay, with their class and start time, so the vacant place can be given
    // to somebody else; only the card goes.
    for (int s = 1; s <= StageCount(); ++s) {
        if (!LoadRunByParts(s, 0, 0, competitorId))
            continue;
        SetI32(RunBuf, R::CardNo, 0);
        SetU8(RunBuf, R::CardLent, 0);
        WriteRecordBack(rkRun);
    }
    return true;
}

qint32 AddNewPlace(qint32 classId)
{
    if (!Ask(GetLangText("Přidat nového závodníka ?", "Add a new competitor ?")))
        return 0;
    const bool toBeginning = Ask(GetLangText("Na začátek kategorie ?", "To beginning of class ?"));
    return AddNewPlaceAt(classId, toBeginning);
}

qint32 AddNewPlaceAt(qint32 classId, bool toBeginning)
{
    if (!LoadClass(classId))
        return 0;
    // The competitor must exist before the loop, which finds the new runs by this ID and only sets
    // their start times.
    const qint32 competitorId = AddCompetitor(0, 0, 0, QString(), 4, classId);
    for (int s = 1; s <= StageCount(); ++s) {
        // ClassBuf is loaded anew for each stage, so that every change is made to the class as
        // last written.
        if (!LoadClass(classId))
            break;
        const double interval = GetReal(ClassBuf, K::StartInterval(s));
        // With a first start of 10.00 and an interval of 2.00, a place at the beginning starts at
        // 8.00. The class's first start becomes 8.00 too, so the next place added there gets 6.00.
        const double t = toBeginning ? SubtractTimes(GetReal(ClassBuf, K::FirstStart(s)), interval)
                                     : AddTimes(GetReal(ClassBuf, K::LastStart(s)), interval);
        SetReal(ClassBuf, toBeginning ? K::FirstStart(s) : K::LastStart(s), t);
        WriteRecordInPlace(rkClass);
        if (LoadRunByParts(s, 0, 0, competitorId)) {
            TPackedTime start;
            RealToPackedTime(start, t);
            WritePackedTime(RunBuf, R::StartTime, start);
            WriteRecordBack(rkRun);
        }
    }
    return competitorId;
}

void MoveRunStarts(const QList<qint64> &runKeys, int minutes)
{
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    for (const qint64 key : runKeys) {
        if (!LoadRunByKey(key) || !GetU8(RunBuf, R::Runs))
            continue;
        TPackedTime start = ReadPackedTime(RunBuf, R::StartTime);
        // A run without a start time keeps none.
        if (IsNoTime(start))
            continue;
        // The sum is formed as int and limited before narrowing. The upper limit stays one below
        // NoTimeMinutes, so a late start cannot turn into the mark for no time. The seconds are
        // untouched.
        start.Minutes = qint16(qBound(-32000, start.Minutes + minutes, NoTimeMinutes - 1));
        WritePackedTime(RunBuf, R::StartTime, start);
        WriteRecordInPlace(rkRun);
    }
}

bool RegisterCardForRun(qint64 runKey, qint32 cardNo)
{
    if (cardNo <= 0 || !LoadRunByKey(runKey))
        return false;
    // The ID is taken out now because the stage loop below overwrites RunBuf.
    const qint32 competitorId = GetU16(RunBuf, R::CompetitorId);
    if (!LoadCompetitor(competitorId, false))
        return false;
    bool filled = false;
    const QString name = GetText(CompetitorBuf, P::Name, 40);
    if ((name.trimmed().isEmpty() || IsVacantName(name)) && VeskConfig.DBSearchType == 1
        && FillCompetitorFromArchive(cardNo)) {
        WriteRecordBack(rkCompetitor);
        filled = true;
    }
    for (int s = 1; s <= StageCount(); ++s) {
        if (!LoadRunByParts(s, 0, 0, competitorId))
            continue;
        int use = 0;
        // A stage that refuses the card is skipped; the others can still take it.
        if (!CheckCardReuse(s, cardNo, use))
            continue;
        // RunBuf is shared with the check, so the run is loaded again before it is changed.
        LoadRunByParts(s, 0, 0, competitorId);
        SetI32(RunBuf, R::CardNo, cardNo);
        SetU8(RunBuf, R::CardUse, quint8(use));
        SetU8(RunBuf, R::CardLent, IsRentalCard(cardNo));
        WriteRecordBack(rkRun);
    }
    // The result speaks only of the archive: false does not mean that no stage took the card.
    return filled;
}

void SetClassNumbers(const QList<qint64> &runKeys, qint32 classId)
{
    // The class's numbers are written in one batch.
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    qint32 number = 0;
    {
        TKeepBuffer keep(rkClass);
        if (!LoadClass(classId))
            return;
        number = GetU16(ClassBuf, K::FirstStartNo(CurrentStage));
    }
    // The list of missing numbers is held from here to FreeMissingBibs. The return for a missing
    // class lies before this line, so it leaves nothing to free.
    LoadMissingBibs();
    int position = 0;
    for (const qint64 key : runKeys) {
        // A run that cannot be found still uses up a place in the class, but no start number.
        ++position;
        if (!LoadRunByKey(key))
            continue;
        SetU16(RunBuf, R::NoInClass, quint16(position));
        // The start number belongs either to the competitor or to the run. In the first case the
        // run is kept while the competitor is loaded and written, because RunBuf already holds the
        // new place in the class and is written at the end of the pass.
        if (StartNoPerCompetitor()) {
            TKeepBuffer keep(rkRun);
            if (LoadCompetitor(GetU16(RunBuf, R::CompetitorId), false)) {
                SetStartNoText(QString::number(number));
                WriteRecordBack(rkCompetitor);
            }
        } else {
            SetStartNoText(QString::number(number));
        }
        // With a first number of 100 and 101 listed as missing, two rows get 100 and 102.
        number = NextFreeBib(number);
        WriteRecordBack(rkRun);
    }
    FreeMissingBibs();
}

} // namespace vesk
