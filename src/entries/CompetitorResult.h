#pragma once
// The result of one run set by hand from the competitor form: a status
// (disqualified, did not finish, average, did not start), a new
// classification from the times, or a recalculation from the punches; every
// such change goes to the change log. Also the checks and the writing of the
// competitor's personal data that the form saves.
#include "datastore/PackedTime.h"

#include <QString>
#include <QtGlobal>

namespace vesk {

// The actions of the form's status buttons.
enum TResultAction {
    raDisqualified = 1,
    raDidNotFinish = 2,
    raAverage = 3,
    raDidNotStart = 4,
    raClassify = 5,
    raRecalculate = 6,
};

struct TChangeLogEntry {
    int Action = 0;
    qint32 IdComp = 0;
    int Leg = 0;
    qint32 IdRun = 0;
    TPackedTime Check = NoTime;
    TPackedTime Start = NoTime;
    TPackedTime Finish = NoTime;
    int Mistakes = 0;
    int Points = 0;
};

// The status an action stores: 31973, 31960, 31970, 32000; 0 for 5 and 6.
int ResultStatusOfAction(int action);

// The texts of the form's result boxes.
struct TResultFields {
    QString Check;
    QString Start;
    QString Finish;
    QString Points;
};

// Sets the result of the run by the action with the form's times and
// points; an empty time box is no time. False, with a warning, when a box
// holds no time or no number, or when the result cannot be written; nothing
// is changed then. The times read are left in the entry for the change log.
bool SetRunResultStatus(qint32 runId, int action, const TResultFields &fields, TChangeLogEntry &entry);

// Completes the entry from the run (competitor, leg, mistakes and points as
// stored now) and appends it to the lane's change log.
bool AppendResultChangeLog(int lane, qint32 runId, TChangeLogEntry entry);

// The personal data the form saves.
struct TCompetitorEdits {
    QString Name;
    QString ClubShortName;
    QString NatCode;
    QString Licence;
    QString ClassName;
    QString CardNo;
};
// Checks every box first (card number, class, club) and refuses with a
// warning naming it, writing nothing; then writes the competitor and run.
bool SaveCompetitorEdits(qint32 competitorId, qint32 runId, const TCompetitorEdits &edits);

// The points a paper card gives the run: the card's points less the
// overtime penalty of the run time, never below 0. Writes them into the run.
bool StorePaperCardPoints(qint32 runId, double cardPoints);

} // namespace vesk
