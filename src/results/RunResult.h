#pragma once
// The result of a run: the card's punches checked against the run's course
// with the split times, and the outcome written into the run: times, run time,
// mistakes, status, score points, the class's counters, the total over the
// stages, the next relay leg and the relay team's total, and the check of a
// patrol whose members run together.
#include "results/CardReadout.h"

#include <QString>
#include <QtGlobal>

namespace vesk {

// Times are race times (minutes.seconds); NoPunchTime (32000) leaves the
// start and the check as they are. runId 0: the run is found by its text
// (a competitor ID, or a team number, "-" and a leg). points -1 computes the
// points of a score class; status 0 means none. An absent run is left alone.
void WriteReadoutToRun(int stage, qint32 runId, const QString &runIdText, bool write, double points, int shortfall,
                       int missing, bool punchesPassed, int status, double finish, double start, double check);

// The start time of the run in the start queue (lane, status 1), NoPunchTime
// when it has no row there.
double StartTimeFromStartQueue(qint32 runId, int lane);
// Points of the controls of the last punch check, each position once.
double SumScorePoints();
// Points to deduct for a run time over the class's limit in the current stage.
double ScoreOvertimePenalty(const quint8 *cls, double runTime);
// The patrol's check; true when it passes. Writes the members' totals.
bool CheckTeamPunches(int stage, qint32 teamId);
// "<EventBasePath>.teamlog".
QString TeamLogFileName();

// Stores (storePunches) or reads back the card's punches, checks them
// against the run's course and stores the split times. 31950 when the run
// is mispunched, else 0. Run 0 only stores the punches.
int ComputeRunResult(qint32 runId, qint32 cardNo, int cardUse, const TCardReadout &readout, bool storePunches,
                     bool showMessage, double finish, double start, int &missing, int &shortfall);

// The card's check time as a race time: a SportIdent check punched before
// the zero time comes back from the 12- or 24-hour wrap as a negative time.
double CardCheckTime(const TCardReadout &readout);

} // namespace vesk
