#pragma once
// The true floor of a pass, measured beside it in the same run: the rows the
// pass reads read with bare SQLite in one query (statements prepared once
// and kept), the rows it writes written in one transaction, on the event's
// own database file with the journal and sync settings of the record layer;
// for typed files the record files read and written whole with QFile.
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"
#include "platform/db/DbCollation.h"

#include <QFile>
#include <QString>
#include <QVariant>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesk::bench {

class TBareDatabase {
public:
    explicit TBareDatabase(const QString &file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK)
            fail("open");
        sqlite3_create_collation(m_db, db::CzechNoCaseCollation, SQLITE_UTF8, nullptr,
                                 [](void *, int la, const void *a, int lb, const void *b) {
                                     return db::CompareCzechNoCase(static_cast<const char *>(a), la,
                                                                   static_cast<const char *>(b), lb);
                                 });
        sqlite3_busy_timeout(m_db, 5000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
    }
    ~TBareDatabase()
    {
        for (auto &[sql, st] : m_statements)
            sqlite3_finalize(st);
        sqlite3_close(m_db);
    }
    TBareDatabase(const TBareDatabase &) = delete;
    TBareDatabase &operator=(const TBareDatabase &) = delete;

    // Every row of the query with every column read as the layer reads its
    // fields; onRow sees each row. The number of rows.
    qint64 Read(const char *sql, const QVariantList &params = {},
                const std::function<void(sqlite3_stmt *row)> &onRow = {})
    {
        sqlite3_stmt *st = statement(sql);
        bind(st, params);
        qint64 rows = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_TEXT: m_sum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0); break;
                case SQLITE_FLOAT: m_sum += qint64(sqlite3_column_double(st, c)); break;
                default: m_sum += sqlite3_column_int64(st, c); break;
                }
            }
            if (onRow)
                onRow(st);
            ++rows;
        }
        if (rc != SQLITE_DONE)
            fail(sql);
        sqlite3_reset(st);
        return rows;
    }

    // The statement once for each row of parameters, all in one transaction.
    void WriteInOne(const char *sql, const std::vector<QVariantList> &rows)
    {
        Begin();
        for (const QVariantList &params : rows)
            Exec(sql, params);
        Commit();
    }
    void Begin() { exec("BEGIN IMMEDIATE"); }
    void Commit() { exec("COMMIT"); }
    void Exec(const char *sql, const QVariantList &params)
    {
        sqlite3_stmt *st = statement(sql);
        bind(st, params);
        if (sqlite3_step(st) != SQLITE_DONE)
            fail(sql);
        sqlite3_reset(st);
    }
    qint64 LastRowId() const { return sqlite3_last_insert_rowid(m_db); }
    qint64 Checksum() const { return m_sum; }

private:
    [[noreturn]] void fail(const char *what) const
    {
        std::fprintf(stderr, "bare SQLite: %s: %s\n", what, sqlite3_errmsg(m_db));
        std::exit(5);
    }
    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    sqlite3_stmt *statement(const char *sql)
    {
        auto it = m_statements.find(sql);
        if (it != m_statements.end())
            return it->second;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            fail(sql);
        return m_statements.emplace(sql, st).first->second;
    }
    static void bind(sqlite3_stmt *st, const QVariantList &params)
    {
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &v = params[i];
            switch (v.typeId()) {
            case QMetaType::Double: sqlite3_bind_double(st, i + 1, v.toDouble()); break;
            case QMetaType::QString: {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray text = v.toByteArray();
                sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            default: sqlite3_bind_int64(st, i + 1, v.toLongLong()); break;
            }
        }
    }

    sqlite3 *m_db = nullptr;
    std::map<std::string, sqlite3_stmt *> m_statements;
    qint64 m_sum = 0;
};

// Rows a pass added to a table, to be written again by a floor: an INSERT
// of every column but the row ID and the values of each row.
struct TAddedRows {
    QByteArray Insert;
    std::vector<QVariantList> Rows;
};

// The rows of the table whose ID (the column idColumn) is above after.
inline TAddedRows RowsAfter(TBareDatabase &db, const char *table, const char *idColumn, qint64 after)
{
    TAddedRows added;
    const QByteArray sql = QByteArray("SELECT * FROM ") + table + " WHERE " + idColumn + " > ? ORDER BY " + idColumn;
    db.Read(sql.constData(), {after}, [&](sqlite3_stmt *st) {
        QVariantList row;
        QByteArray names, marks;
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
            if (qstrcmp(sqlite3_column_name(st, c), idColumn) == 0)
                continue;
            if (added.Insert.isEmpty()) {
                names += (names.isEmpty() ? "" : ", ") + QByteArray(sqlite3_column_name(st, c));
                marks += marks.isEmpty() ? "?" : ", ?";
            }
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_TEXT:
                row << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
                break;
            case SQLITE_FLOAT: row << sqlite3_column_double(st, c); break;
            default: row << qint64(sqlite3_column_int64(st, c)); break;
            }
        }
        if (added.Insert.isEmpty())
            added.Insert = "INSERT INTO " + QByteArray(table) + " (" + names + ") VALUES (" + marks + ")";
        added.Rows.push_back(std::move(row));
    });
    return added;
}

// The greatest ID of a table, 0 when it is empty.
inline qint64 LastId(TBareDatabase &db, const char *table, const char *idColumn)
{
    qint64 last = 0;
    const QByteArray sql = QByteArray("SELECT max(") + idColumn + ") FROM " + table;
    db.Read(sql.constData(), {}, [&](sqlite3_stmt *st) { last = sqlite3_column_int64(st, 0); });
    return last;
}

// The rows of each table written again, all in one transaction.
inline void InsertInOne(TBareDatabase &db, const std::vector<TAddedRows> &tables)
{
    db.Begin();
    for (const TAddedRows &t : tables)
        for (const QVariantList &row : t.Rows)
            db.Exec(t.Insert.constData(), row);
    db.Commit();
}

// Places of one ordered group: equal times share a place, states get none.
struct TRanker {
    int position = 0;
    bool previous = false;
    double lastTime = 0;
    int lastPlace = 0;
    void restart() { position = 0, previous = false; }
    int place(double time, bool state)
    {
        if (state || time >= FirstResultState)
            return NoTimeMinutes;
        ++position;
        const int p = previous && time == lastTime ? lastPlace : position;
        lastTime = time, lastPlace = p, previous = true;
        return p;
    }
};

// The bytes of a file read whole with QFile.
inline QByteArray ReadWhole(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::exit(6);
    return f.readAll();
}

// Bytes written to a file with QFile.
inline void WriteWhole(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::exit(6);
}

// The typed record file of a kind read whole: its records in file order.
inline QByteArray ReadRecordFile(TRecordKind kind) { return ReadWhole(RecordFile(kind).FileName()); }

// Records of a typed file's bytes, each passed with its number from 1;
// deleted records left out.
inline void ForEachFileRecord(const QByteArray &bytes, TRecordKind kind,
                              const std::function<void(const quint8 *record, qint32 number)> &fn)
{
    const int size = RecordSizeOf(kind);
    const auto *p = reinterpret_cast<const quint8 *>(bytes.constData());
    for (qint64 i = 0; (i + 1) * size <= bytes.size(); ++i)
        if (!HeaderIsDeleted(p + i * size))
            fn(p + i * size, qint32(i + 1));
}

} // namespace vesk::bench
