// Points by place on a generated event (20,000 competitors in 200 classes by
// default, all classes chosen), beside its plain reference in the same round:
// CalculateStages of the stage followed by writing Points of every run of the
// stage through the record layer in file order, all in one write batch as
// the points calculation does. The club mode (first two of each club) and
// CalculateStages alone (the share of the passes, batched too) are timed as
// well. Each round opens the event anew; the four are interleaved and their
// order turns from round to round.
// Usage: bench_PointsByPlace [--rounds R] [--competitors N] [--typed], 5 and 20000 by default.
#include "BenchEvent.h"
#include "BenchStats.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "entries/PointsByPlace.h"
#include "entries/ResultPasses.h"
#include "reportcore/ReportCore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <string>

using namespace vesk;

namespace {

int Option(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

// The reference: fresh places, then a Points value written into every run of
// the stage as the record layer gives them; the number of runs written.
qint64 StagesThenPlainPointWrites()
{
    TRecordWriteBatch batch;
    CalculateStages(CurrentStage, CurrentStage, 0);
    qint64 written = 0;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        if (GetU16(RunBuf, RunField::Stage) != CurrentStage || GetU16(RunBuf, RunField::TeamId) != 0)
            continue;
        SetFloat(RunBuf, RunField::Points, float(93 - written % 100));
        WriteRecordInPlace(rkRun);
        ++written;
    }
    return written;
}

// The sum of the points stored, so that no pass can be skipped unseen.
double PointsSum()
{
    double sum = 0;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        sum += GetFloat(RunBuf, RunField::Points);
    }
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool typed = false;
    for (int i = 1; i < argc; ++i)
        typed = typed || std::strcmp(argv[i], "--typed") == 0;
    const int rounds = bench::Rounds(argc, argv, 5);
    const int competitors = Option(argc, argv, "--competitors", 20000);

    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/Ev");
    const TEventGenResult made =
        bench::GenerateResultsEvent(dir, competitors, !typed, TEventGenOptions().Finished, QStringLiteral("Ev"), true);
    std::printf("event: %d competitors, %d classes, %d runs, %s\n", made.Competitors, made.Classes, made.Runs,
                typed ? "typed files" : "database tables");

    TPointsSettings all;
    TPointsSettings clubs;
    clubs.WhoGetsPoints = 1;
    clubs.HowManyGetPoints = 2;

    const std::string points = "CalculatePointsInClasses (all score)";
    const std::string clubPoints = "CalculatePointsInClasses (club mode)";
    const std::string plain = "CalculateStages + plain Points writes";
    const std::string stages = "CalculateStages alone";
    bench::TTimings t;
    double check = 0;
    for (int r = 0; r < rounds; ++r) {
        // The order turns from round to round.
        std::vector<std::string> order{points, plain, clubPoints, stages};
        std::rotate(order.begin(), order.begin() + r % int(order.size()), order.end());
        for (const std::string &name : order) {
            if (!UnpackFiles(base, false) || !OpenEventData())
                qFatal("cannot open the generated event");
            CurrentStage = 1;
            const QStringList classes = GetClassList(1, 0, 0);
            if (classes.size() != made.Classes)
                qFatal("the class list holds %d of %d classes", int(classes.size()), made.Classes);
            if (name == plain)
                t.Time(name, [] { StagesThenPlainPointWrites(); });
            else if (name == stages)
                t.Time(name, [] {
                    TRecordWriteBatch batch;
                    CalculateStages(CurrentStage, CurrentStage, 0);
                });
            else
                t.Time(name, [&] { CalculatePointsInClasses(name == points ? all : clubs, classes); });
            check += PointsSum();
            CloseFiles();
        }
    }
    t.Print(points);
    t.Print(clubPoints);
    t.Print(plain);
    t.Print(stages);
    t.Ratio(points, plain, 2.0);
    t.Ratio(clubPoints, plain, 2.0);
    std::printf("  [checksum %.0f]\n", check);
    return 0;
}
