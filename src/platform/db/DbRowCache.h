#pragma once
// The rows of one table for the length of a read pass or write batch. A table
// that a pass reads row by row often enough is read whole, with one query,
// and answered from memory in the order of any of its indexes; what a write
// batch changes waits here until the batch writes it back in one go.
#include "platform/db/DbBackend.h"

#include <QHash>

#include <array>
#include <functional>
#include <memory>

namespace vesk::db {

class TDbRowCache {
public:
    // keyFields: the fields of the table's indexes (bit n for shape field n).
    TDbRowCache(const TDbShape &shape, quint64 keyFields);

    const TDbShape &shape() const { return m_shape; }
    bool loaded() const { return m_loaded; }

    // A read answered by the database: true when reading the table whole
    // is now cheaper than going on row by row.
    bool countRoundTrip(IDbBackend &b);
    // A walk through the table from its first row starts: true when the
    // table is small enough to be read whole for it at once.
    bool walkReadsWhole(IDbBackend &b);
    // Reads the table whole; the changes waiting are put over what it reads.
    void load(IDbBackend &b);

    // Rows a pass read by their IDs before it finds them one by one, while
    // the table is not read whole: kept as the database held them, to the
    // end of the pass or until they are written.
    // Whether reading the table whole costs less than reading that many rows by ID.
    bool wholeCheaperThan(IDbBackend &b, qint64 rows);
    // Those of the IDs that are not kept yet.
    QList<qint64> notKept(const QList<qint64> &ids) const;
    void keep(const QList<TDbRow> &rows);
    // The same for rows read as cells; the IDs of the rows, in their order.
    QList<qint64> keep(const TDbRowSet &rows);
    // A row kept, with the change waiting for it; false when it is not kept.
    bool keptRow(qint64 id, TDbRow &row) const;
    // Where a row is kept as the database holds it, with no change waiting
    // for it: -1 when it is not. Its cells stay readable to the cache's end
    // (a write lets the row go, not its cells).
    qint32 keptSlot(qint64 id) const;
    const TDbCell &keptCell(qint32 slot, int field) const
    {
        return m_keptRows.cells[size_t(slot) * size_t(m_keptRows.width) + size_t(field + 1)];
    }
    const QByteArray &keptText(qint32 slot, int field) const { return m_keptRows.texts[size_t(keptCell(slot, field).i)]; }
    QVariant keptValue(int field, qint32 slot) const;
    void keptRowAt(qint32 slot, TDbRow &row) const;

    // Positioning on the rows read whole: the slot of the row found, -1 when none.
    qint32 seek(const TDbIndexDef &index, TSeek mode, const QVariantList &key, qint64 id);
    // The row after (or before) the row in that slot in the index's order,
    // -1 at the end, -2 when that row is in no order; posHint holds where
    // the walk stands.
    qint32 step(const TDbIndexDef &index, qint32 slot, bool forward, qint64 &posHint);
    qint32 slotOf(qint64 id) const;
    // Whether the row of that ID is live in that slot.
    bool holdsRow(qint64 id, qint32 slot) const { return liveSlot(id, slot) == slot; }
    qint64 idAt(qint32 slot) const { return cell(slot, -1).i; }
    // A field of a row, as the database engine hands it over.
    QVariant valueAt(int field, qint32 slot) const;
    // The cell of a field of a row; field -1 is the row ID.
    const TDbCell &cell(qint32 slot, int field) const
    {
        return m_rows.cells[size_t(slot) * size_t(m_rows.width) + size_t(field + 1)];
    }
    void rowAt(qint32 slot, TDbRow &row) const;
    // The text (UTF-8) of a string field of a row.
    const QByteArray &textAt(qint32 slot, int field) const { return m_rows.texts[size_t(cell(slot, field).i)]; }
    qint64 liveCount() const { return m_live; }

    // Changes of a write batch, kept until it writes them back. An update
    // names the fields set and the fields added to (with the amounts in
    // deltas); after holds the whole row as it is now.
    // slotHint: where the row was found, when it was (-1: to be looked up).
    void recordUpdate(qint64 id, qint32 slotHint, const QVariantList &after, quint64 setMask, quint64 addMask,
                      const QVariantList &deltas);
    void recordInsert(qint64 id, const QVariantList &values);
    void recordRemove(qint64 id);
    bool hasPending() const { return !m_pending.empty(); }
    qsizetype pendingCount() const { return qsizetype(m_pending.size()); }
    // Whether rows read from the database on an index of those fields would
    // come in the wrong order or miss rows while the changes wait.
    bool pendingMovesRows(quint64 indexFields) const
    {
        return m_pendingRows || (m_pendingFields & indexFields);
    }
    // Whether a query of that text could read a field a waiting change set.
    bool queryMayRead(const QString &sql) const;
    // A row as the database holds it, with the change waiting for it.
    void overlay(TDbRow &row) const;
    // Whether every change waiting is a new row (or one taken back again):
    // the rows the database holds are as they were before the changes.
    bool onlyNewRowsPending() const;
    // Of the new rows waiting in a table not read whole, the first (by row
    // ID) whose whole-number fields at keyPos equal key.
    bool seekNewRow(const QList<int> &keyPos, const QVariantList &key, TDbRow &row) const;
    // The changes handed to write in row ID order, a part at a time: a
    // large batch's changes are never all made out at once. Nothing waits
    // once it is called.
    static constexpr size_t ChangesAtOnce = 1024;
    void takeChanges(const std::function<void(const std::vector<TDbChange> &)> &write);

    // Writes done at once (outside a batch) kept in the rows read whole.
    void applyWritten(qint64 id, const QVariantList &values);
    void applyRemoved(qint64 id);

    // Bumped when rows come or go or change a key: what was read ahead on
    // an index may be in the wrong order since.
    quint64 orderVersion() const { return m_orderVersion; }

    // Row IDs for the rows a batch appends: reserved in blocks.
    qint64 nextFreeId() const { return m_nextId <= m_reservedEnd ? m_nextId : 0; }
    // Takes the block first..end; (0, 0) lets the reservation go.
    void useReserved(qint64 first, qint64 end)
    {
        m_nextId = m_firstReserved = first;
        m_reservedEnd = end;
    }
    qint64 takeId() { return m_nextId++; }
    qint64 lastUsedId() const { return m_nextId - 1; }
    qint64 reservedEnd() const { return m_reservedEnd; }
    qint64 reservedCount() const { return m_reservedEnd - m_firstReserved + 1; }
    bool hasReserved() const { return m_reservedEnd > 0; }

private:
    struct TKeyPart {
        enum Kind { Int, Real, Text } kind = Int;
        qint64 i = 0;
        double d = 0;
        QByteArray t;
    };
    // A whole key of number fields, for the exact searches by hash.
    static constexpr int HashedFields = 4;
    struct TIntKey {
        std::array<qint64, HashedFields> v{};
        bool operator==(const TIntKey &o) const { return v == o.v; }
    };
    friend size_t qHash(const TIntKey &k, size_t seed) { return qHashRange(k.v.begin(), k.v.end(), seed); }
    struct TOrder {
        QList<int> cols; // shape positions; -1 for the row ID
        bool caseInsensitive = false;
        bool numbers = false; // every field a number, at most HashedFields of them
        std::vector<qint32> sorted; // live rows in index order
        bool built = false;
        // The first row of each whole key, while no key has moved since it
        // was made; made once exact searches since the last move pay for it.
        QHash<TIntKey, qint32> exact;
        bool exactValid = false;
        qint64 exactSearches = 0;
    };
    struct TPendingValues {
        QVariantList values; // the whole row, for a row not read whole
        QVariantList deltas; // amounts added, by field
    };
    // A change waiting in a batch. Most are updates of rows read whole, which
    // need no values of their own: those are kept apart, when there are any.
    struct TPending {
        qint64 id = 0;
        quint64 setMask = 0, addMask = 0;
        qint32 slot = -1; // in the rows read whole
        TDbChange::Kind kind = TDbChange::Update;
        std::unique_ptr<TPendingValues> held;
        const QVariantList &values() const { return held ? held->values : NoValues(); }
        const QVariantList &deltas() const { return held ? held->deltas : NoValues(); }
        TPendingValues &hold()
        {
            if (!held)
                held = std::make_unique<TPendingValues>();
            return *held;
        }
        static const QVariantList &NoValues()
        {
            static const QVariantList none;
            return none;
        }
    };

    TOrder &order(const TDbIndexDef &index);
    void build(TOrder &o);
    int compareSlots(const TOrder &o, qint32 a, qint32 b) const;
    int compareKey(const TOrder &o, qint32 slot, const std::vector<TKeyPart> &key, bool withId, qint64 id) const;
    std::vector<TKeyPart> keyParts(const TOrder &o, const QVariantList &key) const;
    TDbCell &cell(qint32 slot, int field)
    {
        return m_rows.cells[size_t(slot) * size_t(m_rows.width) + size_t(field + 1)];
    }
    void storeValue(int field, qint32 slot, const QVariant &v);
    void storeRow(qint32 slot, const QVariantList &values);
    qint32 appendSlot(qint64 id);
    // Takes a row out of the built orders before its keys change, and back in after.
    void unplace(qint32 slot, quint64 fields);
    void place(qint32 slot, quint64 fields);
    quint64 builtKeyFields() const { return m_builtKeys; }
    void noteBuilt();
    TPending &pendingFor(qint64 id, qint32 slot, TDbChange::Kind kind);
    qint32 liveSlot(qint64 id, qint32 hint) const;
    void moved(TOrder &o);
    qint32 exactSlot(TOrder &o, const std::vector<TKeyPart> &key);

    TDbShape m_shape;
    quint64 m_keyFields;
    bool m_loaded = false;
    int m_roundTrips = 0;
    qint64 m_sizeEstimate = -1;
    TDbRowSet m_rows;
    std::vector<quint8> m_alive;
    qint64 m_live = 0;
    std::vector<qint32> m_byId; // slots of the live rows by row ID
    QHash<QString, TOrder> m_orders;
    quint64 m_builtKeys = 0; // fields of the orders built
    QHash<qint64, qint32> m_kept; // rows read by ID (their slots in m_keptRows), while not read whole
    TDbRowSet m_keptRows;
    std::vector<TPending> m_pending;
    QHash<qint64, qsizetype> m_pendingAt; // by row ID
    std::vector<qint32> m_pendingOfSlot;  // by slot of the rows read whole, -1 for none
    quint64 m_pendingFields = 0; // fields set or added to by any waiting update
    bool m_pendingRows = false;  // inserts or removals wait
    quint64 m_orderVersion = 0;
    qint64 m_nextId = 0, m_firstReserved = 0, m_reservedEnd = 0;
};

} // namespace vesk::db
