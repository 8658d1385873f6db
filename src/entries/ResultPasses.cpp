/*
 * Ranks the current stage's results and writes places, totals and a relay team's reached leg back
 * into the records. The stage ranking walks a sorted list of run keys, restarts the places at each
 * new class and stores each place as it goes. Pass 1 ranks by run time and also stores the totals
 * by which pass 2 ranks, so it has to run first. Records travel through shared buffers such as
 * RunBuf and ClassBuf, so a run must be found again after a call that loads other runs.
 */
#include "entries/ResultPasses.h"

#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/SplitPlaces.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "platform/db/DbTable.h"
#include "reportcore/ReportCore.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace vesk {

namespace {

double TimeField(const quint8 *rec, int off) { return PackedTimeToReal(ReadPackedTime(rec, off)); }

// The run a key names: the competitor ID (individual) or the run key (relay)
// from character 14 on.
bool FindRunOfKey(const QString &key, bool relay)
{
    // A relay key carries the whole 15-character run key. An individual key carries only the
    // five-character competitor ID, so the run key is rebuilt with the current stage, team 0 and
    // leg 0.
    const qint64 runKey = relay ? key.mid(13, 15).trimmed().toLongLong()
                                : RunKey(CurrentStage, 0, 0, key.mid(13, 5).trimmed().toLongLong());
    if (FindRecord(rkRun, runKey) <= 0)
        return false;
    ReadRecordInPlace(rkRun);
    return true;
}

// For relays n is the leg to rank; for individual runs it only appears in the progress title. Pass
// 1 turns RunTime into Place and refreshes the totals, any other pass turns TotalTime into
// TotalPlace.
void StagesPass(int n, int pass, bool relay, bool resetsLegs)
{
    ProgressStart(QString::number(n) + QLatin1Char('.') + GetLangText(QStringLiteral("Etapa"), QStringLiteral("Stage")) +
                      QStringLiteral(" (") + QString::number(pass) + QLatin1Char(')'),
                  RecordCount(rkRun) + RecordCount(rkCompetitor));
    TProgressGuard progress;
    TSortedKeyList keys;
    int counter = 0;
    BuildRunList(0, pass, 0, relay ? n : 0, keys, CurrentStage, counter, nullptr);
    TTieRanker ranker;
    QString classNo;
    const int timeField = pass == 1 ? RunField::RunTime : RunField::TotalTime;
    const int placeField = pass == 1 ? RunField::Place : RunField::TotalPlace;
    for (const QString &key : keys.Items()) {
        ProgressStep(++counter);
        // The first three characters of a key are the class number. ClassBuf has to follow it,
        // because CompetitorTotalTime below is given the class from there.
        if (key.left(3) != classNo) {
            classNo = key.left(3);
            ranker.Restart();
            LoadRecord(rkClass, classNo.trimmed().toInt());
        }
        if (!FindRunOfKey(key, relay))
            continue;
        const double time = TimeField(RunBuf, timeField);
        SetI32(RunBuf, placeField, ranker.Place(time, false));
        // The place is written before the totals are worked out, since those reuse RunBuf and the
        // place would be lost.
        WriteRecordInPlace(rkRun);
        if (pass != 1)
            continue;
        const qint32 competitor = GetU16(RunBuf, RunField::CompetitorId);
        const qint32 team = GetU16(RunBuf, RunField::TeamId);
        const int leg = RunBuf[RunField::Leg];
        double points = 0;
        qint32 mistakes = 0;
        const double total = relay ? TeamTotalTime(CurrentStage, team, leg)
                                   : CompetitorTotalTime(CurrentStage, competitor, ClassBuf, points, mistakes);
        // The total routines use the run buffer: find the run again.
        if (!FindRunOfKey(key, relay))
            continue;
        TPackedTime t;
        RealToPackedTime(t, StripSortOffset(total));
        WritePackedTime(RunBuf, RunField::TotalTime, t);
        SetI16(RunBuf, RunField::TotalMistakes, qint16(relay ? 0 : mistakes));
        SetFloat(RunBuf, RunField::TotalPoints, relay ? 0.0f : float(points));
        WriteRecordInPlace(rkRun);
        if (relay) {
            const bool started = ReadPackedTime(RunBuf, RunField::StartTime).Minutes != NoTimeMinutes;
            // From leg 1 on the reached leg is set anew, so a start time
            // taken away since an earlier pass takes the team back.
            if ((started || (resetsLegs && n == 1)) && LoadRecordInPlace(rkTeam, team)) {
                // With legs 1 to 3 calculated and no start time on leg 3, the value goes to 1,
                // then 2, and stays 2. Without a start on leg 1 it becomes 0 first.
                TeamBuf[TeamField::FinishedLegs] = quint8(started ? n : 0);
                WriteRecordInPlace(rkTeam);
            }
        }
    }
}

} // namespace

void CalculatePlaces()
{
    TRecordWriteBatch batch; // every split's places may be written back
    const int count = RecordCount(rkSplit);
    int shown = 0;
    TProgressGuard progress;
    // The callback compares the pass with the one last shown and opens a new progress bar when it
    // changes; 0 means that none has been opened yet.
    StoreSplitPlaces([&shown, count](int pass, int row) {
        if (pass != shown) {
            if (shown != 0)
                ProgressStop();
            shown = pass;
            ProgressStart(GetLangText(QStringLiteral("Přepočet umístění mezičasů"),
                                      QStringLiteral("Calcutating split-times places")) +
                              QLatin1Char(' ') + QString::number(pass),
                          count);
        }
        ProgressStep(row);
    });
}

void CalculateStages(qint32 First, qint32 Last, quint8 Mode)
{
    const bool relay = Mode == 1;
    if (First == 0)
        First = 1;
    if (Last == 0) {
        if (relay) {
            QString answer = QStringLiteral("1");
            if (!MyInputQuery(GetLangText(QStringLiteral("Do úseku"), QStringLiteral("Till leg")), QString(), answer))
                return;
            try {
                Last = qint32(StrToIntRound(answer));
            } catch (const std::exception &) {
                // Text that is no number ends like an entered 0: the command returns and nothing
                // is written.
                Last = 0;
            }
            if (Last <= 0)
                return;
        } else {
            Last = CurrentStage;
        }
    }
    if (Last < First)
        return;
    // Every run's places are written back: one batch joins those writes
    // into short transactions instead of a commit per run.
    TRecordWriteBatch batch;
    if (!relay) {
        // Every number works on the current stage alike: pass 1 once, and
        // the total places when the range reaches a second number.
        StagesPass(First, 1, false, false);
        if (Last >= 2)
            StagesPass(Last, 2, false, false);
        return;
    }
    for (qint32 n = First; n <= Last; ++n) {
        StagesPass(n, 1, true, First == 1);
        // Leg 1 gets no total places. For legs 1 to 3 the order is leg 1 pass 1, leg 2 passes 1
        // and 2, leg 3 passes 1 and 2.
        if (n != 1)
            StagesPass(n, 2, true, false);
    }
}

} // namespace vesk
