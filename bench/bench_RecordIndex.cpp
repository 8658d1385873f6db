// Index files: building one from 20,000 and 1,000,000 random run keys and
// looking every key up, beside a std::multimap and an SQLite index on the
// same keys (CREATE INDEX over a table that holds them; lookups through a
// prepared statement), in interleaved rounds. Also BuildIndexFile over a
// typed run file of 20,000 records, the way opening an event builds it.
//   bench_RecordIndex [--rounds R]
#include "BenchStats.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunFields.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <map>
#include <random>
#include <vector>

using namespace vesk;

namespace {

void Exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err);
        std::exit(2);
    }
}

// Fills the key table once, then in each round builds and searches the three indexes in turn over
// the same keys. The generator is seeded with count, so its number sequence repeats from run to
// run.
void Measure(int count, int rounds, const QString &folder)
{
    // Run keys as the layer makes them: stage, team, leg and competitor.
    std::mt19937_64 rng(count);
    std::vector<qint64> keys(static_cast<size_t>(count));
    // Stage 1 to 10, team 0 to 299, leg 0 to 3 and competitor 1 to 60000 give 720 million
    // combinations, so a million draws hold roughly 700 repeated pairs. Each index must therefore
    // accept duplicate keys, and the lookups test only that some record is found, not which one.
    for (qint64 &k : keys)
        k = RunKey(1 + rng() % 10, rng() % 300, rng() % 4, 1 + rng() % 60000);

    sqlite3 *db = nullptr;
    // The count in the name gives each call its own database, keys20000.db and then
    // keys1000000.db, so CREATE TABLE meets no existing table.
    sqlite3_open(QFile::encodeName(folder + QStringLiteral("/keys%1.db").arg(count)).constData(), &db);
    Exec(db, "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; CREATE TABLE k (key INTEGER, rec INTEGER)");
    Exec(db, "BEGIN");
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO k VALUES (?, ?)", -1, &ins, nullptr);
    for (int i = 0; i < count; ++i) {
        sqlite3_bind_int64(ins, 1, keys[size_t(i)]);
        sqlite3_bind_int(ins, 2, i + 1);
        sqlite3_step(ins);
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    Exec(db, "COMMIT");

    bench::TTimings t;
    // Every round looks each key up in three indexes: two rounds of 20,000 keys make wanted
    // 120,000. Using the results in found also keeps the lookups from being optimized away.
    long found = 0, wanted = 0;
    for (int r = 0; r < rounds; ++r) {
        IndexCreate(rkRun, 1, QStringLiteral("bench.iox"), IndexKeyInt64);
        t.Time("index file build", [&] {
            // Record numbers start at 1, which lets the lookup below take a result above 0 as
            // found.
            for (int i = 0; i < count; ++i)
                IndexInsert(rkRun, 1, keys[size_t(i)], i + 1);
        });
        t.Time("index file lookup", [&] {
            for (qint64 k : keys)
                found += IndexSearch(rkRun, 1, k) > 0;
        });
        CloseIndexFile(rkRun, 1);

        // Declared inside the loop so that each round builds from an empty map; it is freed at the
        // end of the round, outside the timings.
        std::multimap<qint64, qint32> map;
        t.Time("std::multimap build", [&] {
            for (int i = 0; i < count; ++i)
                map.emplace(keys[size_t(i)], i + 1);
        });
        t.Time("std::multimap lookup", [&] {
            for (qint64 k : keys)
                found += map.find(k) != map.end();
        });

        t.Time("SQLite index build", [&] { Exec(db, "CREATE INDEX kk ON k (key)"); });
        sqlite3_stmt *sel = nullptr;
        sqlite3_prepare_v2(db, "SELECT rec FROM k WHERE key = ? LIMIT 1", -1, &sel, nullptr);
        t.Time("SQLite lookup", [&] {
            for (qint64 k : keys) {
                sqlite3_bind_int64(sel, 1, k);
                found += sqlite3_step(sel) == SQLITE_ROW;
                sqlite3_reset(sel);
            }
        });
        sqlite3_finalize(sel);
        // The next round creates kk again, and an index left over would make that Exec end the
        // process.
        Exec(db, "DROP INDEX kk");
        wanted += 3L * count;
    }
    sqlite3_close(db);

    std::printf("%d keys, %d rounds interleaved (%s):\n", count, rounds, found == wanted ? "every key found" : "KEYS MISSED");
    t.Print("index file build");
    t.Print("std::multimap build");
    t.Print("SQLite index build");
    t.Print("index file lookup", count);
    t.Print("std::multimap lookup", count);
    t.Print("SQLite lookup", count);
    t.Ratio("index file build", "SQLite index build", 5);
    t.Ratio("index file lookup", "std::multimap lookup", 10);
    t.Ratio("index file lookup", "SQLite lookup");
}

// BuildIndexFile over a typed run file, as opening an event does.
void MeasureRecordLayer(int count, int rounds, const QString &folder)
{
    KindInTable.fill(false);
    TTypedFile &file = RecordFile(rkRun);
    file.Assign(folder + QStringLiteral("/bench.$VC"));
    file.Rewrite();
    std::mt19937 rng(count);
    for (int i = 0; i < count; ++i) {
        // RunBuf is reused for every record, so it is cleared before the four key fields are set.
        ClearRecord(rkRun);
        SetU16(RunBuf, RunField::Stage, quint16(1 + rng() % 10));
        SetU16(RunBuf, RunField::TeamId, quint16(rng() % 300));
        RunBuf[RunField::Leg] = quint8(rng() % 4);
        SetU16(RunBuf, RunField::CompetitorId, quint16(1 + rng() % 60000));
        AppendRecord(rkRun);
    }
    bench::TTimings t;
    for (int r = 0; r < rounds; ++r) {
        t.Time("BuildIndexFile of the run file", [&] { BuildIndexFile(rkRun, 1); });
        // Closed outside the timing, so that only the building is measured.
        CloseIndexFiles(rkRun);
    }
    std::printf("record layer, %d runs in a typed file:\n", count);
    t.Print("BuildIndexFile of the run file");
    file.Close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_index_XXXXXX"));
    // Set before the first index or record file is created.
    qputenv("VESK_WORK_FOLDER", dir.path().toUtf8());
    const int rounds = bench::Rounds(argc, argv);
    Measure(20000, rounds, dir.path());
    Measure(1000000, rounds, dir.path());
    MeasureRecordLayer(20000, rounds, dir.path());
    return 0;
}
