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
using bench::TRanker;

namespace {

sqlite3 *OpenBare(const QString &file)
{
    sqlite3 *con = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &con) != SQLITE_OK)
        qFatal("cannot open the floor's copy");
    sqlite3_create_collation(con, db::CzechNoCaseCollation, SQLITE_UTF8, nullptr,
                             [](void *, int la, const void *a, int lb, const void *b) {
                                 return db::CompareCzechNoCase(static_cast<const char *>(a), la,
                                                               static_cast<const char *>(b), lb);
                             });
    sqlite3_exec(con, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // A page cache of the database's size, as the table layer sizes it.
    const qint64 kib = QFileInfo(file).size() / 1024 * 5 / 4;
    sqlite3_exec(con, QByteArray("PRAGMA cache_size = -" + QByteArray::number(std::max<qint64>(kib, 2000))).constData(),
                 nullptr, nullptr, nullptr);
    return con;
}

void Exec(sqlite3 *con, const char *sql)
{
    if (sqlite3_exec(con, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(con));
}

sqlite3_stmt *Prepare(sqlite3 *con, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(con, sql, -1, &st, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(con));
    return st;
}

// The least work that gives the split places: the runs of the stage and the
// splits each read once, ranked in memory by class, control and time, and
// both places of a split that changed written in one statement, all in one
// transaction.
qint64 FloorPlaces(sqlite3 *con)
{
    struct TRun {
        int cls = -1;
        bool state = false;
    };
    std::vector<TRun> runs;
    sqlite3_stmt *st = Prepare(con, "SELECT Id_Run, Id_Categ, RunTime FROM RUN WHERE StageNo = 1");
    while (sqlite3_step(st) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(st, 0);
        if (id < 0 || id > 100000000)
            qFatal("run ID %lld out of range", id);
        if (size_t(id) >= runs.size())
            runs.resize(size_t(id) + 1);
        runs[size_t(id)] = {sqlite3_column_int(st, 1), sqlite3_column_double(st, 2) >= FirstResultState};
    }
    sqlite3_finalize(st);
    struct TSplit {
        qint64 group; // class and control
        double abs, leg;
        qint64 id;
        int onCont, inPart; // as stored
        bool state;
        int cont = 0; // as ranked
    };
    std::vector<TSplit> splits;
    st = Prepare(con, "SELECT Id_Run, ContNo, AbsTime, SplitTime, Id_Split, PlaceOnCont, PlaceInPart FROM SPLIT");
    while (sqlite3_step(st) == SQLITE_ROW) {
        const qint64 run = sqlite3_column_int64(st, 0);
        if (run < 0 || size_t(run) >= runs.size() || runs[size_t(run)].cls < 0)
            continue;
        const TRun &r = runs[size_t(run)];
        splits.push_back({qint64(r.cls) << 32 | quint32(sqlite3_column_int(st, 1)), sqlite3_column_double(st, 2),
                          sqlite3_column_double(st, 3), sqlite3_column_int64(st, 4), sqlite3_column_int(st, 5),
                          sqlite3_column_int(st, 6), r.state});
    }
    sqlite3_finalize(st);
    std::sort(splits.begin(), splits.end(), [](const TSplit &a, const TSplit &b) {
        return a.group != b.group ? a.group < b.group : a.abs < b.abs;
    });
    struct TChange {
        qint64 id;
        int onCont, inPart;
    };
    std::vector<TChange> changed;
    for (size_t first = 0, last; first < splits.size(); first = last) {
        for (last = first + 1; last < splits.size() && splits[last].group == splits[first].group; ++last) {
        }
        TRanker ranker;
        for (size_t i = first; i < last; ++i)
            splits[i].cont = ranker.place(splits[i].abs, splits[i].state);
        std::sort(splits.begin() + qint64(first), splits.begin() + qint64(last),
                  [](const TSplit &a, const TSplit &b) { return a.leg < b.leg; });
        ranker.restart();
        for (size_t i = first; i < last; ++i) {
            const TSplit &s = splits[i];
            const int part = ranker.place(s.leg, s.state);
            if (s.cont != s.onCont || part != s.inPart)
                changed.push_back({s.id, s.cont, part});
        }
    }
    std::sort(changed.begin(), changed.end(), [](const TChange &a, const TChange &b) { return a.id < b.id; });
    sqlite3_stmt *up = Prepare(con, "UPDATE SPLIT SET PlaceOnCont = ?, PlaceInPart = ? WHERE rowid = ?");
    Exec(con, "BEGIN IMMEDIATE");
    for (const TChange &c : changed) {
        sqlite3_bind_int(up, 1, c.onCont);
        sqlite3_bind_int(up, 2, c.inPart);
        sqlite3_bind_int64(up, 3, c.id);
        if (sqlite3_step(up) != SQLITE_DONE)
            qFatal("UPDATE SPLIT: %s", sqlite3_errmsg(con));
        sqlite3_reset(up);
    }
    Exec(con, "COMMIT");
    sqlite3_finalize(up);
    return qint64(changed.size());
}

// The stage pass on one stage: every run of the stage read in class and
// time order, its place and totals written, in one transaction.
qint64 FloorStages(sqlite3 *con)
{
    struct TRow {
        qint64 run;
        int place;
        double total;
    };
    std::vector<TRow> rows;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(con, "SELECT Id_Categ, RunTime, Id_Run, * FROM RUN WHERE StageNo = 1 AND Id_Team = 0 "
                            "ORDER BY Id_Categ, RunTime, Id_Comp",
                       -1, &st, nullptr);
    TRanker ranker;
    int cls = -1;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int c = sqlite3_column_int(st, 0);
        if (c != cls)
            ranker.restart(), cls = c;
        const double time = sqlite3_column_double(st, 1);
        rows.push_back({sqlite3_column_int64(st, 2), ranker.place(time, false), time});
    }
    sqlite3_finalize(st);
    std::sort(rows.begin(), rows.end(), [](const TRow &a, const TRow &b) { return a.run < b.run; });
    sqlite3_stmt *up = nullptr;
    sqlite3_prepare_v2(con,
                       "UPDATE RUN SET Place = ?, TotalTime = ?, TotalMistakes = 0, TotalPoints = 0 WHERE rowid = ?",
                       -1, &up, nullptr);
    Exec(con, "BEGIN IMMEDIATE");
    for (const TRow &r : rows) {
        sqlite3_bind_int(up, 1, r.place);
        sqlite3_bind_double(up, 2, r.total);
        sqlite3_bind_int64(up, 3, r.run);
        sqlite3_step(up);
        sqlite3_reset(up);
    }
    Exec(con, "COMMIT");
    sqlite3_finalize(up);
    return qint64(rows.size());
}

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
