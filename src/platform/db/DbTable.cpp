/*
 * Gives the rest of the program table cursors over a database reached through a replaceable
 * backend. The database object owns the backend, the checked table shapes and the row caches; each
 * open table holds a current row, an active index and an edit buffer. Moves and searches go
 * through one seek, answered from a cached table where it is held whole and from the backend
 * otherwise. Changes go through Edit or Append, the setters and Post. Inside a batch they wait in
 * the shared row cache until a flush or the commit; outside one they are written at once. A
 * generation counter tells tables when their cache pointer is stale, so a database must be open
 * before its tables and each batch or read pass must be ended.
 */
#include "platform/db/DbTable.h"

#include <QFile>
#include <QSet>

#include <algorithm>

#include <sys/stat.h>

#include <cstring>
#include <limits>

namespace vesk::db {

// Compares the name with its exact case and gives the position in the definition. This may differ
// from the position in the opened table, whose columns follow the order of the database; fieldPos
// answers for that one.
int TDbTableDef::fieldNo(const QString &f) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name == f)
            return i;
    return -1;
}

// The pointer goes into the definition's own field list, so it holds as long as that list is left
// unchanged. An unknown name gives null.
const TDbFieldDef *TDbTableDef::field(const QString &f) const
{
    const int i = fieldNo(f);
    return i < 0 ? nullptr : &fields.at(i);
}

// Index names are matched without regard to case, unlike the field names in fieldNo. The first
// match counts.
const TDbIndexDef *TDbTableDef::index(const QString &name) const
{
    for (const TDbIndexDef &ix : indexes)
        if (ix.name.compare(name, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

// Gives the name of the first AutoInc field, or an empty string for a table without one.
QString TDbTableDef::idField() const
{
    for (const TDbFieldDef &f : fields)
        if (f.type == TFieldType::AutoInc)
            return f.name;
    return {};
}

// Whether the database holds the index as defined: its name, its fields in
// order and, where it orders texts, the collation. An index on the row ID is
// the row ID itself.
bool IndexInPlace(const TDbTableDef &def, const TDbShape &shape, const TDbIndexDef &ix,
                  const QList<TDbIndexInfo> &found)
{
    // Such an index needs no entry among the indexes found, but the shape must have its ID column:
    // shapeOf fills shape.idField from the columns before it comes here.
    const bool onRowId = ix.fields.size() == 1 && ix.fields.at(0) == def.idField();
    if (onRowId && shape.idField >= 0)
        return true;
    for (const TDbIndexInfo &info : found) {
        if (info.name != ix.name || info.fields != ix.fields)
            continue;
        // Collation counts just where a text field takes part. An index on two whole-number fields
        // passes with either setting of caseInsensitive; with one String field among them the
        // settings must be equal, or the search goes on to the next index found.
        bool hasText = false;
        for (const QString &f : ix.fields) {
            const TDbFieldDef *field = def.field(f);
            hasText = hasText || (field && field->type == TFieldType::String);
        }
        if (!hasText || info.caseInsensitive == ix.caseInsensitive)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------

namespace {
// Database objects by name; the one made last answers while it lives.
QHash<QString, QList<TDbDatabase *>> &Registry()
{
    // Built on first use, so that a database object constructed during static initialisation finds
    // it ready. The list under each lower-case name keeps the order of construction, which Find
    // relies on.
    static QHash<QString, QList<TDbDatabase *>> r;
    return r;
}
} // namespace

TDbDatabase::TDbDatabase(const QString &databaseName, BackendFactory factory)
    : m_name(databaseName), m_backend(factory())
{
    // The key is in lower case here, in the destructor and in Find; the three must agree or an
    // object would not be found again.
    Registry()[m_name.toLower()].append(this);
    hookQueries();
}

// A query sees what the batch changed that it could read.
void TDbDatabase::hookQueries()
{
    // The hook sits on the backend object and holds this pointer, so SetBackend has to install it
    // anew on each backend it takes. Just the caches the SQL text may read are written back; the
    // changes of other tables go on waiting.
    m_backend->BeforeQuery = [this](const QString &sql) {
        for (const auto &cache : std::as_const(m_caches))
            if (cache->queryMayRead(sql))
                flushPending(ownerOf(*cache), cache.get());
    };
}

TDbDatabase::~TDbDatabase()
{
    // Close comes first, while the backend is still there: the tables detach and copy their
    // current rows out of the caches.
    Close();
    auto it = Registry().find(m_name.toLower());
    if (it != Registry().end()) {
        it->removeAll(this);
        if (it->isEmpty())
            Registry().erase(it);
    }
}

TDbDatabase *TDbDatabase::Find(const QString &databaseName)
{
    // An unknown name gives an empty list and so null. With several objects under one name the
    // last constructed answers; when it goes, the one before it answers again.
    const QList<TDbDatabase *> list = Registry().value(databaseName.toLower());
    return list.isEmpty() ? nullptr : list.last();
}

void TDbDatabase::SetFileName(const QString &fileName)
{
    // Setting the same name again is allowed while the database is open; another name would part
    // the open file from the name its stamp is taken under.
    if (Connected() && fileName != m_fileName)
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Database %1 is open").arg(m_name));
    m_fileName = fileName;
}

// Describes a file by path, size, times, inode and device, so that a file replaced by another of
// equal size and time still differs. When stat fails the stamp stays as constructed, and the
// callers test size >= 0 before they rely on it.
TDbDatabase::TFileStamp TDbDatabase::StampOf(const QString &path)
{
    TFileStamp stamp;
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.path = path;
    stamp.size = st.st_size;
    // The seconds are widened to 64 bits before the multiplication, which would overflow 32 bits.
    // 5 s and 20 ns give 5000000020.
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
    return stamp;
}

void TDbDatabase::CreateDatabase() { connect(true); }
void TDbDatabase::Open() { connect(false); }

void TDbDatabase::connect(bool create)
{
    // Holds just for a closed database that was given trust by TrustOnReopen or TrustFileAsIs.
    // Opening one that is already open closes it first and checks the file in full.
    const bool trusted = !Connected() && m_trustReopen;
    Close();
    if (m_fileName.isEmpty())
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Database %1 has no file name").arg(m_name));
    // A file as this object left it was made or checked here: the whole
    // check is for files that come from elsewhere (an event file unpacked,
    // another computer's database), not for the reopening after a save.
    const bool unchanged = !create && trusted && m_closedStamp.size >= 0 && m_closedStamp == StampOf(m_fileName);
    // The stamp is used up here: once the file is open it may change, and Close takes a new one.
    // The shapes are kept along with the trust, since a file that is unchanged holds the tables as
    // they were checked.
    m_closedStamp = TFileStamp();
    if (!unchanged)
        m_shapes.clear();
    m_backend->open(m_fileName, create, m_multiUser);
    if (create || unchanged)
        return;
    ++m_checks;
    QString problems;
    // An error raised by the check itself counts as a finding, so a file too broken to be examined
    // is reported as Damaged like one with a list of problems.
    try {
        problems = m_backend->checkDatabase();
    } catch (const EDbError &e) {
        problems = e.message();
    }
    if (!problems.isEmpty()) {
        // Closed before the throw, so that Connected() is false after a failed opening. As the
        // stamp was reset above, the next attempt checks the file again unless trust is given
        // anew.
        m_backend->close();
        throw EDbError(TDbErrorKind::Damaged,
                       QStringLiteral("Database %1 is damaged or was not made by this program:\n%2")
                           .arg(m_fileName, problems));
    }
}

void TDbDatabase::TrustOnReopen()
{
    // Works between Close and the next Open: Close takes the stamp this asks for. Called on an
    // open database, or on one opened for several users, it turns the trust off.
    m_trustReopen = !Connected() && !m_multiUser && m_closedStamp.size >= 0;
}

void TDbDatabase::TrustFileAsIs()
{
    if (Connected())
        return;
    // What was checked of an earlier file under this name says nothing of this one.
    m_shapes.clear();
    // Takes the stamp of the file as it lies there now; connect compares it again, so a change
    // between this call and Open still leads to the full check. A file that cannot be read gives
    // no trust.
    m_closedStamp = StampOf(m_fileName);
    m_trustReopen = !m_multiUser && m_closedStamp.size >= 0;
}

void TDbDatabase::Close()
{
    // Trust holds for one opening. Closing an open database ends it, and the caller must give it
    // again before the next Open.
    if (m_backend->isOpen())
        m_trustReopen = false;
    // The tables detach before the caches go, because detaching copies the current row's values
    // out of them. Changes still waiting in a batch are dropped with the caches, so a batch to be
    // kept must end before Close.
    const auto tables = m_openTables;
    for (TDbTable *t : tables)
        t->detach();
    m_openTables.clear();
    // The batch depth is left alone: EndBatch calls still to come then find their level, and
    // commitBatch sees the closed database and has nothing to write.
    m_batchWriting = false;
    m_batchOwner = nullptr;
    dropCaches();
    const bool wasOpen = m_backend->isOpen();
    m_backend->close();
    // Taken after the backend has let go of the file, so that whatever closing writes is covered
    // by the stamp. If nothing was open, an earlier stamp survives as long as it belongs to the
    // present file name.
    if (wasOpen)
        m_closedStamp = StampOf(m_fileName);
    else if (m_closedStamp.path != m_fileName)
        m_closedStamp = TFileStamp();
}

bool TDbDatabase::Connected() const { return m_backend->isOpen(); }

// Batches nest, and a whole batch is one that succeeds or fails as a unit. For BeginBatch(false),
// BeginBatch(true) and two EndBatch(true), the depth goes 1, 2, 1, 0: the outer changes are
// committed when the whole batch begins, its own at the first end, and the rest at the second.
void TDbDatabase::BeginBatch(bool whole)
{
    // A failure of the whole batch takes back its own rows only.
    if (whole && m_wholeDepth == 0 && m_batchDepth > 0)
        commitBatch();
    if (m_batchDepth++ == 0)
        m_batchWriting = false;
    // Remembers the kind of each level, since EndBatch is not told which one it closes.
    m_batchWhole.append(whole);
    if (whole)
        ++m_wholeDepth;
    // Every level holds a read of its own, given back by the matching EndBatch. The row caches
    // live as long as a read is held.
    m_backend->beginRead(ReadHoldMs);
}

void TDbDatabase::EndBatch(bool commit)
{
    if (m_batchDepth == 0)
        return;
    // Runs on every way out below, also when the commit throws. It comes after the commit or the
    // rollback, as dropping the caches earlier would lose the changes waiting in them.
    const auto endRead = qScopeGuard([this] {
        m_backend->endRead();
        afterScope();
    });
    const bool whole = !m_batchWhole.isEmpty() && m_batchWhole.takeLast();
    if (whole)
        --m_wholeDepth;
    // Rows are settled at the end of the outermost level or of the outermost whole batch. An inner
    // end returns before looking at commit, so EndBatch(false) there leaves the decision to the
    // enclosing level.
    const bool unit = --m_batchDepth == 0 || (whole && m_wholeDepth == 0);
    if (!unit)
        return;
    if (commit)
        commitBatch();
    else
        abandonBatch();
}

// The order matters: waiting changes are written first, then unused IDs are given back, then the
// transaction is committed with both in it. A failure at any step abandons the batch and passes
// the error on.
void TDbDatabase::commitBatch()
{
    if (!Connected()) {
        abandonBatch();
        return;
    }
    try {
        flushPending(nullptr, nullptr);
        // Reserved IDs the batch did not use go back, when nobody came after.
        for (const auto &cache : std::as_const(m_caches)) {
            if (!cache->hasReserved())
                continue;
            // With 100 to 115 reserved and 104 used last, the call passes 104 and 115, and the IDs
            // above 104 are the ones given back. The write is opened for this too, as the flush
            // may have found nothing to write.
            if (cache->lastUsedId() < cache->reservedEnd()) {
                openBatchWrite(ownerOf(*cache));
                m_backend->releaseIds(cache->shape(), cache->lastUsedId(), cache->reservedEnd());
            }
            // Clears the block even when it was used up, so the next new row reserves a fresh one.
            cache->useReserved(0, 0);
        }
        // Commits just a transaction the batch opened itself; m_batchWriting stays false for a
        // write that was already open when the batch came to it.
        if (m_batchWriting && m_backend->inWrite()) {
            // The table that opened the write may have been closed or destroyed since. Its pointer
            // is looked up among the open tables before it is used, and without it the commit runs
            // with no one to answer a lock.
            TDbTable *owner = m_batchOwner && m_openTables.contains(m_batchOwner) ? m_batchOwner : nullptr;
            if (owner)
                owner->withRetry([this] { m_backend->commit(); });
            else
                m_backend->commit();
        }
    } catch (...) {
        abandonBatch();
        throw;
    }
    m_batchWriting = false;
    m_batchOwner = nullptr;
}

// Nothing of the batch is written: what waits goes, what was written back
// is rolled back, and the rows kept, which hold its changes, are read anew.
void TDbDatabase::abandonBatch()
{
    // Without a write of its own, as when all changes were still waiting, dropping the caches
    // alone undoes the batch.
    if (m_batchWriting && Connected())
        m_backend->rollback();
    m_batchWriting = false;
    m_batchOwner = nullptr;
    dropCaches();
}

TDbRowCache *TDbDatabase::scopeCache(const TDbShape &shape, quint64 keyFields)
{
    if (!m_backend->isOpen() || !m_backend->inRead())
        return nullptr;
    // Keyed by the upper-case table name, so all cursors on one table share a cache and see each
    // other's waiting changes. The cache exists while a read is held; null outside one tells the
    // caller to go to the backend.
    std::shared_ptr<TDbRowCache> &cache = m_caches[shape.table.toUpper()];
    if (!cache)
        cache = std::make_shared<TDbRowCache>(shape, keyFields);
    return cache.get();
}

void TDbDatabase::dropCaches()
{
    if (m_caches.isEmpty())
        return;
    // Rows the tables stand on keep their values.
    for (TDbTable *t : std::as_const(m_openTables))
        t->keepRowValues();
    m_caches.clear();
    // Tables keep a plain pointer to their cache beside the generation they got it in. Raising the
    // number is what stops them from using the pointer after the caches are gone.
    ++m_cacheGeneration;
}

void TDbDatabase::afterScope()
{
    // With nested passes and batches the caches stay until the last read has ended.
    if (!m_backend->isOpen() || !m_backend->inRead())
        dropCaches();
}

TDbTable *TDbDatabase::ownerOf(const TDbRowCache &cache) const
{
    // Finds an open cursor to answer for a cache's writes. One with an OnEditError handler takes
    // precedence, as it can decide about a lock; otherwise the first on the table is taken. Null
    // when no cursor on the table is open any more, and the changes are then written without
    // retries.
    TDbTable *found = nullptr;
    for (TDbTable *t : m_openTables)
        if (t->m_shape.table.compare(cache.shape().table, Qt::CaseInsensitive) == 0 && (!found || t->OnEditError))
            found = t;
    return found;
}

void TDbDatabase::openBatchWrite(TDbTable *owner)
{
    // A write already open is shared and keeps its owner, so the flags below are set by whoever
    // opened it.
    if (m_backend->inWrite())
        return;
    if (owner)
        owner->beginWrite(*m_backend);
    else
        m_backend->beginWrite(-1);
    // Set after beginWrite has succeeded: if the lock was refused there is nothing for
    // abandonBatch to roll back.
    m_batchWriting = true;
    m_batchOwner = owner;
}

void TDbDatabase::flushPending(TDbTable *owner, TDbRowCache *only)
{
    // Changes of rows that are there already first, new rows last: on a
    // server the new rows then go with the commit, without waiting for
    // their answers before the changes.
    QList<std::shared_ptr<TDbRowCache>> order;
    // A cache with new rows alone goes to the end, any other to the front. If A has new rows and B
    // has updates, A is placed first, then B is put before it, giving B, A. The list shares
    // ownership, so the caches outlive the loop whatever happens to m_caches.
    for (const auto &cache : std::as_const(m_caches))
        if ((!only || cache.get() == only) && cache->hasPending())
            order.insert(cache->onlyNewRowsPending() ? order.size() : 0, cache);
    for (const auto &cache : std::as_const(order)) {
        // A given owner answers for all caches written here, otherwise each cache gets a cursor on
        // its own table.
        TDbTable *table = owner ? owner : ownerOf(*cache);
        openBatchWrite(table);
        // A server locks rows, not the database: a row another program
        // holds is a collision like the lock taken for the batch.
        cache->takeChanges([&](const std::vector<TDbChange> &changes) {
            if (table)
                table->withRetry([&] { m_backend->writeRows(cache->shape(), changes); });
            else
                m_backend->writeRows(cache->shape(), changes);
        });
    }
}

void TDbDatabase::flushIfLarge(TDbTable *owner)
{
    // Counting the waiting rows visits every cache, so it is done at each 1000th post.
    if (++m_postsSinceCheck < 1000)
        return;
    m_postsSinceCheck = 0;
    qsizetype rows = 0;
    // Tables read whole are not counted, but a flush that the others bring about writes their
    // changes as well.
    for (const auto &cache : std::as_const(m_caches))
        if (!cache->loaded())
            rows += cache->pendingCount();
    if (rows > LargeBatchRows)
        flushPending(owner, nullptr);
}

// Gives a new row its ID before it is written, so the caller can refer to it at once. Blocks start
// at 16 and double: with no block reserved beforehand the 1st row reserves 16, the 17th 32 and the
// 49th 64, up to 1024 at a time.
qint64 TDbDatabase::newRowId(TDbTable &table, TDbRowCache &cache)
{
    if (cache.nextFreeId() > 0)
        return cache.takeId();
    // Blocks grow with the batch; what it leaves unused goes back at its end.
    reserveRowIds(table, cache, cache.hasReserved() ? std::min<qint64>(cache.reservedCount() * 2, 1024) : 16);
    return cache.takeId();
}

// Reserves a run of IDs in the database and hands it to the cache. Within an open write the
// reservation shares that transaction; otherwise it gets a short one, committed at once, so that a
// plain batch does not hold the lock while its rows wait.
void TDbDatabase::reserveRowIds(TDbTable &table, TDbRowCache &cache, qint64 count)
{
    IDbBackend &b = *m_backend;
    // A whole batch holds the lock to its end anyway: it takes it now and
    // writes with no commit of its own for the IDs.
    if (m_wholeDepth > 0)
        openBatchWrite(&table);
    qint64 first;
    if (b.inWrite()) {
        first = b.reserveIds(cache.shape(), count);
    } else {
        // Outside the try block: when the lock is refused no transaction is open and none may be
        // rolled back.
        table.beginWrite(b);
        try {
            first = b.reserveIds(cache.shape(), count);
            table.withRetry([&b] { b.commit(); });
        } catch (...) {
            b.rollback();
            throw;
        }
    }
    // Both ends belong to the block: a first ID of 100 and a count of 16 give 100 to 115.
    cache.useReserved(first, first + count - 1);
}

// Asks in one backend call, for several tables at once, whether the database has rows in the given
// ranges, and reserves IDs for the rows to come. The answers are stored in the tables, where
// KnownRange and seekNewRows use them. Outside a whole batch it does nothing.
void TDbDatabase::ExpectNewRanges(const QList<TNewRange> &ranges)
{
    if (m_wholeDepth == 0 || !Connected())
        return;
    std::vector<TDbRangeFill> fills;
    QList<TDbTable *> tables;
    QList<TDbRowCache *> caches;
    for (const TNewRange &r : ranges) {
        TDbTable *t = r.table;
        // A table remembers one range, so its second entry in the list is skipped, as are ranges
        // rangeAskable turns down. That call has also made sure that the cache below exists.
        if (!t || tables.contains(t) || !t->rangeAskable(r.prefix))
            continue;
        TDbRowCache *cache = t->scopeCache();
        TDbRangeFill fill;
        fill.shape = &t->m_shape;
        fill.index = &t->m_index;
        fill.prefix = r.prefix;
        // IDs reserved already are taken first; a block of 1024 at most, as ExpectNewRows.
        fill.count = cache->nextFreeId() > 0 ? 0 : std::clamp<qint64>(r.count, 0, 1024);
        // The three lists grow together, and position i means the same table in each of them
        // below.
        fills.push_back(fill);
        tables << t;
        caches << cache;
    }
    if (fills.empty())
        return;
    TDbTable &owner = *tables.first();
    openBatchWrite(&owner);
    try {
        m_backend->reserveForRanges(fills);
    } catch (const EDbError &e) {
        // Does not come back: failWrite throws in both of its branches, so the loop below sees
        // fills that were answered.
        owner.failWrite(e, 0);
    }
    // Known while the database holds nothing more of ours than now.
    const qint64 changes = m_backend->ownChanges();
    for (qsizetype i = 0; i < tables.size(); ++i) {
        TDbTable &t = *tables.at(i);
        const TDbRangeFill &fill = fills[size_t(i)];
        t.m_rangeIndex = t.m_index.name;
        t.m_rangePrefix = fill.prefix;
        t.m_rangeGeneration = m_cacheGeneration;
        t.m_rangeChanges = changes;
        t.m_rangeEmpty = !fill.hasRows;
        // A count of 0 asked about the range alone, and the cache then goes on with the block it
        // has.
        if (fill.firstId > 0)
            caches.at(i)->useReserved(fill.firstId, fill.firstId + fill.count - 1);
    }
}

// A pass provides row caches as a batch does, but buffered() stays false for it: Post and Delete
// write at once and then bring the cache up to date.
void TDbDatabase::BeginReadPass() { m_backend->beginRead(ReadHoldMs); }

void TDbDatabase::EndReadPass()
{
    m_backend->endRead();
    afterScope();
}

int TDbDatabase::ClientCount() { return Connected() ? m_backend->clientCount() : 0; }
QStringList TDbDatabase::ClientAddresses() { return Connected() ? m_backend->clientAddresses() : QStringList(); }

IDbBackend &TDbDatabase::Backend() { return *m_backend; }

void TDbDatabase::SetBackend(std::unique_ptr<IDbBackend> backend)
{
    // Closes through the old backend while it is still there. Shapes go as well, since the column
    // types they were checked against come from the backend, and so does the stamp Close may just
    // have taken.
    Close();
    m_shapes.clear();
    m_closedStamp = TFileStamp();
    m_trustReopen = false;
    m_backend = std::move(backend);
    hookQueries();
}

// The table as the database holds it, checked once against the definition:
// the full field set or one of the older layouts, the declared types, and
// every index.
TDbShape TDbDatabase::shapeOf(const TDbTableDef &def)
{
    // A shape is stored at the end, after every check has passed. A table that failed is therefore
    // examined again on the next attempt.
    const QString key = def.name.toUpper();
    if (auto it = m_shapes.constFind(key); it != m_shapes.constEnd())
        return *it;
    IDbBackend &b = *m_backend;
    const QString where = QStringLiteral("Table %1 in %2: ").arg(def.name, m_fileName);
    if (!b.tableExists(def.name))
        throw EDbError(TDbErrorKind::NotFound, where + QStringLiteral("the table does not exist"));
    const QList<TDbColumnInfo> cols = b.columns(def.name);
    QSet<QString> present;
    for (const TDbColumnInfo &c : cols)
        present.insert(c.name);
    const auto setOf = [](const QStringList &l) { return QSet<QString>(l.begin(), l.end()); };
    QStringList full;
    for (const TDbFieldDef &f : def.fields)
        full << f.name;
    // Sets are compared, so the order of the columns is free but a missing or additional one is
    // not. An older layout has to match as a whole too; a mixture of two layouts is refused.
    bool known = present == setOf(full);
    for (const QStringList &older : def.olderLayouts)
        known = known || present == setOf(older);
    // Missing and unknown fields are worked out for the message, against the full current layout
    // even if the table is closer to an older one.
    if (!known) {
        QStringList missing, extra;
        for (const QString &f : full)
            if (!present.contains(f))
                missing << f;
        for (const TDbColumnInfo &c : cols)
            if (!def.field(c.name))
                extra << c.name;
        QString text = where + QStringLiteral("the fields do not match");
        if (!missing.isEmpty())
            text += QStringLiteral("; missing: ") + missing.join(QStringLiteral(", "));
        if (!extra.isEmpty())
            text += QStringLiteral("; unknown: ") + extra.join(QStringLiteral(", "));
        throw EDbError(TDbErrorKind::Schema, text);
    }
    TDbShape shape;
    shape.table = def.name;
    // The shape takes the column order of the database, and field positions elsewhere in the table
    // code are positions in this list. Older layouts consist of fields the definition still has,
    // as each column is looked up there.
    for (const TDbColumnInfo &c : cols) {
        const TDbFieldDef &f = *def.field(c.name);
        // The AutoInc field must be the row ID of the table itself; every other column must have
        // the type the backend would declare for it and be NOT NULL.
        const bool ok = f.type == TFieldType::AutoInc ? c.rowId : (c.type == b.columnType(f) && c.notNull);
        if (!ok)
            throw EDbError(TDbErrorKind::Schema,
                           where + QStringLiteral("field %1 has the wrong type %2").arg(c.name, c.type));
        // The size before the field is added below is the position it will get.
        if (f.type == TFieldType::AutoInc)
            shape.idField = int(shape.fields.size());
        shape.fields << f;
    }
    const QList<TDbIndexInfo> found = b.indexes(def.name);
    for (const TDbIndexDef &ix : def.indexes)
        if (!IndexInPlace(def, shape, ix, found))
            throw EDbError(TDbErrorKind::Schema, where + QStringLiteral("index %1 is missing or differs").arg(ix.name));
    // The program keeps record IDs in 32 bits and takes 0 for "none": a row
    // outside 1..2^31-1 would be read as another record or as none.
    if (shape.idField >= 0) {
        // A made-up index on the ID reaches the lowest and highest ID with two seeks instead of a
        // scan. In an empty table the first seek finds nothing and the range passes.
        const TDbIndexDef byId{QStringLiteral("row id"), {shape.fields.at(shape.idField).name}, false, false};
        TDbRow first, last;
        if (b.seek(shape, byId, TSeek::First, {}, 0, first) && b.seek(shape, byId, TSeek::Last, {}, 0, last) &&
            (first.id < 1 || last.id > std::numeric_limits<qint32>::max()))
            throw EDbError(TDbErrorKind::Schema, where + QStringLiteral("record IDs out of range"));
    }
    m_shapes.insert(key, shape);
    return shape;
}

// ---------------------------------------------------------------------------

TDbTable::TDbTable() = default;

// The index is looked up at Open, so a definition has to have one named id_primary unless another
// is set before.
TDbTable::TDbTable(const QString &databaseName, const TDbTableDef &def)
    : m_def(def), m_databaseName(databaseName), m_indexName(QStringLiteral("id_primary"))
{
}

TDbTable::~TDbTable()
{
    // Changes already posted to a batch stay in the shared cache and are written without this
    // object. An edit still open is cancelled, which gives back the lock it may hold.
    if (m_db && m_state != TDbState::Inactive) {
        Cancel();
        m_db->m_openTables.removeAll(this);
    }
}

// Every use of the backend by a table passes here or has checked the state itself, so a closed
// table raises a Usage error.
IDbBackend &TDbTable::backend() const
{
    if (!m_db || m_state == TDbState::Inactive)
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1 is not open").arg(m_def.name));
    return m_db->Backend();
}

void TDbTable::detach()
{
    // Must precede the rest, as the row may still lie in a cache the database is about to drop. An
    // open edit is not rolled back here: Close has cancelled it, or the database closes the whole
    // backend.
    keepRowValues();
    m_state = TDbState::Inactive;
    m_ownEdit = false;
    m_hasRow = false;
    m_eof = m_bof = true;
    m_db = nullptr;
    m_ahead.clear();
}

void TDbTable::CreateTable()
{
    TDbDatabase *db = TDbDatabase::Find(m_databaseName);
    if (!db || !db->Connected())
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Database %1 is not open").arg(m_databaseName));
    db->Backend().createTable(m_def);
}

void TDbTable::Open()
{
    if (Active())
        return;
    TDbDatabase *db = TDbDatabase::Find(m_databaseName);
    if (!db || !db->Connected())
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Database %1 is not open").arg(m_databaseName));
    // The checks of the shape come before any member says the table is open, so a failure here
    // leaves it closed.
    m_shape = db->shapeOf(m_def);
    // Every opening gets a number of its own, from 1 up, as LayoutId gives 0 for a closed table.
    // Field positions a caller looked up under one number should not be used under another,
    // because the column order may differ.
    static quint64 layouts = 0;
    m_layoutId = ++layouts;
    m_fieldNames.clear();
    for (const TDbFieldDef &f : std::as_const(m_shape.fields))
        m_fieldNames << f.name.toLatin1();
    m_db = db;
    db->m_openTables << this;
    m_state = TDbState::Browse;
    m_indexCache.clear();
    // One bit for each field that takes part in some index: position 3 gives 8. The row cache gets
    // this mask to tell changes that can move a row in an index from those that cannot. Positions
    // must stay below 64.
    m_indexFields = 0;
    for (const TDbIndexDef &ix : std::as_const(m_def.indexes))
        for (const QString &f : ix.fields) {
            const int p = fieldPos(QLatin1StringView(f.toLatin1()));
            if (p >= 0 && p != m_shape.idField)
                m_indexFields |= quint64(1) << p;
        }
    // Needs the names and the shape set above. First then requires the Browse state, which is why
    // that is set before.
    selectIndex();
    First();
}

void TDbTable::Close()
{
    if (!Active())
        return;
    // Cancel may have to roll back and the list belongs to the database; both need m_db, which
    // detach clears.
    Cancel();
    m_db->m_openTables.removeAll(this);
    detach();
}

void TDbTable::SetIndexName(const QString &name)
{
    // On a closed table the name is just remembered and checked at Open. On an open one the cursor
    // stays on its row, and the next step goes on from there in the new order.
    m_indexName = name;
    if (Active())
        selectIndex();
}

void TDbTable::selectIndex()
{
    const QString name = m_indexName.isEmpty() ? QStringLiteral("id_primary") : m_indexName;
    // Lookups switch indexes back and forth for every search.
    if (const auto it = m_indexCache.constFind(name); it != m_indexCache.constEnd()) {
        // Positions are remembered with the definition, so a switch back costs one lookup. Open
        // empties this store, as another file may have its columns in another order.
        m_index = it->def;
        m_keyPos = it->keyPos;
        m_keyFields = it->keyFields;
        return;
    }
    const TDbIndexDef *ix = m_def.index(name);
    if (!ix)
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1 has no index %2").arg(m_def.name, name));
    m_index = *ix;
    m_keyPos.clear();
    m_keyFields = 0;
    for (const QString &f : m_index.fields) {
        const int p = fieldPos(QLatin1StringView(f.toLatin1()));
        m_keyPos << p;
        // The ID has no bit in the mask: the setters skip it, so no edit can move a row by it.
        if (p >= 0 && p != m_shape.idField)
            m_keyFields |= quint64(1) << p;
    }
    m_indexCache.insert(name, {m_index, m_keyPos, m_keyFields});
}

// Tries the field after the one found last first, so fields read in column order match at the
// first comparison. With 5 fields and a hint of 5 the search begins at 0 again. The
// case-insensitive pass is the fallback and leaves the hint alone.
int TDbTable::fieldPos(QLatin1StringView name) const
{
    const int n = int(m_fieldNames.size());
    for (int i = 0; i < n; ++i) {
        const int j = (m_fieldHint + i) % n;
        const QByteArray &f = m_fieldNames.at(j);
        if (f.size() == name.size() && std::memcmp(f.constData(), name.data(), size_t(f.size())) == 0) {
            m_fieldHint = j + 1;
            return j;
        }
    }
    for (int i = 0; i < m_shape.fields.size(); ++i)
        if (m_shape.fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariantList TDbTable::currentKey() const
{
    QVariantList key;
    key.reserve(m_keyPos.size());
    // The ID comes from m_row.id, which is valid wherever the row lies; the values in m_row may
    // not have been copied yet.
    for (int p : m_keyPos)
        key << (p == m_shape.idField ? QVariant(m_row.id) : ValueAt(p));
    return key;
}

// The current row lies in one of three places: a slot of a table read whole, a slot among the kept
// rows, or m_row itself. This copies it into m_row and clears the slot, so later reads come from
// the copy. m_slotHint stays, and with it the place for the next step in the cache.
const QVariantList &TDbTable::rowValues() const
{
    if (m_rowSlot >= 0) {
        m_cache->rowAt(m_rowSlot, m_row);
        m_rowSlot = -1;
    } else if (m_keptSlot >= 0) {
        m_cache->keptRowAt(m_keptSlot, m_row);
        m_keptSlot = -1;
    }
    return m_row.values;
}

TDbRowCache *TDbTable::scopeCache()
{
    if (!m_db || m_state == TDbState::Inactive || !m_db->InReadPass())
        return nullptr;
    // The pointer is valid in the generation it was fetched in. Once the caches have been dropped
    // the numbers differ, and a new cache is asked for before the old pointer is touched.
    if (!m_cache || m_cacheGeneration != m_db->m_cacheGeneration) {
        m_cache = m_db->scopeCache(m_shape, m_indexFields);
        m_cacheGeneration = m_db->m_cacheGeneration;
    }
    return m_cache;
}

quint64 TDbTable::LayoutId() const { return Active() ? m_layoutId : 0; }

bool TDbTable::ReadWhole()
{
    const TDbRowCache *cache = scopeCache();
    return cache && cache->loaded();
}

bool TDbTable::LoadWhole()
{
    TDbRowCache *cache = scopeCache();
    if (!cache)
        return false;
    if (!cache->loaded()) {
        cache->load(backend());
        // Steps now go through the cache, and rows read ahead from the database would not follow
        // it.
        m_ahead.clear();
    }
    return true;
}

bool TDbTable::GotoReadWholeId(qint64 id)
{
    requireBrowse("GotoReadWholeId");
    TDbRowCache *cache = scopeCache();
    if (!cache || !cache->loaded() || m_shape.idField < 0)
        return false;
    // Moves the cursor without copying any value; the getters then read from the slot. False
    // leaves it where it was, including for a table that has not been read whole.
    const qint32 slot = cache->slotOf(id);
    if (slot < 0)
        return false;
    m_row.id = id;
    m_rowSlot = m_slotHint = slot;
    m_keptSlot = -1;
    m_walkPos = -1; // a walk from here finds its place in the active index anew
    m_hasRow = true;
    m_bof = m_eof = false;
    return true;
}

// Sets whole-number fields of a row by its ID without moving the cursor or going through Edit and
// Post. It works in a batch on a table read whole. False means nothing was recorded, since all
// tests come before recordUpdate, and the caller has to take the ordinary way.
bool TDbTable::SetIntsOfId(qint64 id, std::span<const int> fields, std::span<const qint64> values)
{
    requireBrowse("SetIntsOfId");
    TDbRowCache *cache = buffered() ? scopeCache() : nullptr;
    if (!cache || !cache->loaded() || fields.size() != values.size() || fields.size() > 64)
        return false;
    const qint32 slot = cache->slotOf(id);
    if (slot < 0)
        return false;
    quint64 setMask = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const int p = fields[i];
        if (p < 0 || p >= m_shape.fields.size() || p == m_shape.idField)
            return false;
        const TFieldType type = m_shape.fields.at(p).type;
        if (type != TFieldType::SmallInt && type != TFieldType::Integer)
            return false;
        // Equal values are left out. For fields 2 and 5 with values 7 and 9 on a row holding 7 and
        // 8, the mask gets bit 5 alone, which is 32.
        if (std::as_const(*cache).cell(slot, p).i != values[i])
            setMask |= quint64(1) << p;
    }
    if (setMask == 0)
        return true;
    // The row is held whole: the update takes just the fields it sets.
    m_idEdit.resize(m_shape.fields.size());
    // The buffer is reused between calls and may hold old values at other positions; setMask says
    // which ones count.
    for (size_t i = 0; i < fields.size(); ++i)
        m_idEdit[fields[i]] = values[i];
    cache->recordUpdate(id, slot, m_idEdit, setMask, 0, {});
    // The cursor on that row reads it as it is now.
    if (m_hasRow && m_row.id == id && m_state == TDbState::Browse) {
        m_rowSlot = m_slotHint = slot;
        m_keptSlot = -1;
    }
    m_db->flushIfLarge(this);
    return true;
}

void TDbTable::KeepRows(const QList<qint64> &ids)
{
    TDbRowCache *cache = scopeCache();
    if (!cache || cache->loaded() || m_shape.idField < 0)
        return;
    // Rows kept before are not asked for again. What remains is read by ID, or the whole table is
    // loaded if the cache reckons that cheaper for so many rows.
    const QList<qint64> wanted = cache->notKept(ids);
    if (wanted.isEmpty())
        return;
    IDbBackend &b = backend();
    if (cache->wholeCheaperThan(b, wanted.size())) {
        cache->load(b);
        m_ahead.clear();
        return;
    }
    TDbRowSet rows;
    b.readRowCells(m_shape, wanted, rows);
    cache->keep(rows);
}

bool TDbTable::KeepRange(const QVariantList &prefix, QList<qint64> &ids)
{
    ids.clear();
    TDbRowCache *cache = scopeCache();
    // With changes waiting, the rows read from the database would not show them, so the range is
    // refused. False says just that it was not read, not that it is empty.
    if (!cache || cache->loaded() || cache->hasPending() || m_shape.idField < 0 || prefix.isEmpty() ||
        prefix.size() > m_index.fields.size())
        return false;
    TDbRowSet rows;
    backend().readRange(m_shape, &m_index, prefix, rows);
    ids = cache->keep(rows);
    return true;
}

// A range of the active index whose rows the table can tell apart from the
// new rows of a whole batch: leading whole-number fields of a table not read
// whole, where nothing but new rows waits.
bool TDbTable::rangeAskable(const QVariantList &prefix)
{
    if (!buffered() || m_db->m_wholeDepth == 0 || m_shape.idField < 0 || prefix.isEmpty() ||
        prefix.size() > m_keyPos.size())
        return false;
    // Whole numbers compare the same in memory as in the database. Texts depend on the collation
    // and floating-point numbers on rounding, so an index with such a field in the prefix is not
    // answered here.
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const int p = m_keyPos.at(i);
        if (p < 0 || m_shape.fields.at(p).type == TFieldType::String || m_shape.fields.at(p).type == TFieldType::Float)
            return false;
    }
    TDbRowCache *cache = scopeCache();
    return cache && !cache->loaded() && cache->onlyNewRowsPending();
}

bool TDbTable::KnownRange(const QVariantList &prefix, bool &hasRows)
{
    // The stored answer holds for the same cache generation, the same number of own changes, the
    // same index and the same prefix. A flush or any other write of ours makes it stale, and false
    // then means unknown.
    if (!rangeAskable(prefix) || m_rangeGeneration != m_db->m_cacheGeneration ||
        m_rangeChanges != backend().ownChanges() || m_rangeIndex != m_index.name || m_rangePrefix != prefix)
        return false;
    TDbRow row;
    // The database's answer is from before the batch's new rows, so an empty range still has to be
    // looked for among those waiting.
    hasRows = !m_rangeEmpty || scopeCache()->seekNewRow(m_keyPos, prefix, row);
    return true;
}

void TDbTable::ExpectNewRows(qint64 count)
{
    TDbRowCache *cache = buffered() && m_shape.idField >= 0 ? scopeCache() : nullptr;
    // A block with free IDs is used up first. For a count of 5000 this reserves 1024, and newRowId
    // fetches further blocks as they are needed.
    if (!cache || count < 1 || cache->nextFreeId() > 0)
        return;
    // A block of 1024 at most, as the growing blocks: a server that another
    // computer takes IDs from meanwhile keeps what the batch leaves unused.
    try {
        m_db->reserveRowIds(*this, *cache, std::min<qint64>(count, 1024));
    } catch (const EDbError &e) {
        failWrite(e, 0);
    }
}

// Decides the way of every change: when true, Edit takes no lock and Post and Delete record into
// the cache; when false they write directly.
bool TDbTable::buffered() const { return m_db && m_db->InBatch() && m_db->Connected(); }

// Finds the lowest ID whose fields equal the given values, leaving the cursor alone. Two
// conditions give the form SELECT min(ID) FROM T WHERE A = ? AND B = ?. With no match the result
// is 0, as min over no rows is NULL and converts to 0.
qint64 TDbTable::FirstIdWhere(const QList<QPair<QLatin1StringView, QVariant>> &equal)
{
    requireBrowse("FirstIdWhere");
    if (m_shape.idField < 0)
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1 has no ID field to search by").arg(m_def.name));
    // The names as the database holds them: plain identifiers, checked when
    // the table was opened; the values go as parameters.
    QStringList terms;
    QVariantList params;
    for (const auto &[name, value] : equal) {
        const int p = fieldPos(name);
        if (p < 0 || p == m_shape.idField)
            throw EDbError(TDbErrorKind::Usage,
                           QStringLiteral("Table %1 has no field %2 to search by").arg(m_def.name, QString(name)));
        terms << m_shape.fields.at(p).name + QStringLiteral(" = ?");
        params << value;
    }
    const QString id = m_shape.fields.at(m_shape.idField).name;
    QString sql = QStringLiteral("SELECT min(%1) FROM %2").arg(id, m_shape.table);
    if (!terms.isEmpty())
        sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    qint64 first = 0;
    backend().query(sql, params, [&first](const QVariantList &row) { first = row.value(0).toLongLong(); });
    return first;
}

// Decides who answers a read: the returned cache, which holds the whole table, or the backend when
// the result is null. The cache counts the round trips and says when loading pays off.
TDbRowCache *TDbTable::readyCache(const TDbIndexDef *index)
{
    TDbRowCache *cache = scopeCache();
    if (!cache)
        return nullptr;
    if (cache->loaded())
        return cache;
    IDbBackend &b = backend();
    bool load = cache->countRoundTrip(b);
    // Waiting changes that move rows in the active index, or add or remove some, would make the
    // database's order wrong. Without an index the mask is 0, as a count does not depend on key
    // values.
    if (!load && cache->pendingMovesRows(index ? m_keyFields : 0)) {
        // The database must hold the changes before it is read: a whole
        // batch, which holds the lock to its end anyway, writes them back;
        // a pass reads the table whole and keeps the lock short.
        if (m_db->m_wholeDepth > 0)
            m_db->flushPending(this, cache);
        else
            load = true;
    }
    if (!load)
        return nullptr;
    cache->load(b);
    m_ahead.clear();
    return cache;
}

// The one way to a row by key or by position in the active index. It asks the new rows of the
// batch, then the kept rows, then the whole table in memory, then the database. On a miss the
// current row is left as it was, so Next at the end stays on the last row.
bool TDbTable::seek(TSeek mode, const QVariantList &key, qint64 id)
{
    // A key of more values than the index has fields would be read past
    // the field list.
    if ((mode == TSeek::Exact || mode == TSeek::AtOrAfter) && (key.isEmpty() || key.size() > m_index.fields.size()))
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Bad key for index %1").arg(m_index.name));
    if (mode == TSeek::Exact) {
        // The answer is 1 for found and taken, 0 for known to be absent, and -1 for undecided,
        // which goes on below.
        const int found = seekNewRows(key);
        if (found >= 0)
            return found > 0;
        if (m_keyPos.size() == 1 && m_keyPos.at(0) == m_shape.idField && m_shape.idField >= 0) {
            TDbRowCache *cache = scopeCache();
            TDbRow row;
            const qint64 id = key.at(0).toLongLong();
            if (cache && !cache->loaded()) {
                // A kept row no change waits for is read where it is kept.
                if (const qint32 slot = cache->keptSlot(id); slot >= 0) {
                    m_row.id = id;
                    m_rowSlot = m_slotHint = -1;
                    m_keptSlot = slot;
                    m_hasRow = true;
                    return true;
                }
                // A kept row with a change waiting comes as a copy instead, and the cursor then
                // stands on that copy.
                if (cache->keptRow(id, row)) {
                    takeRow(row);
                    return true;
                }
            }
        }
    }
    if (TDbRowCache *cache = readyCache(&m_index)) {
        const qint32 slot = cache->seek(m_index, mode, key, id);
        if (slot < 0)
            return false;
        // Just the ID and the slot are noted; values are read from the cache when asked for.
        m_row.id = cache->idAt(slot);
        m_rowSlot = m_slotHint = slot;
        m_keptSlot = -1;
        m_hasRow = true;
        return true;
    }
    TDbRow row;
    if (!backend().seek(m_shape, m_index, mode, key, id, row))
        return false;
    if (TDbRowCache *cache = scopeCache()) {
        // A row found by its ID is mostly found again in the same pass (a
        // card's run is read by each step of its readout): it is kept, as
        // the database held it, like the rows of KeepRows.
        if (mode == TSeek::Exact && m_keyPos.size() == 1 && m_keyPos.at(0) == m_shape.idField
            && m_shape.idField >= 0)
            cache->keep({row});
        // The database does not have the waiting changes yet, so they are laid over the row. This
        // follows keep, which must get the row without them.
        cache->overlay(row);
    }
    takeRow(row);
    return true;
}

// The rows of one card, written in a whole batch, are sought one by one by
// their full key while the batch adds them. When the database held no row
// of the key's range (the key without its last field) and the batch has
// only added rows to the table, the answer is among those: no round trip
// for it, and no writing back of the rows first. The range is asked once.
int TDbTable::seekNewRows(const QVariantList &key)
{
    if (!buffered() || m_db->m_wholeDepth == 0 || key.size() < 2 || key.size() != m_index.fields.size())
        return -1;
    TDbRowCache *cache = scopeCache();
    if (!cache || cache->loaded() || !cache->onlyNewRowsPending())
        return -1;
    for (int p : m_keyPos)
        if (p < 0 || m_shape.fields.at(p).type == TFieldType::String || m_shape.fields.at(p).type == TFieldType::Float)
            return -1;
    IDbBackend &b = backend();
    // A key of (7, 2, 3) asks for the range (7, 2). While the batch adds the rows of that range,
    // further keys such as (7, 2, 4) use the same stored answer.
    const QVariantList prefix = key.mid(0, key.size() - 1);
    if (m_rangeGeneration != m_db->m_cacheGeneration || m_rangeChanges != b.ownChanges() || m_rangeIndex != m_index.name
        || m_rangePrefix != prefix) {
        TDbRow first;
        // Goes straight to the backend, not through the table's seek, whose readyCache could write
        // the new rows back first and spoil the answer.
        m_rangeEmpty = !b.seek(m_shape, m_index, TSeek::Exact, prefix, 0, first);
        m_rangeGeneration = m_db->m_cacheGeneration;
        m_rangeChanges = b.ownChanges();
        m_rangeIndex = m_index.name;
        m_rangePrefix = prefix;
    }
    // Rows of the range in the database could hold the key, so new rows alone cannot decide.
    if (!m_rangeEmpty)
        return -1;
    TDbRow row;
    if (!cache->seekNewRow(m_keyPos, key, row))
        return 0;
    takeRow(row);
    return 1;
}

void TDbTable::takeRow(const TDbRow &row)
{
    // A copied row belongs to no slot. With the hint cleared as well, the next step in a table
    // read whole searches by key.
    m_rowSlot = m_slotHint = m_keptSlot = -1;
    m_row = row;
    m_hasRow = true;
}

void TDbTable::requireBrowse(const char *what) const
{
    if (m_state != TDbState::Browse)
        throw EDbError(TDbErrorKind::Usage,
                       QStringLiteral("Table %1: %2 needs a table open for browsing").arg(m_def.name, QLatin1String(what)));
}

void TDbTable::First()
{
    requireBrowse("First");
    // A walk usually begins here, so the cache is asked whether reading the whole table at once is
    // the better start.
    if (TDbRowCache *cache = scopeCache(); cache && !cache->loaded() && cache->walkReadsWhole(backend())) {
        cache->load(backend());
        m_ahead.clear();
    }
    m_hasRow = seek(TSeek::First, {}, 0);
    // Both ends are true for an empty table, which ends a loop on m_eof before it begins.
    m_bof = true;
    m_eof = !m_hasRow;
}

void TDbTable::Last()
{
    requireBrowse("Last");
    m_hasRow = seek(TSeek::Last, {}, 0);
    m_eof = true;
    m_bof = !m_hasRow;
}

// The row after the current one from the rows read ahead, reading the next
// ones when those are used up, stale or read from another place.
bool TDbTable::nextAhead(TDbRowCache &cache)
{
    IDbBackend &b = backend();
    // m_aheadFrom is the ID handed out last, so a cursor that has moved elsewhere does not match.
    // Own writes, a changed order among the waiting rows and a switch of index also make the rows
    // unusable.
    if (m_aheadPos >= m_ahead.size() || m_aheadFrom != m_row.id || m_aheadChanges != b.ownChanges() ||
        m_aheadOrder != cache.orderVersion() || m_aheadIndex != m_index.name) {
        // Counted as a round trip, this may be the one that makes the cache load the table; the
        // step is then answered there.
        if (readyCache(&m_index))
            return seek(TSeek::After, currentKey(), m_row.id);
        b.seekAfter(m_shape, m_index, currentKey(), m_row.id, TDbDatabase::ReadAheadRows, m_ahead);
        m_aheadPos = 0;
        m_aheadIndex = m_index.name;
        m_aheadChanges = b.ownChanges();
        m_aheadOrder = cache.orderVersion();
    }
    // Empty right after a read means that no row follows.
    if (m_aheadPos >= m_ahead.size()) {
        m_ahead.clear();
        return false;
    }
    TDbRow row = m_ahead.at(m_aheadPos++);
    // Waiting changes are laid over when a row is handed out, not when it is read, since a loop
    // may change rows further on between the two.
    cache.overlay(row);
    takeRow(row);
    m_aheadFrom = m_row.id;
    return true;
}

// The row next to the current one in a table read whole: from where the
// walk stands, without searching; -2 when the current row is not there.
int TDbTable::stepInCache(TDbRowCache &cache, bool forward)
{
    // The hint outlives rowValues, so reading all values of a row does not break the walk. It is
    // tested against the cache, because the row may have been removed or the cache replaced.
    if (m_slotHint < 0 || &cache != m_cache || !cache.holdsRow(m_row.id, m_slotHint))
        return -2;
    const qint32 slot = cache.step(m_index, m_slotHint, forward, m_walkPos);
    if (slot >= 0) {
        m_row.id = cache.idAt(slot);
        m_rowSlot = m_slotHint = slot;
        m_keptSlot = -1;
    }
    return slot;
}

void TDbTable::Next()
{
    requireBrowse("Next");
    TDbRowCache *cache = m_hasRow ? scopeCache() : nullptr;
    if (!cache || cache->loaded())
        m_ahead.clear();
    bool found = false;
    if (m_hasRow) {
        // A table read whole steps from slot to slot, one partly cached uses the rows read ahead,
        // and without a cache each step is a seek. The -2 means the position is unknown and also
        // ends in a seek.
        const int stepped = cache && cache->loaded() ? stepInCache(*cache, true) : -2;
        if (stepped != -2)
            found = stepped >= 0;
        else
            found = cache && !cache->loaded() ? nextAhead(*cache) : seek(TSeek::After, currentKey(), m_row.id);
    }
    if (!found) {
        m_eof = true;
        return;
    }
    m_bof = m_eof = false;
}

void TDbTable::Prior()
{
    requireBrowse("Prior");
    TDbRowCache *cache = m_hasRow ? scopeCache() : nullptr;
    const int stepped = cache && cache->loaded() ? stepInCache(*cache, false) : -2;
    // There is no reading ahead backwards. Without a known position the row before is sought by
    // key and ID; otherwise a negative step means the start was reached, and the cursor stays on
    // the first row.
    if (!m_hasRow || (stepped == -2 ? !seek(TSeek::Before, currentKey(), m_row.id) : stepped < 0)) {
        m_bof = true;
        return;
    }
    m_bof = m_eof = false;
}

// Returns the rows really passed, negative for backwards. From row 2 of 4, MoveBy(5) reaches row
// 4, fails at the third step and returns 2.
int TDbTable::MoveBy(int distance)
{
    int moved = 0;
    for (; distance > 0; --distance, ++moved) {
        Next();
        if (m_eof)
            break;
    }
    for (; distance < 0; ++distance, --moved) {
        Prior();
        if (m_bof)
            break;
    }
    return moved;
}

// The key may have fewer values than the index has fields and then matches on the leading ones. On
// a miss the cursor and both end flags stay as they were.
bool TDbTable::FindKey(const QVariantList &key)
{
    requireBrowse("FindKey");
    if (!seek(TSeek::Exact, key, 0))
        return false;
    m_bof = m_eof = false;
    return true;
}

void TDbTable::FindNearest(const QVariantList &key)
{
    requireBrowse("FindNearest");
    // With no row at or after the key the cursor goes to the last row and m_eof is set.
    if (seek(TSeek::AtOrAfter, key, 0))
        m_bof = m_eof = false;
    else
        Last();
}

// Repeats the action as long as it meets a lock and the handler answers daRetry; there is no limit
// of its own. Any other error, or a table without a handler, passes the exception on. The action
// has to be one that can run again after a failure.
void TDbTable::withRetry(const std::function<void()> &action)
{
    for (;;) {
        try {
            action();
            return;
        } catch (const EDbError &e) {
            if (e.kind() != TDbErrorKind::Locked || !OnEditError || OnEditError(*this, e) != TDataAction::daRetry)
                throw;
        }
    }
}

// A table that answers collisions itself hears of a lock at once (after a
// commit in progress); one without waits for it as long as the engine does.
constexpr int AnsweredLockWaitMs = 50;

void TDbTable::beginWrite(IDbBackend &b)
{
    const int wait = OnEditError ? AnsweredLockWaitMs : -1;
    withRetry([&] { b.beginWrite(wait); });
}

// True tells the caller that the transaction is its own to commit or roll back. False means it is
// inside another's, which it must leave open.
bool TDbTable::openWrite(IDbBackend &b)
{
    if (b.inWrite())
        return false;
    beginWrite(b);
    return true;
}

// A failed write names its table and record; a lock stays as the engine
// reported it, for the collision handling.
void TDbTable::failWrite(const EDbError &e, qint64 id) const
{
    if (e.kind() == TDbErrorKind::Locked || e.kind() == TDbErrorKind::Usage)
        throw e;
    const QString record = id > 0 ? QString::number(id) : QStringLiteral("new");
    throw EDbError(e.kind(), QStringLiteral("Table %1, record %2: %3").arg(m_def.name, record, e.message()));
}

void TDbTable::Edit()
{
    requireBrowse("Edit");
    if (!m_hasRow)
        throw EDbError(TDbErrorKind::NotFound, QStringLiteral("Table %1: no current record to edit").arg(m_def.name));
    m_setFields = m_addedFields = 0;
    if (buffered()) {
        // The change waits with the batch, which writes the fields changed.
        // A row read whole stays where it is: the edit holds what it sets.
        if (m_rowSlot >= 0) {
            // Values left from an earlier edit may remain in the buffer. The held mask of 0 says
            // none of them count, and ValueAt reads such fields from the row.
            m_edit.resize(m_shape.fields.size());
            m_editHeld = 0;
        } else {
            m_edit = rowValues();
            m_editHeld = ~quint64(0);
        }
        m_ownEdit = false;
        m_state = TDbState::Edit;
        return;
    }
    IDbBackend &b = backend();
    // Outside a batch the lock is taken now and held until Post or Cancel, so nobody can change
    // the row in between.
    const bool own = openWrite(b);
    TDbRow fresh;
    try {
        // A server locks the row itself: one that another program holds
        // is a collision like the lock of the whole database.
        withRetry([&] {
            // The row is read again under the lock, so the edit starts from what the database
            // holds now and not from what the cursor saw earlier.
            if (!b.readRow(m_shape, m_row.id, fresh))
                throw EDbError(TDbErrorKind::NotFound,
                               QStringLiteral("Table %1: the record was deleted by another user").arg(m_def.name));
        });
    } catch (...) {
        if (own)
            b.rollback();
        throw;
    }
    takeRow(fresh);
    m_edit = fresh.values;
    m_editHeld = ~quint64(0);
    m_ownEdit = own;
    m_state = TDbState::Edit;
}

void TDbTable::Append()
{
    requireBrowse("Append");
    m_edit.clear();
    // Each field starts with an empty or zero value of its type, as the columns are NOT NULL. No
    // lock is taken until Post.
    for (const TDbFieldDef &f : std::as_const(m_shape.fields))
        m_edit << (f.type == TFieldType::String ? QVariant(QString())
                   : f.type == TFieldType::Float ? QVariant(0.0)
                                                 : QVariant(qint64(0)));
    m_editHeld = ~quint64(0);
    m_state = TDbState::Insert;
}

namespace {
// The amount a number field went up by.
QVariant Difference(const TDbFieldDef &f, const QVariant &now, const QVariant &was)
{
    if (f.type == TFieldType::Float)
        return now.toDouble() - was.toDouble();
    return now.toLongLong() - was.toLongLong();
}
} // namespace

// Ends an edit or an insertion. In a batch the change is recorded in the row cache; otherwise it
// is written and, if this table opened the transaction, committed. A failed edit returns to Browse
// with its values lost, while a failed insertion stays in Insert and can be posted again or
// cancelled.
void TDbTable::Post()
{
    IDbBackend &b = backend();
    if (m_state == TDbState::Edit) {
        // Only the fields that changed are written; a sum added to is
        // written as the amount added where the batch writes it back.
        quint64 setMask = 0, addMask = 0;
        QVariantList deltas;
        for (int i = 0; i < m_shape.fields.size(); ++i) {
            const quint64 bit = quint64(1) << i;
            if (!((m_setFields | m_addedFields) & bit))
                continue;
            const QVariant was = rowValue(i);
            // A field set to the value it already had is not written.
            if (m_edit.at(i) == was)
                continue;
            // Under a lock of its own the value read is current and the sum can be written as it
            // is. A field both set and added to is written as set too. Otherwise 10 raised by 5 is
            // recorded as 15 with a difference of 5, so a count that has become 12 meanwhile ends
            // as 17.
            if (m_ownEdit || !(m_addedFields & bit) || (m_setFields & bit)) {
                setMask |= bit;
            } else {
                deltas.resize(m_shape.fields.size());
                deltas[i] = Difference(m_shape.fields.at(i), m_edit.at(i), was);
                addMask |= bit;
            }
        }
        if (!m_ownEdit && buffered()) {
            if (TDbRowCache *cache = scopeCache()) {
                if (m_rowSlot >= 0 && cache == m_cache && cache->holdsRow(m_row.id, m_rowSlot)) {
                    // The row read whole takes the change where it is.
                    cache->recordUpdate(m_row.id, m_rowSlot, m_edit, setMask, addMask, deltas);
                } else {
                    // Fields the edit does not hold are filled in from the row, which has to
                    // happen before the slot is cleared below.
                    for (int i = 0; i < m_shape.fields.size(); ++i)
                        if (!(m_editHeld >> i & 1))
                            m_edit[i] = rowValue(i);
                    cache->recordUpdate(m_row.id, cache == m_cache ? m_slotHint : -1, m_edit, setMask, addMask,
                                        deltas);
                    m_rowSlot = m_keptSlot = -1;
                    m_row.values = m_edit;
                }
                m_state = TDbState::Browse;
                m_bof = m_eof = false;
                m_db->flushIfLarge(this);
                return;
            }
        }
        // The same filling for a direct write: the values are copied out of the cache first, so
        // that m_row can supply the missing ones.
        keepRowValues();
        for (int i = 0; i < m_shape.fields.size(); ++i)
            if (!(m_editHeld >> i & 1))
                m_edit[i] = m_row.values.value(i);
        TDbChange change;
        change.id = m_row.id;
        // Added fields go as set here, because the buffer already holds the finished sums.
        change.setMask = setMask | addMask;
        change.values = m_edit;
        // A change inside a transaction held already fails alone: the
        // engine undoes the one statement.
        const bool own = m_ownEdit;
        try {
            b.writeRows(m_shape, {change});
            if (own)
                withRetry([&] { b.commit(); }); // the handler below rolls the change back
        } catch (const EDbError &e) {
            if (own)
                b.rollback();
            m_state = TDbState::Browse;
            failWrite(e, change.id);
        } catch (...) {
            if (own)
                b.rollback();
            m_state = TDbState::Browse;
            throw;
        }
        m_row.values = m_edit;
        // In a read pass the cache goes on answering after this write, so it has to learn the new
        // values.
        if (TDbRowCache *cache = scopeCache())
            cache->applyWritten(m_row.id, m_row.values);
    } else if (m_state == TDbState::Insert) {
        TDbRow row{0, m_edit};
        // The cache knows rows by ID, so a table without an ID field is written directly even in a
        // batch.
        TDbRowCache *cache = buffered() && m_shape.idField >= 0 ? scopeCache() : nullptr;
        if (cache) {
            try {
                row.id = m_db->newRowId(*this, *cache);
            } catch (const EDbError &e) {
                failWrite(e, 0);
            }
            // The field must agree with the ID the row is recorded under, since both are read as
            // the row's ID.
            row.values[m_shape.idField] = row.id;
            cache->recordInsert(row.id, row.values);
            takeRow(row);
            m_state = TDbState::Browse;
            m_bof = m_eof = false;
            m_db->flushIfLarge(this);
            return;
        }
        const bool own = openWrite(b);
        try {
            row.id = b.insert(m_shape, row);
            if (own)
                withRetry([&] { b.commit(); });
        } catch (const EDbError &e) {
            if (own)
                b.rollback();
            failWrite(e, 0);
        } catch (...) {
            if (own)
                b.rollback();
            throw;
        }
        if (m_shape.idField >= 0)
            row.values[m_shape.idField] = row.id;
        takeRow(row);
        if (TDbRowCache *c = scopeCache())
            c->applyWritten(row.id, row.values);
    } else {
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1: Post without Edit or Append").arg(m_def.name));
    }
    m_state = TDbState::Browse;
    m_bof = m_eof = false;
}

void TDbTable::Cancel()
{
    // Only an edit that opened its own transaction has something to roll back. In a batch nothing
    // is recorded before Post, so leaving the state is enough.
    if (m_state == TDbState::Edit && m_db && m_ownEdit)
        m_db->Backend().rollback();
    if (m_state == TDbState::Edit || m_state == TDbState::Insert)
        m_state = TDbState::Browse;
}

void TDbTable::Delete()
{
    requireBrowse("Delete");
    if (!m_hasRow)
        throw EDbError(TDbErrorKind::NotFound, QStringLiteral("Table %1: no current record to delete").arg(m_def.name));
    IDbBackend &b = backend();
    // Key and ID are taken before the removal, as the row can no longer be read from the cache
    // afterwards, and the neighbours are sought from them.
    const QVariantList key = currentKey();
    const qint64 id = m_row.id;
    TDbRowCache *cache = scopeCache();
    if (cache && buffered()) {
        cache->recordRemove(id);
    } else {
        const bool own = openWrite(b);
        try {
            b.remove(m_shape, id);
            if (own)
                withRetry([&] { b.commit(); });
        } catch (const EDbError &e) {
            if (own)
                b.rollback();
            failWrite(e, id);
        } catch (...) {
            if (own)
                b.rollback();
            throw;
        }
        // The row is gone from the database, so a cache in use during a pass has to drop it too.
        if (cache)
            cache->applyRemoved(id);
    }
    m_ahead.clear();
    // The cursor moves to the following row, or the previous one at the end.
    if (seek(TSeek::After, key, id)) {
        m_bof = m_eof = false;
    } else if (seek(TSeek::Before, key, id)) {
        m_eof = true;
        m_bof = false;
    } else {
        m_hasRow = false;
        m_eof = m_bof = true;
    }
}

qint64 TDbTable::RecordCount()
{
    // No index is passed: changed key values do not alter the number of rows, while rows added or
    // removed do.
    if (TDbRowCache *cache = readyCache(nullptr))
        return cache->liveCount();
    return backend().count(m_shape);
}

void TDbTable::RebuildIndexes(bool onlyMissing)
{
    requireBrowse("RebuildIndexes");
    IDbBackend &b = backend();
    QList<TDbIndexDef> rebuild;
    // With onlyMissing, indexes already in place are left alone, and if all are, no lock is taken.
    if (onlyMissing) {
        const QList<TDbIndexInfo> found = b.indexes(m_def.name);
        for (const TDbIndexDef &ix : std::as_const(m_def.indexes))
            if (!IndexInPlace(m_def, m_shape, ix, found))
                rebuild << ix;
        if (rebuild.isEmpty())
            return;
    } else {
        rebuild = m_def.indexes;
    }
    beginWrite(b);
    // Dropping and creating share one transaction, so a failure in between is rolled back together
    // with the drops.
    try {
        for (auto it = rebuild.crbegin(); it != rebuild.crend(); ++it)
            b.dropIndex(m_def.name, it->name);
        for (const TDbIndexDef &ix : std::as_const(rebuild))
            b.createIndex(m_def.name, ix, m_shape);
        withRetry([&] { b.commit(); });
    } catch (...) {
        b.rollback();
        throw;
    }
}

int TDbTable::editedField(int p) const
{
    if (m_state != TDbState::Edit && m_state != TDbState::Insert)
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1: field %2 set outside Edit or Append")
                                                .arg(m_def.name, p >= 0 ? m_shape.fields.at(p).name : QString()));
    // The ID is given by the database and cannot be set: -1 makes the setters pass over it without
    // an error.
    return p == m_shape.idField ? -1 : p;
}

void TDbTable::AddValueAt(int field, const QVariant &delta)
{
    const int p = editedField(field);
    if (p < 0)
        return;
    const TDbFieldDef &f = m_shape.fields.at(p);
    if (f.type == TFieldType::String)
        return;
    m_addedFields |= quint64(1) << p;
    // Read before the field is marked as held, or a leftover in the buffer would be taken for its
    // value. Repeated calls add up: 10 with 5 and then 3 gives 18, and Post finds a difference of
    // 8.
    const QVariant was = ValueAt(p);
    m_edit[p] = f.type == TFieldType::Float ? QVariant(was.toDouble() + delta.toDouble())
                                            : QVariant(was.toLongLong() + delta.toLongLong());
    m_editHeld |= quint64(1) << p;
}

// Reads a whole number without building a QVariant. False, as during an edit or for other field
// types, says the value is not to be had this way; ValueAt also covers edits.
bool TDbTable::IntAt(int p, qint64 &value) const
{
    if (p < 0 || m_state != TDbState::Browse || !m_hasRow)
        return false;
    const TFieldType type = m_shape.fields.at(p).type;
    if (type == TFieldType::AutoInc) {
        value = m_row.id;
        return true;
    }
    if (type != TFieldType::SmallInt && type != TFieldType::Integer)
        return false;
    value = m_rowSlot >= 0    ? std::as_const(*m_cache).cell(m_rowSlot, p).i
            : m_keptSlot >= 0 ? m_cache->keptCell(m_keptSlot, p).i
                              : m_row.values.value(p).toLongLong();
    return true;
}

// The cells belong to the cache, so the pointer ends with it. Null also for a row that was copied
// into m_row, for instance by rowValues.
const TDbCell *TDbTable::RowCells() const
{
    if ((m_rowSlot < 0 && m_keptSlot < 0) || m_state != TDbState::Browse || !m_hasRow)
        return nullptr;
    return m_rowSlot >= 0 ? &std::as_const(*m_cache).cell(m_rowSlot, -1) : &m_cache->keptCell(m_keptSlot, -1);
}

const QByteArray *TDbTable::TextAt(int p) const
{
    if (p < 0 || (m_rowSlot < 0 && m_keptSlot < 0) || m_state != TDbState::Browse || !m_hasRow ||
        m_shape.fields.at(p).type != TFieldType::String)
        return nullptr;
    // Points at the text inside the cache without copying it, so it is for use at once and not for
    // keeping past the batch or pass.
    return m_rowSlot >= 0 ? &std::as_const(*m_cache).textAt(m_rowSlot, p) : &m_cache->keptText(m_keptSlot, p);
}

bool TDbTable::RealAt(int p, double &value) const
{
    if (p < 0 || m_state != TDbState::Browse || !m_hasRow || m_shape.fields.at(p).type != TFieldType::Float)
        return false;
    value = m_rowSlot >= 0    ? std::as_const(*m_cache).cell(m_rowSlot, p).d
            : m_keptSlot >= 0 ? m_cache->keptCell(m_keptSlot, p).d
                              : m_row.values.value(p).toDouble();
    return true;
}

QVariant TDbTable::rowValue(int p) const
{
    if (p == m_shape.idField)
        return QVariant(m_row.id);
    // Takes one value from wherever the row lies, without copying the whole row as rowValues does.
    return m_rowSlot >= 0    ? m_cache->valueAt(p, m_rowSlot)
           : m_keptSlot >= 0 ? m_cache->keptValue(p, m_keptSlot)
                             : m_row.values.value(p);
}

QVariant TDbTable::ValueAt(int p) const
{
    if (p < 0)
        return {};
    // Values held by the edit come before those of the row. After Append all fields are held, so
    // the row the cursor stood on does not show through.
    if ((m_state == TDbState::Edit || m_state == TDbState::Insert) && (m_editHeld >> p & 1))
        return m_edit.value(p);
    if (!m_hasRow)
        return {};
    return rowValue(p);
}

void TDbTable::SetValueAt(int field, const QVariant &value)
{
    const int p = editedField(field);
    if (p < 0)
        return;
    // Marks the field as set outright, which Post puts before any amount added to it.
    m_setFields |= quint64(1) << p;
    m_editHeld |= quint64(1) << p;
    const TDbFieldDef &f = m_shape.fields.at(p);
    if (f.type == TFieldType::String) {
        QString s = value.toString();
        // Texts are cut to the declared size, counted in QString units: with a size of 5,
        // "Ferrite" becomes "Ferri". A size of 0 means no limit.
        if (f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        m_edit[p] = s;
    } else if (f.type == TFieldType::Float) {
        m_edit[p] = value.toDouble();
    } else {
        // Stored in the field's own type, which Post relies on when it compares with the old
        // value. A text that is no number becomes 0.
        m_edit[p] = value.toLongLong();
    }
}

} // namespace vesk::db
