/*
 * Connects the competitor windows to the punch check and result writing of the readout code
 * through hooks. Nothing is connected until InstallResultServices runs; both recheck hooks then
 * share one function.
 */
#include "epunch/ResultServices.h"

#include "entries/CompetitorResult.h"
#include "entries/RunPunches.h"
#include "epunch/CardLog.h"
#include "epunch/ClassRankLists.h"
#include "epunch/ReadoutProcessing.h"
#include "epunch/RunResult.h"
#include "foundation/TimeUtils.h"

namespace vesk {

namespace {

// Passes an empty readout, and false where card processing passes true, so the punches already
// stored are checked. The shortfall is dropped.
int CheckStoredPunches(qint32 runId, qint32 cardNo, int cardUse, double finish, double start, int &missing)
{
    int shortfall = 0;
    return ComputeRunResult(runId, cardNo, cardUse, TCardReadout(), false, false, finish, start, missing, shortfall);
}

} // namespace

void InstallResultServices()
{
    RecheckRunPunchesHook = CheckStoredPunches;
    ResultServices.CheckRun = CheckStoredPunches;
    ResultServices.WriteResult = [](int stage, qint32 runId, double points, int missing, int status, double finish,
                                    double start, double check) {
        // The hook carries no shortfall and no punch verdict, so 0 and true are filled in.
        WriteReadoutToRun(stage, runId, QString(), true, points, 0, missing, true, status, finish, start, check);
    };
    ResultServices.PlaceInClass = GetPlaceInClass;
    ResultServices.OvertimePenalty = ScoreOvertimePenalty;
    ResultServices.AppendChangeLog = [](int lane, const TChangeLogEntry &e) {
        return AppendChangeLogLine(lane, ChangeLogLine(ClockNow(), e.Action, e.IdComp, e.Leg, e.IdRun, e.Check, e.Start,
                                                       e.Finish, e.Mistakes, e.Points));
    };
}

} // namespace vesk
