/*
 * Keeps one text key in a small table inside an SQLite file and reads it back. Reading opens the
 * file read-only and answers a failed open or query with an empty string; writing replaces the key
 * inside one transaction and throws EDbError on failure. Both use two small owners, one for the
 * connection and one for the statement. The statement is declared after the connection, so it is
 * finalized before the connection closes.
 */
#include "platform/db/DbFileKey.h"
#include "platform/db/DbTypes.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

namespace vesk::db {
namespace {

const char *const KeyTable = "VESKEVENT";

class Connection {
public:
    // SQLite usually hands back a handle even when opening fails, so m_db is kept for error() and
    // closed by the destructor either way.
    Connection(const QByteArray &name, int flags)
    {
        m_rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
        if (m_rc == SQLITE_OK) {
            // A database file may come from anywhere: no schema code runs.
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
            sqlite3_busy_timeout(m_db, 5000);
        }
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3 *db() const { return m_db; }
    QString error() const { return QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(m_rc)); }

private:
    sqlite3 *m_db = nullptr;
    int m_rc = SQLITE_OK;
};

class Statement {
public:
    // The result code is not kept: a failed prepare leaves m_st null, which callers test through
    // get().
    Statement(sqlite3 *db, const QByteArray &sql) { sqlite3_prepare_v2(db, sql.constData(), -1, &m_st, nullptr); }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return m_st; }

private:
    sqlite3_stmt *m_st = nullptr;
};

} // namespace

QString ReadDatabaseKey(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        return {};
    // Read-only and without locks or journal files: the file stays as it is
    // byte for byte, so that what the server knows of its state holds.
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(fileName).absoluteFilePath(), "/") +
                           "?immutable=1";
    // The URI flag makes SQLite honour immutable=1. Percent-encoding keeps special characters of
    // the path from being read as URI syntax: a#b.db goes in as a%23b.db, while slashes stay.
    Connection c(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    if (!c.ok())
        return {};
    Statement st(c.db(), QByteArray("SELECT EventKey FROM ") + KeyTable + " ORDER BY rowid DESC LIMIT 1");
    if (!st.get() || sqlite3_step(st.get()) != SQLITE_ROW)
        return {}; // no such table: a file of a single computer, or not a database
    // Fetched before its byte count, so that the count is that of the UTF-8 form.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st.get(), 0)).left(64) : QString();
}

void WriteDatabaseKey(const QString &fileName, const QString &key)
{
    // Without the create flag a missing file is an error here, and no empty database appears.
    Connection c(QFile::encodeName(fileName), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    const auto fail = [&](const QString &why) {
        throw EDbError(TDbErrorKind::Io, QStringLiteral("Cannot keep the event's identity in %1: %2").arg(fileName, why));
    };
    if (!c.ok())
        fail(c.error());
    const QByteArray table(KeyTable);
    // The immediate begin takes the write lock up front, waiting up to the 5000 ms set in
    // Connection. When a later step fails, the exception closes the connection and SQLite rolls
    // back, so the earlier key stays.
    for (const QByteArray &sql : {QByteArray("BEGIN IMMEDIATE"),
                                  "CREATE TABLE IF NOT EXISTS " + table + " (Id INTEGER PRIMARY KEY, EventKey TEXT NOT NULL)",
                                  "DELETE FROM " + table})
        if (sqlite3_exec(c.db(), sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(c.error());
    Statement st(c.db(), "INSERT INTO " + table + " (EventKey) VALUES (?)");
    const QByteArray text = key.toUtf8();
    if (!st.get() || sqlite3_bind_text(st.get(), 1, text.constData(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK
        || sqlite3_step(st.get()) != SQLITE_DONE)
        fail(c.error());
    if (sqlite3_exec(c.db(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(c.error());
}

} // namespace vesk::db
