#pragma once
// Database object and table cursor of the event's embedded SQL tables.
// A table stands on one row at a time, walks an active index, edits the row
// under the database's write lock and posts it back. A write that meets the
// lock of another program raises the edit-error handler, which answers retry
// or fail.
#include "platform/db/DbBackend.h"
#include "platform/db/DbRowCache.h"

#include <QElapsedTimer>
#include <QHash>
#include <functional>
#include <memory>
#include <span>
#include <utility>

namespace vesk::db {

class TDbTable;

// Whether the indexes found in the database hold the index as defined.
bool IndexInPlace(const TDbTableDef &def, const TDbShape &shape, const TDbIndexDef &ix,
                  const QList<TDbIndexInfo> &found);

class TDbDatabase {
public:
    using BackendFactory = std::function<std::unique_ptr<IDbBackend>()>;
    explicit TDbDatabase(const QString &databaseName, BackendFactory factory = MakeSqliteBackend);
    ~TDbDatabase();
    TDbDatabase(const TDbDatabase &) = delete;
    TDbDatabase &operator=(const TDbDatabase &) = delete;

    // The database object registered under a name, or null.
    static TDbDatabase *Find(const QString &databaseName);

    QString DatabaseName() const { return m_name; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName);
    bool MultiUser() const { return m_multiUser; }
    void SetMultiUser(bool on) { m_multiUser = on; }

    // Makes a new empty database file and opens it.
    void CreateDatabase();
    // Opens an existing database after checking it is sound; a damaged or
    // foreign file raises EDbError with a readable message.
    void Open();
    // Called right after Close by the program's own save: the next Open of
    // the file, when nothing has changed it since, skips the whole check.
    // Not for a database that several computers share.
    void TrustOnReopen();
    // For a closed database whose file the caller knows to be one this
    // program wrote and checked (an unpacked copy of its own save): the next
    // Open skips the whole check when nothing has changed the file since.
    void TrustFileAsIs();
    // Closes the database; its tables become inactive.
    void Close();
    bool Connected() const;
    int ClientCount();
    QStringList ClientAddresses();
    // Why the last Close could not write the database back whole (a full
    // disk, ...); empty when it did.
    QString CloseError() const { return m_backend->closeError(); }

    IDbBackend &Backend();
    // Puts another engine behind a closed database (a server in network mode).
    void SetBackend(std::unique_ptr<IDbBackend> backend);
    // Whole-database checks run by Open so far.
    int CheckCount() const { return m_checks; }

    // A write batch: while one is open, what the tables of this database
    // change waits in memory and is written back at the batch's end, row by
    // row in row ID order and each update with only the fields that changed,
    // in one transaction under one write lock, taken then through the
    // collision handling of a changed table: the programs sharing the
    // database wait for the writing, not for the batch. A batch reads as a
    // read pass does. Rows a batch appends get their IDs at once from a block
    // reserved for it. A read that must see the changes (a query naming a
    // changed field, rows searched in an order the changes move) writes them
    // back earlier, into the same transaction, which then holds the lock to
    // the end. Batches nest; the outermost end writes and commits; ended
    // with commit false (an exception) nothing of the batch is written.
    // A whole batch (the rows of one card, one record) inside another one
    // writes back and commits what the other one changed before it first,
    // and is its own unit: all of it or nothing at its end.
    void BeginBatch(bool whole = false);
    void EndBatch(bool commit = true);
    bool InBatch() const { return m_batchDepth > 0; }

    // In a whole batch, before it appends rows to ranges of tables (the rows
    // whose leading fields of a table's active index equal prefix) that it
    // fills when they hold none: whether each range holds rows is asked of
    // the database together, with count row IDs reserved for each range
    // that holds none, taken by the rows the batch appends next (as
    // TDbTable::ExpectNewRows takes them). The tables then know their range
    // (TDbTable::KnownRange) to the batch's end, or until a write of the
    // batch reaches the database. Outside a whole batch nothing is asked.
    struct TNewRange {
        TDbTable *table = nullptr;
        QVariantList prefix;
        qint64 count = 0;
    };
    void ExpectNewRanges(const QList<TNewRange> &ranges);

    // A read pass (see IDbBackend::beginRead): the reads of one list or
    // export share the database's state and its lock, given back after
    // ReadHoldMs at the latest; a table walked row by row in the pass reads
    // ReadAheadRows rows at a time, and a table searched row by row more
    // often than reading it whole costs is read whole, once, and answered
    // from memory to the end of the pass (and of the batches, which are
    // passes too). What another program changes is seen from the next pass.
    static constexpr int ReadHoldMs = 100;
    static constexpr int ReadAheadRows = 200;
    // Rows a batch holds of tables not read whole before it writes them back.
    static constexpr qsizetype LargeBatchRows = 100000;
    void BeginReadPass();
    void EndReadPass();
    bool InReadPass() const { return m_backend->isOpen() && m_backend->inRead(); }

private:
    // What identifies the file's state: a write by anyone changes it.
    struct TFileStamp {
        QString path;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const TFileStamp &) const = default;
    };
    static TFileStamp StampOf(const QString &path);

    friend class TDbTable;
    void connect(bool create);
    // Writes back and commits what the batch changed; abandoning takes it all back.
    void commitBatch();
    void abandonBatch();
    TDbShape shapeOf(const TDbTableDef &def);
    // The rows of a table kept for the pass open now; null outside passes.
    TDbRowCache *scopeCache(const TDbShape &shape, quint64 keyFields);
    void hookQueries();
    void dropCaches();
    // After a pass or batch ends: the rows kept go with the last one.
    void afterScope();
    // Writes back what waits (of one table, or of all), in the batch's
    // write, which it opens through the collision handling of owner.
    void flushPending(TDbTable *owner, TDbRowCache *only);
    void openBatchWrite(TDbTable *owner);
    void flushIfLarge(TDbTable *owner);
    // A new row ID for a row a batch appends.
    qint64 newRowId(TDbTable &table, TDbRowCache &cache);
    // Reserves count row IDs for the rows a batch appends next.
    void reserveRowIds(TDbTable &table, TDbRowCache &cache, qint64 count);
    TDbTable *ownerOf(const TDbRowCache &cache) const;

    QString m_name;
    QString m_fileName;
    bool m_multiUser = false;
    std::unique_ptr<IDbBackend> m_backend;
    QHash<QString, TDbShape> m_shapes; // tables checked since the file was last checked
    TFileStamp m_closedStamp; // the file as it was when this object closed it
    bool m_trustReopen = false;
    int m_checks = 0;
    QList<TDbTable *> m_openTables;
    int m_batchDepth = 0;
    QList<bool> m_batchWhole; // of each open batch, innermost last
    int m_wholeDepth = 0;
    bool m_batchWriting = false; // the batch opened the transaction now open
    TDbTable *m_batchOwner = nullptr; // whose change opened it: its collision handling commits
    QHash<QString, std::shared_ptr<TDbRowCache>> m_caches; // by table, while a pass is open
    quint64 m_cacheGeneration = 1; // moves on whenever the caches go
    int m_postsSinceCheck = 0;
};

enum class TDbState { Inactive, Browse, Edit, Insert };

class TDbTable {
public:
    TDbTable();
    // A table of that definition in the database of that name.
    TDbTable(const QString &databaseName, const TDbTableDef &def);
    virtual ~TDbTable();
    TDbTable(const TDbTable &) = delete;
    TDbTable &operator=(const TDbTable &) = delete;

    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name) { m_databaseName = name; }
    QString TableName() const { return m_def.name; }
    void SetTableName(const QString &name) { m_def.name = name; }
    // Field and index definitions: what CreateTable makes and what Open
    // expects to find.
    TDbTableDef &Definition() { return m_def; }
    const TDbTableDef &Definition() const { return m_def; }
    QString IndexName() const { return m_indexName; }
    void SetIndexName(const QString &name);
    bool Exclusive() const { return m_exclusive; }
    void SetExclusive(bool on) { m_exclusive = on; }

    void CreateTable();
    void Open();
    void Close();
    bool Active() const { return m_state != TDbState::Inactive; }
    TDbState State() const { return m_state; }

    void First();
    void Next();
    void Prior();
    void Last();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return !m_hasRow; }
    // Exact search on the leading fields of the active index.
    bool FindKey(const QVariantList &key);
    // First row at or after the key; past the last row it stays on the last.
    void FindNearest(const QVariantList &key);

    void Edit();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    qint64 RecordCount();
    // Drops and makes again every index of the definition; with onlyMissing
    // just those the database lacks or holds with another definition.
    void RebuildIndexes(bool onlyMissing = false);

    int FieldCount() const { return Active() ? int(m_shape.fields.size()) : 0; }
    // Fields by name; names are matched exactly first, then regardless of case.
    bool HasField(QLatin1StringView name) const { return fieldPos(name) >= 0; }
    // The position of a field, -1 when the table lacks it; the positions
    // hold while LayoutId stays (until the table is opened again).
    int FieldIndex(QLatin1StringView name) const { return fieldPos(name); }
    quint64 LayoutId() const;
    QVariant ValueAt(int field) const;
    // The same for a number field of the row stood on, without a QVariant:
    // false for no row, an edit under way or a field of another kind.
    bool IntAt(int field, qint64 &value) const;
    bool RealAt(int field, double &value) const;
    // The cells of the row stood on when the pass holds it (the row ID,
    // then the fields in table order; a string field's cell is no text):
    // null when it does not, or an edit is under way.
    const TDbCell *RowCells() const;
    // The text (UTF-8) of a string field of the row stood on when the pass
    // holds it: null when it does not, or an edit is under way.
    const QByteArray *TextAt(int field) const;
    TFieldType FieldType(int field) const { return m_shape.fields.at(field).type; }
    QVariant Value(QLatin1StringView name) const { return ValueAt(fieldPos(name)); }
    qint64 AsInteger(QLatin1StringView name) const { return Value(name).toLongLong(); }
    double AsFloat(QLatin1StringView name) const { return Value(name).toDouble(); }
    QString AsString(QLatin1StringView name) const { return Value(name).toString(); }
    // Sets a field in the edit or insert state; a field the table lacks is
    // ignored, so older layouts take the same writers.
    void SetValueAt(int field, const QVariant &value);
    void SetValue(QLatin1StringView name, const QVariant &value) { SetValueAt(fieldPos(name), value); }
    // Adds to a number field of the row being edited: the row was read again
    // under the write lock, so a sum another program changed meanwhile keeps
    // its change (in a write batch the amount is added when it is written).
    void AddValueAt(int field, const QVariant &delta);
    void AddValue(QLatin1StringView name, const QVariant &delta) { AddValueAt(fieldPos(name), delta); }
    // The same for names held in texts.
    bool HasField(const QString &name) const { return HasField(QLatin1StringView(name.toLatin1())); }
    QVariant Value(const QString &name) const { return Value(QLatin1StringView(name.toLatin1())); }
    qint64 AsInteger(const QString &name) const { return Value(name).toLongLong(); }
    void SetValue(const QString &name, const QVariant &value) { SetValue(QLatin1StringView(name.toLatin1()), value); }
    template <size_t N>
    QVariant Value(const char (&name)[N]) const { return Value(QLatin1StringView(name, N - 1)); }
    template <size_t N>
    qint64 AsInteger(const char (&name)[N]) const { return Value(name).toLongLong(); }
    template <size_t N>
    double AsFloat(const char (&name)[N]) const { return Value(name).toDouble(); }
    template <size_t N>
    QString AsString(const char (&name)[N]) const { return Value(name).toString(); }
    template <size_t N>
    void SetValue(const char (&name)[N], const QVariant &value) { SetValue(QLatin1StringView(name, N - 1), value); }
    template <size_t N>
    void AddValue(const char (&name)[N], const QVariant &delta) { AddValue(QLatin1StringView(name, N - 1), delta); }
    // The row ID of the current row (0 when none).
    qint64 RowId() const { return m_hasRow ? m_row.id : 0; }
    // Whether the pass open now has read the table whole and answers it from memory.
    bool ReadWhole();
    // In a pass: the table read whole now, for a pass that walks all of it
    // and comes back to its rows by ID. False (nothing read) outside a pass.
    bool LoadWhole();
    // Goes to the row of that ID in a table the pass has read whole, with
    // the active index kept: false, the cursor where it was, when there is
    // no such row or the table is not read whole (the caller then searches
    // an index on the ID).
    bool GotoReadWholeId(qint64 id);
    // In a write batch on a table the pass has read whole: sets whole-number
    // fields of the row of that ID where the table holds it, without going to
    // it (the cursor stays); the batch writes the fields that change back
    // with its other changes. False, with nothing set, when no batch is open,
    // the table is not read whole, it holds no row of that ID or a field is
    // not a whole number: the caller goes to the row and edits it.
    bool SetIntsOfId(qint64 id, std::span<const int> fields, std::span<const qint64> values);
    // In a pass: the rows of these IDs read in a few queries and kept to the
    // pass's end, so that FindKey on the row ID finds them without asking
    // the database; when they are a large part of the table it is read
    // whole instead. Outside a pass nothing is read.
    void KeepRows(const QList<qint64> &ids);
    // In a pass: the rows whose leading fields of the active index equal
    // prefix read in one query and kept as KeepRows keeps them; ids gets
    // their IDs in index order. False (nothing read) outside a pass, when
    // the table is read whole or when changes wait that the database does
    // not hold yet: the caller walks the index instead.
    bool KeepRange(const QVariantList &prefix, QList<qint64> &ids);
    // The lowest row ID of the rows whose fields equal the values, 0 when
    // none: one query with the values bound, the database searching its rows
    // (by an index that leads with some of the fields where it has one)
    // instead of a walk that asks for them one by one. What a write batch
    // changed in the table is written back first, so that it is seen. The
    // cursor does not move. The table needs an ID field; fields it lacks
    // raise EDbError.
    qint64 FirstIdWhere(const QList<QPair<QLatin1StringView, QVariant>> &equal);
    // In a write batch: the next count rows appended to the table take
    // their IDs from one block reserved now, in one step, instead of from
    // blocks that grow as they are used up. Nothing when IDs are reserved
    // already; outside a batch nothing.
    void ExpectNewRows(qint64 count);
    // Whether a row's leading fields of the active index equal prefix, when
    // the whole batch open now knows it (TDbDatabase::ExpectNewRanges): the
    // database's answer with the rows the batch added since. False when it
    // is not known: the caller asks the database.
    bool KnownRange(const QVariantList &prefix, bool &hasRows);

    std::function<TDataAction(TDbTable &, const EDbError &)> OnEditError;

private:
    friend class TDbDatabase;
    IDbBackend &backend() const;
    int fieldPos(QLatin1StringView name) const;
    // A field that may be set now (-1 for none or the ID); raises outside
    // Edit and Append.
    int editedField(int field) const;
    void selectIndex();
    QVariantList currentKey() const;
    bool seek(TSeek mode, const QVariantList &key, qint64 id);
    bool rangeAskable(const QVariantList &prefix);
    // -1 when the rows the batch added cannot answer the search alone.
    int seekNewRows(const QVariantList &key);
    bool nextAhead(TDbRowCache &cache);
    int stepInCache(TDbRowCache &cache, bool forward);
    // The rows kept for the pass open now, null outside passes.
    TDbRowCache *scopeCache();
    // Before the database is read on that index (null: for a count) in a
    // pass: the rows kept when they are read whole now, else null, with
    // the changes waiting written back first where the read must see them.
    TDbRowCache *readyCache(const TDbIndexDef *index);
    bool buffered() const;
    void takeRow(const TDbRow &row);
    const QVariantList &rowValues() const;
    QVariant rowValue(int field) const;
    void keepRowValues() const { rowValues(); }
    void withRetry(const std::function<void()> &action);
    void beginWrite(IDbBackend &b);
    // Takes the write lock for one change: true when the change ends the
    // transaction itself, false when it joins an open one (a write batch).
    bool openWrite(IDbBackend &b);
    [[noreturn]] void failWrite(const EDbError &e, qint64 id) const;
    void requireBrowse(const char *what) const;
    void detach();

    TDbTableDef m_def;
    quint64 m_layoutId = 0;
    QString m_databaseName;
    QString m_indexName;
    bool m_exclusive = false;
    TDbDatabase *m_db = nullptr;
    TDbShape m_shape;
    TDbIndexDef m_index;
    QList<int> m_keyPos;
    quint64 m_keyFields = 0;   // of the active index (bit n for shape field n)
    quint64 m_indexFields = 0; // of every index
    struct TIndexInfo {
        TDbIndexDef def;
        QList<int> keyPos;
        quint64 keyFields;
    };
    QHash<QString, TIndexInfo> m_indexCache; // since the table was opened
    QList<QByteArray> m_fieldNames; // Latin-1 names in table order
    mutable int m_fieldHint = 0;    // callers mostly go through the fields in order
    TDbState m_state = TDbState::Inactive;
    // The current row; while m_rowSlot is set its values are those of that
    // slot of m_cache, taken over when needed (rowValues).
    mutable TDbRow m_row;
    mutable qint32 m_rowSlot = -1;
    // The same for a row the pass keeps by ID (a slot of m_cache's kept rows).
    mutable qint32 m_keptSlot = -1;
    qint32 m_slotHint = -1; // where the current row was last found in m_cache
    qint64 m_walkPos = -1;  // where it stands in the order of the active index there
    QVariantList m_edit;
    QVariantList m_idEdit; // the fields SetIntsOfId sets
    quint64 m_setFields = 0, m_addedFields = 0; // of the edit under way
    quint64 m_editHeld = 0; // fields m_edit holds; the others are the row's
    bool m_hasRow = false;
    bool m_ownEdit = false; // the edit took its own write lock
    // Rows read ahead in a read pass: those after the row m_aheadFrom on
    // the index m_aheadIndex, as they were before any change of ours.
    QList<TDbRow> m_ahead;
    qsizetype m_aheadPos = 0;
    qint64 m_aheadFrom = 0;
    QString m_aheadIndex;
    qint64 m_aheadChanges = -1;
    quint64 m_aheadOrder = 0;
    TDbRowCache *m_cache = nullptr; // of the database's cache generation m_cacheGeneration
    quint64 m_cacheGeneration = 0;
    // A range of the active index (the leading fields of a key but its
    // last) as the database held it in a whole batch: whether it held no
    // row, and in which cache generation and state of own changes.
    QString m_rangeIndex;
    QVariantList m_rangePrefix;
    quint64 m_rangeGeneration = 0;
    qint64 m_rangeChanges = -1;
    bool m_rangeEmpty = false;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace vesk::db
