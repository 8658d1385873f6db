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

// The two split passes: every split of the stage read with its run's class
// and state in one query, places written in one transaction each.
qint64 FloorPlaces(sqlite3 *con)
{
    qint64 written = 0;
    for (int pass = 1; pass <= 2; ++pass) {
        const char *time = pass == 1 ? "AbsTime" : "SplitTime";
        const char *place = pass == 1 ? "PlaceOnCont" : "PlaceInPart";
        const QByteArray select =
            QByteArray("SELECT r.Id_Categ, r.RunTime, s.ContNo, s.") + time + ", s.Id_Split, s." + place +
            ", s.Id_Run, s.AbsTime, s.SplitTime, s.PlaceInPart, s.PlaceOnCont FROM SPLIT s JOIN RUN r ON r.Id_Run = "
            "s.Id_Run WHERE r.StageNo = 1 ORDER BY r.Id_Categ, s.ContNo, s." + time;
        struct TRow {
            qint64 split;
            int place;
        };
        std::vector<TRow> changed;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(con, select.constData(), -1, &st, nullptr);
        TRanker ranker;
        int cls = -1, control = -1;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int c = sqlite3_column_int(st, 0), k = sqlite3_column_int(st, 2);
            if (c != cls || k != control)
                ranker.restart(), cls = c, control = k;
            const int p = ranker.place(sqlite3_column_double(st, 3), sqlite3_column_double(st, 1) >= FirstResultState);
            for (int col = 6; col < 11; ++col)
                (void)sqlite3_column_double(st, col); // the row read whole, as the record layer does
            if (sqlite3_column_int(st, 5) != p)
                changed.push_back({sqlite3_column_int64(st, 4), p});
        }
        sqlite3_finalize(st);
        std::sort(changed.begin(), changed.end(), [](const TRow &a, const TRow &b) { return a.split < b.split; });
        sqlite3_stmt *up = nullptr;
        sqlite3_prepare_v2(con, (QByteArray("UPDATE SPLIT SET ") + place + " = ? WHERE rowid = ?").constData(), -1,
                           &up, nullptr);
        Exec(con, "BEGIN IMMEDIATE");
        for (const TRow &r : changed) {
            sqlite3_bind_int(up, 1, r.place);
            sqlite3_bind_int64(up, 2, r.split);
            sqlite3_step(up);
            sqlite3_reset(up);
        }
        Exec(con, "COMMIT");
        sqlite3_finalize(up);
        written += qint64(changed.size());
    }
    return written;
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
