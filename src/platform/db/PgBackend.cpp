// The PostgreSQL engine behind the table layer, reached through libpq. Every
// value reaches SQL as a bound parameter of a prepared statement; table,
// field and index names come only from the program's own definitions and are
// checked to be plain identifiers before they are quoted. The schema of an
// event is named from a number the server hands out, never from a file name.
//
// Tables and fields are lower case on the server, so that the program's own
// queries name them in any case; the list vesk_fields maps them back to the
// program's names. A text ordered regardless of case is ordered by a key
// column beside it that holds the text's Czech sort key.
#include "platform/db/PgBackend.h"
#include "platform/db/DbCollation.h"
#include "platform/PlatformPorts.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <QUuid>
#include <QDeadlineTimer>
#include <libpq-fe.h>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk::db {
namespace {

// Session locks of this number (with the event's number) mark the programs
// that have the event open; they go with the session, however it ends.
constexpr int ClientsLockClass = 0x56534B;
// Held for a moment while IDs are taken from a table's sequence, so that a
// block of IDs taken at once has no gaps of another program's rows.
constexpr int IdsLockClass = 0x56534C;
// How long a connection may take to be made.
constexpr int ConnectTimeoutMs = 10000;
// While the server is away, a new connection is tried aside at most this
// often, when the program asks for the server.
constexpr int RetryAsideMs = 1000;
// How long taking the IDs waits for another program that takes them.
constexpr int IdsLockWaitMs = 5000;
// Serialises the first steps of programs that open events at the same time.
constexpr qint64 SetupLockKey = 0x56534B00;
// How often a program renews its mark of having the event open (the pid of
// its session and the time, seen), thrice in this time.
constexpr int PresenceSeconds = 90;
// The sessions that hold a program's mark of the event ($1 the lock class,
// $2 the event), with the time each began.
constexpr const char *LiveMarks =
    "live AS (SELECT DISTINCT l.pid, a.backend_start FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
    "WHERE l.locktype = 'advisory' AND l.classid = $1::int4::oid AND l.objid = $2::int4::oid "
    "AND l.objsubid = 2 AND l.granted AND a.application_name = 'vesklan' AND a.datname = current_database())";
// A program's mark whose session is still there: the session of its pid
// that began before the mark was made.
constexpr const char *MarkLive = "EXISTS (SELECT 1 FROM live WHERE live.pid = c.pid AND live.backend_start <= c.seen)";
// A write's wait for another program's row when the caller names none.
constexpr int UsualLockWaitMs = 1000;
// Rows of a write sent ahead before their answers are awaited, and the IDs
// a table takes from its sequence at once for them.
constexpr int RowsAhead = 64;
constexpr int IdsAhead = 64;
const char *const KeySuffix = "__k";

QString Ident(const QString &name, bool keepCase = false)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch() || name.size() > 60)
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Invalid database name \"%1\"").arg(name));
    return QLatin1Char('"') + (keepCase ? name : name.toLower()) + QLatin1Char('"');
}

QString SqlTable(const QString &table) { return table.toLower(); }
QString KeyColumn(const QString &field) { return field.toLower() + QLatin1String(KeySuffix); }

TDbErrorKind KindOf(const QByteArray &state)
{
    if (state == "55P03" || state == "40P01" || state == "40001")
        return TDbErrorKind::Locked;
    if (state.startsWith("08") || state.startsWith("53") || state.startsWith("57") || state.startsWith("58"))
        return TDbErrorKind::Io;
    if (state.startsWith("XX"))
        return TDbErrorKind::Damaged;
    if (state == "42P01")
        return TDbErrorKind::NotFound;
    return TDbErrorKind::Usage;
}

QByteArray NumberText(double v) { return QByteArray::number(v, 'g', 17); }

// Parameters of one statement, all in text form.
class Params {
public:
    void add(const QByteArray &v) { m_values.push_back(v); }
    void add(qint64 v) { m_values.push_back(QByteArray::number(v)); }
    void add(const QString &v) { m_values.push_back(v.toUtf8()); }
    int size() const { return int(m_values.size()); }
    const char *const *data()
    {
        m_ptrs.clear();
        for (const QByteArray &v : m_values)
            m_ptrs.push_back(v.constData());
        return m_ptrs.data();
    }

private:
    std::vector<QByteArray> m_values;
    std::vector<const char *> m_ptrs;
};

class Result {
public:
    explicit Result(PGresult *r = nullptr) : m_r(r) {}
    ~Result() { PQclear(m_r); }
    Result(Result &&o) noexcept : m_r(o.m_r) { o.m_r = nullptr; }
    Result &operator=(Result &&o) noexcept
    {
        if (this != &o) {
            PQclear(m_r);
            m_r = o.m_r;
            o.m_r = nullptr;
        }
        return *this;
    }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    PGresult *get() const { return m_r; }
    int rows() const { return PQntuples(m_r); }
    QString text(int row, int col) const
    {
        return QString::fromUtf8(PQgetvalue(m_r, row, col), PQgetlength(m_r, row, col));
    }
    qint64 integer(int row, int col) const { return QByteArray(PQgetvalue(m_r, row, col)).toLongLong(); }
    bool isNull(int row, int col) const { return PQgetisnull(m_r, row, col); }

private:
    PGresult *m_r;
};

// What the back-end knows of a table on the server.
struct TTableInfo {
    QString sqlName;
    QString idColumn;
    QList<int> keyed; // shape positions of texts with a sort-key column
    QByteArray sequence; // that numbers its rows
};

// A connection made on a thread of its own, so that a server that does not
// answer keeps no window waiting: whoever wants it takes it once it is made.
struct TConnectionAside {
    std::mutex lock;
    std::condition_variable made;
    bool finished = false;
    bool abandoned = false; // nobody takes it: the thread finishes it
    TCheckedConnection result;
};

// The threads of connections aside still running; the program's end waits
// for them (each ends within its connect time), before libpq's own end.
struct TAsideThreads {
    std::mutex lock;
    std::condition_variable ended;
    int running = 0;
    ~TAsideThreads()
    {
        std::unique_lock<std::mutex> l(lock);
        ended.wait(l, [this] { return running == 0; });
    }
};

TAsideThreads &AsideThreads()
{
    static TAsideThreads threads;
    return threads;
}

std::shared_ptr<TConnectionAside> ConnectAside(const TServerSettings &settings)
{
    auto aside = std::make_shared<TConnectionAside>();
    TAsideThreads &threads = AsideThreads();
    {
        const std::lock_guard<std::mutex> l(threads.lock);
        ++threads.running;
    }
    std::thread([aside, settings, &threads] {
        TCheckedConnection c = ConnectChecked(settings, QStringLiteral("vesklan"), ConnectTimeoutMs);
        {
            const std::lock_guard<std::mutex> l(aside->lock);
            if (aside->abandoned) {
                PQfinish(c.Conn);
                c.Conn = nullptr;
            }
            aside->result = c;
            aside->finished = true;
        }
        aside->made.notify_all();
        const std::lock_guard<std::mutex> l(threads.lock);
        --threads.running;
        threads.ended.notify_all();
    }).detach();
    return aside;
}

class PgBackend final : public TDbBackendBase, public IServerTables {
public:
    explicit PgBackend(const TServerSettings &s) : m_settings(s) {}
    ~PgBackend() override { close(); }

    void open(const QString &fileName, bool create, bool) override
    {
        close();
        m_fileName = fileName;
        const QFileInfo info(fileName);
        m_eventName = info.completeBaseName();
        m_eventPath = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
        connectServer();
        try {
            registerEvent();
            setupSession();
            forgetEndedProgramsHere();
            if (create) {
                if (clientCount() > 1)
                    throw EDbError(TDbErrorKind::Locked,
                                   QStringLiteral("Another computer has the event %1 open on the server").arg(m_eventName));
                dropTables();
            }
        } catch (...) {
            close();
            throw;
        }
    }

    void close() override
    {
        try {
            drain();
        } catch (const EDbError &) {
        }
        if (m_conn) {
            if (m_tx != Tx::None && PQstatus(m_conn) == CONNECTION_OK) {
                ++m_roundTrips;
                PQclear(answer(PQsendQuery(m_conn, "ROLLBACK")));
            }
            m_tx = Tx::None; // given up, or gone with the session
            giveBackIds();
            leavePresence();
            PQfinish(m_conn);
        }
        m_freeIds.clear();
        m_sequences.clear();
        m_conn = nullptr;
        m_tx = Tx::None;
        m_lost = false;
        m_away = false;
        abandonAside();
        forgetStatements();
    }

    bool isOpen() const override { return m_conn != nullptr; }

    // The programs that have the event open, each once by its mark: those
    // whose session is there, however long they have been silent (asleep,
    // a cut cable), and those whose session went with a restart of the
    // server (they make it again with their next step). A program that
    // closed the event, or whose session is gone while the server ran on
    // (killed, or ended on the server), counts no more.
    int clientCount() override
    {
        ensureConnected();
        Params p;
        p.add(qint64(ClientsLockClass));
        p.add(m_eventId);
        Result r = run(QStringLiteral("clients"),
                       QByteArray("WITH ") + LiveMarks
                           + " SELECT count(*) FROM vesklan.clients c WHERE c.event = $2::int4 "
                             "AND (c.seen < pg_postmaster_start_time() OR " + MarkLive + ")",
                       p);
        return int(r.integer(0, 0));
    }

    // Keeps this program counted while it has the event open: the session
    // is made again when it went away, and its mark is renewed now and then.
    void keepPresent() override
    {
        ensureConnected();
        if (m_presence.isValid() && m_presence.elapsed() < PresenceSeconds * 1000 / 3)
            return;
        markPresent();
    }

    QString checkDatabase() override
    {
        ensureConnected();
        QStringList problems;
        Params p;
        p.add(m_schema);
        Result triggers = run(QStringLiteral("check1"),
                              "SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                              "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $1 AND NOT t.tgisinternal",
                              p);
        for (int i = 0; i < triggers.rows(); ++i)
            problems << QStringLiteral("unexpected trigger %1").arg(triggers.text(i, 0));
        Result invalid = run(QStringLiteral("check2"),
                             "SELECT i.relname FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid "
                             "JOIN pg_namespace n ON n.oid = i.relnamespace WHERE n.nspname = $1 "
                             "AND NOT (x.indisvalid AND x.indisready)",
                             p);
        for (int i = 0; i < invalid.rows(); ++i)
            problems << QStringLiteral("index %1 is not usable").arg(invalid.text(i, 0));
        Result missing = run(QStringLiteral("check3"),
                             "SELECT DISTINCT f.tbl FROM vesk_fields f WHERE NOT EXISTS "
                             "(SELECT 1 FROM pg_tables t WHERE t.schemaname = $1 AND t.tablename = f.tbl)",
                             p);
        for (int i = 0; i < missing.rows(); ++i)
            problems << QStringLiteral("table %1 is missing").arg(missing.text(i, 0));
        return problems.join(QLatin1Char('\n'));
    }

    bool tableExists(const QString &table) override
    {
        ensureConnected();
        Params p;
        p.add(m_schema);
        p.add(SqlTable(table));
        return run(QStringLiteral("exists"), "SELECT 1 FROM pg_tables WHERE schemaname = $1 AND tablename = $2", p)
                   .rows() > 0;
    }

    // The addresses of the programs that have the event open over the
    // network; a program on a socket of the server's own computer has none.
    QStringList clientAddresses() override
    {
        ensureConnected();
        Params p;
        p.add(qint64(ClientsLockClass));
        p.add(m_eventId);
        Result r = run(QStringLiteral("addresses"),
                       "SELECT DISTINCT host(a.client_addr) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                       "WHERE l.locktype = 'advisory' AND l.classid = $1::int4::oid AND l.objid = $2::int4::oid "
                       "AND l.objsubid = 2 AND l.granted AND a.application_name = 'vesklan' "
                       "AND a.datname = current_database() AND a.client_addr IS NOT NULL",
                       p);
        QStringList addresses;
        for (int i = 0; i < r.rows(); ++i)
            addresses << r.text(i, 0);
        return addresses;
    }

    QList<TDbColumnInfo> columns(const QString &table) override
    {
        ensureConnected();
        Params p;
        p.add(m_schema);
        p.add(SqlTable(table));
        Result r = run(QStringLiteral("columns"),
                       "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, a.attidentity <> '', "
                       "f.field FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "LEFT JOIN vesk_fields f ON f.tbl = c.relname AND f.col = a.attname "
                       "WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind = 'r' AND a.attnum > 0 "
                       "AND NOT a.attisdropped ORDER BY a.attnum",
                       p);
        QList<TDbColumnInfo> result;
        for (int i = 0; i < r.rows(); ++i) {
            const QString column = r.text(i, 0);
            if (column.endsWith(QLatin1String(KeySuffix)))
                continue;
            TDbColumnInfo c;
            c.name = r.isNull(i, 4) ? column : r.text(i, 4);
            c.type = TypeName(r.text(i, 1));
            c.notNull = r.text(i, 2) == QLatin1String("t");
            c.rowId = r.text(i, 3) == QLatin1String("t");
            result << c;
        }
        return result;
    }

    QList<TDbIndexInfo> indexes(const QString &table) override
    {
        ensureConnected();
        Params p;
        p.add(m_schema);
        p.add(SqlTable(table));
        Result r = run(QStringLiteral("indexes"),
                       "SELECT i.relname, a.attname, f.field, a.attidentity <> '' FROM pg_index x "
                       "JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
                       "JOIN pg_namespace n ON n.oid = t.relnamespace "
                       "CROSS JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) "
                       "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                       "LEFT JOIN vesk_fields f ON f.tbl = t.relname AND f.col = a.attname "
                       "WHERE n.nspname = $1 AND t.relname = $2 AND NOT x.indisprimary ORDER BY i.relname, k.ord",
                       p);
        QList<TDbIndexInfo> result;
        QList<bool> lastIsId;
        const QString prefix = table + QLatin1Char('_');
        for (int i = 0; i < r.rows(); ++i) {
            const QString sqlName = r.text(i, 0);
            const QString name = sqlName.startsWith(prefix) ? sqlName.mid(prefix.size()) : sqlName;
            if (result.isEmpty() || result.last().name != name) {
                result << TDbIndexInfo{name, {}, false};
                lastIsId << false;
            }
            const QString column = r.text(i, 1);
            result.last().fields << (r.isNull(i, 2) ? column : r.text(i, 2));
            result.last().caseInsensitive = result.last().caseInsensitive || column.endsWith(QLatin1String(KeySuffix));
            lastIsId.last() = r.text(i, 3) == QLatin1String("t");
        }
        // The row ID closes every index so that rows of equal keys keep
        // their order; the program's index does not name it.
        for (int i = 0; i < result.size(); ++i)
            if (lastIsId.at(i) && result.at(i).fields.size() > 1)
                result[i].fields.removeLast();
        return result;
    }

    QString columnType(const TDbFieldDef &f) const override
    {
        switch (f.type) {
        case TFieldType::SmallInt: return QStringLiteral("SMALLINT");
        case TFieldType::Integer:
        case TFieldType::AutoInc: return QStringLiteral("INTEGER");
        case TFieldType::Float: return QStringLiteral("DOUBLE");
        case TFieldType::String: return f.size > 0 ? QStringLiteral("VARCHAR(%1)").arg(f.size) : QStringLiteral("TEXT");
        }
        return {};
    }

    void createTable(const TDbTableDef &def) override
    {
        ensureConnected();
        const QString id = def.idField();
        if (id.isEmpty())
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1 has no ID field").arg(def.name));
        QStringList cols;
        QStringList keyed;
        for (const TDbFieldDef &f : def.fields) {
            if (f.type == TFieldType::AutoInc) {
                cols << Ident(f.name) + QStringLiteral(" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
                continue;
            }
            cols << Ident(f.name) + QLatin1Char(' ') + SqlType(f) + QStringLiteral(" NOT NULL DEFAULT ") +
                        (f.type == TFieldType::String ? QStringLiteral("''") : QStringLiteral("0"));
            if (f.type == TFieldType::String && caseInsensitiveIn(def, f.name)) {
                cols << Ident(KeyColumn(f.name)) + QStringLiteral(" bytea NOT NULL DEFAULT '\\x000000'::bytea");
                keyed << f.name;
            }
        }
        TDbShape shape;
        shape.table = def.name;
        shape.fields = def.fields;
        shape.idField = def.fieldNo(id);
        inOwnWrite([&] {
            exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Ident(def.name), cols.join(QStringLiteral(", "))));
            Params del;
            del.add(SqlTable(def.name));
            run(QString(), "DELETE FROM vesk_fields WHERE tbl = $1", del);
            for (const TDbFieldDef &f : def.fields)
                addFieldName(def.name, f.name.toLower(), f.name);
            for (const QString &f : std::as_const(keyed))
                addFieldName(def.name, KeyColumn(f), f);
            for (const TDbIndexDef &ix : def.indexes)
                createIndex(def.name, ix, shape);
        });
        schemaChanged();
    }

    void createIndex(const QString &table, const TDbIndexDef &ix, const TDbShape &shape) override
    {
        ensureConnected();
        if (IsRowIdIndex(shape, ix))
            return;
        inOwnWrite([&] {
            QStringList parts;
            for (const QString &f : ix.fields) {
                const TDbFieldDef *field = fieldOf(shape, f, ix);
                if (field->type == TFieldType::String && ix.caseInsensitive)
                    ensureKeyColumn(shape, *field);
                parts << KeyExpr(shape, ix, f);
            }
            const QString idCol = Ident(shape.fields.at(shape.idField).name);
            if (!ix.fields.contains(shape.fields.at(shape.idField).name))
                parts << idCol;
            exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                     .arg(Ident(table + QLatin1Char('_') + ix.name, true), Ident(table), parts.join(QStringLiteral(", "))));
        });
        schemaChanged();
    }

    void dropIndex(const QString &table, const QString &index) override
    {
        ensureConnected();
        inOwnWrite([&] { exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(Ident(table + QLatin1Char('_') + index, true))); });
        schemaChanged();
    }

    bool seek(const TDbShape &shape, const TDbIndexDef &ix, TSeek mode, const QVariantList &key, qint64 id,
              TDbRow &row) override
    {
        if ((mode == TSeek::Exact || mode == TSeek::AtOrAfter) && (key.isEmpty() || key.size() > ix.fields.size()))
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("Bad key for index %1").arg(ix.name));
        ensureConnected();
        enterRead();
        const QString cacheKey = shape.table + QLatin1Char('|') + ix.name + QLatin1Char('|') +
                                 QChar(u'0' + int(mode)) + QChar(u'0' + int(key.size()));
        QString sql;
        if (!m_statements.contains(cacheKey)) {
            QStringList keys;
            for (const QString &f : ix.fields)
                keys << KeyExpr(shape, ix, f);
            QStringList asc = keys, desc;
            asc << idColumn(shape);
            for (const QString &k : asc)
                desc << k + QStringLiteral(" DESC");
            QString where;
            bool backwards = false;
            switch (mode) {
            case TSeek::First: break;
            case TSeek::Last: backwards = true; break;
            case TSeek::After: where = RowCompare(asc, QStringLiteral(">")); break;
            case TSeek::Before:
                where = RowCompare(asc, QStringLiteral("<"));
                backwards = true;
                break;
            case TSeek::Exact: {
                QStringList eq;
                for (int i = 0; i < key.size(); ++i)
                    eq << keys.at(i) + QStringLiteral(" = $%1").arg(i + 1);
                where = eq.join(QStringLiteral(" AND "));
                break;
            }
            case TSeek::AtOrAfter: where = RowCompare(keys.mid(0, key.size()), QStringLiteral(">=")); break;
            }
            sql = QStringLiteral("SELECT %1 FROM %2").arg(selectList(shape), Ident(shape.table));
            if (!where.isEmpty())
                sql += QStringLiteral(" WHERE ") + where;
            sql += QStringLiteral(" ORDER BY ") + (backwards ? desc : asc).join(QStringLiteral(", ")) +
                   QStringLiteral(" LIMIT 1");
        }
        Params p;
        bindKey(p, shape, ix, key);
        if (mode == TSeek::After || mode == TSeek::Before)
            p.add(id);
        Result r = run(cacheKey, sql.toUtf8(), p);
        if (r.rows() == 0)
            return false;
        fetch(shape, r, 0, row);
        return true;
    }

    bool readRow(const TDbShape &shape, qint64 id, TDbRow &row) override
    {
        ensureConnected();
        enterRead();
        const bool lock = m_tx == Tx::Write;
        const QString cacheKey = (lock ? QStringLiteral("lock|") : QStringLiteral("read|")) + shape.table +
                                 (lock && m_lockWaitMs == 0 ? QStringLiteral("|now") : QString());
        QString sql;
        if (!m_statements.contains(cacheKey)) {
            sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = $1")
                      .arg(selectList(shape), Ident(shape.table), idColumn(shape));
            // A row held by another program answers at once, or after the
            // wait the write was given for a commit in progress.
            if (lock)
                sql += m_lockWaitMs == 0 ? QStringLiteral(" FOR UPDATE NOWAIT") : QStringLiteral(" FOR UPDATE");
        }
        Params p;
        p.add(id);
        if (!lock) {
            Result r = run(cacheKey, sql.toUtf8(), p);
            if (r.rows() == 0)
                return false;
            fetch(shape, r, 0, row);
            return true;
        }
        return guarded([&] {
            Result r = run(cacheKey, sql.toUtf8(), p);
            if (r.rows() == 0)
                return false;
            fetch(shape, r, 0, row);
            ++m_txChanges;
            return true;
        });
    }

    qint64 count(const TDbShape &shape) override
    {
        ensureConnected();
        enterRead();
        const QString cacheKey = QStringLiteral("count|") + shape.table;
        Params p;
        return run(cacheKey, QStringLiteral("SELECT count(*) FROM %1").arg(Ident(shape.table)).toUtf8(), p).integer(0, 0);
    }

    void query(const QString &sql, const QVariantList &params,
               const std::function<void(const QVariantList &row)> &onRow) override
    {
        if (BeforeQuery)
            BeforeQuery(sql);
        ensureConnected();
        const QString text = sql.trimmed();
        if (!text.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) || text.contains(QLatin1Char(';')))
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("Only reading queries are run: %1").arg(sql));
        enterRead();
        // The program writes its queries with "?" for each value.
        QString numbered;
        int n = 0;
        bool quoted = false;
        for (const QChar c : text) {
            if (c == QLatin1Char('\''))
                quoted = !quoted;
            if (c == QLatin1Char('?') && !quoted)
                numbered += QStringLiteral("$%1").arg(++n);
            else
                numbered += c;
        }
        Params p;
        for (const QVariant &v : params) {
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float: p.add(NumberText(v.toDouble())); break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::Bool: p.add(v.toLongLong()); break;
            default: p.add(v.toString());
            }
        }
        const QByteArray u = numbered.toUtf8();
        drain();
        ++m_roundTrips;
        Result r(answer(PQsendQueryParams(m_conn, u.constData(), p.size(), nullptr, p.data(), nullptr, nullptr, 0)));
        check(r);
        const int columns = PQnfields(r.get());
        QVariantList row;
        const TQueryOpen open(*this);
        for (int i = 0; i < r.rows(); ++i) {
            row.clear();
            for (int c = 0; c < columns; ++c) {
                if (r.isNull(i, c)) {
                    row << QVariant();
                    continue;
                }
                switch (PQftype(r.get(), c)) {
                case 20: // int8
                case 21: // int2
                case 23: // int4
                    row << QVariant(r.integer(i, c));
                    break;
                case 16: row << QVariant(qint64(PQgetvalue(r.get(), i, c)[0] == 't')); break;
                case 700: // float4
                case 701: // float8
                case 1700: // numeric
                    row << QVariant(QByteArray(PQgetvalue(r.get(), i, c)).toDouble());
                    break;
                default: row << QVariant(r.text(i, c));
                }
            }
            onRow(row);
        }
    }

    void seekAfter(const TDbShape &shape, const TDbIndexDef &ix, const QVariantList &key, qint64 id, int limit,
                   QList<TDbRow> &rows) override
    {
        rows.clear();
        if (key.size() != ix.fields.size())
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("Bad key for index %1").arg(ix.name));
        ensureConnected();
        enterRead();
        const QString cacheKey = shape.table + QLatin1Char('|') + ix.name + QStringLiteral("|ahead");
        QString sql;
        if (!m_statements.contains(cacheKey)) {
            QStringList asc;
            for (const QString &f : ix.fields)
                asc << KeyExpr(shape, ix, f);
            asc << idColumn(shape);
            sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT $%5")
                      .arg(selectList(shape), Ident(shape.table), RowCompare(asc, QStringLiteral(">")),
                           asc.join(QStringLiteral(", ")))
                      .arg(asc.size() + 1);
        }
        Params p;
        bindKey(p, shape, ix, key);
        p.add(id);
        p.add(qint64(limit));
        Result r = run(cacheKey, sql.toUtf8(), p);
        for (int i = 0; i < r.rows(); ++i) {
            rows.append(TDbRow());
            fetch(shape, r, i, rows.last());
        }
    }

    void readRange(const TDbShape &shape, const TDbIndexDef *ix, const QVariantList &prefix, TDbRowSet &rows) override
    {
        if (prefix.size() > (ix ? ix->fields.size() : 0))
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("Bad range of table %1").arg(shape.table));
        ensureConnected();
        enterRead();
        // A range may read some of the fields only: the statement goes by
        // the columns it selects as well.
        const QString cacheKey = shape.table + QLatin1Char('|') + (ix ? ix->name : QString()) + QStringLiteral("|range") +
                                 QString::number(prefix.size()) + QLatin1Char('|') + selectList(shape);
        QString sql;
        if (!m_statements.contains(cacheKey)) {
            QStringList order, eq;
            if (ix)
                for (const QString &f : ix->fields)
                    order << KeyExpr(shape, *ix, f);
            for (int i = 0; i < prefix.size(); ++i)
                eq << order.at(i) + QStringLiteral(" = $%1").arg(i + 1);
            order << idColumn(shape);
            sql = QStringLiteral("SELECT %1 FROM %2").arg(selectList(shape), Ident(shape.table));
            if (!eq.isEmpty())
                sql += QStringLiteral(" WHERE ") + eq.join(QStringLiteral(" AND "));
            sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
        }
        Params p;
        if (ix)
            bindKey(p, shape, *ix, prefix);
        Result r = run(cacheKey, sql.toUtf8(), p);
        const int n = int(shape.fields.size());
        const int count = r.rows();
        rows.width = n + 1;
        rows.cells.reserve(rows.cells.size() + size_t(count) * size_t(n + 1));
        PGresult *res = r.get();
        // Numbers as the server writes them, whatever the program's locale.
        const auto parse = [res](int row, int col, auto &value) {
            const char *v = PQgetvalue(res, row, col);
            std::from_chars(v, v + PQgetlength(res, row, col), value);
        };
        for (int i = 0; i < count; ++i) {
            TDbCell id{0};
            parse(i, 0, id.i);
            rows.cells.push_back(id);
            for (int f = 0; f < n; ++f) {
                TDbCell c{0};
                switch (shape.fields.at(f).type) {
                case TFieldType::Float: parse(i, f + 1, c.d); break;
                case TFieldType::String:
                    c.i = qint64(rows.texts.size());
                    rows.texts.emplace_back(PQgetvalue(res, i, f + 1), PQgetlength(res, i, f + 1));
                    break;
                default: parse(i, f + 1, c.i); break;
                }
                rows.cells.push_back(c);
            }
        }
    }

    void readRows(const TDbShape &shape, const QList<qint64> &ids, QList<TDbRow> &rows) override
    {
        rows.clear();
        if (ids.isEmpty())
            return;
        ensureConnected();
        enterRead();
        const QString cacheKey = QStringLiteral("rows|") + shape.table + QLatin1Char('|') + selectList(shape);
        QString sql;
        if (!m_statements.contains(cacheKey))
            sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ANY($1::int8[]) ORDER BY %3")
                      .arg(selectList(shape), Ident(shape.table), idColumn(shape));
        // The IDs as one array: one round trip however many there are.
        QByteArray array = "{";
        for (qsizetype i = 0; i < ids.size(); ++i)
            array += (i ? "," : "") + QByteArray::number(ids.at(i));
        Params p;
        p.add(array + '}');
        Result r = run(cacheKey, sql.toUtf8(), p);
        for (int i = 0; i < r.rows(); ++i) {
            rows.append(TDbRow());
            fetch(shape, r, i, rows.last());
        }
    }

    qint64 maxRowId(const TDbShape &shape) override
    {
        ensureConnected();
        enterRead();
        Params p;
        return run(QStringLiteral("maxid|") + shape.table,
                   QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2").arg(idColumn(shape), Ident(shape.table)).toUtf8(),
                   p)
            .integer(0, 0);
    }

    qint64 ownChanges() const override { return m_changes; }

    void beginWrite(int lockWaitMs) override
    {
        ensureConnected();
        // The end of a read pass's state and the BEGIN go to the server
        // with the write's first statement: no round trip of their own.
        if (m_tx == Tx::Read) {
            m_tx = Tx::None;
            sendPlain("COMMIT");
        }
        m_lockWaitMs = lockWaitMs < 0 ? UsualLockWaitMs : lockWaitMs;
        // lock_timeout 0 would wait for ever: no wait is the shortest one.
        const int timeout = std::max(m_lockWaitMs, 1);
        if (timeout != m_lockTimeoutSet) {
            Params p;
            p.add(QByteArray::number(timeout) + "ms");
            run(QStringLiteral("timeout"), "SELECT set_config('lock_timeout', $1, false)", p);
            m_lockTimeoutSet = timeout;
        }
        sendPlain("BEGIN");
        m_tx = Tx::Write;
        m_txChanges = 0;
        m_aborted = false;
        m_idSync.clear();
    }

    bool inWrite() const override { return m_tx == Tx::Write; }

    void commit() override
    {
        if (m_tx != Tx::Write)
            return;
        if (m_lost || m_aborted) {
            // Nothing of the transaction reached the server.
            const bool lost = m_lost;
            rollback();
            throw EDbError(lost ? TDbErrorKind::Io : TDbErrorKind::Usage,
                           lost ? QString::fromLatin1(ServerUnreachableText) + m_lostText
                                : QStringLiteral("An earlier change of this transaction failed; nothing was stored"));
        }
        try {
            if (!m_idSync.isEmpty()) {
                drain();
                withIdsLock([this] {
                    for (const QString &table : std::as_const(m_idSync))
                        syncIdentity(table);
                });
            }
            if (m_pending > 0) {
                // With the rows sent ahead: one round trip.
                sendPlain("COMMIT");
                drain();
            } else {
                exec("COMMIT");
            }
        } catch (...) {
            rollback();
            throw;
        }
        m_tx = Tx::None;
    }

    void rollback() override
    {
        try {
            drain();
        } catch (const EDbError &) {
        }
        if (m_tx == Tx::None)
            return;
        if (m_conn && !m_lost && PQstatus(m_conn) == CONNECTION_OK) {
            ++m_roundTrips;
            PQclear(answer(PQsendQuery(m_conn, "ROLLBACK")));
        }
        m_tx = Tx::None;
        m_aborted = false;
        m_idSync.clear();
        unlockIds();
    }

    // Inside a write that has changed something already, a row goes to the
    // server without waiting for its answer, numbered from IDs taken ahead;
    // a failure shows at the next statement that waits, at the latest at the
    // commit, which then stores nothing of the transaction.
    qint64 insert(const TDbShape &shape, const TDbRow &row) override
    {
        const bool ahead = canSendAhead();
        if (!ahead)
            ensureConnected();
        qint64 id = row.id;
        if (id != 0) {
            // Rows copied in with their IDs: the sequence is set past them.
            m_freeIds.remove(shape.table);
            m_idSync.insert(shape.table);
            m_idColumns.insert(shape.table, shape.fields.at(shape.idField).name);
        } else {
            id = takeId(shape);
        }
        writeInsert(shape, info(shape), id, row.values, ahead);
        ++m_changes;
        ++m_txChanges;
        return id;
    }

    // Each change as one statement, sent ahead, answered together: the
    // changes are written all or none, and a row another program holds
    // fails them as Locked with what the transaction did before kept.
    void writeRows(const TDbShape &shape, const std::vector<TDbChange> &changes) override
    {
        if (changes.empty())
            return;
        ensureConnected();
        const bool own = m_tx != Tx::Write;
        if (own)
            beginWrite(-1);
        try {
            const TTableInfo &t = info(shape);
            const bool insertsOnly = std::all_of(changes.begin(), changes.end(),
                                                 [](const TDbChange &c) { return c.kind == TDbChange::Insert; });
            if (insertsOnly && !own) {
                // New rows meet no row of another program: they go ahead and
                // are answered with the next statement that waits, at the
                // latest the commit; a failure among them fails the whole
                // transaction there.
                for (const TDbChange &c : changes)
                    writeInsert(shape, t, c.id, c.values, true);
            } else {
                guarded([&] {
                    for (const TDbChange &c : changes) {
                        switch (c.kind) {
                        case TDbChange::Insert: writeInsert(shape, t, c.id, c.values, true); break;
                        case TDbChange::Update: writeUpdate(shape, t, c); break;
                        case TDbChange::Remove: {
                            Params p;
                            p.add(c.id);
                            send(QStringLiteral("delete|") + shape.table,
                                 QStringLiteral("DELETE FROM %1 WHERE %2 = $1").arg(Ident(shape.table), t.idColumn).toUtf8(),
                                 p);
                            break;
                        }
                        }
                    }
                    drain();
                    return true;
                });
            }
            if (own)
                commit();
        } catch (...) {
            if (own)
                rollback();
            throw;
        }
        m_changes += qint64(changes.size());
        m_txChanges += int(changes.size());
    }

    qint64 reserveIds(const TDbShape &shape, qint64 count) override
    {
        ensureConnected();
        if (count < 1)
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1: no IDs to reserve").arg(shape.table));
        // IDs taken ahead for single rows would come after the block.
        m_freeIds.remove(shape.table);
        const qint64 first = takeIds(shape, count);
        // The program keeps record IDs in 32 bits.
        if (first + count - 1 > std::numeric_limits<qint32>::max())
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1 has no record IDs left").arg(shape.table));
        return first;
    }

    // Each range's question and reservation as one statement, all of them
    // sent together with what waits to be sent (the BEGIN of the write) and
    // answered in one exchange; those that met another program taking IDs
    // are asked again.
    void reserveForRanges(std::vector<TDbRangeFill> &ranges) override
    {
        ensureConnected();
        // Statements and sequences known before anything is sent ahead.
        std::vector<QByteArray> names, sequences;
        for (const TDbRangeFill &r : ranges) {
            if (!r.shape || !r.index || r.prefix.isEmpty() || r.prefix.size() > r.index->fields.size())
                throw EDbError(TDbErrorKind::Usage, QStringLiteral("Bad range to fill"));
            names.push_back(rangeStatement(r));
            sequences.push_back(r.count > 0 ? sequenceOf(*r.shape) : QByteArray());
            m_freeIds.remove(r.shape->table);
        }
        if (m_pending + int(ranges.size()) >= RowsAhead)
            drain();
        std::vector<size_t> open(ranges.size());
        for (size_t i = 0; i < open.size(); ++i)
            open[i] = i;
        QElapsedTimer waited;
        waited.start();
        while (!open.empty()) {
            for (size_t i : open) {
                const TDbRangeFill &r = ranges[i];
                Params p;
                if (r.count > 0) {
                    p.add(qint64(IdsLockClass));
                    p.add(m_eventId);
                    p.add(sequences[i]);
                    p.add(r.count);
                }
                bindKey(p, *r.shape, *r.index, r.prefix);
                sendPrepared(names[i], p);
            }
            std::vector<Result> answers;
            try {
                drain(nullptr, &answers);
            } catch (const EDbError &) {
                m_idsLocked = true; // perhaps taken before the failure: let go with the transaction
                throw;
            }
            if (answers.size() < open.size())
                throw EDbError(TDbErrorKind::Usage, QStringLiteral("The server did not answer every range"));
            std::vector<size_t> again;
            const size_t first = answers.size() - open.size();
            for (size_t k = 0; k < open.size(); ++k) {
                TDbRangeFill &r = ranges[open[k]];
                const Result &a = answers[first + k];
                if (a.rows() < 1 || a.isNull(0, 0)) {
                    again.push_back(open[k]); // another program held the ID lock
                    continue;
                }
                if (r.count < 1) {
                    r.hasRows = a.text(0, 0) == QLatin1String("t");
                    r.firstId = 0;
                    continue;
                }
                const qint64 id = a.integer(0, 0);
                r.hasRows = id == 0;
                r.firstId = id;
                // The program keeps record IDs in 32 bits.
                if (id > 0 && id + r.count - 1 > std::numeric_limits<qint32>::max())
                    throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1 has no record IDs left").arg(r.shape->table));
            }
            open.swap(again);
            if (!open.empty()) {
                if (waited.elapsed() > IdsLockWaitMs)
                    throw EDbError(TDbErrorKind::Locked, QStringLiteral("Another program keeps taking new record IDs"));
                QThread::msleep(1);
            }
        }
    }

    void releaseIds(const TDbShape &shape, qint64 lastUsed, qint64 reservedEnd) override
    {
        ensureConnected();
        if (lastUsed >= reservedEnd)
            return;
        Params p;
        p.add(qint64(IdsLockClass));
        p.add(m_eventId);
        p.add(sequenceOf(shape));
        p.add(lastUsed);
        p.add(reservedEnd);
        // Sent ahead in a write: nobody waits for its answer. When another
        // program holds the ID lock, it is taking IDs after reservedEnd and
        // nothing is given back.
        const QByteArray sql = WithIdsLock("SELECT setval(q.s, greatest($4::bigint, 1), $4::bigint >= 1) FROM "
                                           "(SELECT $3::regclass AS s) q WHERE pg_sequence_last_value(q.s) = $5::bigint");
        if (canSendAhead())
            send(QStringLiteral("idsback"), sql, p);
        else
            run(QStringLiteral("idsback"), sql, p);
    }

    void remove(const TDbShape &shape, qint64 id) override
    {
        ensureConnected();
        const QString cacheKey = QStringLiteral("delete|") + shape.table;
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = $1").arg(Ident(shape.table), idColumn(shape));
        Params p;
        p.add(id);
        guarded([&] {
            run(cacheKey, sql.toUtf8(), p);
            return true;
        });
        ++m_changes;
        ++m_txChanges;
    }

    QString closeError() const override { return {}; }

    // IServerTables
    QString fileStamp() override
    {
        ensureConnected();
        Params p;
        p.add(m_eventId);
        Result r = run(QStringLiteral("stamp"), "SELECT stamp FROM vesklan.events WHERE id = $1", p);
        return r.rows() ? r.text(0, 0) : QString();
    }

    void setFileStamp(const QString &stamp) override
    {
        ensureConnected();
        Params p;
        p.add(stamp);
        p.add(m_eventId);
        run(QStringLiteral("setstamp"), "UPDATE vesklan.events SET stamp = $1 WHERE id = $2", p);
    }

    void dropTables() override
    {
        ensureConnected();
        inOwnWrite([&] {
            exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(Ident(m_schema)));
            createSchema();
        });
        schemaChanged();
    }

    QString schemaName() const override { return m_schema; }
    QString clientName() const override { return m_client; }
    qint64 roundTrips() const override { return m_roundTrips; }
    void setEventKey(const QString &key) override { m_fileKey = key; }
    QString eventKey() const override { return m_eventKey; }

private:
    enum class Tx { None, Read, Write };

    static QString TypeName(const QString &pgType)
    {
        if (pgType == QLatin1String("smallint"))
            return QStringLiteral("SMALLINT");
        if (pgType == QLatin1String("integer"))
            return QStringLiteral("INTEGER");
        if (pgType == QLatin1String("double precision"))
            return QStringLiteral("DOUBLE");
        if (pgType == QLatin1String("text"))
            return QStringLiteral("TEXT");
        static const QRegularExpression varchar(QStringLiteral("^character varying\\((\\d+)\\)$"));
        const auto m = varchar.match(pgType);
        if (m.hasMatch())
            return QStringLiteral("VARCHAR(%1)").arg(m.captured(1));
        return pgType.toUpper();
    }

    static QString SqlType(const TDbFieldDef &f)
    {
        switch (f.type) {
        case TFieldType::SmallInt: return QStringLiteral("smallint");
        case TFieldType::Integer:
        case TFieldType::AutoInc: return QStringLiteral("integer");
        case TFieldType::Float: return QStringLiteral("double precision");
        case TFieldType::String: return f.size > 0 ? QStringLiteral("varchar(%1)").arg(f.size) : QStringLiteral("text");
        }
        return {};
    }

    static bool caseInsensitiveIn(const TDbTableDef &def, const QString &field)
    {
        for (const TDbIndexDef &ix : def.indexes)
            if (ix.caseInsensitive && ix.fields.contains(field))
                return true;
        return false;
    }

    static bool IsRowIdIndex(const TDbShape &shape, const TDbIndexDef &ix)
    {
        return ix.fields.size() == 1 && shape.idField >= 0 && shape.fields.at(shape.idField).name == ix.fields.at(0);
    }

    static const TDbFieldDef *fieldOf(const TDbShape &shape, const QString &field, const TDbIndexDef &ix)
    {
        for (const TDbFieldDef &f : shape.fields)
            if (f.name == field)
                return &f;
        throw EDbError(TDbErrorKind::Schema, QStringLiteral("Index %1 names the missing field %2 of table %3")
                                                 .arg(ix.name, field, shape.table));
    }

    static QString idColumn(const TDbShape &shape)
    {
        if (shape.idField < 0)
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1 has no ID field").arg(shape.table));
        return Ident(shape.fields.at(shape.idField).name);
    }

    // Texts ordered regardless of case go by their sort key, the others by
    // their bytes, as on a single computer.
    static QString KeyExpr(const TDbShape &shape, const TDbIndexDef &ix, const QString &field)
    {
        const TDbFieldDef *f = fieldOf(shape, field, ix);
        if (f->type == TFieldType::String)
            return ix.caseInsensitive ? Ident(KeyColumn(f->name)) : Ident(f->name) + QStringLiteral(" COLLATE \"C\"");
        return Ident(f->name);
    }

    static QString RowCompare(const QStringList &exprs, const QString &op)
    {
        QStringList marks;
        for (int i = 0; i < exprs.size(); ++i)
            marks << QStringLiteral("$%1").arg(i + 1);
        return QStringLiteral("(%1) %2 (%3)").arg(exprs.join(QStringLiteral(", ")), op, marks.join(QStringLiteral(", ")));
    }

    static QString selectList(const TDbShape &shape)
    {
        QStringList cols{idColumn(shape)};
        for (const TDbFieldDef &f : shape.fields)
            cols << Ident(f.name);
        return cols.join(QStringLiteral(", "));
    }

    static QString Trimmed(const TDbFieldDef &f, const QVariant &v)
    {
        const QString s = v.toString();
        return f.size > 0 && s.size() > f.size ? s.left(f.size) : s;
    }

    static QByteArray SortKeyText(const QString &text) { return "\\x" + CzechNoCaseSortKey(text).toHex(); }

    static void bindField(Params &p, const TDbFieldDef &f, const QVariant &v)
    {
        switch (f.type) {
        case TFieldType::Float: p.add(NumberText(v.toDouble())); break;
        case TFieldType::String: p.add(Trimmed(f, v)); break;
        default: p.add(v.toLongLong()); break;
        }
    }

    static void bindKeys(Params &p, const TDbShape &shape, const TTableInfo &t, const QVariantList &values)
    {
        for (int i : t.keyed)
            p.add(SortKeyText(Trimmed(shape.fields.at(i), values.value(i))));
    }

    static void bindKey(Params &p, const TDbShape &shape, const TDbIndexDef &ix, const QVariantList &key)
    {
        for (int i = 0; i < key.size(); ++i) {
            const TDbFieldDef *f = fieldOf(shape, ix.fields.at(i), ix);
            const QVariant &v = key.at(i);
            if (f->type == TFieldType::String)
                ix.caseInsensitive ? p.add(SortKeyText(v.toString())) : p.add(v.toString());
            else if (f->type == TFieldType::Float)
                p.add(NumberText(v.toDouble()));
            else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                p.add(NumberText(v.toDouble())); // a whole-number field compared with a fraction
            else
                p.add(v.toLongLong());
        }
    }

    static void fetch(const TDbShape &shape, const Result &r, int i, TDbRow &row)
    {
        row.id = r.integer(i, 0);
        row.values.resize(shape.fields.size());
        for (int f = 0; f < shape.fields.size(); ++f) {
            const int c = f + 1;
            switch (shape.fields.at(f).type) {
            case TFieldType::Float: row.values[f] = QByteArray(PQgetvalue(r.get(), i, c)).toDouble(); break;
            case TFieldType::String: row.values[f] = r.text(i, c); break;
            default: row.values[f] = r.integer(i, c); break;
            }
        }
    }

    const TTableInfo &info(const TDbShape &shape)
    {
        auto it = m_tables.constFind(shape.table);
        if (it != m_tables.constEnd())
            return *it;
        TTableInfo t;
        t.sqlName = SqlTable(shape.table);
        t.idColumn = idColumn(shape);
        Params p;
        p.add(m_schema);
        p.add(t.sqlName);
        Result r = run(QStringLiteral("keyed"),
                       "SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relname = $2 "
                       "AND a.attnum > 0 AND NOT a.attisdropped",
                       p);
        QSet<QString> columns;
        for (int i = 0; i < r.rows(); ++i)
            columns.insert(r.text(i, 0));
        for (int i = 0; i < shape.fields.size(); ++i)
            if (shape.fields.at(i).type == TFieldType::String && columns.contains(KeyColumn(shape.fields.at(i).name)))
                t.keyed << i;
        return *m_tables.insert(shape.table, t);
    }

    // A new row's ID, from a few taken ahead at once.
    qint64 takeId(const TDbShape &shape)
    {
        QList<qint64> &free = m_freeIds[shape.table];
        if (free.isEmpty()) {
            const qint64 first = takeIds(shape, IdsAhead);
            for (qint64 i = 0; i < IdsAhead; ++i)
                free << first + i;
        }
        return free.takeFirst();
    }

    QByteArray sequenceOf(const TDbShape &shape)
    {
        info(shape);
        TTableInfo &t = m_tables[shape.table];
        if (t.sequence.isEmpty()) {
            Params p;
            p.add(m_schema + QLatin1Char('.') + SqlTable(shape.table));
            p.add(shape.fields.at(shape.idField).name.toLower());
            t.sequence = run(QStringLiteral("seqname"), "SELECT pg_get_serial_sequence($1, $2)", p).text(0, 0).toUtf8();
            if (t.sequence.isEmpty())
                throw EDbError(TDbErrorKind::Schema, QStringLiteral("Table %1 numbers no rows").arg(shape.table));
            m_sequences.insert(shape.table, t.sequence);
        }
        return t.sequence;
    }

    // count IDs one after the other, which no other program takes: every
    // program takes its IDs under the event's ID lock.
    qint64 takeIds(const TDbShape &shape, qint64 count)
    {
        info(shape);
        Params p;
        p.add(qint64(IdsLockClass));
        p.add(m_eventId);
        p.add(sequenceOf(shape));
        p.add(count);
        QElapsedTimer waited;
        waited.start();
        // Lock, IDs and unlock in one statement, one round trip; null when
        // another program holds the lock.
        for (;;) {
            try {
                Result r = run(QStringLiteral("ids"), WithIdsLock(
                               "setval($3::regclass, nextval($3::regclass) + $4::bigint - 1) - $4::bigint + 1"), p);
                if (!r.isNull(0, 0))
                    return r.integer(0, 0);
            } catch (const EDbError &) {
                m_idsLocked = true; // perhaps taken before the failure: let go with the transaction
                throw;
            }
            if (waited.elapsed() > IdsLockWaitMs)
                throw EDbError(TDbErrorKind::Locked, QStringLiteral("Another program keeps taking new record IDs"));
            QThread::msleep(1);
        }
    }

    // The prepared statement that asks whether a range holds rows and, for
    // a range to be filled, takes its IDs when it holds none: 0 when it
    // holds rows, null when another program held the ID lock.
    QByteArray rangeStatement(const TDbRangeFill &r)
    {
        const QString key = QStringLiteral("fill|%1|%2|%3|%4")
                                .arg(r.shape->table, r.index->name)
                                .arg(r.prefix.size())
                                .arg(r.count > 0 ? 1 : 0);
        if (const auto it = m_statements.constFind(key); it != m_statements.constEnd())
            return *it;
        const int first = r.count > 0 ? 5 : 1; // after the ID lock's parameters
        QStringList eq;
        for (int i = 0; i < r.prefix.size(); ++i)
            eq << KeyExpr(*r.shape, *r.index, r.index->fields.at(i)) + QStringLiteral(" = $%1").arg(first + i);
        const QByteArray exists = QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)")
                                      .arg(Ident(r.shape->table), eq.join(QStringLiteral(" AND ")))
                                      .toUtf8();
        const QByteArray sql =
            r.count > 0
                ? WithIdsLock("CASE WHEN " + exists + " THEN 0 ELSE setval($3::regclass, nextval($3::regclass) + "
                              "$4::bigint - 1) - $4::bigint + 1 END")
                : "SELECT " + exists;
        drain();
        const QByteArray name = "v" + QByteArray::number(++m_statementNo);
        ++m_roundTrips;
        Result prepared(answer(PQsendPrepare(m_conn, name.constData(), sql.constData(), 0, nullptr)));
        check(prepared);
        return *m_statements.insert(key, name);
    }

    // A statement that takes the event's ID lock if it is free, works out
    // value under it and lets the lock go again; value is null when the lock
    // was not free. $1 and $2 name the lock.
    static QByteArray WithIdsLock(const QByteArray &value)
    {
        return QByteArray("WITH l AS (SELECT pg_try_advisory_lock($1::int4, $2::int4) AS got), "
                          "v AS (SELECT CASE WHEN l.got THEN (") +
               value +
               ") END AS value FROM l) "
               "SELECT v.value, CASE WHEN l.got THEN pg_advisory_unlock($1::int4, $2::int4) END FROM v, l";
    }

    // The lock is held for the few statements of work, not to the end of
    // the transaction, and waited for apart from the wait for rows.
    template <typename F>
    void withIdsLock(F &&work)
    {
        Params p;
        p.add(qint64(IdsLockClass));
        p.add(m_eventId);
        QElapsedTimer waited;
        waited.start();
        while (run(QStringLiteral("idslock"), "SELECT pg_try_advisory_lock($1::int4, $2::int4)", p).text(0, 0) !=
               QLatin1String("t")) {
            if (waited.elapsed() > IdsLockWaitMs)
                throw EDbError(TDbErrorKind::Locked, QStringLiteral("Another program keeps taking new record IDs"));
            QThread::msleep(1);
        }
        m_idsLocked = true;
        // An unlock that fails in a transaction given up is made after it.
        const auto unlock = qScopeGuard([this] { unlockIds(); });
        work();
    }

    void unlockIds()
    {
        if (!m_idsLocked || m_lost || !m_conn || PQstatus(m_conn) != CONNECTION_OK)
            return; // a session's locks go with it
        Params u;
        u.add(qint64(IdsLockClass));
        u.add(m_eventId);
        ++m_roundTrips;
        Result r(answer(PQsendQueryParams(m_conn, "SELECT pg_advisory_unlock($1::int4, $2::int4)", 2, nullptr, u.data(), nullptr,
                              nullptr, 0)));
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK)
            m_idsLocked = false;
    }

    bool canSendAhead() const
    {
        return m_tx == Tx::Write && m_txChanges > 0 && !m_lost && !m_aborted && m_conn && PQstatus(m_conn) == CONNECTION_OK;
    }

    void writeInsert(const TDbShape &shape, const TTableInfo &t, qint64 id, const QVariantList &values, bool ahead)
    {
        const QString cacheKey = QStringLiteral("insert+|") + shape.table;
        QString sql;
        if (!m_statements.contains(cacheKey)) {
            QStringList names, marks;
            for (int i = 0; i < shape.fields.size(); ++i) {
                names << Ident(shape.fields.at(i).name);
                marks << QStringLiteral("$%1").arg(marks.size() + 1);
            }
            for (int i : t.keyed) {
                names << Ident(KeyColumn(shape.fields.at(i).name));
                marks << QStringLiteral("$%1").arg(marks.size() + 1);
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(Ident(shape.table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        Params p;
        for (int i = 0; i < shape.fields.size(); ++i) {
            if (i == shape.idField)
                p.add(id);
            else
                bindField(p, shape.fields.at(i), values.value(i));
        }
        bindKeys(p, shape, t, values);
        if (ahead)
            send(cacheKey, sql.toUtf8(), p);
        else
            run(cacheKey, sql.toUtf8(), p);
    }

    // The fields set, the amounts added to what the row holds now.
    void writeUpdate(const TDbShape &shape, const TTableInfo &t, const TDbChange &c)
    {
        const quint64 fields = (c.setMask | c.addMask) & ~(shape.idField >= 0 ? quint64(1) << shape.idField : 0);
        if (fields == 0)
            return;
        const QString cacheKey = QStringLiteral("update|%1|%2|%3").arg(shape.table).arg(c.setMask).arg(c.addMask);
        QString sql;
        if (!m_statements.contains(cacheKey)) {
            QStringList sets;
            int n = 0;
            for (int i = 0; i < shape.fields.size(); ++i) {
                if (!(fields >> i & 1))
                    continue;
                const QString name = Ident(shape.fields.at(i).name);
                const QString mark = QStringLiteral("$%1").arg(++n);
                sets << name + QStringLiteral(" = ") + (c.setMask >> i & 1 ? mark : name + QStringLiteral(" + ") + mark);
            }
            for (int i : t.keyed)
                if (c.setMask >> i & 1)
                    sets << Ident(KeyColumn(shape.fields.at(i).name)) + QStringLiteral(" = $%1").arg(++n);
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = $%4")
                      .arg(Ident(shape.table), sets.join(QStringLiteral(", ")), t.idColumn)
                      .arg(n + 1);
        }
        Params p;
        for (int i = 0; i < shape.fields.size(); ++i)
            if (fields >> i & 1)
                bindField(p, shape.fields.at(i), c.values.value(i));
        for (int i : t.keyed)
            if (c.setMask >> i & 1)
                p.add(SortKeyText(Trimmed(shape.fields.at(i), c.values.value(i))));
        p.add(c.id);
        send(cacheKey, sql.toUtf8(), p);
    }


    // A statement sent without waiting for its answer.
    void send(const QString &key, const QByteArray &sql, Params &p)
    {
        auto it = m_statements.constFind(key);
        if (it == m_statements.constEnd()) {
            drain();
            const QByteArray name = "v" + QByteArray::number(++m_statementNo);
            ++m_roundTrips;
            Result prepared(answer(PQsendPrepare(m_conn, name.constData(), sql.constData(), p.size(), nullptr)));
            check(prepared);
            it = m_statements.insert(key, name);
        }
        sendPrepared(*it, p);
        if (m_pending >= RowsAhead)
            drain();
    }

    void enterPipeline()
    {
        if (PQpipelineStatus(m_conn) == PQ_PIPELINE_OFF && PQenterPipelineMode(m_conn) != 1)
            fail(nullptr);
    }

    void sendPrepared(const QByteArray &name, Params &p)
    {
        enterPipeline();
        if (PQsendQueryPrepared(m_conn, name.constData(), p.size(), p.data(), nullptr, nullptr, 0) != 1)
            fail(nullptr);
        ++m_pending;
    }

    // A statement of the program's own text without values, sent ahead.
    void sendPlain(const char *sql)
    {
        enterPipeline();
        if (PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 1)
            fail(nullptr);
        ++m_pending;
    }

    // The answers of what was sent ahead; the first failure among them
    // fails the transaction, as the statement itself would have. With last,
    // the answer of the statement sent last is kept there; with all, every
    // answer in the order sent.
    void drain(Result *last = nullptr, std::vector<Result> *all = nullptr)
    {
        if (m_pending == 0 || !m_conn)
            return;
        m_pending = 0;
        QString error;
        QByteArray state;
        PGresult *final = nullptr;
        ++m_roundTrips;
        if (PQpipelineSync(m_conn) == 1) {
            for (;;) {
                awaitAnswer();
                PGresult *r = PQgetResult(m_conn);
                if (!r) {
                    if (PQstatus(m_conn) != CONNECTION_OK)
                        break;
                    continue;
                }
                const ExecStatusType st = PQresultStatus(r);
                if (st == PGRES_PIPELINE_SYNC) {
                    PQclear(r);
                    break;
                }
                if (st == PGRES_FATAL_ERROR && error.isEmpty()) {
                    error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
                    state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
                }
                if (all) {
                    all->emplace_back(r);
                } else {
                    PQclear(final);
                    final = r;
                }
            }
        }
        Result kept(final);
        PQexitPipelineMode(m_conn);
        if (PQstatus(m_conn) != CONNECTION_OK) {
            m_lost = true;
            m_lostText = lostText(error.isEmpty() ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : error);
            // A read's state goes with the connection, as in fail().
            if (m_tx == Tx::Read)
                m_tx = Tx::None;
            m_statements.clear();
            throw EDbError(TDbErrorKind::Io, QString::fromLatin1(ServerUnreachableText) + m_lostText);
        }
        if (!error.isEmpty()) {
            m_aborted = true;
            throw EDbError(KindOf(state), error);
        }
        if (last)
            *last = std::move(kept);
    }

    // A text index on a table made without the text's key column: the
    // column is added and filled.
    void ensureKeyColumn(const TDbShape &shape, const TDbFieldDef &f)
    {
        Params p;
        p.add(m_schema);
        p.add(SqlTable(shape.table));
        p.add(KeyColumn(f.name));
        if (run(QStringLiteral("haskey"),
                "SELECT 1 FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n "
                "ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relname = $2 AND a.attname = $3 "
                "AND NOT a.attisdropped",
                p)
                .rows() > 0)
            return;
        exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 bytea NOT NULL DEFAULT '\\x000000'::bytea")
                 .arg(Ident(shape.table), Ident(KeyColumn(f.name))));
        addFieldName(shape.table, KeyColumn(f.name), f.name);
        Params none;
        ++m_roundTrips;
        Result rows(answer(PQsendQueryParams(m_conn,
                                 QStringLiteral("SELECT %1, %2 FROM %3")
                                     .arg(idColumn(shape), Ident(f.name), Ident(shape.table))
                                     .toUtf8()
                                     .constData(),
                                 0, nullptr, nullptr, nullptr, nullptr, 0)));
        check(rows);
        const QByteArray set = QStringLiteral("UPDATE %1 SET %2 = $1 WHERE %3 = $2")
                                   .arg(Ident(shape.table), Ident(KeyColumn(f.name)), idColumn(shape))
                                   .toUtf8();
        for (int i = 0; i < rows.rows(); ++i) {
            Params u;
            u.add(SortKeyText(rows.text(i, 1)));
            u.add(rows.integer(i, 0));
            run(QString(), set, u);
        }
        schemaChanged();
    }

    void addFieldName(const QString &table, const QString &column, const QString &field)
    {
        Params p;
        p.add(SqlTable(table));
        p.add(column);
        p.add(field);
        run(QStringLiteral("fieldname"),
            "INSERT INTO vesk_fields (tbl, col, field) VALUES ($1, $2, $3) "
            "ON CONFLICT (tbl, col) DO UPDATE SET field = EXCLUDED.field",
            p);
    }

    // Rows copied in with their IDs: the engine numbers new rows after them.
    void syncIdentity(const QString &table)
    {
        const QString id = m_idColumns.value(table);
        Params p;
        p.add(m_schema + QLatin1Char('.') + SqlTable(table));
        p.add(id.toLower()); // taken as it stands, not folded
        run(QString(),
            QStringLiteral("SELECT setval(s, m) FROM (SELECT pg_get_serial_sequence($1, $2) AS s, "
                           "(SELECT max(%1) FROM %2) AS m) q WHERE m IS NOT NULL AND m >= nextval(s)")
                .arg(Ident(id), Ident(table))
                .toUtf8(),
            p);
    }

    // Runs DDL in a transaction of its own unless one is open.
    template <typename F>
    void inOwnWrite(F &&work)
    {
        const bool own = m_tx != Tx::Write;
        if (own) {
            leaveRead();
            exec("BEGIN");
            m_tx = Tx::Write;
            m_txChanges = 0;
            m_aborted = false;
        }
        try {
            work();
            if (own) {
                exec("COMMIT");
                m_tx = Tx::None;
            }
        } catch (...) {
            if (own)
                rollback();
            throw;
        }
        ++m_changes;
    }

    // A statement inside a write that may meet another program's row: when
    // it fails, what the transaction did before stays (and a transaction
    // that did nothing yet starts afresh).
    template <typename F>
    bool guarded(F &&work)
    {
        if (m_tx != Tx::Write)
            return work();
        const bool savepoint = m_txChanges > 0;
        if (savepoint) {
            // Goes to the server with the statement it guards; what was sent
            // before it is answered apart, so that its failure is not taken
            // back to a savepoint it came before.
            drain();
            sendPlain("SAVEPOINT vesk_change");
        }
        try {
            return work();
        } catch (const EDbError &e) {
            if (m_lost)
                throw;
            if (savepoint) {
                exec("ROLLBACK TO SAVEPOINT vesk_change");
            } else {
                exec("ROLLBACK");
                exec("BEGIN");
            }
            m_aborted = false;
            if (e.kind() == TDbErrorKind::Locked && PlatformPorts.OnLockWait)
                PlatformPorts.OnLockWait(m_lockWaitMs);
            throw;
        }
    }

    void connectServer()
    {
        TCheckedConnection c = ConnectChecked(m_settings, QStringLiteral("vesklan"), ConnectTimeoutMs);
        if (!c.ok()) {
            const QString why = c.error();
            PQfinish(c.Conn);
            throw EDbError(TDbErrorKind::Io, QString::fromLatin1(ServerUnreachableText) + why);
        }
        takeConnection(c.Conn);
    }

    void takeConnection(PGconn *conn)
    {
        m_conn = conn;
        m_lost = false;
        m_fatalSeen = false;
        PQsetErrorVerbosity(m_conn, PQERRORS_DEFAULT);
        PQsetNoticeReceiver(m_conn, &PgBackend::NoticeReceiver, this);
        // The server gives up a statement the program would no longer wait for.
        Params limit;
        limit.add(QByteArray::number(answerMs()));
        run(QString(), "SELECT set_config('statement_timeout', $1, false)", limit);
    }

    // Finds the event in the server's list, or adds it; another event of the
    // same name is refused. An event is the same when its database file
    // keeps the identity the server keeps, or, where either has none yet,
    // when it lies at the path the first computer opened it from.
    void registerEvent()
    {
        exec("BEGIN");
        m_tx = Tx::Write;
        try {
            Params lock;
            lock.add(SetupLockKey);
            run(QString(), "SELECT pg_advisory_xact_lock($1)", lock);
            exec("CREATE SCHEMA IF NOT EXISTS vesklan");
            exec("CREATE TABLE IF NOT EXISTS vesklan.events (id serial PRIMARY KEY, name text NOT NULL UNIQUE, "
                 "path text NOT NULL, stamp text NOT NULL DEFAULT '')");
            // A list made before events kept an identity gets the column.
            exec("ALTER TABLE vesklan.events ADD COLUMN IF NOT EXISTS ident text NOT NULL DEFAULT ''");
            exec("CREATE TABLE IF NOT EXISTS vesklan.clients (event int NOT NULL, client text NOT NULL, "
                 "pid int NOT NULL, seen timestamptz NOT NULL, PRIMARY KEY (event, client))");
            Params byName;
            byName.add(m_eventName);
            Result found = run(QString(), "SELECT id, path, ident FROM vesklan.events WHERE name = $1", byName);
            const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
            if (found.rows() == 0) {
                m_eventKey = m_fileKey.isEmpty() ? fresh : m_fileKey;
                Params add;
                add.add(m_eventName);
                add.add(m_eventPath);
                add.add(m_eventKey);
                m_eventId =
                    run(QString(), "INSERT INTO vesklan.events (name, path, ident) VALUES ($1, $2, $3) RETURNING id", add)
                        .integer(0, 0);
            } else {
                const QString known = found.text(0, 2);
                const bool same = !known.isEmpty() && !m_fileKey.isEmpty() ? known == m_fileKey
                                                                           : found.text(0, 1) == m_eventPath;
                if (!same)
                    throw EDbError(TDbErrorKind::Schema,
                                   QStringLiteral("The server holds another event named %1 (%2); rename this event file "
                                                  "or remove that event from the server")
                                       .arg(m_eventName, found.text(0, 1)));
                m_eventId = found.integer(0, 0);
                m_eventKey = !known.isEmpty() ? known : !m_fileKey.isEmpty() ? m_fileKey : fresh;
                if (known.isEmpty()) {
                    Params keep;
                    keep.add(m_eventKey);
                    keep.add(m_eventId);
                    run(QString(), "UPDATE vesklan.events SET ident = $1 WHERE id = $2", keep);
                }
            }
            m_schema = QStringLiteral("vesklan_e%1").arg(m_eventId);
            Params schema;
            schema.add(m_schema);
            if (run(QString(), "SELECT 1 FROM pg_namespace WHERE nspname = $1", schema).rows() == 0)
                createSchema();
            exec("COMMIT");
            m_tx = Tx::None;
        } catch (...) {
            rollback();
            throw;
        }
    }

    void createSchema()
    {
        exec(QStringLiteral("CREATE SCHEMA %1").arg(Ident(m_schema)));
        exec(QStringLiteral("CREATE TABLE %1.vesk_fields (tbl text NOT NULL, col text NOT NULL, field text NOT NULL, "
                            "PRIMARY KEY (tbl, col))")
                 .arg(Ident(m_schema)));
    }

    // What every new session needs: the event's schema, and the mark that
    // this program has the event open.
    void setupSession()
    {
        forgetStatements();
        Params path;
        path.add(m_schema);
        run(QString(), "SELECT set_config('search_path', $1, false)", path);
        Params mark;
        mark.add(qint64(ClientsLockClass));
        mark.add(m_eventId);
        run(QString(), "SELECT pg_advisory_lock_shared($1::int4, $2::int4)", mark);
        markPresent();
    }

    // Marks this program, and forgets the marks of sessions gone while the
    // server ran on: after a restart of the server they would count again.
    void markPresent()
    {
        Params p;
        p.add(qint64(ClientsLockClass));
        p.add(m_eventId);
        p.add(m_client);
        run(QStringLiteral("present"),
            QByteArray("WITH ") + LiveMarks
                + ", gone AS (DELETE FROM vesklan.clients c WHERE c.event = $2::int4 AND c.client <> $3 "
                  "AND c.seen >= pg_postmaster_start_time() AND NOT " + MarkLive + ") "
                  "INSERT INTO vesklan.clients (event, client, pid, seen) VALUES ($2::int4, $3, pg_backend_pid(), now()) "
                  "ON CONFLICT (event, client) DO UPDATE SET pid = excluded.pid, seen = excluded.seen",
            p);
        m_presence.start();
    }

    // The marks of this computer's programs that ended while their session
    // was gone (killed while the server was away) would count for ever:
    // those whose process is no longer there go.
    void forgetEndedProgramsHere()
    {
        const QString host = QSysInfo::machineHostName() + QLatin1Char('/');
        Params p;
        p.add(m_eventId);
        p.add(host);
        p.add(m_client);
        Result r = run(QString(),
                       "SELECT client FROM vesklan.clients WHERE event = $1::int4 AND left(client, length($2)) = $2 "
                       "AND client <> $3",
                       p);
        for (int i = 0; i < r.rows(); ++i) {
            const QString client = r.text(i, 0);
            const qint64 pid = client.section(QLatin1Char('/'), -2, -2).toLongLong();
            if (pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
                continue;
            Params ended;
            ended.add(m_eventId);
            ended.add(client);
            run(QString(), "DELETE FROM vesklan.clients WHERE event = $1::int4 AND client = $2", ended);
        }
    }

    void leavePresence()
    {
        if (m_eventId == 0 || m_presence.isValid() == false || m_away)
            return;
        // A session a restarted server ended is made again to say goodbye:
        // otherwise this program would go on counting.
        if (m_tx == Tx::None && m_pending == 0) {
            try {
                ensureConnected();
            } catch (const EDbError &) {
                return;
            }
        }
        if (m_lost || PQstatus(m_conn) != CONNECTION_OK)
            return;
        Params p;
        p.add(m_eventId);
        p.add(m_client);
        try {
            run(QString(), "DELETE FROM vesklan.clients WHERE event = $1::int4 AND client = $2", p);
            m_presence.invalidate();
        } catch (const EDbError &) {
            // Its mark goes with the next program's mark, its session gone.
        }
    }

    // IDs taken ahead and not used go back to the sequence when no other
    // program took IDs since, so that numbers do not jump a block.
    void giveBackIds()
    {
        if (m_lost || PQstatus(m_conn) != CONNECTION_OK)
            return;
        for (auto it = m_freeIds.cbegin(); it != m_freeIds.cend(); ++it) {
            const QByteArray sequence = m_sequences.value(it.key());
            if (it->isEmpty() || sequence.isEmpty())
                continue;
            Params p;
            p.add(qint64(IdsLockClass));
            p.add(m_eventId);
            p.add(sequence);
            p.add(it->front() - 1);
            p.add(it->back());
            try {
                run(QString(), WithIdsLock("SELECT setval(q.s, greatest($4::bigint, 1), $4::bigint >= 1) FROM "
                                           "(SELECT $3::regclass AS s) q WHERE pg_sequence_last_value(q.s) = $5::bigint"),
                    p);
            } catch (const EDbError &) {
                return; // kept: the numbers jump, nothing is lost
            }
        }
    }

    // Taken IDs stay this program's over a new session: nobody else gets
    // them from the sequence.
    void forgetStatements()
    {
        m_idsLocked = false; // a session's locks go with it
        m_pending = 0;
        m_statements.clear();
        m_tables.clear();
        m_lockTimeoutSet = -1;
    }

    void schemaChanged()
    {
        ++m_changes;
        if (m_conn && PQstatus(m_conn) == CONNECTION_OK) {
            ++m_roundTrips;
            PQclear(answer(PQsendQuery(m_conn, "DEALLOCATE ALL")));
        }
        m_statements.clear();
        m_tables.clear();
        m_freeIds.clear(); // new tables number from 1 again
        m_sequences.clear();
    }

    // Before each call: a connection lost outside a transaction is made
    // again; one lost inside stays lost until the transaction is given up,
    // so that no part of it is written alone.
    void ensureConnected()
    {
        if (!m_conn)
            throw EDbError(TDbErrorKind::Usage, QStringLiteral("The event's database is not open"));
        if (m_lost && m_tx != Tx::None)
            throw EDbError(TDbErrorKind::Io, QString::fromLatin1(ServerUnreachableText) + m_lostText);
        // What was sent ahead is answered with the next statement that waits.
        if (!m_lost && m_tx != Tx::Write && m_pending == 0) {
            noticeDroppedConnection();
            if (m_lost)
                m_tx = Tx::None; // a read's state is taken anew
        }
        if (!m_lost && PQstatus(m_conn) == CONNECTION_OK)
            return;
        drain();
        // A read's state went with the session; a new one is taken.
        m_tx = Tx::None;
        PGconn *fresh = reconnect();
        PQfinish(m_conn);
        takeConnection(fresh);
        setupSession();
    }

    // A connection in place of the one that went away, made aside. The
    // first after a loss is waited for, at most the answer time (a
    // restarted server gives it at once); while the server stays away (it
    // did not answer, or that wait ran out) no call waits: each fails at
    // once, and a new connection is tried aside now and then until one is
    // made, which the next call takes.
    PGconn *reconnect()
    {
        if (!m_aside && (!m_away || !m_lastAside.isValid() || m_lastAside.hasExpired(RetryAsideMs))) {
            m_aside = ConnectAside(m_settings);
            m_lastAside.start();
        }
        if (m_aside) {
            std::unique_lock<std::mutex> l(m_aside->lock);
            if (!m_away)
                m_aside->made.wait_for(l, std::chrono::milliseconds(answerMs()), [this] { return m_aside->finished; });
            if (m_aside->finished) {
                const TCheckedConnection c = m_aside->result;
                l.unlock();
                m_aside.reset();
                if (c.ok()) {
                    m_away = false;
                    return c.Conn;
                }
                m_lostText = c.error();
                PQfinish(c.Conn);
            } else if (!m_away) {
                m_lostText = QStringLiteral("the server did not answer in time");
            }
        }
        m_away = true;
        m_lost = true;
        throw EDbError(TDbErrorKind::Io, QString::fromLatin1(ServerUnreachableText) + m_lostText);
    }

    void abandonAside()
    {
        if (!m_aside)
            return;
        const std::lock_guard<std::mutex> l(m_aside->lock);
        m_aside->abandoned = true;
        if (m_aside->finished)
            PQfinish(m_aside->result.Conn);
        m_aside->result.Conn = nullptr;
        m_aside.reset();
    }

    int answerMs() const { return qMax(1000, m_settings.AnswerTimeoutMs); }

    // A server that restarted closed the session while it idled: its last
    // words wait on the socket. Read them, so that the statement about to go
    // finds the connection gone and makes it again instead of failing.
    void noticeDroppedConnection()
    {
        for (int i = 0; i < 4 && PQstatus(m_conn) == CONNECTION_OK; ++i) {
            pollfd p{PQsocket(m_conn), POLLIN, 0};
            if (p.fd < 0 || ::poll(&p, 1, 0) <= 0)
                break;
            if (PQconsumeInput(m_conn) == 0)
                break;
            while (PGresult *r = PQisBusy(m_conn) ? nullptr : PQgetResult(m_conn))
                PQclear(r);
        }
        // The server's last words (FATAL) may come before it closes.
        if (PQstatus(m_conn) != CONNECTION_OK || m_fatalSeen) {
            m_lost = true;
            m_lostText = m_fatalSeen ? m_fatalText : QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            m_statements.clear();
        }
    }

    // What the server says outside an answer: only the end of the session
    // matters here.
    static void NoticeReceiver(void *self, const PGresult *r)
    {
        const char *severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
        if (severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0)) {
            auto *backend = static_cast<PgBackend *>(self);
            backend->m_fatalSeen = true;
            backend->m_fatalText = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        }
    }

    // The answer of what was just sent, waited for at most the answer
    // time: a server that stays silent is cut off, as one that went away.
    // The first error of several results, else the last result.
    PGresult *answer(int sent)
    {
        if (sent != 1)
            return nullptr;
        PGresult *kept = nullptr;
        for (;;) {
            awaitAnswer();
            PGresult *r = PQgetResult(m_conn);
            if (!r)
                return kept;
            if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
                PQclear(r);
            } else {
                PQclear(kept);
                kept = r;
            }
        }
    }

    // Until the pending answer can be taken without blocking. The answer
    // time counts the server's silence: a long answer that keeps coming is
    // waited for.
    void awaitAnswer()
    {
        QDeadlineTimer deadline(answerMs());
        for (;;) {
            const int flushed = PQflush(m_conn);
            if (flushed < 0 || (flushed == 0 && !PQisBusy(m_conn)))
                return;
            pollfd p{PQsocket(m_conn), short(flushed == 1 ? POLLIN | POLLOUT : POLLIN), 0};
            if (p.fd < 0)
                return;
            const int ready = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
            if (ready == 0) {
                // Shut, libpq reads the end at once and reports the session
                // lost; the server counts as away until it answers again.
                m_stalled = true;
                m_away = true;
                ::shutdown(p.fd, SHUT_RDWR);
            }
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready > 0)
                deadline.setRemainingTime(answerMs());
            if ((p.revents & (POLLIN | POLLERR | POLLHUP)) || ready == 0)
                if (PQconsumeInput(m_conn) == 0)
                    return;
        }
    }

    QString lostText(const QString &message)
    {
        if (!m_stalled)
            return message;
        m_stalled = false;
        return QStringLiteral("no answer within %1 s; the connection was given up").arg(answerMs() / 1000);
    }

    [[noreturn]] void fail(PGresult *r)
    {
        const QString message = lostText(QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn)).trimmed());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            m_lost = true;
            m_pending = 0;
            m_lostText = message;
            if (m_tx == Tx::Read)
                m_tx = Tx::None;
            m_statements.clear();
            throw EDbError(TDbErrorKind::Io, QString::fromLatin1(ServerUnreachableText) + message);
        }
        if (m_tx != Tx::None)
            m_aborted = true;
        const QByteArray state = r ? QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray();
        throw EDbError(KindOf(state), message);
    }

    void check(const Result &r)
    {
        const ExecStatusType s = r.get() ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            fail(r.get());
    }

    void exec(const char *sql)
    {
        drain();
        ++m_roundTrips;
        Result r(answer(PQsendQuery(m_conn, sql)));
        check(r);
    }
    void exec(const QString &sql) { exec(sql.toUtf8().constData()); }

    // A statement prepared once per session under its key (none: run once).
    Result run(const QString &key, const QByteArray &sql, Params &p)
    {
        if (m_pending > 0 && !key.isEmpty()) {
            // After what was sent ahead: all of it answered in one round trip.
            const auto it = m_statements.constFind(key);
            if (it != m_statements.constEnd()) {
                sendPrepared(*it, p);
                Result r;
                drain(&r);
                check(r);
                return r;
            }
        }
        drain();
        if (key.isEmpty()) {
            ++m_roundTrips;
            Result r(answer(PQsendQueryParams(m_conn, sql.constData(), p.size(), nullptr, p.data(), nullptr, nullptr, 0)));
            check(r);
            return r;
        }
        auto it = m_statements.constFind(key);
        if (it == m_statements.constEnd()) {
            if (sql.isEmpty())
                throw EDbError(TDbErrorKind::Usage, QStringLiteral("No statement for %1").arg(key));
            const QByteArray name = "v" + QByteArray::number(++m_statementNo);
            ++m_roundTrips;
            Result prepared(answer(PQsendPrepare(m_conn, name.constData(), sql.constData(), p.size(), nullptr)));
            check(prepared);
            it = m_statements.insert(key, name);
        }
        ++m_roundTrips;
        Result r(answer(PQsendQueryPrepared(m_conn, it->constData(), p.size(), p.data(), nullptr, nullptr, 0)));
        check(r);
        return r;
    }
    Result run(const QString &key, const char *sql, Params &p) { return run(key, QByteArray(sql), p); }

    // Before a read of a pass: one state of the database, taken anew when
    // none is held or it has been held long enough.
    void enterRead()
    {
        if (!inRead() || m_tx == Tx::Write)
            return;
        if (m_tx == Tx::Read && readHeldLong())
            leaveRead();
        if (m_tx != Tx::None)
            return;
        // Goes to the server with the read it is taken for.
        sendPlain("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        m_tx = Tx::Read;
        readTaken();
    }

    void leaveRead() override
    {
        if (m_tx != Tx::Read)
            return;
        m_tx = Tx::None;
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
            return;
        try {
            drain(); // a BEGIN sent ahead and not answered yet
        } catch (const EDbError &) {
            // Nothing was written in the read; the COMMIT ends it all the same.
        }
        if (m_conn && PQstatus(m_conn) == CONNECTION_OK) {
            ++m_roundTrips;
            PQclear(answer(PQsendQuery(m_conn, "COMMIT")));
        }
    }

    TServerSettings m_settings;
    PGconn *m_conn = nullptr;
    QString m_fileName;
    QString m_eventName;
    QString m_eventPath;
    QString m_fileKey;  // the identity the event's database file keeps
    QString m_eventKey; // the one the server keeps
    qint64 m_eventId = 0;
    QString m_schema;
    QHash<QString, QByteArray> m_statements;
    int m_statementNo = 0;
    QHash<QString, TTableInfo> m_tables;
    QHash<QString, QString> m_idColumns;
    QSet<QString> m_idSync;
    QHash<QString, QList<qint64>> m_freeIds;
    QHash<QString, QByteArray> m_sequences; // of the tables with free IDs, over sessions
    bool m_idsLocked = false; // the ID lock, still held after a failed unlock
    int m_pending = 0; // statements sent ahead whose answers are not read yet
    Tx m_tx = Tx::None;
    bool m_aborted = false;
    bool m_lost = false;
    QString m_lostText;
    int m_txChanges = 0;
    int m_lockWaitMs = UsualLockWaitMs;
    int m_lockTimeoutSet = -1;
    qint64 m_changes = 0;
    qint64 m_roundTrips = 0; // exchanges that waited for the server's answer
    bool m_stalled = false; // the connection was cut for want of an answer
    // The server is away (it did not answer, or no connection could be
    // made): no call waits for it until a connection made aside is taken.
    bool m_away = false;
    std::shared_ptr<TConnectionAside> m_aside; // being made, or made and not taken
    QElapsedTimer m_lastAside;                 // since the last one was begun
    bool m_fatalSeen = false; // the server ended the session
    QString m_fatalText;
    // This program among those that have the event open, for its lifetime:
    // its computer, its process and a number of its own.
    const QString m_client = QStringLiteral("%1/%2/%3").arg(QSysInfo::machineHostName()).arg(::getpid()).arg(
        QUuid::createUuid().toString(QUuid::WithoutBraces));
    QElapsedTimer m_presence; // since the mark was last renewed
};

} // namespace

namespace {

bool LocalSocket(const TServerSettings &s) { return s.Server.startsWith(QLatin1Char('/')) || s.Server.startsWith(QLatin1Char('@')); }

QString SslModeOf(const TServerSettings &s)
{
    if (!s.SslMode.trimmed().isEmpty())
        return s.SslMode.trimmed().toLower();
    return s.CAFile.isEmpty() ? QStringLiteral("prefer") : QStringLiteral("verify-full");
}

bool TlsRequired(const QString &mode) { return mode == QLatin1String("require") || mode.startsWith(QLatin1String("verify-")); }

enum class TPasswordUse { ScramBound, Scram, None };

// Looks at the server's authentication request before libpq answers it;
// only possible while the connection is not encrypted.
QString CheckAuthRequest(PGconn *conn, TPasswordUse use, const QDeadlineTimer &deadline)
{
    if (PQstatus(conn) != CONNECTION_AWAITING_RESPONSE || PQsslInUse(conn))
        return QString();
    unsigned char b[9];
    for (;;) {
        const ssize_t n = ::recv(PQsocket(conn), b, sizeof b, MSG_PEEK | MSG_DONTWAIT);
        if (n <= 0 || b[0] != 'R')
            return QString();
        if (n == sizeof b)
            break;
        pollfd p{PQsocket(conn), POLLIN, 0};
        if (deadline.hasExpired() || ::poll(&p, 1, 10) < 0)
            return QString();
    }
    const quint32 code = quint32(b[5]) << 24 | quint32(b[6]) << 16 | quint32(b[7]) << 8 | quint32(b[8]);
    if (code == 3 || code == 5)
        return QStringLiteral("the server asked for the password in clear text or as MD5; only SCRAM is used, "
                              "nothing was sent");
    if (code == 10 && use == TPasswordUse::None)
        return QStringLiteral("the server offers no TLS; the password is not sent to it unless [Database] "
                              "PasswordWithoutTls=1 allows that server (or give a CA file in CAFile)");
    return QString();
}

TCheckedConnection Attempt(const TServerSettings &s, const QString &app, const QString &sslMode, bool bound,
                           TPasswordUse use, const QDeadlineTimer &deadline)
{
    TServerSettings given = s;
    if (use == TPasswordUse::None)
        given.Password.clear();
    TPgConnectParams params(given, app);
    params.add("client_encoding", QStringLiteral("UTF8"));
    params.add("gssencmode", QStringLiteral("disable"));
    if (!LocalSocket(s)) {
        params.add("sslmode", sslMode);
        params.add("sslrootcert", s.CAFile);
        params.add("channel_binding", bound ? QStringLiteral("require") : QStringLiteral("disable"));
        // A peer that went away is found while the connection idles, and a
        // statement whose bytes are not taken gives up.
        params.add("keepalives", QStringLiteral("1"));
        params.add("keepalives_idle", QStringLiteral("10"));
        params.add("keepalives_interval", QStringLiteral("3"));
        params.add("keepalives_count", QStringLiteral("3"));
        params.add("tcp_user_timeout", QString::number(qMax(1000, s.AnswerTimeoutMs)));
    }
    // Without the password a TLS connection cannot be looked into: no
    // password file may answer for it either.
    if (use == TPasswordUse::None && sslMode != QLatin1String("disable"))
        params.add("passfile", QStringLiteral("/nonexistent/vesklan-no-password-file"));
    TCheckedConnection c;
    c.Conn = PQconnectStartParams(params.keys(), params.values(), 0);
    if (!c.Conn || PQstatus(c.Conn) == CONNECTION_BAD)
        return c;
    PQsetErrorVerbosity(c.Conn, PQERRORS_VERBOSE);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        pollfd p{PQsocket(c.Conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const qint64 left = deadline.remainingTime();
        if (p.fd < 0 || left == 0 || ::poll(&p, 1, left < 0 ? -1 : int(left)) <= 0) {
            c.TimedOut = true;
            return c;
        }
        if (state == PGRES_POLLING_READING && !bound) {
            c.Refused = CheckAuthRequest(c.Conn, use, deadline);
            if (!c.Refused.isEmpty())
                return c; // closed before libpq answers: nothing was sent
        }
        state = PQconnectPoll(c.Conn);
    }
    return c;
}

} // namespace

bool TCheckedConnection::ok() const { return Conn && Refused.isEmpty() && !TimedOut && PQstatus(Conn) == CONNECTION_OK; }

QString TCheckedConnection::error() const
{
    if (!Refused.isEmpty())
        return Refused;
    if (TimedOut)
        return QStringLiteral("the server did not answer in time");
    return Conn ? QString::fromUtf8(PQerrorMessage(Conn)).trimmed() : QStringLiteral("out of memory");
}

TCheckedConnection ConnectChecked(const TServerSettings &s, const QString &app, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const QString mode = SslModeOf(s);
    const bool local = LocalSocket(s);
    const bool allowed = local || s.PasswordWithoutTls;
    TCheckedConnection first;
    if (!local && mode != QLatin1String("disable")) {
        // SCRAM bound to the TLS channel: libpq answers nothing else.
        first = Attempt(s, app, mode, true, TPasswordUse::ScramBound, deadline);
        if (first.ok() || first.TimedOut || PQconnectionNeedsPassword(first.Conn)
            || QByteArray(PQerrorMessage(first.Conn)).contains("28P01"))
            return first;
    }
    // A server that logs in without a password, or (where allowed, and then
    // without TLS so that its request is seen) by SCRAM without the binding.
    const bool withPassword = allowed && !TlsRequired(mode);
    TCheckedConnection second = Attempt(s, app, withPassword && !local ? QStringLiteral("disable") : mode, false,
                                        withPassword ? TPasswordUse::Scram : TPasswordUse::None, deadline);
    if (second.ok() || !first.Conn) {
        PQfinish(first.Conn);
        return second;
    }
    // The refusal of the server, or of this program, that says most.
    if (second.Refused.isEmpty()) {
        PQfinish(second.Conn);
        return first;
    }
    PQfinish(first.Conn);
    return second;
}

std::unique_ptr<IDbBackend> MakePgBackend(const TServerSettings &settings)
{
    return std::make_unique<PgBackend>(settings);
}

IServerTables *ServerTablesOf(IDbBackend &backend) { return dynamic_cast<IServerTables *>(&backend); }

TPgConnectParams::TPgConnectParams(const TServerSettings &settings, const QString &applicationName)
{
    add("host", settings.Server);
    add("port", settings.Port > 0 ? QString::number(settings.Port) : QString());
    add("dbname", settings.DbName);
    add("user", settings.User);
    add("password", settings.Password);
    add("application_name", applicationName);
}

void TPgConnectParams::add(const char *key, const QString &value)
{
    if (value.isEmpty())
        return;
    m_keys.emplace_back(key);
    m_values.push_back(value.toUtf8());
}

void TPgConnectParams::seal()
{
    m_k.clear();
    m_v.clear();
    for (size_t i = 0; i < m_keys.size(); ++i) {
        m_k.push_back(m_keys[i].constData());
        m_v.push_back(m_values[i].constData());
    }
    m_k.push_back(nullptr);
    m_v.push_back(nullptr);
}

const char *const *TPgConnectParams::keys()
{
    seal();
    return m_k.data();
}

const char *const *TPgConnectParams::values()
{
    seal();
    return m_v.data();
}

} // namespace vesk::db
