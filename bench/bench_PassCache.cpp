// "Calculate places" and "Calculate stages" on a generated event in database
// tables (20,000 competitors in 200 classes of 25 controls by default),
// each beside its floor in the same round, on a copy of the same database
// file with the same journal, sync and page cache settings: the least work
// that gives the same rows, with bare SQLite. The places floor reads the
// runs of the stage and the splits once each, ranks them in memory and
// writes both places of a changed split in one statement, all in one
// transaction; its places are checked against the pass's on every split.
// Each round unpacks the event anew; min and median printed with the ratios.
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
#include "platform/db/DbTable.h"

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
using bench::Prepare;

namespace {

// The places of every split, in split ID order.
struct TPlaceRow {
    qint64 split, run;
    int control, onCont, inPart;
    bool operator==(const TPlaceRow &) const = default;
};
const char *const PlacesSql = "SELECT Id_Split, Id_Run, ContNo, PlaceOnCont, PlaceInPart FROM SPLIT ORDER BY Id_Split";

std::vector<TPlaceRow> FloorPlaceRows(sqlite3 *con)
{
    std::vector<TPlaceRow> rows;
    sqlite3_stmt *st = Prepare(con, PlacesSql);
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int(st, 2),
                        sqlite3_column_int(st, 3), sqlite3_column_int(st, 4)});
    sqlite3_finalize(st);
    return rows;
}

std::vector<TPlaceRow> PassPlaceRows()
{
    std::vector<TPlaceRow> rows;
    EventDatabase().Backend().query(QString::fromLatin1(PlacesSql), {}, [&rows](const QVariantList &v) {
        rows.push_back({v.at(0).toLongLong(), v.at(1).toLongLong(), v.at(2).toInt(), v.at(3).toInt(), v.at(4).toInt()});
    });
    return rows;
}

// The floor must give the pass's places on every split, or its time means nothing.
void CheckSamePlaces(const std::vector<TPlaceRow> &floor, const std::vector<TPlaceRow> &pass)
{
    for (size_t i = 0; i < std::max(floor.size(), pass.size()); ++i) {
        if (i < floor.size() && i < pass.size() && floor[i] == pass[i])
            continue;
        const auto show = [](const std::vector<TPlaceRow> &rows, size_t i) {
            return i < rows.size() ? QString::asprintf("Id_Split %lld, Id_Run %lld, ContNo %d, PlaceOnCont %d, "
                                                       "PlaceInPart %d",
                                                       rows[i].split, rows[i].run, rows[i].control, rows[i].onCont,
                                                       rows[i].inPart)
                                         .toUtf8()
                                   : QByteArray("no row");
        };
        qFatal("the places floor differs from Calculate places at split row %zu of %zu/%zu:\n  floor: %s\n  pass:  "
               "%s",
               i + 1, floor.size(), pass.size(), show(floor, i).constData(), show(pass, i).constData());
    }
}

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
        const std::vector<TPlaceRow> floorPlaces = FloorPlaceRows(con);
        t.TimeWithCpu("floor stages", [&] { checksum += FloorStages(con); });
        sqlite3_close(con);
        t.TimeWithCpu("Calculate places", [] { CalculatePlaces(); });
        CheckSamePlaces(floorPlaces, PassPlaceRows());
        t.TimeWithCpu("Calculate stages", [] { CalculateStages(1, 1, 0); });
    }
    CloseFiles();
    std::printf("%d rounds:\n", args.Repeats);
    for (const char *name : {"Calculate places", "floor places", "Calculate stages", "floor stages"}) {
        t.Print(name);
        t.Print(std::string(name) + " cpu");
    }
    t.Ratio("Calculate places", "floor places", 2);
    t.Ratio("Calculate stages", "floor stages", 3);
    t.Ratio("Calculate places cpu", "floor places cpu");
    t.Ratio("Calculate stages cpu", "floor stages cpu");
    std::printf("  [checksum %lld]\n", checksum);
    return 0;
}
