// "Calculate places" and "Calculate stages" on a generated event in database
// tables (20,000 competitors in 200 classes of 25 controls by default),
// each beside its floor in the same round: the same rows read and written
// with bare SQLite on a copy of the same database file, with the same
// journal, sync and page cache settings, prepared statements, one query to
// read and one transaction to write per pass, rows written in row ID order. Each round unpacks the event anew; min and
// median printed with the ratios.
//   bench_PassCache [repeats] [competitors]
// With --strace-places the process stops itself (SIGSTOP) after opening the
// event and, once continued, runs one "Calculate places" and ends: attach
// `strace -c -p <pid>` while it waits to count the system calls of the pass.
#include "BenchEvent.h"
#include "BenchFloor.h"
#include "BenchStats.h"
#include "PassFloors.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "entries/ResultPasses.h"
#include "platform/db/DbCollation.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

using namespace vesk;
using bench::FloorPlaces;
using bench::FloorStages;
using bench::OpenBare;

namespace {

// Unpacks the event anew and keeps a copy of its database for the floor.
void OpenFresh(const QString &base, const QString &floorCopy)
{
    CloseFiles();
    if (!UnpackFiles(base, false))
        qFatal("cannot unpack the generated event");
    QFile::remove(floorCopy);
    if (!QFile::copy(DatabaseFileName(base), floorCopy))
        qFatal("cannot copy the event's database");
    if (!OpenEventData())
        qFatal("cannot open the generated event");
    CurrentStage = 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool stracePlaces = false;
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i)
        std::strcmp(argv[i], "--strace-places") == 0 ? void(stracePlaces = true) : rest.push_back(argv[i]);
    const bench::TSizeArgs args = bench::SizeArgs(int(rest.size()), rest.data());
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/Ev");
    const QString floorCopy = dir.path() + QStringLiteral("/floor.abs");
    const TEventGenResult made = bench::GenerateResultsEvent(dir, args.Competitors, true);
    std::printf("event: %d competitors, %d classes, %d runs, %lld splits, database tables\n", made.Competitors,
                made.Classes, made.Runs, made.Splits);
    if (stracePlaces) {
        OpenFresh(base, floorCopy);
        std::printf("pid %d stopped: attach strace -c -p %d, then send SIGCONT\n", int(getpid()), int(getpid()));
        std::fflush(stdout);
        std::raise(SIGSTOP);
        CalculatePlaces();
        CloseFiles();
        return 0;
    }

    bench::TTimings t;
    qint64 checksum = 0;
    for (int r = 0; r < args.Repeats; ++r) {
        OpenFresh(base, floorCopy);
        sqlite3 *con = OpenBare(floorCopy);
        t.TimeWithCpu("floor places", [&] { checksum += FloorPlaces(con); });
        t.TimeWithCpu("floor stages", [&] { checksum += FloorStages(con); });
        sqlite3_close(con);
        t.TimeWithCpu("Calculate places", [] { CalculatePlaces(); });
        t.TimeWithCpu("Calculate stages", [] { CalculateStages(1, 1, 0); });
    }
    CloseFiles();
    std::printf("%d rounds:\n", args.Repeats);
    for (const char *name : {"Calculate places", "floor places", "Calculate stages", "floor stages"}) {
        t.Print(name);
        t.Print(std::string(name) + " cpu");
    }
    t.Ratio("Calculate places", "floor places", 3);
    t.Ratio("Calculate stages", "floor stages", 3);
    t.Ratio("Calculate places cpu", "floor places cpu");
    t.Ratio("Calculate stages cpu", "floor stages cpu");
    std::printf("  [checksum %lld]\n", checksum);
    return 0;
}
