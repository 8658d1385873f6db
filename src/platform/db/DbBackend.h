#pragma once
// The one seam between the table layer and a database engine. SQLite is the
// engine of a single computer; a server engine for several computers on one
// event implements the same calls (row locks with NOWAIT map to Locked).
#include "platform/db/DbTypes.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <vector>

namespace vesk::db {

// What a table really holds: its fields in the database's order (an older
// layout may lack some) and the position of the auto-increment field.
struct TDbShape {
    QString table;
    QList<TDbFieldDef> fields;
    int idField = -1;
};

struct TDbRow {
    qint64 id = 0;
    QVariantList values; // in shape order
};

// Rows one after the other, as a range read hands them over: first the row
// ID, then a cell for each field in shape order, an integer or a float, or
// for a string field the place of its text (UTF-8) in texts.
union TDbCell {
    qint64 i;
    double d;
};
struct TDbRowSet {
    int width = 0; // cells a row: the row ID and the fields
    std::vector<TDbCell> cells;
    std::vector<QByteArray> texts;
    qint32 count() const { return width ? qint32(cells.size() / size_t(width)) : 0; }
};
// Appends a row of values to a set of that shape's rows.
void AppendRowCells(const TDbShape &shape, const TDbRow &row, TDbRowSet &rows);

// One row written back by a write batch. An update sets the fields of
// setMask to their values and adds to those of addMask (bit n for shape
// field n); the engine adds to what the row holds under the write lock, so
// a sum another program changed meanwhile keeps its change.
struct TDbChange {
    // Of a fixed type: a cache marks a change taken back again as -1.
    enum Kind : int { Insert, Update, Remove };
    Kind kind = Update;
    qint64 id = 0;
    quint64 setMask = 0;
    quint64 addMask = 0;
    // In shape order: the row (insert), the set values and the amounts added
    // (update, ending at the last field changed: read them with value()).
    QVariantList values;
};

// Row positioning on an index. Keys compare field by field, the row ID last,
// so that rows with equal keys keep a stable order.
enum class TSeek {
    First,     // first row in index order
    Last,      // last row
    After,     // first row after (key, id)
    Before,    // last row before (key, id)
    Exact,     // first row whose leading index fields equal key
    AtOrAfter, // first row whose leading index fields are at or after key
};

// A range of an index (the rows whose leading fields equal prefix) that a
// write fills with new rows when it holds none yet.
struct TDbRangeFill {
    const TDbShape *shape = nullptr;
    const TDbIndexDef *index = nullptr;
    QVariantList prefix; // at least one field
    qint64 count = 0;    // rows to come when the range holds none
    // The answers: whether the range holds a row, and the first of the
    // count IDs reserved for an empty range (0 when none were).
    bool hasRows = false;
    qint64 firstId = 0;
};

struct TDbColumnInfo {
    QString name;
    QString type;
    bool notNull = false;
    bool rowId = false;
};

struct TDbIndexInfo {
    QString name; // the program's index name
    QStringList fields;
    bool caseInsensitive = false;
};

class IDbBackend {
public:
    virtual ~IDbBackend() = default;

    // Opens (or with `create` makes) the database; throws EDbError.
    virtual void open(const QString &fileName, bool create, bool multiUser) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Connections of all programs on this database, ours included.
    virtual int clientCount() = 0;
    // The network addresses from which the programs that have this database
    // open reach it; empty where the engine cannot tell (a file).
    virtual QStringList clientAddresses() { return {}; }
    // Structure and integrity problems of the whole database; empty when sound.
    virtual QString checkDatabase() = 0;

    virtual bool tableExists(const QString &table) = 0;
    virtual QList<TDbColumnInfo> columns(const QString &table) = 0;
    virtual QList<TDbIndexInfo> indexes(const QString &table) = 0;
    // The declared type that describe() reports for a field definition.
    virtual QString columnType(const TDbFieldDef &field) const = 0;
    virtual void createTable(const TDbTableDef &def) = 0;
    virtual void createIndex(const QString &table, const TDbIndexDef &index, const TDbShape &shape) = 0;
    virtual void dropIndex(const QString &table, const QString &index) = 0;

    virtual bool seek(const TDbShape &shape, const TDbIndexDef &index, TSeek mode, const QVariantList &key,
                      qint64 id, TDbRow &row) = 0;
    virtual bool readRow(const TDbShape &shape, qint64 id, TDbRow &row) = 0;
    virtual qint64 count(const TDbShape &shape) = 0;
    // A read-only query of the program's own text with bound parameters;
    // onRow gets the values of each row in turn.
    virtual void query(const QString &sql, const QVariantList &params,
                       const std::function<void(const QVariantList &row)> &onRow) = 0;

    // Up to limit rows after (key, id) in index order, in one go.
    virtual void seekAfter(const TDbShape &shape, const TDbIndexDef &index, const QVariantList &key, qint64 id,
                           int limit, QList<TDbRow> &rows) = 0;

    // The rows whose leading fields of the index equal prefix, every row
    // for no index, appended to rows: in index order, by row ID for no index.
    virtual void readRange(const TDbShape &shape, const TDbIndexDef *index, const QVariantList &prefix,
                           TDbRowSet &rows) = 0;
    // The rows of those IDs, in row ID order; IDs of no row are passed over.
    // Few queries for many IDs, so that a pass that will find rows one by
    // one by their IDs reads them in one go.
    virtual void readRows(const TDbShape &shape, const QList<qint64> &ids, QList<TDbRow> &rows) = 0;
    // The same rows appended as cells, as a range read hands them over.
    virtual void readRowCells(const TDbShape &shape, const QList<qint64> &ids, TDbRowSet &rows)
    {
        QList<TDbRow> found;
        readRows(shape, ids, found);
        for (const TDbRow &row : std::as_const(found))
            AppendRowCells(shape, row, rows);
    }
    // The largest row ID, 0 for an empty table: how many rows a table holds
    // at most, without counting them.
    virtual qint64 maxRowId(const TDbShape &shape) = 0;

    // A read pass: from beginRead to endRead the reads see one state of the
    // database and take its lock once instead of row by row. The state is
    // given up when a write begins (the next read takes a new one) and when
    // it has been held for readHoldMs, so that other programs writing the
    // same database wait for a pass no longer than for a few single writes.
    // Passes nest; the outermost end lets the state go.
    virtual void beginRead(int readHoldMs) = 0;
    virtual void endRead() = 0;
    virtual bool inRead() const = 0;
    // Rows this connection has changed since it was opened: what it read
    // ahead is stale once that moves.
    virtual qint64 ownChanges() const = 0;

    // Writing: beginWrite takes the write lock, waiting at most lockWaitMs
    // for another program that holds it (negative: the engine's usual wait),
    // then raises Locked; insert with id 0 lets the engine number the row.
    virtual void beginWrite(int lockWaitMs) = 0;
    virtual bool inWrite() const = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual qint64 insert(const TDbShape &shape, const TDbRow &row) = 0;
    virtual void remove(const TDbShape &shape, qint64 id) = 0;
    // Writes the changes in the order given; an update or removal of a row
    // that is gone changes nothing.
    virtual void writeRows(const TDbShape &shape, const std::vector<TDbChange> &changes) = 0;
    // In a write: count new row IDs for rows that are inserted later with
    // them, which no other program's row takes meanwhile; the first of them.
    virtual qint64 reserveIds(const TDbShape &shape, qint64 count) = 0;
    // In a write: whether each range holds rows, and for each that holds
    // none, count IDs reserved as reserveIds reserves them. The ranges are
    // asked together: a server answers them all in one exchange.
    virtual void reserveForRanges(std::vector<TDbRangeFill> &ranges);
    // In a write: gives back the reserved IDs after lastUsed when nobody has
    // reserved or taken an ID after reservedEnd since.
    virtual void releaseIds(const TDbShape &shape, qint64 lastUsed, qint64 reservedEnd) = 0;
    // Called before a query of the program's own text runs, with its text:
    // the table layer writes back what the query could read of a batch.
    std::function<void(const QString &sql)> BeforeQuery;
    // Why the last close could not write everything back (a full disk, ...);
    // empty when it did.
    virtual QString closeError() const = 0;
};

// The nesting of read passes and how long a pass's state is held, alike on
// every engine; the engine takes the state before a read and gives it up.
class TDbBackendBase : public IDbBackend {
public:
    void beginRead(int readHoldMs) override
    {
        if (m_readDepth++ == 0) {
            m_readHoldMs = readHoldMs;
            passBegins();
        }
    }
    void endRead() override
    {
        if (m_readDepth == 0 || --m_readDepth > 0)
            return;
        leaveRead();
    }
    bool inRead() const override { return m_readDepth > 0; }

protected:
    // The outermost pass begins.
    virtual void passBegins() {}
    // Gives up the state the pass holds; nothing was written in it.
    virtual void leaveRead() = 0;
    // The state was taken now.
    void readTaken() { m_readHeld.start(); }
    // Held long enough to be given up before the next read, unless a query
    // is still handing out its rows.
    bool readHeldLong() const { return m_queriesOpen == 0 && m_readHeld.elapsed() >= m_readHoldMs; }
    bool queriesOpen() const { return m_queriesOpen > 0; }

    // Counts a query as handing out rows while it lives.
    class TQueryOpen {
    public:
        explicit TQueryOpen(TDbBackendBase &b) : m_b(b) { ++m_b.m_queriesOpen; }
        ~TQueryOpen() { --m_b.m_queriesOpen; }
        TQueryOpen(const TQueryOpen &) = delete;
        TQueryOpen &operator=(const TQueryOpen &) = delete;

    private:
        TDbBackendBase &m_b;
    };

private:
    int m_readDepth = 0;
    int m_queriesOpen = 0;
    int m_readHoldMs = 0;
    QElapsedTimer m_readHeld;
};

std::unique_ptr<IDbBackend> MakeSqliteBackend();

} // namespace vesk::db
