#pragma once
// The commentator's view of one class: the result list with the places that
// can no longer change marked, and where a followed runner would stand now.
#include <QString>
#include <QStringList>

namespace vesk {

struct TCommentatorQuery {
    qint32 ClassId = 0;
    bool Relay = false; // the class runs more than one leg in the stage
    int Leg = 1;
    bool Total = false; // results of the whole event instead of the stage
};

// The result lines of the class ("ppp.rrrrrrrrrr club name"); false with the
// warning when another routine holds the busy word. raceTime is the current
// race time (minutes.seconds).
bool RefreshClassResults(const TCommentatorQuery &query, double raceTime, QStringList &lines);

// Result column of a line (characters 5-14) as a number; 0 when it is none.
double CommentatorLineResult(const QString &line);

// The followed runner, looked up in the current stage by start number or
// competitor ID; false (with "Competitor not found") when there is no run.
struct TFollowed {
    qint32 RunId = 0;
    qint32 ClassId = 0;
    double Start = 0;
    double EarlierTotal = 0;
    QString Name; // club short name + " " + name
};
bool FindFollowed(bool byId, const QString &number, bool total, TFollowed &followed);
// The running time of the followed runner at raceTime.
double FollowedRunningTime(const TFollowed &followed, bool total, double raceTime);
// The line the runner would stand on now: the first whose result is greater
// than the running time or none (0-based; -1 for an empty list).
int FollowedLine(const QStringList &lines, double running);

} // namespace vesk
