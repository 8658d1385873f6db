/*
 * Turns a read card into the result of a run. SelectCompetitorForCard settles the card use;
 * ProcessCardReadout then finds the run by card number and use, or gives the card to a competitor
 * the user names, applies the start rules and passes the settled times to the punch check and the
 * run writer. Lookups leave what they find in shared buffers such as RunBuf, so the order of loads
 * matters: the next load replaces the record before it.
 */
#include "epunch/ReadoutProcessing.h"

#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/FinishTable.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/FinishQueueFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "epunch/CardLog.h"
#include "epunch/SiCard.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Desktop.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "results/PunchCheck.h"
#include "results/RunResult.h"
#include "epunch/EpunchPorts.h"
#include "foundation/FoundationPorts.h"
#include "platform/db/DbTypes.h"

#include <cmath>

namespace vesk {

namespace {

namespace R = RunField;
namespace E = EventField;
using tablesupport::GetTime;

bool IsNone(double t) { return t >= NoPunchTime; }
bool EventFlag(int offset) { return EventBuf[offset] != 0; }

constexpr int MaxCardUse = 9;
// The time of day a station writes into an empty finish record.
constexpr double EmptyFinishDayTime = 1019.26;

} // namespace

void PlayReadoutSound(const QString &name, qint32 cardNo)
{
    const QString folder = GetLanguageFolder(GetSoundsFolder());
    // A card number of 0 turns the spoken number off whatever the setting says; the no_check sound
    // is played that way.
    const bool speak = cardNo > 0 && ReadAppIniBool(QStringLiteral("VESK"), QStringLiteral("PlaySoundNumber"), false);
    PlaySoundFile(folder + QLatin1Char('/') + name, speak ? SND_SYNC : SND_ASYNC);
    if (speak)
        PlayNumberSounds(cardNo, folder);
}

// Probes each use for its first punch and does not stop at a gap: punches under uses 0 and 3 give
// a count of 2 and a highest use of 3. A highest use of 0 can also mean that nothing is stored, so
// test the count first.
int CountCardReadouts(qint32 cardNo, int &highestUse)
{
    int count = 0;
    highestUse = 0;
    for (int u = 0; u <= MaxCardUse; ++u) {
        if (FindRecord(rkPunch, PunchKey(CurrentStage, cardNo, u, 1)) > 0) {
            ++count;
            highestUse = u;
        }
    }
    return count;
}

// Each hit loads its run into the shared run buffer, so a run the caller had standing there is
// lost.
int CountCardRuns(qint32 cardNo, int &highestUse)
{
    int count = 0;
    highestUse = 0;
    for (int u = 0; u <= MaxCardUse; ++u) {
        if (LoadRunByCardUse(CurrentStage, cardNo, u)) {
            ++count;
            highestUse = u;
        }
    }
    return count;
}

int SelectCompetitorForCard(qint32 cardNo)
{
    if (!ReadAppIniBool(QStringLiteral("VESK"), QStringLiteral("ECardMultiUsage"), true))
        return 0;
    // Without the question, the use after the highest one with stored punches is tried: punches
    // under uses 0 and 1 give 2, a card without punches gives 0. When that use would be 10, or no
    // run carries the card with it, the list below decides.
    if (!EventFlag(E::AskMultipleCards)) {
        int highest = 0;
        const int use = CountCardReadouts(cardNo, highest) > 0 ? highest + 1 : 0;
        if (use <= MaxCardUse && LoadRunByCardUse(CurrentStage, cardNo, use))
            return use;
    }
    QStringList lines;
    int onlyUse = 0;
    for (int u = 0; u <= MaxCardUse; ++u) {
        if (!LoadRunByCardUse(CurrentStage, cardNo, u))
            continue;
        const int competitor = GetU16(RunBuf, R::CompetitorId);
        const QString start = PackedTimeToText(ReadPackedTime(RunBuf, R::StartTime));
        const QString className = ClassNameText(GetU16(RunBuf, R::ClassId));
        LoadCompetitor(competitor, false);
        // The use fills the first two characters and a space follows. The chosen line is turned
        // back into a use from its first three characters, so both places must change together.
        lines << PadLeft(QString::number(u), 2) + QLatin1Char(' ') + PadRight(className, 30) + QLatin1Char(' ')
                + start + QLatin1Char(' ') + GetText(CompetitorBuf, CompetitorField::Name, 40);
        onlyUse = u;
    }
    if (lines.size() == 1)
        return onlyUse;
    if (lines.isEmpty() || !EpunchPorts.ChooseTextFromList)
        return 0;
    const QString chosen = EpunchPorts.ChooseTextFromList(
        L("Vyber závodníka pro čip %d", "Select competitor for card %d").replace(QStringLiteral("%d"), QString::number(cardNo)),
        lines);
    bool ok = false;
    // A cancelled choice is an empty text; the conversion fails and the card falls back to use 0.
    const int use = chosen.left(3).trimmed().toInt(&ok);
    return ok && use >= 0 && use <= MaxCardUse ? use : 0;
}

namespace {

// Gives the card to the competitor's run of the stage and logs it; the run
// ID, or -1 (logged as zeros) when the competitor has no run there.
qint32 AssignCardToCompetitor(qint32 competitor, qint32 cardNo, int lane, int cardUse)
{
    const QString logFile = GetCardAssignLogFileName(lane, true);
    if (competitor > 0 && ReadDataBackCasEtaZav(CurrentStage, competitor)) {
        const qint32 runId = GetRecordId(rkRun);
        // Asked before the run is loaded for writing, so that only field changes stand between
        // LoadRecordInPlace and WriteRecordInPlace.
        const bool lent = IsRentalCard(cardNo);
        LoadRecordInPlace(rkRun, runId);
        SetI32(RunBuf, R::CardNo, cardNo);
        // The run carries the use its punches are stored under.
        RunBuf[R::CardUse] = quint8(cardUse);
        if (lent)
            RunBuf[R::CardLent] = 1;
        WriteRecordInPlace(rkRun);
        AppendJournalLine(logFile, CardAssignLogLine(FoundationPorts.ClockNow(), competitor, RunBuf[R::Leg], runId, cardNo));
        return runId;
    }
    AppendJournalLine(logFile, CardAssignLogLine(FoundationPorts.ClockNow(), 0, 0, 0, 0));
    return -1;
}

} // namespace

qint32 AssignUnknownCardByNumber(qint32 cardNo, int lane, int cardUse)
{
    // No punches are at hand to guess a class from, so the finder gets class 0, the same value
    // AssignUnknownCard passes when its guess is negative.
    const qint32 competitor = EpunchPorts.FindCompetitorForCard ? EpunchPorts.FindCompetitorForCard(0, cardNo) : 0;
    return AssignCardToCompetitor(competitor, cardNo, lane, cardUse);
}

qint32 AssignUnknownCard(qint32 cardNo, int lane, const TCardReadout &readout, int cardUse)
{
    int classId = 0;
    if (readout.CardNo > 0)
        classId = qMax(0, GuessClassFromPunches(readout));
    const qint32 competitor = EpunchPorts.FindCompetitorForCard ? EpunchPorts.FindCompetitorForCard(classId, cardNo) : 0;
    return AssignCardToCompetitor(competitor, cardNo, lane, cardUse);
}

bool StoreCardReadout(qint32 cardNo, const std::function<void()> &process)
{
    // A failure goes on to the desk, which keeps the card and logs the
    // change once (a failure met again at every tick is not logged again).
    Q_UNUSED(cardNo);
    process();
    return true;
}

qint32 ProcessCardReadout(qint32 cardNo, int cardUse, TReadoutQueueGrid *queue, double finish, int lane,
                          const TCardReadout &readout)
{
    int missing = 0, shortfall = 0;
    qint32 runId = LoadRunByCardUse(CurrentStage, cardNo, cardUse) ? GetRecordId(rkRun) : 0;
    if (runId <= 0) {
        PlayReadoutSound(QStringLiteral("unknown_card.wav"), cardNo);
        runId = AssignUnknownCard(cardNo, lane, readout, cardUse);
        // Everything below reads the run from RunBuf, so a run just assigned has to be loaded as
        // one found by its card would be.
        if (runId > 0)
            LoadRecordInPlace(rkRun, runId);
    }
    if (runId <= 0) {
        // A card nobody took is still handed on under run ID 0, with the finish and start from the
        // card itself, as there is no run to supply them.
        if (cardNo > 0) {
            const TRecordWriteBatch card(TWriteBatchKind::Whole);
            ComputeRunResult(0, cardNo, cardUse, readout, true, false, readout.Finish.Time, readout.Start.Time,
                             missing, shortfall);
        }
        return runId > 0 ? runId : -1;
    }
    // The run found by its card stands in the run buffer.
    const QString competitorId = QString::number(GetU16(RunBuf, R::CompetitorId));
    if (IsNone(finish))
        finish = GetTime(RunBuf, R::FinishTime);
    const double check = CardCheckTime(readout);
    double start = GetTime(RunBuf, R::StartTime);
    const double cardStart = readout.Start.Time;
    // The card's start wins when the run has none or when the event takes starts from cards;
    // otherwise the run's own start stays.
    if (!IsNone(cardStart) && (IsNone(start) || EventFlag(E::ReadStartFromCard)))
        start = cardStart;

    bool suspect = false;
    if (!EventFlag(E::ReadStartFromCard)) {
        // A missing time is as suspect as one too far from the start. With 5 allowed minutes a
        // difference of 5.05 passes and one of 6 does not. Either rule is enough, and the user is
        // asked once for both.
        if (EventFlag(E::CheckCardCheckTime)
            && (IsNone(check) || SubtractTimes(start, check) > EventBuf[E::CheckTimeMinutes] + 0.1))
            suspect = true;
        if (EventFlag(E::CheckCardStartTime)
            && (IsNone(cardStart) || SubtractTimes(start, cardStart) > EventBuf[E::StartTimeMinutes] + 0.1))
            suspect = true;
        if (suspect) {
            PlayReadoutSound(QStringLiteral("no_check.wav"), 0);
            TPackedTime startPacked;
            RealToPackedTime(startPacked, start);
            const QString question =
                FormatPercentS(L("Závodník %s odstartoval dříve nebo neorazil v prostoru startu, diskvalifikovat?",
                                        "Competitor %s started early or did not punch in start area, disqualify?"),
                               {competitorId})
                + QStringLiteral(" Check:") + RealTimeOrBlankText(check) + QStringLiteral(" Start: ")
                + PackedTimeToText(IsNone(start) ? NoTime : startPacked);
            // Yes keeps the suspicion, which becomes rsDisqualified below; another answer clears
            // it and the run is judged by its punches.
            suspect = MyMessageDlg(QString(), question, mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) == mrYes;
        }
    }

    bool noFinishPunch = false;
    if (EventFlag(E::ReadFinishFromCard) && !IsNone(readout.Finish.Time)) {
        const TClockTime zero{quint8(StageZeroHour(CurrentStage)), quint8(StageZeroMinute(CurrentStage)), 0, 0};
        // The mark is a time of day while the readout holds race times, so it is converted with
        // the stage's zero first: with zero at 10:00 it becomes 419.26. Comparing in hundredths
        // avoids a miss through floating-point rounding.
        const double mark = DayTimeToRaceTime24h(zero, EmptyFinishDayTime);
        if (TimeToHundredths(readout.Finish.Time) == TimeToHundredths(mark)) {
            MyMessageDlg(QString(),
                         FormatPercentS(L("Závodník %s neorazil cílovou jednotku",
                                                 "Competitor %s did not punch finish station"),
                                        {competitorId}),
                         mtInformation, mbOK);
            finish = NoPunchTime;
            noFinishPunch = true;
        }
    }

    // The card's punch, split and run rows commit together, or none of them.
    // A relay leg's run is written after them: it may ask about the start of
    // the next leg, and no lock is held while the user answers.
    const bool relayLeg = GetU16(RunBuf, R::TeamId) != 0;
    const int status = suspect || noFinishPunch ? rsDisqualified : 0;
    int result = 0;
    // Captures by reference, so it sees result, missing and shortfall as they are when it is
    // called. It must run after ComputeRunResult has filled them.
    const auto writeRun = [&] {
        WriteReadoutToRun(CurrentStage, runId, QString(), true, -1, shortfall, missing, result != rsMispunch, status,
                          finish, start, check);
    };
    {
        const TRecordWriteBatch card(TWriteBatchKind::Whole);
        result = ComputeRunResult(runId, cardNo, cardUse, readout, true, false, finish, start, missing, shortfall);
        if (!relayLeg)
            writeRun();
    }
    if (relayLeg)
        writeRun();

    if (queue) {
        if (EventFlag(E::ReadFinishFromCard)) {
            queue->AddQueueRow(runId, readout.Finish.Time);
        } else {
            // Here the queue rows already exist, and the run is bound to the row after the last
            // bound one: with position 4 filled it gets 5. The order in which cards are read
            // therefore decides the row. Without such a row the queue stays as it is, though the
            // result is already written.
            const int position = queue->FilledPosition() + 1;
            if (FindFinishQueueEntry(CurrentStage, queue->Lane(), 0, position)) {
                SetI32(FinishQueueBuf, FinishQueueField::RunId, runId);
                WriteRecordInPlace(rkFinishQueue);
                queue->SetFilledPosition(position);
                queue->SelectPosition(position);
            }
        }
    }
    return runId;
}

} // namespace vesk
