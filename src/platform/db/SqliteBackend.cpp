// The SQLite engine behind the table layer. Every value reaches SQL as a bound
// parameter; table, field and index names come only from the program's own
// definitions and are checked to be plain identifiers before they are quoted.
#include "platform/db/DbBackend.h"
#include "platform/db/DbCollation.h"
#include "platform/PlatformPorts.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace vesk::db {
namespace {

constexpr int MaxClients = 64;

// One program's place among the clients of a database file: a file beside it
// that the program holds a lock on while it is connected. The lock is the
// kernel's, so a program that dies lets go of it, and nothing is written or
// synced to take or count a place.
class TClientSlot {
public:
    TClientSlot() = default;
    TClientSlot(const TClientSlot &) = delete;
    TClientSlot &operator=(const TClientSlot &) = delete;
    ~TClientSlot() { release(); }

    bool held() const { return m_fd >= 0; }

    bool take(const QString &path)
    {
        release();
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        // The file may have been removed by its last holder between our open
        // and our lock: a lock on a file no longer under the name holds nothing.
        struct stat opened {}, named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 || ::stat(name.constData(), &named) != 0
            || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
            ::close(fd);
            return false;
        }
        m_fd = fd;
        m_path = name;
        return true;
    }

    void release()
    {
        if (m_fd < 0)
            return;
        // Removed while still locked, so no one takes the old file meanwhile.
        ::unlink(m_path.constData());
        ::close(m_fd);
        m_fd = -1;
        m_path.clear();
    }

    // Another program holds the place at path.
    static bool Taken(const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool taken = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return taken;
    }

private:
    int m_fd = -1;
    QByteArray m_path;
};
// A commit of another program is waited for, not reported as a collision.
// With the rollback journal of several computers readers wait for writers
// too, so the wait is longer there.
constexpr int BusyWaitMs = 50;
constexpr int SharedBusyWaitMs = 1000;
// The pauses between tries while another program holds a lock: short, so
// that a program writing row after row leaves the others a chance between
// its writes.
constexpr int BusyPauseMs(int tries) { return tries < 20 ? 1 : 2; }
// Bounds of the page cache, which fitCache sizes after the database.
constexpr qint64 MinCacheKiB = 2000;
constexpr qint64 MaxCacheKiB = 256 * 1024;

QString Ident(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Invalid database name \"%1\"").arg(name));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString SqlIndexName(const QString &table, const QString &index) { return table + QLatin1Char('_') + index; }

int Collate(void *, int lenA, const void *a, int lenB, const void *b)
{
    return CompareCzechNoCase(static_cast<const char *>(a), lenA, static_cast<const char *>(b), lenB);
}

// The system's own words for a full disk join the engine's.
QString ErrorText(int rc, const char *engineText, int systemErrno)
{
    QString text = QString::fromUtf8(engineText);
    if ((rc & 0xFF) == SQLITE_FULL)
        text = QString::fromLocal8Bit(std::strerror(ENOSPC)) + QStringLiteral(" (") + text + QLatin1Char(')');
    else if (systemErrno != 0 && ((rc & 0xFF) == SQLITE_IOERR || (rc & 0xFF) == SQLITE_CANTOPEN))
        text += QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(systemErrno)) + QLatin1Char(')');
    return text;
}

TDbErrorKind KindOf(int rc)
{
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return TDbErrorKind::Locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return TDbErrorKind::Damaged;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_PERM: return TDbErrorKind::Io;
    default: return TDbErrorKind::Usage;
    }
}

// A statement in use: a cached one is reset for its next use, a one-off
// statement is finalized.
class Statement {
public:
    explicit Statement(sqlite3_stmt *s, bool cached = false) : m_s(s), m_cached(cached) {}
    ~Statement()
    {
        if (m_cached) {
            sqlite3_reset(m_s);
            sqlite3_clear_bindings(m_s);
        } else {
            sqlite3_finalize(m_s);
        }
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return m_s; }

private:
    sqlite3_stmt *m_s;
    bool m_cached;
};

class SqliteBackend final : public TDbBackendBase {
public:
    ~SqliteBackend() override { close(); }

    void open(const QString &fileName, bool create, bool multiUser) override
    {
        close();
        m_fileName = fileName;
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
        if (create)
            flags |= SQLITE_OPEN_CREATE;
        const int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            sqlite3_close(m_db);
            m_db = nullptr;
            throw EDbError(KindOf(rc), QStringLiteral("Cannot open database %1: %2").arg(fileName, why));
        }
        try {
            sqlite3_extended_result_codes(m_db, 1);
            // A database file may come from anywhere: no schema code runs.
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
            m_multiUser = multiUser;
            m_usualWaitMs = multiUser ? SharedBusyWaitMs : BusyWaitMs;
            m_waitMs = m_usualWaitMs;
            sqlite3_busy_handler(m_db, &SqliteBackend::Busy, this);
            check(sqlite3_create_collation_v2(m_db, CzechNoCaseCollation, SQLITE_UTF8, nullptr, Collate, nullptr));
            exec("PRAGMA trusted_schema=OFF");
            // Fails here for a file that is no database at all.
            exec("SELECT count(*) FROM sqlite_schema");
            // WAL needs memory shared on one computer; several computers on
            // one file fall back to the rollback journal and its file locks.
            try {
                exec(multiUser ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL");
            } catch (const EDbError &e) {
                if (e.kind() != TDbErrorKind::Locked)
                    throw; // another program holds the file: its journal mode stays
            }
            exec("PRAGMA synchronous=NORMAL");
            // A new connection has the engine's usual cache whatever the last one had.
            m_cacheKiB = 0;
            m_cacheFitted.invalidate();
            fitCache();
            takeClientSlot();
        } catch (const EDbError &e) {
            close();
            throw EDbError(e.kind(), QStringLiteral("Database %1 cannot be used: %2").arg(fileName, e.message()));
        }
    }

    void close() override
    {
        m_cache.clear();
        if (m_db) {
            // Every statement goes, cached or not: one left behind would keep
            // the file open and its write-ahead log unmerged.
            while (sqlite3_stmt *s = sqlite3_next_stmt(m_db, nullptr))
                sqlite3_finalize(s);
            if (!sqlite3_get_autocommit(m_db))
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            m_readOpen = false;
            // The database file alone is what an event file keeps: the log is
            // merged into it even while another program still has it open.
            // A merge that fails to write says why.
            m_closeError.clear();
            const int rc = sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK && KindOf(rc) != TDbErrorKind::Locked)
                m_closeError = ErrorText(rc, sqlite3_errmsg(m_db), sqlite3_system_errno(m_db));
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        m_slot.release();
        m_slotNo = -1;
    }

    bool isOpen() const override { return m_db != nullptr; }

    int clientCount() override
    {
        int n = m_slot.held() ? 1 : 0;
        for (int k = 0; k < MaxClients; ++k)
            if (k != m_slotNo && TClientSlot::Taken(slotPath(k)))
                ++n;
        return n;
    }

    QString checkDatabase() override
    {
        QStringList problems;
        {
            Statement st(prepare("SELECT type, name FROM sqlite_schema WHERE type IN ('trigger','view')"));
            while (step(st.get()))
                problems << QStringLiteral("unexpected %1 %2").arg(text(st.get(), 0), text(st.get(), 1));
        }
        Statement st(prepare("PRAGMA quick_check(20)"));
        while (step(st.get())) {
            const QString line = text(st.get(), 0);
            if (line != QLatin1String("ok"))
                problems << line;
        }
        return problems.join(QLatin1Char('\n'));
    }

    bool tableExists(const QString &table) override
    {
        Statement st(prepare("SELECT 1 FROM sqlite_schema WHERE type='table' AND name=?"));
        bindText(st.get(), 1, table);
        return step(st.get());
    }

    QList<TDbColumnInfo> columns(const QString &table) override
    {
        QList<TDbColumnInfo> result;
        Statement st(prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid"));
        bindText(st.get(), 1, table);
        int pkCount = 0;
        while (step(st.get())) {
            TDbColumnInfo c;
            c.name = text(st.get(), 0);
            c.type = text(st.get(), 1).toUpper();
            c.notNull = sqlite3_column_int(st.get(), 2) != 0;
            c.rowId = sqlite3_column_int(st.get(), 3) != 0 && c.type == QLatin1String("INTEGER");
            pkCount += sqlite3_column_int(st.get(), 3) != 0;
            result << c;
        }
        if (pkCount > 1)
            for (auto &c : result)
                c.rowId = false;
        return result;
    }

    QList<TDbIndexInfo> indexes(const QString &table) override
    {
        QStringList names;
        {
            Statement st(prepare("SELECT name FROM pragma_index_list(?) WHERE origin='c'"));
            bindText(st.get(), 1, table);
            while (step(st.get()))
                names << text(st.get(), 0);
        }
        QList<TDbIndexInfo> result;
        const QString prefix = table + QLatin1Char('_');
        for (const QString &sqlName : std::as_const(names)) {
            TDbIndexInfo info;
            info.name = sqlName.startsWith(prefix) ? sqlName.mid(prefix.size()) : sqlName;
            Statement st(prepare("SELECT name, coll FROM pragma_index_xinfo(?) WHERE key=1 ORDER BY seqno"));
            bindText(st.get(), 1, sqlName);
            while (step(st.get())) {
                info.fields << text(st.get(), 0);
                if (text(st.get(), 1) == QLatin1String(CzechNoCaseCollation))
                    info.caseInsensitive = true;
            }
            result << info;
        }
        return result;
    }

    QString columnType(const TDbFieldDef &f) const override
    {
        switch (f.type) {
        case TFieldType::SmallInt: return QStringLiteral("SMALLINT");
        case TFieldType::Integer:
        case TFieldType::AutoInc: return QStringLiteral("INTEGER");
        case TFieldType::Float: return QStringLiteral("DOUBLE");
        case TFieldType::String: return QStringLiteral("VARCHAR(%1)").arg(f.size);
        }
        return {};
    }

    void createTable(const TDbTableDef &def) override
    {
        QStringList cols;
        for (const TDbFieldDef &f : def.fields) {
            if (f.type == TFieldType::AutoInc)
                cols << Ident(f.name) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
            else
                cols << Ident(f.name) + QLatin1Char(' ') + columnType(f) + QStringLiteral(" NOT NULL DEFAULT ") +
                            (f.type == TFieldType::String ? QStringLiteral("''") : QStringLiteral("0"));
        }
        TDbShape shape;
        shape.table = def.name;
        shape.fields = def.fields;
        shape.idField = def.fieldNo(def.idField());
        const bool own = !inWrite();
        if (own) {
            leaveRead();
            exec("BEGIN IMMEDIATE");
        }
        try {
            exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Ident(def.name), cols.join(QStringLiteral(", "))));
            for (const TDbIndexDef &ix : def.indexes)
                createIndex(def.name, ix, shape);
            if (own)
                exec("COMMIT");
        } catch (...) {
            if (own)
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void createIndex(const QString &table, const TDbIndexDef &ix, const TDbShape &shape) override
    {
        if (IsRowIdIndex(shape, ix))
            return; // the row ID is its own index
        QStringList parts;
        for (const QString &f : ix.fields)
            parts << KeyExpr(shape, ix, f);
        exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                 .arg(Ident(SqlIndexName(table, ix.name)), Ident(table), parts.join(QStringLiteral(", "))));
        dropCache();
    }

    void dropIndex(const QString &table, const QString &index) override
    {
        exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(Ident(SqlIndexName(table, index))));
        dropCache();
    }

    bool seek(const TDbShape &shape, const TDbIndexDef &ix, TSeek mode, const QVariantList &key, qint64 id,
              TDbRow &row) override
    {
        // A key of more values than the index has fields would be read past
        // the field list below.
        if ((mode == TSeek::Exact || mode == TSeek::AtOrAfter) && (key.isEmpty() || key.size() > ix.fields.size()))
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("Bad key for index %1").arg(ix.name));
        enterRead();
        const QString cacheKey = shape.table + QLatin1Char('|') + ix.name + QLatin1Char('|') +
                                 QChar(u'0' + int(mode)) + QChar(u'0' + int(key.size()));
        sqlite3_stmt *s = m_cache.value(cacheKey);
        if (!s) {
            QStringList keys;
            for (const QString &f : ix.fields)
                keys << KeyExpr(shape, ix, f);
            QStringList asc = keys, desc;
            asc << QStringLiteral("rowid");
            for (const QString &k : asc)
                desc << k + QStringLiteral(" DESC");
            QString where;
            bool backwards = false;
            const QString marks = QStringLiteral("?, ").repeated(int(keys.size())) + QLatin1Char('?');
            switch (mode) {
            case TSeek::First: break;
            case TSeek::Last: backwards = true; break;
            case TSeek::After:
                where = QStringLiteral("(%1) > (%2)").arg(asc.join(QStringLiteral(", ")), marks);
                break;
            case TSeek::Before:
                where = QStringLiteral("(%1) < (%2)").arg(asc.join(QStringLiteral(", ")), marks);
                backwards = true;
                break;
            case TSeek::Exact: {
                QStringList eq;
                for (int i = 0; i < key.size(); ++i)
                    eq << keys.at(i) + QStringLiteral(" = ?");
                where = eq.join(QStringLiteral(" AND "));
                break;
            }
            case TSeek::AtOrAfter:
                where = QStringLiteral("(%1) >= (%2)")
                            .arg(keys.mid(0, key.size()).join(QStringLiteral(", ")),
                                 QStringLiteral("?, ").repeated(int(key.size()) - 1) + QLatin1Char('?'));
                break;
            }
            QString sql = QStringLiteral("SELECT %1 FROM %2").arg(selectList(shape), Ident(shape.table));
            if (!where.isEmpty())
                sql += QStringLiteral(" WHERE ") + where;
            sql += QStringLiteral(" ORDER BY ") + (backwards ? desc : asc).join(QStringLiteral(", ")) +
                   QStringLiteral(" LIMIT 1");
            s = prepareCached(cacheKey, sql);
        }
        Statement st(s, true);
        int p = 1;
        for (const QVariant &v : key)
            bind(s, p++, v);
        if (mode == TSeek::After || mode == TSeek::Before)
            sqlite3_bind_int64(s, p, id);
        if (!step(s))
            return false;
        fetch(shape, s, row);
        return true;
    }

    bool readRow(const TDbShape &shape, qint64 id, TDbRow &row) override
    {
        enterRead();
        const QString cacheKey = QStringLiteral("read|") + shape.table;
        sqlite3_stmt *s = m_cache.value(cacheKey);
        if (!s)
            s = prepareCached(cacheKey, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                            .arg(selectList(shape), Ident(shape.table)));
        Statement st(s, true);
        sqlite3_bind_int64(s, 1, id);
        if (!step(s))
            return false;
        fetch(shape, s, row);
        return true;
    }

    qint64 count(const TDbShape &shape) override
    {
        enterRead();
        const QString cacheKey = QStringLiteral("count|") + shape.table;
        sqlite3_stmt *s = m_cache.value(cacheKey);
        if (!s)
            s = prepareCached(cacheKey, QStringLiteral("SELECT count(*) FROM %1").arg(Ident(shape.table)));
        Statement st(s, true);
        step(s);
        return sqlite3_column_int64(s, 0);
    }

    void query(const QString &sql, const QVariantList &params,
               const std::function<void(const QVariantList &row)> &onRow) override
    {
        if (BeforeQuery)
            BeforeQuery(sql);
        enterRead();
        Statement st(prepare(sql));
        sqlite3_stmt *s = st.get();
        if (!sqlite3_stmt_readonly(s))
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("Only reading queries are run: %1").arg(sql));
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &v = params.at(i);
            int rc;
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool: rc = sqlite3_bind_int64(s, i + 1, v.toLongLong()); break;
            case QMetaType::Double: rc = sqlite3_bind_double(s, i + 1, v.toDouble()); break;
            default: {
                const QByteArray u = v.toString().toUtf8();
                rc = sqlite3_bind_text(s, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
            }
            check(rc);
        }
        const int columns = sqlite3_column_count(s);
        QVariantList row;
        const TQueryOpen open(*this);
        while (step(s)) {
            row.clear();
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER: row << QVariant(qint64(sqlite3_column_int64(s, c))); break;
                case SQLITE_FLOAT: row << QVariant(sqlite3_column_double(s, c)); break;
                case SQLITE_NULL: row << QVariant(); break;
                default:
                    row << QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)),
                                                      sqlite3_column_bytes(s, c)));
                }
            }
            onRow(row);
        }
    }

    void seekAfter(const TDbShape &shape, const TDbIndexDef &ix, const QVariantList &key, qint64 id, int limit,
                   QList<TDbRow> &rows) override
    {
        rows.clear();
        enterRead();
        const QString cacheKey = shape.table + QLatin1Char('|') + ix.name + QStringLiteral("|ahead");
        sqlite3_stmt *s = m_cache.value(cacheKey);
        if (!s) {
            QStringList asc;
            for (const QString &f : ix.fields)
                asc << KeyExpr(shape, ix, f);
            asc << QStringLiteral("rowid");
            const QString marks = QStringLiteral("?, ").repeated(int(asc.size()) - 1) + QLatin1Char('?');
            s = prepareCached(cacheKey, QStringLiteral("SELECT %1 FROM %2 WHERE (%3) > (%4) ORDER BY %3 LIMIT ?")
                                            .arg(selectList(shape), Ident(shape.table), asc.join(QStringLiteral(", ")),
                                                 marks));
        }
        if (key.size() != ix.fields.size())
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("Bad key for index %1").arg(ix.name));
        Statement st(s, true);
        int p = 1;
        for (const QVariant &v : key)
            bind(s, p++, v);
        sqlite3_bind_int64(s, p++, id);
        sqlite3_bind_int(s, p, limit);
        while (step(s)) {
            rows.append(TDbRow());
            fetch(shape, s, rows.last());
        }
    }

    void readRange(const TDbShape &shape, const TDbIndexDef *ix, const QVariantList &prefix, TDbRowSet &rows) override
    {
        if (prefix.size() > (ix ? ix->fields.size() : 0))
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("Bad range of table %1").arg(shape.table));
        enterRead();
        // A range may read some of the fields only: the statement goes by
        // the columns it selects as well.
        const QString cacheKey = shape.table + QLatin1Char('|') + (ix ? ix->name : QString()) + QStringLiteral("|range") +
                                 QString::number(prefix.size()) + QLatin1Char('|') + selectList(shape);
        sqlite3_stmt *s = m_cache.value(cacheKey);
        if (!s) {
            QStringList order, eq;
            if (ix)
                for (const QString &f : ix->fields)
                    order << KeyExpr(shape, *ix, f);
            for (int i = 0; i < prefix.size(); ++i)
                eq << order.at(i) + QStringLiteral(" = ?");
            order << QStringLiteral("rowid");
            QString sql = QStringLiteral("SELECT %1 FROM %2").arg(selectList(shape), Ident(shape.table));
            if (!eq.isEmpty())
                sql += QStringLiteral(" WHERE ") + eq.join(QStringLiteral(" AND "));
            s = prepareCached(cacheKey, sql + QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
        }
        Statement st(s, true);
        int p = 1;
        for (const QVariant &v : prefix)
            bind(s, p++, v);
        const int n = int(shape.fields.size());
        rows.width = n + 1;
        {
            const TQueryOpen open(*this);
            while (step(s))
                fetchCells(shape, s, rows);
            sqlite3_reset(s);
        }
        // On a shared file the read lock of the pass stops every other
        // computer's commit; the range is in memory now, so it goes at once.
        if (m_multiUser && !queriesOpen())
            leaveRead();
    }

    // The row the statement stands on (the row ID, then the fields in
    // shape order) appended to rows as cells.
    static void fetchCells(const TDbShape &shape, sqlite3_stmt *s, TDbRowSet &rows)
    {
        const int n = int(shape.fields.size());
        // The row before, when there is one of this shape: a text equal to
        // the one above it (a nation, a one-letter flag) shares its bytes.
        const size_t width = size_t(n) + 1;
        const bool hasAbove = rows.width == int(width) && rows.cells.size() >= width;
        const size_t above = hasAbove ? rows.cells.size() - width : 0;
        rows.cells.push_back(TDbCell{sqlite3_column_int64(s, 0)});
        for (int i = 0; i < n; ++i) {
            TDbCell c{0};
            switch (shape.fields.at(i).type) {
            case TFieldType::Float: c.d = sqlite3_column_double(s, i + 1); break;
            case TFieldType::String: {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, i + 1));
                const QByteArrayView text(t, t ? sqlite3_column_bytes(s, i + 1) : 0);
                c.i = qint64(rows.texts.size());
                const size_t textAbove = hasAbove ? size_t(rows.cells[above + size_t(i) + 1].i) : 0;
                if (hasAbove && !text.isEmpty() && rows.texts[textAbove] == text)
                    rows.texts.push_back(QByteArray(rows.texts[textAbove]));
                else
                    rows.texts.push_back(t ? text.toByteArray() : QByteArray());
                break;
            }
            default: c.i = sqlite3_column_int64(s, i + 1); break;
            }
            rows.cells.push_back(c);
        }
    }

    void readRows(const TDbShape &shape, const QList<qint64> &ids, QList<TDbRow> &rows) override
    {
        rows.clear();
        readRowsWith(shape, ids, [&](sqlite3_stmt *s) {
            rows.append(TDbRow());
            fetch(shape, s, rows.last());
        });
    }

    void readRowCells(const TDbShape &shape, const QList<qint64> &ids, TDbRowSet &rows) override
    {
        rows.width = int(shape.fields.size()) + 1;
        readRowsWith(shape, ids, [&](sqlite3_stmt *s) { fetchCells(shape, s, rows); });
    }

    // Each row of those IDs handed to onRow, in row ID order.
    void readRowsWith(const TDbShape &shape, const QList<qint64> &ids, const std::function<void(sqlite3_stmt *)> &onRow)
    {
        QList<qint64> wanted = ids;
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        if (wanted.isEmpty())
            return;
        enterRead();
        // One statement of a fixed number of IDs, kept; the last ID fills
        // the places a last group leaves.
        constexpr int IdsAStatement = 64;
        const QString cacheKey = QStringLiteral("rows|") + shape.table + QLatin1Char('|') + selectList(shape);
        sqlite3_stmt *s = m_cache.value(cacheKey);
        if (!s)
            s = prepareCached(cacheKey, QStringLiteral("SELECT %1 FROM %2 WHERE rowid IN (%3) ORDER BY rowid")
                                            .arg(selectList(shape), Ident(shape.table),
                                                 QStringLiteral("?, ").repeated(IdsAStatement - 1) + QLatin1Char('?')));
        {
            const TQueryOpen open(*this);
            for (qsizetype at = 0; at < wanted.size(); at += IdsAStatement) {
                Statement st(s, true);
                for (int i = 0; i < IdsAStatement; ++i)
                    sqlite3_bind_int64(s, i + 1, wanted.at(std::min(at + i, wanted.size() - 1)));
                while (step(s))
                    onRow(s);
            }
        }
        // As for a range: the rows are in memory, the shared file's lock goes.
        if (m_multiUser && !queriesOpen())
            leaveRead();
    }

    qint64 maxRowId(const TDbShape &shape) override
    {
        enterRead();
        const QString cacheKey = QStringLiteral("maxid|") + shape.table;
        sqlite3_stmt *s = m_cache.value(cacheKey);
        if (!s)
            s = prepareCached(cacheKey, QStringLiteral("SELECT max(rowid) FROM %1").arg(Ident(shape.table)));
        Statement st(s, true);
        step(s);
        return sqlite3_column_int64(s, 0);
    }

    qint64 ownChanges() const override { return m_db ? sqlite3_total_changes64(m_db) + m_schemaChanges : 0; }

    void beginWrite(int lockWaitMs) override
    {
        if (m_readOpen && writeInRead())
            return;
        leaveRead();
        m_waitMs = lockWaitMs < 0 ? m_usualWaitMs : lockWaitMs;
        try {
            execKept("BEGIN IMMEDIATE");
        } catch (...) {
            m_waitMs = m_usualWaitMs;
            throw;
        }
        m_waitMs = m_usualWaitMs;
    }
    QString closeError() const override { return m_closeError; }
    bool inWrite() const override { return m_db && !m_readOpen && !sqlite3_get_autocommit(m_db); }
    void commit() override { execKept("COMMIT"); }
    void rollback() override
    {
        if (inWrite())
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    qint64 insert(const TDbShape &shape, const TDbRow &row) override
    {
        const bool withId = row.id != 0 && shape.idField >= 0;
        const QString cacheKey = (withId ? QStringLiteral("insert+|") : QStringLiteral("insert|")) + shape.table;
        sqlite3_stmt *s = m_cache.value(cacheKey);
        if (!s) {
            QStringList names, marks;
            for (int i = 0; i < shape.fields.size(); ++i) {
                if (i == shape.idField && !withId)
                    continue;
                names << Ident(shape.fields.at(i).name);
                marks << QStringLiteral("?");
            }
            s = prepareCached(cacheKey, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                            .arg(Ident(shape.table), names.join(QStringLiteral(", ")),
                                                 marks.join(QStringLiteral(", "))));
        }
        Statement st(s, true);
        int p = 1;
        for (int i = 0; i < shape.fields.size(); ++i) {
            if (i == shape.idField)
                withId ? void(sqlite3_bind_int64(s, p++, row.id)) : void();
            else
                bindField(s, p++, shape.fields.at(i), row.values.value(i));
        }
        step(s);
        return sqlite3_last_insert_rowid(m_db);
    }

    void writeRows(const TDbShape &shape, const std::vector<TDbChange> &changes) override
    {
        std::pair<quint64, quint64> lastMasks{0, 0};
        sqlite3_stmt *lastUpdate = nullptr;
        for (const TDbChange &c : changes) {
            switch (c.kind) {
            case TDbChange::Insert: insert(shape, TDbRow{c.id, c.values}); break;
            case TDbChange::Remove: remove(shape, c.id); break;
            case TDbChange::Update:
                if (!lastUpdate || lastMasks != std::pair(c.setMask, c.addMask)) {
                    lastMasks = {c.setMask, c.addMask};
                    lastUpdate = updateStatement(shape, c.setMask, c.addMask);
                }
                updateFields(shape, lastUpdate, c);
                break;
            }
        }
    }

    qint64 reserveIds(const TDbShape &shape, qint64 count) override
    {
        // The counter and the largest row ID in one statement.
        const QString cacheKey = QStringLiteral("seq|max|") + shape.table;
        sqlite3_stmt *s = m_cache.value(cacheKey);
        if (!s)
            s = prepareCached(cacheKey, QStringLiteral("SELECT (SELECT seq FROM sqlite_sequence WHERE name = ?), "
                                                       "(SELECT max(rowid) FROM %1)")
                                            .arg(Ident(shape.table)));
        qint64 seq = -1, largest = 0;
        {
            Statement st(s, true);
            bindText(s, 1, shape.table);
            if (step(s)) {
                if (sqlite3_column_type(s, 0) != SQLITE_NULL)
                    seq = sqlite3_column_int64(s, 0);
                largest = sqlite3_column_int64(s, 1);
            }
        }
        const qint64 first = std::max(seq, largest) + 1;
        const qint64 end = first + count - 1;
        // The program keeps record IDs in 32 bits.
        if (count < 1 || end > std::numeric_limits<qint32>::max())
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1 has no record IDs left").arg(shape.table));
        setSequence(shape, end, seq >= 0);
        return first;
    }

    void releaseIds(const TDbShape &shape, qint64 lastUsed, qint64 reservedEnd) override
    {
        if (sequenceOf(shape) == reservedEnd && lastUsed < reservedEnd)
            setSequence(shape, lastUsed, true);
    }

    void remove(const TDbShape &shape, qint64 id) override
    {
        const QString cacheKey = QStringLiteral("delete|") + shape.table;
        sqlite3_stmt *s = m_cache.value(cacheKey);
        if (!s)
            s = prepareCached(cacheKey, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Ident(shape.table)));
        Statement st(s, true);
        sqlite3_bind_int64(s, 1, id);
        step(s);
    }

private:
    // UPDATE of the fields that changed, sums added to what the row holds.
    sqlite3_stmt *updateStatement(const TDbShape &shape, quint64 setMask, quint64 addMask)
    {
        if ((setMask | addMask) == 0)
            return nullptr;
        const QString cacheKey = QStringLiteral("update|%1|%2|%3").arg(shape.table).arg(setMask).arg(addMask);
        if (sqlite3_stmt *s = m_cache.value(cacheKey))
            return s;
        QStringList sets;
        for (int i = 0; i < shape.fields.size(); ++i) {
            const QString name = Ident(shape.fields.at(i).name);
            if (setMask >> i & 1)
                sets << name + QStringLiteral(" = ?");
            else if (addMask >> i & 1)
                sets << name + QStringLiteral(" = ") + name + QStringLiteral(" + ?");
        }
        return prepareCached(cacheKey, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                           .arg(Ident(shape.table), sets.join(QStringLiteral(", "))));
    }

    void updateFields(const TDbShape &shape, sqlite3_stmt *s, const TDbChange &c)
    {
        if (!s)
            return;
        const quint64 fields = c.setMask | c.addMask;
        Statement st(s, true);
        int p = 1;
        for (int i = 0; i < shape.fields.size(); ++i)
            if (fields >> i & 1)
                bindField(s, p++, shape.fields.at(i), c.values.value(i));
        sqlite3_bind_int64(s, p, c.id);
        step(s);
    }

    // The table's AUTOINCREMENT counter; -1 when it has none yet.
    qint64 sequenceOf(const TDbShape &shape)
    {
        sqlite3_stmt *s = m_cache.value(QStringLiteral("seq|get"));
        if (!s)
            s = prepareCached(QStringLiteral("seq|get"), QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
        Statement st(s, true);
        bindText(s, 1, shape.table);
        return step(s) ? sqlite3_column_int64(s, 0) : -1;
    }

    void setSequence(const TDbShape &shape, qint64 seq, bool exists)
    {
        const QString key = exists ? QStringLiteral("seq|set") : QStringLiteral("seq|new");
        sqlite3_stmt *s = m_cache.value(key);
        if (!s)
            s = prepareCached(key, exists ? QStringLiteral("UPDATE sqlite_sequence SET seq = ?1 WHERE name = ?2")
                                          : QStringLiteral("INSERT INTO sqlite_sequence (seq, name) VALUES (?1, ?2)"));
        Statement st(s, true);
        sqlite3_bind_int64(s, 1, seq);
        bindText(s, 2, shape.table);
        step(s);
    }

    // A page cache that holds the whole database up to a bound, so a pass
    // over the event does not spill pages in the middle of its transaction.
    void fitCache()
    {
        // Asked before a pass: one kept statement, and the cache set anew
        // only when the database has outgrown it by a step, or shrunk to
        // half of it, not for every few pages a pass adds. Passes that come
        // one after the other (a card read every few milliseconds) ask once
        // a second.
        if (m_cacheFitted.isValid() && m_cacheFitted.elapsed() < FitCacheEveryMs)
            return;
        m_cacheFitted.start();
        const QString cacheKey = QStringLiteral("pages|size");
        sqlite3_stmt *s = m_cache.value(cacheKey);
        if (!s)
            s = prepareCached(cacheKey, QStringLiteral("SELECT page_count * page_size FROM pragma_page_count(), "
                                                       "pragma_page_size()"));
        qint64 bytes = 0;
        {
            Statement st(s, true);
            if (step(s))
                bytes = sqlite3_column_int64(s, 0);
        }
        const qint64 kib = std::clamp(bytes / 1024 * 5 / 4, MinCacheKiB, MaxCacheKiB);
        if (kib > m_cacheKiB || kib < m_cacheKiB / 2) {
            const qint64 size = std::min(kib + kib / 8, MaxCacheKiB);
            exec(QStringLiteral("PRAGMA cache_size = -%1").arg(size));
            m_cacheKiB = size;
        }
    }

    static bool IsRowIdIndex(const TDbShape &shape, const TDbIndexDef &ix)
    {
        return ix.fields.size() == 1 && shape.idField >= 0 && shape.fields.at(shape.idField).name == ix.fields.at(0);
    }

    static QString KeyExpr(const TDbShape &shape, const TDbIndexDef &ix, const QString &field)
    {
        for (const TDbFieldDef &f : shape.fields) {
            if (f.name != field)
                continue;
            if (f.type == TFieldType::AutoInc)
                return QStringLiteral("rowid");
            if (f.type == TFieldType::String && ix.caseInsensitive)
                return Ident(f.name) + QStringLiteral(" COLLATE ") + QLatin1String(CzechNoCaseCollation);
            return Ident(f.name);
        }
        throw EDbError(TDbErrorKind::Schema, QStringLiteral("Index %1 names the missing field %2 of table %3")
                                                 .arg(ix.name, field, shape.table));
    }

    static QString selectList(const TDbShape &shape)
    {
        QStringList cols{QStringLiteral("rowid")};
        for (const TDbFieldDef &f : shape.fields)
            cols << Ident(f.name);
        return cols.join(QStringLiteral(", "));
    }

    static void fetch(const TDbShape &shape, sqlite3_stmt *s, TDbRow &row)
    {
        row.id = sqlite3_column_int64(s, 0);
        row.values.resize(shape.fields.size());
        for (int i = 0; i < shape.fields.size(); ++i) {
            const int c = i + 1;
            switch (shape.fields.at(i).type) {
            case TFieldType::Float: row.values[i] = sqlite3_column_double(s, c); break;
            case TFieldType::String: row.values[i] = text(s, c); break;
            default: row.values[i] = qint64(sqlite3_column_int64(s, c)); break;
            }
        }
    }

    static QString text(sqlite3_stmt *s, int c)
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, c)) : QString();
    }

    static void bindText(sqlite3_stmt *s, int p, const QString &v)
    {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(s, p, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }

    static void bind(sqlite3_stmt *s, int p, const QVariant &v)
    {
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: sqlite3_bind_double(s, p, v.toDouble()); break;
        case QMetaType::QString: bindText(s, p, v.toString()); break;
        default: sqlite3_bind_int64(s, p, v.toLongLong()); break;
        }
    }

    static void bindField(sqlite3_stmt *s, int p, const TDbFieldDef &f, const QVariant &v)
    {
        switch (f.type) {
        case TFieldType::Float: sqlite3_bind_double(s, p, v.toDouble()); break;
        case TFieldType::String: bindText(s, p, v.toString()); break;
        default: sqlite3_bind_int64(s, p, v.toLongLong()); break;
        }
    }

    QString slotPath(int k) const { return m_fileName + QStringLiteral(".client%1.lock").arg(k); }

    void takeClientSlot()
    {
        for (int k = 0; k < MaxClients; ++k) {
            if (m_slot.take(slotPath(k))) {
                m_slotNo = k;
                return;
            }
        }
        m_slotNo = -1; // too many clients to count or a read-only folder: still usable
    }

    [[noreturn]] void fail(int rc) const
    {
        QString text = ErrorText(rc, m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc), m_db ? sqlite3_system_errno(m_db) : 0);
        // A disk that failed is the disk of the database's file: it is named.
        const char *file = m_db ? sqlite3_db_filename(m_db, "main") : nullptr;
        if (KindOf(rc) == TDbErrorKind::Io && file && *file)
            text += QStringLiteral("; file %1").arg(QString::fromLocal8Bit(file));
        throw EDbError(KindOf(rc), text);
    }

    // Waits for another program's lock in growing pauses, at most m_waitMs
    // in all; then the engine reports the lock.
    static int Busy(void *self, int tries)
    {
        auto *b = static_cast<SqliteBackend *>(self);
        int waited = 0;
        for (int i = 0; i < tries && waited < b->m_waitMs; ++i)
            waited += BusyPauseMs(i);
        const int pause = std::min(BusyPauseMs(tries), b->m_waitMs - waited);
        if (pause <= 0)
            return 0;
        if (PlatformPorts.OnLockWait)
            PlatformPorts.OnLockWait(pause);
        sqlite3_sleep(pause);
        return 1;
    }

    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            fail(rc);
    }

    bool step(sqlite3_stmt *s) const
    {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(rc);
    }

    sqlite3_stmt *prepare(const QString &sql) const
    {
        const QByteArray u = sql.toUtf8();
        sqlite3_stmt *s = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, u.constData(), int(u.size()), &s, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        return s;
    }
    sqlite3_stmt *prepare(const char *sql) const { return prepare(QString::fromLatin1(sql)); }

    sqlite3_stmt *prepareCached(const QString &key, const QString &sql)
    {
        const QByteArray u = sql.toUtf8();
        sqlite3_stmt *s = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        m_cache.insert(key, s);
        return s;
    }

    void exec(const QString &sql)
    {
        sqlite3_stmt *s = prepare(sql);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE)
            fail(rc);
    }
    void exec(const char *sql) { exec(QString::fromLatin1(sql)); }

    // The statements that open and end transactions, prepared once: a card
    // readout runs a few of them.
    void execKept(const char *sql)
    {
        const QString key = QStringLiteral("tx|") + QLatin1String(sql);
        sqlite3_stmt *s = m_cache.value(key);
        if (!s)
            s = prepareCached(key, QString::fromLatin1(sql));
        Statement st(s, true);
        while (step(s)) {
        }
    }

    // A pass's state, in which nothing was written, becomes the write when
    // nobody has written since it was taken: what the pass read is then what
    // the write lock holds, as if read again under it, and the state is not
    // given up and taken anew. A statement that writes nothing takes the
    // lock; the engine refuses it at once when another program wrote or
    // writes, and the state goes as before.
    bool writeInRead()
    {
        const QString key = QStringLiteral("tx|lock");
        sqlite3_stmt *s = m_cache.value(key);
        if (!s) {
            // The counters' table comes with the first table that numbers its rows.
            if (sqlite3_prepare_v3(m_db, "UPDATE sqlite_sequence SET seq = seq WHERE 0", -1, SQLITE_PREPARE_PERSISTENT,
                                   &s, nullptr) != SQLITE_OK) {
                sqlite3_finalize(s);
                return false;
            }
            m_cache.insert(key, s);
        }
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return false;
        m_readOpen = false;
        return true;
    }

    // Before a read of a pass: the pass's state of the database, taken anew
    // when none is held or it has been held long enough.
    void enterRead()
    {
        if (!inRead() || !m_db)
            return;
        if (m_readOpen && readHeldLong())
            leaveRead();
        if (!sqlite3_get_autocommit(m_db))
            return; // a state held already, or a write under way
        execKept("BEGIN");
        m_readOpen = true;
        readTaken();
    }

    void passBegins() override
    {
        if (m_db && sqlite3_get_autocommit(m_db))
            fitCache();
    }

    void leaveRead() override
    {
        if (!m_readOpen)
            return;
        m_readOpen = false;
        if (!m_db || sqlite3_get_autocommit(m_db))
            return;
        try {
            execKept("COMMIT");
        } catch (const EDbError &) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }

    void dropCache()
    {
        ++m_schemaChanges;
        for (sqlite3_stmt *s : std::as_const(m_cache))
            sqlite3_finalize(s);
        m_cache.clear();
    }

    sqlite3 *m_db = nullptr;
    QString m_fileName;
    QHash<QString, sqlite3_stmt *> m_cache;
    TClientSlot m_slot;
    int m_slotNo = -1;
    int m_usualWaitMs = BusyWaitMs;
    int m_waitMs = BusyWaitMs; // of the lock being waited for now
    QString m_closeError;
    bool m_readOpen = false; // the transaction open is a pass's, for reading
    bool m_multiUser = false; // several computers on the file, with the rollback journal
    qint64 m_schemaChanges = 0;
    qint64 m_cacheKiB = 0;
    QElapsedTimer m_cacheFitted; // when the cache's size was last checked
    static constexpr qint64 FitCacheEveryMs = 1000;
};

} // namespace

std::unique_ptr<IDbBackend> MakeSqliteBackend() { return std::make_unique<SqliteBackend>(); }

} // namespace vesk::db
