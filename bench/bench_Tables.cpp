// Appends 20,000 competitors, 100,000 runs and 1,000,000 punches through the
// record layer into the event's database tables and looks every run up by its
// e-card, then does the same rows with bare SQLite prepared statements on a
// second file (same journal and sync settings, one commit a row as the record
// layer does), and prints the rates side by side.
// Usage: bench_Tables [scale], scale 1 (default) is the full size, 0.1 a tenth.
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "platform/db/DbCollation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstdio>
#include <functional>

using namespace vesk;

namespace {

struct Sizes {
    int competitors, runs, punchesPerRun;
};

double Rate(int count, qint64 ns) { return ns > 0 ? count * 1e9 / double(ns) : 0; }

qint64 Timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed();
}

int StageOf(const Sizes &s, int run) { return run / s.competitors + 1; }
int CompetitorOf(const Sizes &s, int run) { return run % s.competitors + 1; }
qint32 CardOf(int run) { return 1000000 + run; }

struct Result {
    qint64 competitors = 0, runs = 0, punches = 0, lookups = 0;
    int found = 0;
};

Result RecordLayer(const Sizes &s, const QString &file)
{
    InitTableUnits();
    db::TDbDatabase database(QStringLiteral("veskdb"));
    database.SetFileName(file);
    database.CreateDatabase();
    for (TRecordKind kind : {rkCompetitor, rkRun, rkPunch}) {
        KindInTable[kind] = true;
        DefineKindTable(kind);
        KindTable(kind)->Open();
    }
    Result r;
    r.competitors = Timed([&] {
        for (int i = 1; i <= s.competitors; ++i) {
            ClearCompetitorRecord();
            SetText(CompetitorBuf, CompetitorField::Name, 40, QStringLiteral("Závodník %1").arg(i));
            SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(i % 300 + 1));
            AppendRecord(rkCompetitor);
        }
    });
    r.runs = Timed([&] {
        for (int i = 0; i < s.runs; ++i) {
            ClearRunRecord();
            SetU16(RunBuf, RunField::Stage, quint16(StageOf(s, i)));
            SetU16(RunBuf, RunField::CompetitorId, quint16(CompetitorOf(s, i)));
            SetI32(RunBuf, RunField::CardNo, CardOf(i));
            AppendRecord(rkRun);
        }
    });
    r.punches = Timed([&] {
        for (int i = 0; i < s.runs; ++i)
            for (int p = 1; p <= s.punchesPerRun; ++p)
                AddPunchRecord(StageOf(s, i), CardOf(i), 0, p, 30 + p, 10.0 + p);
    });
    r.lookups = Timed([&] {
        for (int i = 0; i < s.runs; ++i)
            r.found += LoadRunByCard(StageOf(s, i), CardOf(i));
    });
    for (TRecordKind kind : {rkCompetitor, rkRun, rkPunch})
        KindTable(kind)->Close();
    return r;
}

// The same rows straight through SQLite into tables made alike.
Result BareSqlite(const Sizes &s, const QString &file)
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
    sqlite3 *con = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &con);
    sqlite3_create_collation(con, db::CzechNoCaseCollation, SQLITE_UTF8, nullptr,
                             [](void *, int la, const void *a, int lb, const void *b) {
                                 return db::CompareCzechNoCase(static_cast<const char *>(a), la,
                                                               static_cast<const char *>(b), lb);
                             });
    sqlite3_exec(con, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    const auto prepare = [&](const char *sql) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(con, sql, -1, &st, nullptr);
        return st;
    };
    sqlite3_stmt *person = prepare("INSERT INTO PERSON (Id_Club, Name, Lic, FeeType) VALUES (?, ?, 7, 2)");
    sqlite3_stmt *run = prepare("INSERT INTO RUN (StageNo, Id_Team, Leg, Id_Comp, ChipNo, Run, CheckTime, StartTime, "
                                "FinishTime, RunTime, TotalTime, Place, TotalPlace) "
                                "VALUES (?, 0, 0, ?, ?, '1', 32000, 32000, 32000, 32000, 32020, 32000, 32000)");
    sqlite3_stmt *punch = prepare("INSERT INTO PUNCH (StageNo, ChipNo, ChipUse, PunchNo, ContCode, PunchTime) "
                                  "VALUES (?, ?, 0, ?, ?, ?)");
    sqlite3_stmt *byCard = prepare("SELECT * FROM RUN WHERE StageNo = ? AND ChipNo = ? AND ChipUse = 0 "
                                   "ORDER BY StageNo, ChipNo, ChipUse, rowid LIMIT 1");
    Result r;
    r.competitors = Timed([&] {
        for (int i = 1; i <= s.competitors; ++i) {
            const QByteArray name = QStringLiteral("Závodník %1").arg(i).toUtf8();
            sqlite3_bind_int(person, 1, i % 300 + 1);
            sqlite3_bind_text(person, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_step(person);
            sqlite3_reset(person);
        }
    });
    r.runs = Timed([&] {
        for (int i = 0; i < s.runs; ++i) {
            sqlite3_bind_int(run, 1, StageOf(s, i));
            sqlite3_bind_int(run, 2, CompetitorOf(s, i));
            sqlite3_bind_int(run, 3, CardOf(i));
            sqlite3_step(run);
            sqlite3_reset(run);
        }
    });
    r.punches = Timed([&] {
        for (int i = 0; i < s.runs; ++i)
            for (int p = 1; p <= s.punchesPerRun; ++p) {
                sqlite3_bind_int(punch, 1, StageOf(s, i));
                sqlite3_bind_int(punch, 2, CardOf(i));
                sqlite3_bind_int(punch, 3, p);
                sqlite3_bind_int(punch, 4, 30 + p);
                sqlite3_bind_double(punch, 5, 10.0 + p);
                sqlite3_step(punch);
                sqlite3_reset(punch);
            }
    });
    r.lookups = Timed([&] {
        for (int i = 0; i < s.runs; ++i) {
            sqlite3_bind_int(byCard, 1, StageOf(s, i));
            sqlite3_bind_int(byCard, 2, CardOf(i));
            if (sqlite3_step(byCard) == SQLITE_ROW) {
                // A lookup is for the row's values: read them, as the record layer does.
                for (int c = 0; c < sqlite3_column_count(byCard); ++c)
                    sqlite3_column_type(byCard, c) == SQLITE_TEXT ? void(sqlite3_column_text(byCard, c))
                                                                 : void(sqlite3_column_int64(byCard, c));
                ++r.found;
            }
            sqlite3_reset(byCard);
        }
    });
    for (sqlite3_stmt *st : {person, run, punch, byCard})
        sqlite3_finalize(st);
    sqlite3_close(con);
    return r;
}

void Line(const char *what, int count, qint64 layer, qint64 bare)
{
    std::printf("%-22s %9d %12.0f/s %12.0f/s %7.2fx\n", what, count, Rate(count, layer), Rate(count, bare),
                bare > 0 ? double(layer) / double(bare) : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double scale = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 1.0;
    const Sizes s{qMax(1, int(20000 * scale)), qMax(1, int(100000 * scale)), 10};
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_tables_XXXXXX"));
    qputenv("VESK_USER_FOLDER", dir.path().toUtf8());
    qputenv("VESK_WORK_FOLDER", dir.path().toUtf8());
    CurrentStage = 1;

    const Result layer = RecordLayer(s, dir.filePath(QStringLiteral("layer.abs")));
    const Result bare = BareSqlite(s, dir.filePath(QStringLiteral("bare.abs")));
    std::printf("%-22s %9s %14s %14s %8s\n", "", "rows", "record layer", "bare SQLite", "ratio");
    Line("append competitors", s.competitors, layer.competitors, bare.competitors);
    Line("append runs", s.runs, layer.runs, bare.runs);
    Line("append punches", s.runs * s.punchesPerRun, layer.punches, bare.punches);
    Line("run by card", s.runs, layer.lookups, bare.lookups);
    std::printf("found: record layer %d, bare %d of %d\n", layer.found, bare.found, s.runs);
    return layer.found == s.runs && bare.found == s.runs ? 0 : 1;
}
