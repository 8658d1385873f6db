#pragma once
// The analysis run list: the runs a split-time analysis works on, one a line
// in fixed columns, kept sorted. The analysis views fill it by result; the
// runner choice replaces it with what the user picked, and the competitor
// form, the unknown-card window and the finish window take the first run
// from it.
//
// A line (columns from 1):
//   1-10  sort key, right-aligned
//   12-51 competitor name, padded to 40
//   53-67 RunKey(stage, team, leg, competitor), right-aligned in 15:
//         characters 6-9 of it the team, 10 the leg, 11-15 the competitor
#include "reportcore/ReportCore.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vesk {

struct TSelectedRun {
    qint32 CompetitorId = 0;
    qint32 TeamId = 0;
    int Leg = 0;
};

extern TSortedKeyList AnalRunList;

constexpr int AnalLineKeyWidth = 10;
constexpr int AnalLineNameWidth = 40;
constexpr int AnalLineRunKeyStart = 52; // 0-based column of the run key
constexpr int AnalLineRunKeyWidth = 15;

// One list line of the three parts.
QString AnalRunLine(const QString &sortKey, const QString &name, qint64 runKey);
// The run key of a line; -1 when the line holds none.
qint64 AnalLineRunKey(const QString &line);
// The parts of a line's run key; false for a line without one.
bool DecodeAnalLine(const QString &line, TSelectedRun &run);

// Refills AnalRunList with the runs of the class in CurrentStage: by result
// (runs without a time left out, result states after the times) or else in
// start order (relay runs by team number and leg). An unknown class leaves
// the list empty.
void FillAnalysisRunList(const QString &className, bool byResult);
// The first line decoded; false when the list is empty or the line broken.
bool GetSelectedRun(TSelectedRun &run);
// "team-leg" for a relay leg, else the competitor ID: what an ID box takes.
QString SelectedRunIdText(const TSelectedRun &run);
// False, after a message, when the class's course in CurrentStage has a free
// control order; true otherwise, also for an unknown class.
bool CheckAnalysisCourse(const QString &className);
// The classes running in CurrentStage, in the class index order.
QStringList AnalysisClassNames();

} // namespace vesk
