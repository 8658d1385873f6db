#include "analysis/RunSelection.h"

#include "datastore/ClubTable.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/RecordOffsets.h"
#include "datastore/TableSupport.h"

#include <algorithm>
#include <vector>

namespace vesk {

QStringList AnalysisRunList;

QString AnalysisRunLine(const TSelectedRun &run, const QString &shown)
{
    return QStringLiteral("%1;%2;%3;%4").arg(run.CompetitorId).arg(run.TeamId).arg(run.Leg).arg(shown);
}

bool GetSelectedRun(TSelectedRun &run)
{
    if (AnalysisRunList.isEmpty())
        return false;
    const QStringList parts = AnalysisRunList.first().split(QLatin1Char(';'));
    if (parts.size() < 3)
        return false;
    bool a = false, b = false, c = false;
    TSelectedRun r;
    r.CompetitorId = parts[0].toInt(&a);
    r.TeamId = parts[1].toInt(&b);
    r.Leg = parts[2].toInt(&c);
    if (!a || !b || !c || r.CompetitorId < 0 || r.TeamId < 0 || r.Leg < 0 || (r.CompetitorId == 0 && r.TeamId == 0))
        return false;
    run = r;
    return true;
}

QString SelectedRunIdText(const TSelectedRun &run)
{
    if (run.TeamId > 0 && run.Leg > 0)
        return QStringLiteral("%1-%2").arg(run.TeamId).arg(run.Leg);
    return QString::number(run.CompetitorId);
}

QStringList ClassRunLines(qint32 classId)
{
    struct TRow {
        QString name;
        QString line;
    };
    std::vector<TRow> rows;
    TKeepBuffer keepRun(rkRun);
    TKeepBuffer keepCompetitor(rkCompetitor);
    ForEachRecord(rkRun, [&](qint32) {
        if (GetU16(RunBuf, RunField::Stage) != CurrentStage || GetU16(RunBuf, RunField::ClassId) != classId)
            return true;
        TSelectedRun run;
        run.CompetitorId = GetU16(RunBuf, RunField::CompetitorId);
        run.TeamId = GetU16(RunBuf, RunField::TeamId);
        run.Leg = GetU8(RunBuf, RunField::Leg);
        QString name;
        QString club;
        {
            TKeepBuffer keep(rkRun);
            if (run.CompetitorId > 0 && LoadRecordInPlace(rkCompetitor, run.CompetitorId)) {
                name = GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed();
                club = ClubShortNameText(GetU16(CompetitorBuf, CompetitorField::ClubId)).trimmed();
            }
        }
        const QString shown = SelectedRunIdText(run).rightJustified(7) + QStringLiteral("  ") + name.leftJustified(30)
                              + QStringLiteral("  ") + club;
        rows.push_back({name, AnalysisRunLine(run, shown)});
        return true;
    });
    std::stable_sort(rows.begin(), rows.end(), [](const TRow &a, const TRow &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    QStringList lines;
    for (const TRow &r : rows)
        lines << r.line;
    return lines;
}

} // namespace vesk
