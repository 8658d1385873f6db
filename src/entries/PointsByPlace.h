#pragma once
// Points by place in the class: the winner gets a number of points, each
// next runner of the class one less, with bonuses for the first three; in
// club mode only the first runners of each club score.
#include <QStringList>

namespace vesk {

// The ini section "CalculatePoints"; key names as stored.
struct TPointsSettings {
    int WinnersPoints = 93;
    int Bonus1stPlace = 7;
    int Bonus2stPlace = 3;
    int Bonus3rdPlace = 1;
    int WhoGetsPoints = 0;            // 0 all runners, 1 the first runners of each club
    int WinerPointsHow = 0;           // 0 as given, 1 clubs in the class times the multiplier
    int WinerPointsClubMultiplier = 2;
    int HowManyGetPoints = 2;         // runners of one club that score in club mode
};

TPointsSettings ReadPointsSettings();
void WritePointsSettings(const TPointsSettings &Settings);

// Places of the current stage are computed afresh, then every run of the
// current stage in the chosen classes (names, in this order) gets its
// Points. A run without a place or not competing gets 0 but keeps its
// position in the list. In club mode the club points list of the classes
// follows (EntriesPorts.ClubPointsReport).
void CalculatePointsInClasses(const TPointsSettings &Settings, const QStringList &Classes);

} // namespace vesk
