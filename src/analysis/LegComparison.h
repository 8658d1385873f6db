#pragma once
// The comparison of one leg (from one point object to the next) across the
// runs of the current stage, of one class or of all: every run whose course
// holds the leg, ranked by its time on it.
#include <QString>
#include <QStringList>
#include <vector>

namespace vesk {

struct TLegComparison {
    // Sorted lines: leg time (6), course title (30), name (the event's name
    // width), club short name and registration code.
    QStringList Lines;
    // Per line the grid's cells: number, time, loss, percent, class, name,
    // club.
    std::vector<QStringList> Rows;
    // Per line the loss in whole per cent against the best.
    std::vector<int> Percent;
};

// False, after the message "Control %s not found" naming the first missing
// point object (its number as the text given), when either is missing in
// the current stage. An empty class name with allClasses false matches no
// run.
bool CompareLegs(int from, int to, bool allClasses, const QString &className, TLegComparison &out);

} // namespace vesk
