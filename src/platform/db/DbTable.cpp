#include "platform/db/DbTable.h"

#include <QFile>
#include <QSet>

#include <sys/stat.h>

#include <cstring>
#include <limits>

namespace vesk::db {

int TDbTableDef::fieldNo(const QString &f) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name == f)
            return i;
    return -1;
}

const TDbFieldDef *TDbTableDef::field(const QString &f) const
{
    const int i = fieldNo(f);
    return i < 0 ? nullptr : &fields.at(i);
}

const TDbIndexDef *TDbTableDef::index(const QString &name) const
{
    for (const TDbIndexDef &ix : indexes)
        if (ix.name.compare(name, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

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
    const bool onRowId = ix.fields.size() == 1 && ix.fields.at(0) == def.idField();
    if (onRowId && shape.idField >= 0)
        return true;
    for (const TDbIndexInfo &info : found) {
        if (info.name != ix.name || info.fields != ix.fields)
            continue;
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
    static QHash<QString, QList<TDbDatabase *>> r;
    return r;
}
} // namespace

TDbDatabase::TDbDatabase(const QString &databaseName, BackendFactory factory)
    : m_name(databaseName), m_backend(factory())
{
    Registry()[m_name.toLower()].append(this);
}

TDbDatabase::~TDbDatabase()
{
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
    const QList<TDbDatabase *> list = Registry().value(databaseName.toLower());
    return list.isEmpty() ? nullptr : list.last();
}

void TDbDatabase::SetFileName(const QString &fileName)
{
    if (Connected() && fileName != m_fileName)
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Database %1 is open").arg(m_name));
    m_fileName = fileName;
}

TDbDatabase::TFileStamp TDbDatabase::StampOf(const QString &path)
{
    TFileStamp stamp;
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.path = path;
    stamp.size = st.st_size;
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
    const bool trusted = !Connected() && m_trustReopen;
    Close();
    if (m_fileName.isEmpty())
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Database %1 has no file name").arg(m_name));
    // A file as this object left it was made or checked here: the whole
    // check is for files that come from elsewhere (an event file unpacked,
    // another computer's database), not for the reopening after a save.
    const bool unchanged = !create && trusted && m_closedStamp.size >= 0 && m_closedStamp == StampOf(m_fileName);
    m_closedStamp = TFileStamp();
    if (!unchanged)
        m_shapes.clear();
    m_backend->open(m_fileName, create, m_multiUser);
    if (create || unchanged)
        return;
    ++m_checks;
    QString problems;
    try {
        problems = m_backend->checkDatabase();
    } catch (const EDbError &e) {
        problems = e.message();
    }
    if (!problems.isEmpty()) {
        m_backend->close();
        throw EDbError(TDbErrorKind::Damaged,
                       QStringLiteral("Database %1 is damaged or was not made by this program:\n%2")
                           .arg(m_fileName, problems));
    }
}

void TDbDatabase::TrustOnReopen()
{
    m_trustReopen = !Connected() && !m_multiUser && m_closedStamp.size >= 0;
}

void TDbDatabase::TrustFileAsIs()
{
    if (Connected())
        return;
    // What was checked of an earlier file under this name says nothing of this one.
    m_shapes.clear();
    m_closedStamp = StampOf(m_fileName);
    m_trustReopen = !m_multiUser && m_closedStamp.size >= 0;
}

void TDbDatabase::Close()
{
    if (m_backend->isOpen())
        m_trustReopen = false;
    const auto tables = m_openTables;
    for (TDbTable *t : tables)
        t->detach();
    m_openTables.clear();
    m_batchWriting = false;
    m_batchOwner = nullptr;
    const bool wasOpen = m_backend->isOpen();
    m_backend->close();
    if (wasOpen)
        m_closedStamp = StampOf(m_fileName);
    else if (m_closedStamp.path != m_fileName)
        m_closedStamp = TFileStamp();
}

bool TDbDatabase::Connected() const { return m_backend->isOpen(); }

void TDbDatabase::BeginBatch(bool whole)
{
    // A failure of the whole batch takes back its own rows only.
    if (whole && m_wholeDepth == 0)
        commitBatch();
    if (m_batchDepth++ == 0)
        m_batchWriting = false;
    m_batchWhole.append(whole);
    if (whole)
        ++m_wholeDepth;
}

void TDbDatabase::EndBatch(bool commit)
{
    if (m_batchDepth == 0)
        return;
    const bool whole = !m_batchWhole.isEmpty() && m_batchWhole.takeLast();
    if (whole && --m_wholeDepth == 0 && !commit) {
        if (m_batchWriting && Connected())
            m_backend->rollback();
        m_batchWriting = false;
        m_batchOwner = nullptr;
    }
    if (--m_batchDepth == 0)
        commitBatch();
}

// Commits what the open batch has written, through the collision handling of
// the table whose change opened it.
void TDbDatabase::commitBatch()
{
    const bool writing = m_batchWriting;
    TDbTable *owner = m_batchOwner;
    m_batchWriting = false;
    m_batchOwner = nullptr;
    if (!writing || !Connected() || !m_backend->inWrite())
        return;
    try {
        if (owner && m_openTables.contains(owner))
            owner->withRetry([this] { m_backend->commit(); });
        else
            m_backend->commit();
    } catch (...) {
        m_backend->rollback();
        throw;
    }
}

void TDbDatabase::BeginReadPass() { m_backend->beginRead(ReadHoldMs); }

void TDbDatabase::EndReadPass() { m_backend->endRead(); }

int TDbDatabase::ClientCount() { return Connected() ? m_backend->clientCount() : 0; }

IDbBackend &TDbDatabase::Backend() { return *m_backend; }

void TDbDatabase::SetBackend(std::unique_ptr<IDbBackend> backend)
{
    Close();
    m_shapes.clear();
    m_closedStamp = TFileStamp();
    m_trustReopen = false;
    m_backend = std::move(backend);
}

// The table as the database holds it, checked once against the definition:
// the full field set or one of the older layouts, the declared types, and
// every index.
TDbShape TDbDatabase::shapeOf(const TDbTableDef &def)
{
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
    bool known = present == setOf(full);
    for (const QStringList &older : def.olderLayouts)
        known = known || present == setOf(older);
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
    for (const TDbColumnInfo &c : cols) {
        const TDbFieldDef &f = *def.field(c.name);
        const bool ok = f.type == TFieldType::AutoInc ? c.rowId : (c.type == b.columnType(f) && c.notNull);
        if (!ok)
            throw EDbError(TDbErrorKind::Schema,
                           where + QStringLiteral("field %1 has the wrong type %2").arg(c.name, c.type));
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

TDbTable::TDbTable(const QString &databaseName, const TDbTableDef &def)
    : m_def(def), m_databaseName(databaseName), m_indexName(QStringLiteral("id_primary"))
{
}

TDbTable::~TDbTable()
{
    if (m_db && m_state != TDbState::Inactive) {
        Cancel();
        m_db->m_openTables.removeAll(this);
    }
}

IDbBackend &TDbTable::backend() const
{
    if (!m_db || m_state == TDbState::Inactive)
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1 is not open").arg(m_def.name));
    return m_db->Backend();
}

void TDbTable::detach()
{
    m_state = TDbState::Inactive;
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
    m_shape = db->shapeOf(m_def);
    m_fieldNames.clear();
    for (const TDbFieldDef &f : std::as_const(m_shape.fields))
        m_fieldNames << f.name.toLatin1();
    m_db = db;
    db->m_openTables << this;
    m_state = TDbState::Browse;
    m_indexCache.clear();
    selectIndex();
    First();
}

void TDbTable::Close()
{
    if (!Active())
        return;
    Cancel();
    m_db->m_openTables.removeAll(this);
    detach();
}

void TDbTable::SetIndexName(const QString &name)
{
    m_indexName = name;
    if (Active())
        selectIndex();
}

void TDbTable::selectIndex()
{
    const QString name = m_indexName.isEmpty() ? QStringLiteral("id_primary") : m_indexName;
    // Lookups switch indexes back and forth for every search.
    if (const auto it = m_indexCache.constFind(name); it != m_indexCache.constEnd()) {
        m_index = it->first;
        m_keyPos = it->second;
        return;
    }
    const TDbIndexDef *ix = m_def.index(name);
    if (!ix)
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1 has no index %2").arg(m_def.name, name));
    m_index = *ix;
    m_keyPos.clear();
    for (const QString &f : m_index.fields)
        m_keyPos << fieldPos(QLatin1StringView(f.toLatin1()));
    m_indexCache.insert(name, {m_index, m_keyPos});
}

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
    for (int p : m_keyPos)
        key << (p == m_shape.idField ? QVariant(m_row.id) : m_row.values.value(p));
    return key;
}

bool TDbTable::seek(TSeek mode, const QVariantList &key, qint64 id)
{
    TDbRow row;
    if (!backend().seek(m_shape, m_index, mode, key, id, row))
        return false;
    takeRow(row);
    return true;
}

void TDbTable::takeRow(const TDbRow &row)
{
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
    m_hasRow = seek(TSeek::First, {}, 0);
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
bool TDbTable::nextAhead()
{
    IDbBackend &b = backend();
    const qint64 changes = b.ownChanges();
    if (m_aheadPos >= m_ahead.size() || m_aheadFrom != m_row.id || m_aheadChanges != changes ||
        m_aheadIndex != m_index.name) {
        b.seekAfter(m_shape, m_index, currentKey(), m_row.id, TDbDatabase::ReadAheadRows, m_ahead);
        m_aheadPos = 0;
        m_aheadIndex = m_index.name;
        m_aheadChanges = changes;
    }
    if (m_aheadPos >= m_ahead.size()) {
        m_ahead.clear();
        return false;
    }
    takeRow(m_ahead.at(m_aheadPos++));
    m_aheadFrom = m_row.id;
    return true;
}

void TDbTable::Next()
{
    requireBrowse("Next");
    const bool ahead = m_hasRow && m_db && m_db->InReadPass();
    if (!ahead)
        m_ahead.clear();
    if (!m_hasRow || !(ahead ? nextAhead() : seek(TSeek::After, currentKey(), m_row.id))) {
        m_eof = true;
        return;
    }
    m_bof = m_eof = false;
}

void TDbTable::Prior()
{
    requireBrowse("Prior");
    if (!m_hasRow || !seek(TSeek::Before, currentKey(), m_row.id)) {
        m_bof = true;
        return;
    }
    m_bof = m_eof = false;
}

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
    if (seek(TSeek::AtOrAfter, key, 0))
        m_bof = m_eof = false;
    else
        Last();
}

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

bool TDbTable::openWrite(IDbBackend &b)
{
    if (b.inWrite())
        return false;
    beginWrite(b);
    if (!m_db->InBatch())
        return true;
    m_db->m_batchWriting = true;
    m_db->m_batchOwner = this;
    m_db->m_batchHeld.start();
    return false;
}

void TDbTable::closeWrite(IDbBackend &b, bool own)
{
    if (own) {
        withRetry([&] { b.commit(); }); // the caller rolls its change back
        return;
    }
    if (!m_db->InBatch() || !m_db->m_batchWriting || !b.inWrite() || m_db->m_wholeDepth > 0
        || m_db->m_batchHeld.elapsed() < TDbDatabase::BatchHoldMs)
        return;
    m_db->m_batchWriting = false;
    m_db->m_batchOwner = nullptr;
    try {
        withRetry([&] { b.commit(); });
    } catch (...) {
        b.rollback();
        throw;
    }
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
    IDbBackend &b = backend();
    const bool own = openWrite(b);
    TDbRow fresh;
    try {
        // A server locks the row itself: one that another program holds
        // is a collision like the lock of the whole database.
        withRetry([&] {
            if (!b.readRow(m_shape, m_row.id, fresh))
                throw EDbError(TDbErrorKind::NotFound,
                               QStringLiteral("Table %1: the record was deleted by another user").arg(m_def.name));
        });
    } catch (...) {
        if (own)
            b.rollback();
        throw;
    }
    m_row = fresh;
    m_edit = fresh.values;
    m_ownEdit = own;
    m_state = TDbState::Edit;
}

void TDbTable::Append()
{
    requireBrowse("Append");
    m_edit.clear();
    for (const TDbFieldDef &f : std::as_const(m_shape.fields))
        m_edit << (f.type == TFieldType::String ? QVariant(QString())
                   : f.type == TFieldType::Float ? QVariant(0.0)
                                                 : QVariant(qint64(0)));
    m_state = TDbState::Insert;
}

void TDbTable::Post()
{
    IDbBackend &b = backend();
    if (m_state == TDbState::Edit) {
        TDbRow row{m_row.id, m_edit};
        // A change inside a batch fails alone: the engine undoes the one
        // statement, and the batch keeps what it wrote before.
        const bool own = m_ownEdit;
        try {
            b.update(m_shape, row);
            closeWrite(b, own);
        } catch (const EDbError &e) {
            if (own)
                b.rollback();
            m_state = TDbState::Browse;
            failWrite(e, row.id);
        } catch (...) {
            if (own)
                b.rollback();
            m_state = TDbState::Browse;
            throw;
        }
        m_row = row;
    } else if (m_state == TDbState::Insert) {
        TDbRow row{0, m_edit};
        // Within a batch that holds the lock already the row joins it.
        const bool own = openWrite(b);
        try {
            row.id = b.insert(m_shape, row);
            closeWrite(b, own);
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
    } else {
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Table %1: Post without Edit or Append").arg(m_def.name));
    }
    m_state = TDbState::Browse;
    m_bof = m_eof = false;
}

void TDbTable::Cancel()
{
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
    const QVariantList key = currentKey();
    const qint64 id = m_row.id;
    const bool own = openWrite(b);
    try {
        b.remove(m_shape, id);
        closeWrite(b, own);
    } catch (const EDbError &e) {
        if (own)
            b.rollback();
        failWrite(e, id);
    } catch (...) {
        if (own)
            b.rollback();
        throw;
    }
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

qint64 TDbTable::RecordCount() { return backend().count(m_shape); }

void TDbTable::RebuildIndexes(bool onlyMissing)
{
    requireBrowse("RebuildIndexes");
    IDbBackend &b = backend();
    QList<TDbIndexDef> rebuild;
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

int TDbTable::editedField(QLatin1StringView name) const
{
    if (m_state != TDbState::Edit && m_state != TDbState::Insert)
        throw EDbError(TDbErrorKind::Usage,
                       QStringLiteral("Table %1: field %2 set outside Edit or Append").arg(m_def.name, name));
    const int p = fieldPos(name);
    return p == m_shape.idField ? -1 : p;
}

void TDbTable::AddValue(QLatin1StringView name, const QVariant &delta)
{
    const int p = editedField(name);
    if (p < 0)
        return;
    const TDbFieldDef &f = m_shape.fields.at(p);
    if (f.type == TFieldType::Float)
        m_edit[p] = m_edit.at(p).toDouble() + delta.toDouble();
    else if (f.type != TFieldType::String)
        m_edit[p] = m_edit.at(p).toLongLong() + delta.toLongLong();
}

QVariant TDbTable::Value(QLatin1StringView name) const
{
    const int p = fieldPos(name);
    if (p < 0)
        return {};
    if (m_state == TDbState::Edit || m_state == TDbState::Insert)
        return m_edit.value(p);
    if (!m_hasRow)
        return {};
    return p == m_shape.idField ? QVariant(m_row.id) : m_row.values.value(p);
}

void TDbTable::SetValue(QLatin1StringView name, const QVariant &value)
{
    const int p = editedField(name);
    if (p < 0)
        return;
    const TDbFieldDef &f = m_shape.fields.at(p);
    if (f.type == TFieldType::String) {
        QString s = value.toString();
        if (f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        m_edit[p] = s;
    } else if (f.type == TFieldType::Float) {
        m_edit[p] = value.toDouble();
    } else {
        m_edit[p] = value.toLongLong();
    }
}

} // namespace vesk::db
