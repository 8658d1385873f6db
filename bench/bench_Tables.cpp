// Appends competitors, runs (one each) and punches (five a run) through the
// record layer into the event's database tables and looks every run up by
// its e-card; beside it the same rows through bare SQLite prepared
// statements, every column bound to the value the layer wrote (read back
// from the layer's file), on a file with the same journal and sync settings.
// At 2,000 and 20,000 rows, with one commit a row (as the layer posts) and
// in one transaction; rounds interleaved, min and median printed.
//   bench_Tables [--rounds R]
#include "BenchStats.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "platform/db/DbCollation.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <variant>

using namespace vesk;

namespace {

constexpr int PunchesPerRun = 5;
// The order matters: main reads the tables back in this order, and Bare pairs each result by index
// with its own list of timing names. A table added or moved here must be added or moved there too.
const char *const Tables[] = {"PERSON", "RUN", "PUNCH"};

// Gives each run a card number of its own, so a lookup by card can match one run only: run 0 gets
// 1000000, run 19999 gets 1019999. The numbers do not fit in 16 bits.
qint32 CardOf(int run) { return 1000000 + run; }

using TValue = std::variant<qint64, double, QByteArray>;
// One table's content ready to replay: the values in each row stand in the order of the
// statement's question marks.
struct TRows {
    QByteArray insert; // INSERT with every column but the row ID
    std::vector<std::vector<TValue>> rows;
};

// What the layer wrote, column by column.
TRows ReadBack(sqlite3 *db, const char *table)
{
    TRows r;
    QByteArray rowId; // the auto-increment field: the engine numbers the rows
    sqlite3_stmt *info = nullptr;
    // Only the first primary key column is taken. Without one rowId stays empty, and no column is
    // left out below.
    sqlite3_prepare_v2(db, QByteArray("SELECT name FROM pragma_table_info('") + table + "') WHERE pk > 0", -1, &info,
                       nullptr);
    if (sqlite3_step(info) == SQLITE_ROW)
        rowId = reinterpret_cast<const char *>(sqlite3_column_text(info, 0));
    sqlite3_finalize(info);
    sqlite3_stmt *st = nullptr;
    // Row ID order is kept so that the bare inserts can follow the sequence of the rows in the
    // layer's file.
    sqlite3_prepare_v2(db, QByteArray("SELECT * FROM ") + table + " ORDER BY rowid", -1, &st, nullptr);
    QByteArray names, marks;
    const int n = sqlite3_column_count(st);
    std::vector<int> cols;
    for (int c = 0; c < n; ++c) {
        const QByteArray name = sqlite3_column_name(st, c);
        if (name == rowId)
            continue;
        // The column's index in the SELECT is remembered, because leaving out the key shifts the
        // later columns against the parameter numbers.
        cols.push_back(c);
        names += (names.isEmpty() ? "" : ", ") + name;
        marks += marks.isEmpty() ? "?" : ", ?";
    }
    // For a table with key K and columns A and B this gives "INSERT INTO T (A, B) VALUES (?, ?)".
    r.insert = "INSERT INTO " + QByteArray(table) + " (" + names + ") VALUES (" + marks + ")";
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<TValue> row;
        for (int c : cols) {
            // The type is asked per value, not per column, since SQLite stores a type with each
            // value. The default branch takes integers, and a NULL reads as 0 there.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT:
                // The text is copied with its byte length: SQLite's pointer is valid only until
                // the next step of the statement.
                row.emplace_back(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                            sqlite3_column_bytes(st, c)));
                break;
            default: row.emplace_back(qint64(sqlite3_column_int64(st, c))); break;
            }
        }
        r.rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return r;
}

// Opens a plain SQLite connection, used both to read the layer's file and to write the bare one.
// The caller closes it.
sqlite3 *OpenBare(const QString &file)
{
    sqlite3 *con = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &con);
    // A collation belongs to the connection, not to the file. SQLite refuses statements that need
    // one the connection has not registered, so this comes before any query.
    sqlite3_create_collation(con, db::CzechNoCaseCollation, SQLITE_UTF8, nullptr,
                             [](void *, int la, const void *a, int lb, const void *b) {
                                 return db::CompareCzechNoCase(static_cast<const char *>(a), la,
                                                               static_cast<const char *>(b), lb);
                             });
    // The journal mode is stored in the database file, but the synchronous setting holds for this
    // connection only and must be set at each opening.
    sqlite3_exec(con, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return con;
}

// What both sides share in a round. The suffix ends every timing name, so the names built in Layer
// and Bare must match those main puts together when printing.
struct TRound {
    bench::TTimings &t;
    std::string suffix;
    bool oneTransaction;
};

// Runs the four timed phases through the record layer on a new file. Everything written depends
// only on the loop counters, so each round with the same count writes the same rows.
void Layer(const TRound &r, int count, const QString &file)
{
    db::TDbDatabase &database = EventDatabase();
    // The database object is shared by all rounds, so it is closed before it is pointed at this
    // round's file.
    database.Close();
    database.SetFileName(file);
    database.CreateDatabase();
    for (TRecordKind kind : {rkCompetitor, rkRun, rkPunch}) {
        KindInTable[kind] = true;
        DefineKindTable(kind);
        KindTable(kind)->Open();
    }
    db::IDbBackend &b = database.Backend();
    // Begin and commit lie inside the timed work, so the cost of the single commit counts towards
    // the phase. Without them each append is posted by itself.
    const auto phase = [&](const char *name, const std::function<void()> &work) {
        r.t.Time(std::string("layer ") + name + r.suffix, [&] {
            if (r.oneTransaction)
                b.beginWrite(-1);
            work();
            if (r.oneTransaction)
                b.commit();
        });
    };
    phase("append competitors", [&] {
        for (int i = 1; i <= count; ++i) {
            // The record buffer is reused for every row; clearing it keeps values of the previous
            // row out of this one.
            ClearCompetitorRecord();
            SetText(CompetitorBuf, CompetitorField::Name, 40, QStringLiteral("Závodník %1").arg(i));
            // Spreads the competitors over clubs 1 to 300: i = 299 gives 300, i = 300 gives 1
            // again.
            SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(i % 300 + 1));
            AppendRecord(rkCompetitor);
        }
    });
    phase("append runs", [&] {
        for (int i = 0; i < count; ++i) {
            ClearRunRecord();
            SetU16(RunBuf, RunField::Stage, 1);
            // The competitor field has 16 bits, so this numbering holds up to 65,535 competitors;
            // the largest count used is 20,000.
            SetU16(RunBuf, RunField::CompetitorId, quint16(i + 1));
            SetI32(RunBuf, RunField::CardNo, CardOf(i));
            AppendRecord(rkRun);
        }
    });
    // Five punches for each card, p from 1 to 5, with 31 to 35 and 11.0 to 15.0 as the last two
    // arguments; 20,000 runs make 100,000 rows.
    phase("append punches", [&] {
        for (int i = 0; i < count; ++i)
            for (int p = 1; p <= PunchesPerRun; ++p)
                AddPunchRecord(1, CardOf(i), 0, p, 30 + p, 10.0 + p);
    });
    int found = 0;
    r.t.Time("layer run by card" + r.suffix, [&] {
        for (int i = 0; i < count; ++i)
            found += LoadRunByCard(1, CardOf(i));
    });
    // Every card was written above, so a missed lookup means the timings do not describe the
    // intended work; the program ends with code 3 before printing them.
    if (found != count)
        std::exit(3);
    database.Close();
    for (TRecordKind kind : {rkCompetitor, rkRun, rkPunch})
        KindTable(kind)->Close();
}

// Replays the rows read back from the layer's file with prepared statements. The inner block first
// creates the tables from the layer's own definitions, so both sides write to the same schema, and
// its objects are gone before the plain connection opens.
void Bare(const TRound &r, const std::vector<TRows> &data, int count, const QString &file)
{
    {
        db::TDbDatabase database(QStringLiteral("bare"));
        database.SetFileName(file);
        database.CreateDatabase();
        for (const db::TDbTableDef &def : {PersonTableDef(), RunTableDef(), PunchTableDef()}) {
            db::TDbTable table(QStringLiteral("bare"), def);
            table.CreateTable();
        }
    }
    sqlite3 *con = OpenBare(file);
    const char *names[] = {"append competitors", "append runs", "append punches"};
    for (size_t t = 0; t < data.size(); ++t) {
        sqlite3_stmt *st = nullptr;
        // Prepared once per table and outside the timing; only binding, stepping and resetting are
        // measured.
        sqlite3_prepare_v2(con, data[t].insert.constData(), -1, &st, nullptr);
        // With no explicit transaction SQLite commits after every INSERT, which is the
        // commit-a-row case.
        r.t.Time(std::string("bare ") + names[t] + r.suffix, [&] {
            if (r.oneTransaction)
                sqlite3_exec(con, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (const auto &row : data[t].rows) {
                for (size_t c = 0; c < row.size(); ++c) {
                    // SQLite numbers parameters from 1, while the row's values are indexed from 0.
                    const int p = int(c) + 1;
                    if (const auto *i = std::get_if<qint64>(&row[c]))
                        sqlite3_bind_int64(st, p, *i);
                    else if (const auto *d = std::get_if<double>(&row[c]))
                        sqlite3_bind_double(st, p, *d);
                    else {
                        const QByteArray &s = std::get<QByteArray>(row[c]);
                        sqlite3_bind_text(st, p, s.constData(), int(s.size()), SQLITE_TRANSIENT);
                    }
                }
                sqlite3_step(st);
                // A statement that has been stepped must be reset before new values can be bound
                // to it.
                sqlite3_reset(st);
            }
            if (r.oneTransaction)
                sqlite3_exec(con, "COMMIT", nullptr, nullptr, nullptr);
        });
        sqlite3_finalize(st);
    }
    sqlite3_stmt *byCard = nullptr;
    // The equality tests leave rowid as the deciding sort key, so the row with the lowest row ID
    // is taken should several match.
    sqlite3_prepare_v2(con, "SELECT * FROM RUN WHERE StageNo = ? AND ChipNo = ? AND ChipUse = 0 "
                            "ORDER BY StageNo, ChipNo, ChipUse, rowid LIMIT 1", -1, &byCard, nullptr);
    int found = 0;
    r.t.Time("bare run by card" + r.suffix, [&] {
        for (int i = 0; i < count; ++i) {
            sqlite3_bind_int(byCard, 1, 1);
            sqlite3_bind_int(byCard, 2, CardOf(i));
            if (sqlite3_step(byCard) == SQLITE_ROW) {
                // A lookup is for the row's values: read them, as the record layer does.
                for (int c = 0; c < sqlite3_column_count(byCard); ++c)
                    sqlite3_column_type(byCard, c) == SQLITE_TEXT ? void(sqlite3_column_text(byCard, c))
                                                                 : void(sqlite3_column_int64(byCard, c));
                ++found;
            }
            sqlite3_reset(byCard);
        }
    });
    sqlite3_finalize(byCard);
    // All statements are finalized by now, which sqlite3_close requires. Closing the last
    // connection also folds the write-ahead log into the file and removes it.
    sqlite3_close(con);
    // Code 4 tells a failed bare lookup from the layer's code 3.
    if (found != count)
        std::exit(4);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = bench::Rounds(argc, argv, 5);
    // The files are placed under the current folder, so the disk measured is the one the benchmark
    // is started from.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_tables_XXXXXX"));
    qputenv("VESK_USER_FOLDER", dir.path().toUtf8());
    qputenv("VESK_WORK_FOLDER", dir.path().toUtf8());
    InitTableUnits();
    // Matches the stage 1 written into the runs and used in both lookups.
    CurrentStage = 1;

    for (int count : {2000, 20000}) {
        for (bool one : {false, true}) {
            // New timings for each of the four combinations of row count and commit mode, so
            // medians never mix them.
            bench::TTimings t;
            const std::string suffix = one ? " (one transaction)" : " (commit a row)";
            std::vector<TRows> data;
            for (int r = 0; r < rounds; ++r) {
                const QString layerFile = dir.filePath(QStringLiteral("layer%1.abs").arg(r));
                const QString bareFile = dir.filePath(QStringLiteral("bare%1.abs").arg(r));
                Layer({t, suffix, one}, count, layerFile);
                // Read back once, after the first layer round has closed its file and before the
                // first bare round needs the rows; later rounds reuse them. None of this is timed.
                if (data.empty()) {
                    sqlite3 *con = OpenBare(layerFile);
                    for (const char *table : Tables)
                        data.push_back(ReadBack(con, table));
                    sqlite3_close(con);
                }
                Bare({t, suffix, one}, data, count, bareFile);
                // The names depend only on the round, so the next combination uses them again and
                // must not find the old rows.
                QFile::remove(layerFile);
                QFile::remove(bareFile);
            }
            // The + 1 skips the suffix's leading space.
            std::printf("%d competitors and runs, %d punches, %s, %d rounds interleaved:\n", count,
                        count * PunchesPerRun, suffix.c_str() + 1, rounds);
            for (const char *what : {"append competitors", "append runs", "append punches", "run by card"}) {
                // The number of rows handled under each name: at 2,000 runs, 10,000 for punches
                // and 2,000 for the others.
                const long items = std::string(what) == "append punches" ? long(count) * PunchesPerRun : count;
                t.Print("layer " + std::string(what) + suffix, items);
                t.Print("bare " + std::string(what) + suffix, items);
                t.Ratio("layer " + std::string(what) + suffix, "bare " + std::string(what) + suffix, 2);
            }
        }
    }
    return 0;
}
