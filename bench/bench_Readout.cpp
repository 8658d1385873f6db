// Card readouts at the finish on a generated event (20,000 competitors, 40
// classes of 25 controls, half of them still out): each card of a runner who
// is out goes through ProcessCardReadout (run found by card, start rules,
// PUNCH rows, punch check, SPLIT rows, run times and status, class counters,
// rank lists). With the database tables it runs beside its floor: the same
// PUNCH, SPLIT and RUN rows written with bare SQLite on the unpacked
// database, one transaction a card (run found by card, punches and splits
// inserted, the run updated). Typed files have no SQLite floor: there the
// same records are written through the record layer without any check,
// card by card. Per card p50 and p99 and per round min and median are
// printed, and every ratio against its goal.
// Usage: bench_Readout [repeats] [cards] [competitors] [--db | --typed], 3, 10000 and 20000 by
// default, both table settings unless one is named.
#include "BenchEvent.h"
#include "BenchStats.h"
#include "ReadoutCards.h"
#include "courses/CourseOfRun.h"
#include "courses/CurrentCourse.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/RunFields.h"
#include "epunch/ReadoutProcessing.h"
#include "foundation/Desktop.h"
#include "platform/db/DbCollation.h"
#include "results/CardReadout.h"
#include "results/ClassRankLists.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace vesk;
using bench::Stats;
using bench::Summary;
using bench::TBareCards;
using bench::TCard;
using bench::PlanCards;
using bench::Percentile;

namespace {

// The rows a readout leaves, written through the record layer without
// looking at them: the reference of the typed files.
void BareWrites(const TCard &card)
{
    const TCardReadout &r = card.Readout;
    const double start = r.Punches[1].Time;
    double previous = start;
    for (int k = 1; k <= r.PunchCount; ++k) {
        AddPunchRecord(CurrentStage, r.CardNo, 0, k, r.Punches[size_t(k)].Code, r.Punches[size_t(k)].Time);
        StoreSplitTime(CurrentStage, card.Run, k, SubtractTimes(r.Punches[size_t(k)].Time, start),
                       SubtractTimes(r.Punches[size_t(k)].Time, previous));
        previous = r.Punches[size_t(k)].Time;
    }
    AddPunchRecord(CurrentStage, r.CardNo, 0, 97, 0, r.Finish.Time);
    LoadRecordInPlace(rkRun, card.Run);
    tablesupport::SetTime(RunBuf, RunField::FinishTime, r.Finish.Time);
    tablesupport::SetTime(RunBuf, RunField::RunTime, SubtractTimes(r.Finish.Time, start));
    WriteRecordInPlace(rkRun);
}

void RunSetting(const QTemporaryDir &dir, bool dbTables, int repeats, int count, int competitors)
{
    // Somewhat under half the field finished: the rest are still out with their cards.
    const TEventGenResult made = bench::GenerateResultsEvent(dir, competitors, dbTables, 0.45,
                                                             dbTables ? QStringLiteral("Db") : QStringLiteral("Typed"));
    const QString base = EventBasePath;

    // The database tables' reference is bare SQLite; the typed files' the
    // record layer's own writes.
    std::vector<qint64> processed, reference, processRounds, referenceRounds;
    qint64 stored = 0;
    for (int round = 0; round < repeats; ++round) {
        for (int pass = 0; pass < 2; ++pass) {
            if (!UnpackFiles(base, false) || !OpenEventData())
                qFatal("cannot open the generated event");
            // As opening an event in the program does: the typed files get
            // their index files.
            IndexAll();
            CurrentStage = 1;
            BuildClassRankLists();
            const std::vector<TCard> cards = PlanCards(count);
            if (pass == 1 && dbTables) {
                FreeClassRankLists();
                CloseFiles();
                TBareCards con(DatabaseFileName(base));
                QElapsedTimer all;
                all.start();
                for (const TCard &card : cards)
                    reference.push_back(bench::Timed([&] { con.Write(card); }));
                referenceRounds.push_back(all.nsecsElapsed());
                continue;
            }
            QElapsedTimer all;
            all.start();
            for (const TCard &card : cards) {
                QElapsedTimer t;
                t.start();
                if (pass == 0) {
                    stored += ProcessCardReadout(card.Readout.CardNo, 0, nullptr, card.Readout.Finish.Time, 1,
                                                 card.Readout) > 0;
                    processed.push_back(t.nsecsElapsed());
                } else {
                    BareWrites(card);
                    reference.push_back(t.nsecsElapsed());
                }
            }
            (pass == 0 ? processRounds : referenceRounds).push_back(all.nsecsElapsed());
            FreeClassRankLists();
            CloseFiles();
        }
    }
    const Stats p = Summary(processRounds), r = Summary(referenceRounds);
    std::fflush(stdout);
    std::printf("%s: %d competitors, %lld punches before; %zu cards a round, %lld stored by the readout\n",
                dbTables ? "database tables" : "typed files", made.Competitors, made.Punches,
                processed.size() / size_t(repeats), stored / repeats);
    std::printf("  ProcessCardReadout  round min %9.1f ms  median %9.1f ms   per card p50 %.3f ms  p99 %.3f ms\n",
                p.min, p.median, Percentile(processed, 0.5), Percentile(processed, 0.99));
    std::printf("  %-19s round min %9.1f ms  median %9.1f ms   per card p50 %.3f ms  p99 %.3f ms\n",
                dbTables ? "bare SQLite floor" : "record layer writes", r.min, r.median, Percentile(reference, 0.5),
                Percentile(reference, 0.99));
    // The readout does more than the floor (checks, counters, rank lists):
    // twice the floor's time is its goal, three times the unchecked writes'.
    const double goal = dbTables ? 2 : 3;
    const char *what = dbTables ? "floor" : "record layer writes";
    const double p50 = Percentile(processed, 0.5) / Percentile(reference, 0.5);
    std::printf("  readout p50 / %s p50 %.2fx, goal %.0fx: %s\n", what, p50, goal, p50 <= goal ? "met" : "MISSED");
    const double ratio = p.median / r.median;
    std::printf("  readout / %s (median rounds) %.2fx, goal %.0fx: %s\n", what, ratio, goal,
                ratio <= goal ? "met" : "MISSED");
    const double p99 = Percentile(processed, 0.99);
    std::printf("  readout p99 %.3f ms, goal 5 ms: %s\n", p99, p99 < 5 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> numbers;
    bool db = true, typed = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--db") == 0)
            typed = false;
        else if (std::strcmp(argv[i], "--typed") == 0)
            db = false;
        else
            numbers.push_back(atoi(argv[i]));
    }
    const int repeats = numbers.size() > 0 ? std::max(1, numbers[0]) : 3;
    const int cards = numbers.size() > 1 ? std::max(1, numbers[1]) : 10000;
    const int competitors = numbers.size() > 2 ? std::max(1, numbers[2]) : 20000;
    QTemporaryDir dir;
    SetSoundPlayer([](const QString &, bool) {});
    if (db)
        RunSetting(dir, true, repeats, cards, competitors);
    if (typed)
        RunSetting(dir, false, repeats, cards, competitors);
    return 0;
}
