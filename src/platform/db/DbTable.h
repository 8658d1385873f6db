#pragma once
// Database object and table cursor of the event's embedded SQL tables.
// A table stands on one row at a time, walks an active index, edits the row
// under the database's write lock and posts it back. A write that meets the
// lock of another program raises the edit-error handler, which answers retry
// or fail.
#include "platform/db/DbBackend.h"

#include <QElapsedTimer>
#include <QHash>
#include <functional>
#include <memory>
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
    // Why the last Close could not write the database back whole (a full
    // disk, ...); empty when it did.
    QString CloseError() const { return m_backend->closeError(); }

    IDbBackend &Backend();
    // Puts another engine behind a closed database (a server in network mode).
    void SetBackend(std::unique_ptr<IDbBackend> backend);
    // Whole-database checks run by Open so far.
    int CheckCount() const { return m_checks; }

    // A write batch: while one is open, the changes made through the tables
    // of this database join one transaction instead of committing one by
    // one. The first change takes the write lock as a lone change does,
    // through its table's collision handling; a change made when the lock
    // has been held for BatchHoldMs commits, so that the programs sharing
    // the database wait for a batch no longer than for a few single changes.
    // Batches nest; the outermost end commits what is still open. A change
    // that fails in a batch leaves what the batch wrote before it.
    // A whole batch (the rows of one card, one record) holds the lock to its
    // end and commits once; ended with commit false it takes back all it
    // wrote. What an enclosing batch wrote before it is committed first.
    static constexpr int BatchHoldMs = 100;
    void BeginBatch(bool whole = false);
    void EndBatch(bool commit = true);
    bool InBatch() const { return m_batchDepth > 0; }

    // A read pass (see IDbBackend::beginRead): the reads of one list or
    // export share the database's state and its lock, given back after
    // ReadHoldMs at the latest; a table walked row by row in the pass reads
    // ReadAheadRows rows at a time.
    static constexpr int ReadHoldMs = 100;
    static constexpr int ReadAheadRows = 200;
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
    void commitBatch();
    TDbShape shapeOf(const TDbTableDef &def);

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
    QElapsedTimer m_batchHeld;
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
    QVariant Value(QLatin1StringView name) const;
    qint64 AsInteger(QLatin1StringView name) const { return Value(name).toLongLong(); }
    double AsFloat(QLatin1StringView name) const { return Value(name).toDouble(); }
    QString AsString(QLatin1StringView name) const { return Value(name).toString(); }
    // Sets a field in the edit or insert state; a field the table lacks is
    // ignored, so older layouts take the same writers.
    void SetValue(QLatin1StringView name, const QVariant &value);
    // Adds to a number field of the row being edited: the row was read again
    // under the write lock, so a sum another program changed meanwhile keeps
    // its change.
    void AddValue(QLatin1StringView name, const QVariant &delta);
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
    // The row ID of the current row (0 when none).
    qint64 RowId() const { return m_hasRow ? m_row.id : 0; }

    std::function<TDataAction(TDbTable &, const EDbError &)> OnEditError;

private:
    friend class TDbDatabase;
    IDbBackend &backend() const;
    int fieldPos(QLatin1StringView name) const;
    // A field that may be set now (-1 for none or the ID); raises outside
    // Edit and Append.
    int editedField(QLatin1StringView name) const;
    void selectIndex();
    QVariantList currentKey() const;
    bool seek(TSeek mode, const QVariantList &key, qint64 id);
    bool nextAhead();
    void takeRow(const TDbRow &row);
    void withRetry(const std::function<void()> &action);
    void beginWrite(IDbBackend &b);
    // Takes the write lock for one change: true when the change ends the
    // transaction itself, false when it joins an open one (a write batch).
    bool openWrite(IDbBackend &b);
    // Commits a change's own transaction, or a batch's that is due.
    void closeWrite(IDbBackend &b, bool own);
    [[noreturn]] void failWrite(const EDbError &e, qint64 id) const;
    void requireBrowse(const char *what) const;
    void detach();

    TDbTableDef m_def;
    QString m_databaseName;
    QString m_indexName;
    bool m_exclusive = false;
    TDbDatabase *m_db = nullptr;
    TDbShape m_shape;
    TDbIndexDef m_index;
    QList<int> m_keyPos;
    QHash<QString, std::pair<TDbIndexDef, QList<int>>> m_indexCache; // since the table was opened
    QList<QByteArray> m_fieldNames; // Latin-1 names in table order
    mutable int m_fieldHint = 0;    // callers mostly go through the fields in order
    TDbState m_state = TDbState::Inactive;
    TDbRow m_row;
    QVariantList m_edit;
    bool m_hasRow = false;
    bool m_ownEdit = false; // the edit took its own write lock
    // Rows read ahead in a read pass: those after the row m_aheadFrom on
    // the index m_aheadIndex, as they were before any change of ours.
    QList<TDbRow> m_ahead;
    qsizetype m_aheadPos = 0;
    qint64 m_aheadFrom = 0;
    QString m_aheadIndex;
    qint64 m_aheadChanges = -1;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace vesk::db
