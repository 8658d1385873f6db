/*
 * Gives the runs of the chosen classes points that fall by one from the winner down, using
 * settings kept in the ini file. CalculatePointsInClasses first recomputes the places, builds one
 * sorted run list for the classes and hands each class's part to CalculateClassPoints, which
 * writes the result into every run it finds. The record buffers are shared, so a run has to be
 * read into RunBuf before its fields are used. When clubs score, the club report runs last, on
 * points already stored.
 */
#include "entries/PointsByPlace.h"

#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunResultFields.h"
#include "entries/EntryCommands.h"
#include "entries/ResultPasses.h"
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "reportcore/ReportCore.h"
#include "entries/EntriesPorts.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace vesk {

namespace {

const QString Section = QStringLiteral("CalculatePoints");

// The club of a competitor (0 when the record is missing).
qint32 ClubOfCompetitor(qint32 competitorId)
{
    if (competitorId <= 0 || !LoadRecord(rkCompetitor, competitorId))
        return 0;
    return GetU16(CompetitorBuf, CompetitorField::ClubId);
}

// The tally key of a club: its short name padded to 10.
QString ClubTallyKey(qint32 clubId)
{
    // A missing club yields ten spaces, so all runners without a club share one tally.
    QString name;
    if (clubId > 0 && LoadRecord(rkClub, clubId))
        name = GetText(ClubBuf, ClubField::ShortName, 10);
    return name.leftJustified(10, QLatin1Char(' '), true);
}

// The competitor number sits right-justified in the last five characters of a list key: a key
// ending in "  123" gives 123.
qint32 CompetitorOfKey(const QString &key) { return key.right(5).trimmed().toInt(); }

} // namespace

TPointsSettings ReadPointsSettings()
{
    // A default-constructed struct supplies the fallback for each missing key, so the defaults are
    // stated once, in the header.
    const TPointsSettings d;
    TPointsSettings s;
    s.WinnersPoints = ReadAppIniInteger(Section, QStringLiteral("WinnersPoints"), d.WinnersPoints);
    s.Bonus1stPlace = ReadAppIniInteger(Section, QStringLiteral("Bonus1stPlace"), d.Bonus1stPlace);
    s.Bonus2stPlace = ReadAppIniInteger(Section, QStringLiteral("Bonus2stPlace"), d.Bonus2stPlace);
    s.Bonus3rdPlace = ReadAppIniInteger(Section, QStringLiteral("Bonus3rdPlace"), d.Bonus3rdPlace);
    s.WhoGetsPoints = ReadAppIniInteger(Section, QStringLiteral("WhoGetsPoints"), d.WhoGetsPoints);
    s.WinerPointsHow = ReadAppIniInteger(Section, QStringLiteral("WinerPointsHow"), d.WinerPointsHow);
    s.WinerPointsClubMultiplier =
        ReadAppIniInteger(Section, QStringLiteral("WinerPointsClubMultiplier"), d.WinerPointsClubMultiplier);
    s.HowManyGetPoints = ReadAppIniInteger(Section, QStringLiteral("HowManyGetPoints"), d.HowManyGetPoints);
    return s;
}

void WritePointsSettings(const TPointsSettings &s)
{
    WriteAppIniInteger(Section, QStringLiteral("WinnersPoints"), s.WinnersPoints);
    WriteAppIniInteger(Section, QStringLiteral("Bonus1stPlace"), s.Bonus1stPlace);
    WriteAppIniInteger(Section, QStringLiteral("Bonus2stPlace"), s.Bonus2stPlace);
    WriteAppIniInteger(Section, QStringLiteral("Bonus3rdPlace"), s.Bonus3rdPlace);
    WriteAppIniInteger(Section, QStringLiteral("WhoGetsPoints"), s.WhoGetsPoints);
    WriteAppIniInteger(Section, QStringLiteral("WinerPointsHow"), s.WinerPointsHow);
    WriteAppIniInteger(Section, QStringLiteral("WinerPointsClubMultiplier"), s.WinerPointsClubMultiplier);
    WriteAppIniInteger(Section, QStringLiteral("HowManyGetPoints"), s.HowManyGetPoints);
}

namespace {

// The points of one class's runs, in list order (i from 1).
void CalculateClassPoints(const TPointsSettings &s, const QStringList &entries)
{
    // The winner's points are either the given number or the count of different clubs times the
    // multiplier: 4 clubs and a multiplier of 2 give 8. A competitor without a club counts under
    // club 0.
    int winner = s.WinnersPoints;
    if (s.WinerPointsHow == 1) {
        // The list holds exactly the runs of the class with a run time.
        QSet<qint32> clubs;
        for (const QString &key : entries)
            clubs.insert(ClubOfCompetitor(CompetitorOfKey(key)));
        winner = int(clubs.size()) * s.WinerPointsClubMultiplier;
    }

    int remaining = winner;
    QHash<QString, int> tally;
    int i = 0;
    for (const QString &key : entries) {
        // The position rises before any run is skipped, so with 93 points for the winner and a
        // second runner not competing, the first three get 93, 0 and 91 before bonuses.
        ++i;
        const qint32 competitor = CompetitorOfKey(key);
        const QString club = s.WhoGetsPoints == 1 ? ClubTallyKey(ClubOfCompetitor(competitor)) : QString();
        if (FindRecord(rkRun, RunKey(CurrentStage, 0, 0, competitor)) <= 0)
            continue;
        ReadRecordInPlace(rkRun);
        const bool scores = GetI32(RunBuf, RunField::Place) != NoTimeMinutes && RunBuf[RunField::NotCompeting] == 0;
        int p = 0;
        if (scores) {
            if (s.WhoGetsPoints == 0) {
                // With the default settings the first four runners get 93+7=100, 92+3=95, 91+1=92
                // and 90.
                p = winner - i + 1;
            } else {
                // The points fall only when a runner scores, so a runner over the club's quota
                // costs the next one nothing. With a quota of 2, a winner at 93 and the clubs in
                // the order A, A, B, A, B, the points before bonuses are 93, 92, 91, 0 and 90.
                int &count = tally[club];
                if (count < s.HowManyGetPoints) {
                    p = remaining--;
                    ++count;
                }
            }
            if (i == 1)
                p += s.Bonus1stPlace;
            else if (i == 2)
                p += s.Bonus2stPlace;
            else if (i == 3)
                p += s.Bonus3rdPlace;
            // In a long class the count runs below zero: from 93, position 94 gives 0 and position
            // 95 would give -1.
            p = std::max(p, 0);
        }
        // The value is written even when it is 0, so points from an earlier calculation do not
        // survive.
        SetFloat(RunBuf, RunField::Points, float(p));
        WriteRecordInPlace(rkRun);
    }
}

} // namespace

void CalculatePointsInClasses(const TPointsSettings &s, const QStringList &Classes)
{
    {
        // The places and the points go into the tables as one write batch.
        TRecordWriteBatch batch;
        // The places have to be computed before the points, because scoring reads each run's
        // Place. The batch ends with this block, ahead of the club report.
        CalculateStages(CurrentStage, CurrentStage, 0);

        TSortedKeyList keys;
        int counter = 0;
        // One list covers all chosen classes; GetClassEntries then cuts out the part of each class
        // by its name.
        BuildRunList(2, 1, 1, 0, keys, CurrentStage, counter, &Classes);
        ProgressStart(GetLangText(QStringLiteral("Počítám"), QStringLiteral("Calculating")), int(Classes.size()));
        TProgressGuard progress;
        int step = 0;
        for (const QString &className : Classes) {
            ProgressStep(++step);
            CalculateClassPoints(s, GetClassEntries(keys, className, 30));
        }
    }
    // In club mode the club ranking follows at once.
    if (s.WhoGetsPoints == 1 && EntriesPorts.ClubPointsReport)
        EntriesPorts.ClubPointsReport(Classes);
}

} // namespace vesk
