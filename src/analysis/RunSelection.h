#pragma once
// The analysis run list: the runners chosen for a split-time analysis, one a
// line. The runner choice fills it; the competitor form, the unknown-card
// window and the finish window take the first runner from it.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vesk {

struct TSelectedRun {
    qint32 CompetitorId = 0;
    qint32 TeamId = 0;
    int Leg = 0;
};

extern QStringList AnalysisRunList;

// A line of the list: competitor ID, team ID and leg, then what is shown.
QString AnalysisRunLine(const TSelectedRun &run, const QString &shown);
// The first line decoded; false when the list is empty or the line broken.
bool GetSelectedRun(TSelectedRun &run);
// "team-leg" for a relay leg, else the competitor ID: what an ID box takes.
QString SelectedRunIdText(const TSelectedRun &run);

// The runs of the class in the current stage as list lines, by name:
// "start number  name  club" shown.
QStringList ClassRunLines(qint32 classId);

} // namespace vesk
