#pragma once
// The true floors of the result passes, the start draw, the competitor
// grid's rows and the results lists on an event in database tables, shared by
// the benchmarks that run a pass beside its floor: bare SQLite on the
// event's own database file (or a copy of it), one query to read and one
// transaction to write.
#include "BenchFloor.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassStartFields.h"
#include "platform/CodePage.h"
#include "platform/db/DbCollation.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace vesk::bench {

// A connection of its own to the database file, with the journal, sync and
// page cache settings of the table layer.
inline sqlite3 *OpenBare(const QString &file)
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

inline void ExecBare(sqlite3 *con, const char *sql)
{
    if (sqlite3_exec(con, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(con));
}

inline sqlite3_stmt *Prepare(sqlite3 *con, const char *sql)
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
inline qint64 FloorPlaces(sqlite3 *con)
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
    ExecBare(con, "BEGIN IMMEDIATE");
    for (const TChange &c : changed) {
        sqlite3_bind_int(up, 1, c.onCont);
        sqlite3_bind_int(up, 2, c.inPart);
        sqlite3_bind_int64(up, 3, c.id);
        if (sqlite3_step(up) != SQLITE_DONE)
            qFatal("UPDATE SPLIT: %s", sqlite3_errmsg(con));
        sqlite3_reset(up);
    }
    ExecBare(con, "COMMIT");
    sqlite3_finalize(up);
    return qint64(changed.size());
}

// The stage pass on one stage: every run of the stage read in class and
// time order, its place and totals written, in one transaction.
inline qint64 FloorStages(sqlite3 *con)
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
    ExecBare(con, "BEGIN IMMEDIATE");
    for (const TRow &r : rows) {
        sqlite3_bind_int(up, 1, r.place);
        sqlite3_bind_double(up, 2, r.total);
        sqlite3_bind_int64(up, 3, r.run);
        sqlite3_step(up);
        sqlite3_reset(up);
    }
    ExecBare(con, "COMMIT");
    sqlite3_finalize(up);
    return qint64(rows.size());
}

// A runner of the grid's rows and of the draw, with its 35-character key.
struct TFloorRow {
    qint64 Id;
    qint32 Class;
    QString Key;
};

// The 35-character key of a runner: name, then the run key.
inline QString FloorKey(const QString &name, qint64 runKey)
{
    return name.leftJustified(20, QLatin1Char(' '), true) + QString::number(runKey).rightJustified(15, QLatin1Char(' '));
}

// Starts one a minute in each class in key order.
inline void FloorStarts(std::vector<TFloorRow> &rows)
{
    std::sort(rows.begin(), rows.end(),
              [](const TFloorRow &a, const TFloorRow &b) { return a.Class != b.Class ? a.Class < b.Class : a.Key < b.Key; });
}

// The rows of the grid's row loading and of the draw read in one query; with
// write, each run's start, place and start number in one transaction.
inline qint64 BareFloor(TBareDatabase &db, bool write)
{
    std::vector<TFloorRow> rows;
    db.Read("SELECT r.Id_Run, r.Id_Categ, r.Id_Comp, r.StartReq, p.Name, p.Id_Club, p.Lic FROM RUN r "
            "JOIN PERSON p ON p.Id_Comp = r.Id_Comp WHERE r.StageNo = ? AND r.Id_Team = 0",
            {CurrentStage}, [&](sqlite3_stmt *st) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 4)));
                rows.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int(st, 1),
                                FloorKey(name, RunKey(CurrentStage, 0, 0, sqlite3_column_int(st, 2)))});
            });
    FloorStarts(rows);
    if (write) {
        std::vector<QVariantList> writes;
        writes.reserve(rows.size());
        int place = 0;
        qint32 cls = -1;
        for (const TFloorRow &r : rows) {
            place = r.Class == cls ? place + 1 : 1;
            cls = r.Class;
            writes.push_back({60.0 + place, place, cls * 300 + place, r.Id});
        }
        db.WriteInOne("UPDATE RUN SET StartTime = ?, NoInClass = ?, StartNo = ? WHERE Id_Run = ?", writes);
    }
    return qint64(rows.size());
}

// Every class drawn by method 1 from minute 60, one a minute, with start
// numbers from 300 times its number and no vacant places.
inline void PrepareDrawClasses()
{
    ForEachRecord(rkClass, [](qint32 n) {
        LoadRecordInPlace(rkClass, n);
        ClassBuf[ClassField::DrawMethod(1)] = 1;
        SetReal(ClassBuf, ClassField::FirstStart(1), 60);
        SetReal(ClassBuf, ClassField::StartInterval(1), 1);
        SetU16(ClassBuf, ClassField::FirstStartNo(1), quint16(n * 300));
        SetU16(ClassBuf, ClassField::VacantCount, 0);
        WriteRecordInPlace(rkClass);
        return true;
    });
}

// The floor of a results list: its rows read in one query (one class, or
// all with classId 0) and its lines written with QFile. Typed files (no
// database): the run, competitor and club files read whole.
inline void ListFloor(TBareDatabase *db, qint32 classId, const QStringList &lines, const QString &path)
{
    if (db) {
        if (classId > 0)
            db->Read("SELECT r.*, p.*, c.* FROM RUN r JOIN PERSON p ON p.Id_Comp = r.Id_Comp "
                     "LEFT JOIN CLUB c ON c.Id_Club = p.Id_Club WHERE r.Id_Categ = ? AND r.StageNo = ?",
                     {classId, CurrentStage});
        else
            db->Read("SELECT r.*, p.*, c.* FROM RUN r JOIN PERSON p ON p.Id_Comp = r.Id_Comp "
                     "LEFT JOIN CLUB c ON c.Id_Club = p.Id_Club WHERE r.StageNo = ?",
                     {CurrentStage});
    } else {
        for (TRecordKind kind : {rkRun, rkCompetitor, rkClub})
            ReadRecordFile(kind);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write");
    for (const QString &l : lines)
        f.write(ToCodePage(l) + "\r\n");
}

} // namespace vesk::bench
