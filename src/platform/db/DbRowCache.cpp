/*
 * Serves the rows of one table from memory and gathers the changes of a write batch until they are
 * written together. Rows are first kept singly as they are fetched; once enough round trips were
 * made, load() reads the whole table and each row is then addressed by its slot, its position in
 * the cell array. Index orders are sorted lists of slots, built when first asked for and repaired
 * as rows change. Recorded changes go into the slots at once, or are held beside the kept rows
 * before a load, and takeChanges() hands them to the writer in row ID order. Code that changes a
 * key cell must take the slot out of the orders first and put it back afterwards.
 */
#include "platform/db/DbRowCache.h"

#include "platform/db/DbCollation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace vesk::db {

namespace {

// A table is read whole once the pass has gone to the database for it
// about as often as reading it whole costs: one row read in a scan costs a
// small part of a row found by a search.
constexpr int MinRoundTrips = 8;
constexpr qint64 RowsPerRoundTrip = 16;
// A walk from the first row mostly goes through the whole table: one that
// is not too large is read whole for it. Tables of 16-bit IDs (competitors,
// their runs of two stages) stay below it: read ahead a few hundred rows at a
// time they would cost several times as much as read in one query.
constexpr qint64 WalkReadsWholeRows = 131072;
// Rows made room for at most before a table is read whole: beyond, the
// cells grow as they come.
constexpr qint64 MaxRowsReserved = 1 << 20;
// A row found by its ID costs a few rows of a scan.
constexpr qint64 ScanRowsPerRowById = 4;

// Plain bytes compare over the common length first, then the shorter text comes first: "ab" before
// "abc".
int CompareBytes(const QByteArray &a, const QByteArray &b, bool caseInsensitive)
{
    if (caseInsensitive)
        return CompareCzechNoCase(a.constData(), int(a.size()), b.constData(), int(b.size()));
    const int r = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    return r != 0 ? r : (a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0);
}

// Compares instead of subtracting, since the difference of two 64-bit values could overflow.
template <typename T>
int Sign(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// Everything but texts and byte arrays counts as a number, an empty variant too, which keyParts()
// then turns into 0.
bool IsNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: return false;
    default: return true;
    }
}

} // namespace

// Bit n of keyFields stands for shape field n; a recorded or applied change to one of these fields
// moves m_orderVersion.
TDbRowCache::TDbRowCache(const TDbShape &shape, quint64 keyFields) : m_shape(shape), m_keyFields(keyFields) {}

// Tells the caller when reading the whole table has become worth it. With a highest row ID of 1600
// that is at the 100th round trip (1600 / 16); with 100 it is at the 8th, the minimum.
bool TDbRowCache::countRoundTrip(IDbBackend &b)
{
    // Below the fewest round trips the table's size does not matter yet: a
    // pass that reads a few rows (one card's) asks nothing more.
    if (++m_roundTrips < MinRoundTrips)
        return false;
    // Asked once and then remembered; a negative value means not asked yet. Gaps in the IDs make
    // the estimate higher than the true number of rows.
    if (m_sizeEstimate < 0)
        m_sizeEstimate = b.maxRowId(m_shape);
    return m_roundTrips >= std::max<qint64>(MinRoundTrips, m_sizeEstimate / RowsPerRoundTrip);
}

bool TDbRowCache::walkReadsWhole(IDbBackend &b)
{
    if (m_sizeEstimate < 0)
        m_sizeEstimate = b.maxRowId(m_shape);
    return m_sizeEstimate <= WalkReadsWholeRows;
}

// Rows already kept count as well, since they show how much of the table the pass uses. With 200
// more rows wanted and 50 kept, 250 * 4 = 1000, so a table with a highest ID up to 1000 is read
// whole.
bool TDbRowCache::wholeCheaperThan(IDbBackend &b, qint64 rows)
{
    if (m_sizeEstimate < 0)
        m_sizeEstimate = b.maxRowId(m_shape);
    return (rows + m_kept.size()) * ScanRowsPerRowById >= m_sizeEstimate;
}

// IDs of zero or below are passed over as no row's. An ID given twice and not kept is returned
// twice.
QList<qint64> TDbRowCache::notKept(const QList<qint64> &ids) const
{
    QList<qint64> missing;
    for (const qint64 id : ids)
        if (id > 0 && !m_kept.contains(id))
            missing << id;
    return missing;
}

// Cell 0 is the row ID and cell f + 1 is field f. A string cell holds the index its text gets in
// texts, so with three texts there already the next string cell is 3. Values missing at the end of
// the row become 0 or an empty text.
void AppendRowCells(const TDbShape &shape, const TDbRow &row, TDbRowSet &rows)
{
    const int n = int(shape.fields.size());
    rows.width = n + 1;
    rows.cells.push_back(TDbCell{row.id});
    for (int f = 0; f < n; ++f) {
        const QVariant v = row.values.value(f);
        TDbCell c{0};
        switch (shape.fields.at(f).type) {
        case TFieldType::Float: c.d = v.toDouble(); break;
        case TFieldType::String:
            c.i = qint64(rows.texts.size());
            rows.texts.push_back(v.isNull() ? QByteArray() : v.toString().toUtf8());
            break;
        default: c.i = v.toLongLong(); break;
        }
        rows.cells.push_back(c);
    }
}

// An engine in the same process answers each range in turn.
void IDbBackend::reserveForRanges(std::vector<TDbRangeFill> &ranges)
{
    for (TDbRangeFill &r : ranges) {
        TDbRow row;
        r.hasRows = seek(*r.shape, *r.index, TSeek::Exact, r.prefix, 0, row);
        // IDs are reserved only for a range without rows and with rows to come; in any other case
        // firstId is 0, which also clears an answer left from before.
        r.firstId = !r.hasRows && r.count > 0 ? reserveIds(*r.shape, r.count) : 0;
    }
}

void TDbRowCache::keep(const QList<TDbRow> &rows)
{
    // Once the table is loaded, m_rows is what counts and single rows are not stored any more.
    if (m_loaded)
        return;
    for (const TDbRow &row : rows) {
        // The count before appending is the slot the row is about to get. A row kept again is
        // appended again, and its ID then points to the newer copy.
        m_kept.insert(row.id, m_keptRows.count());
        AppendRowCells(m_shape, row, m_keptRows);
    }
}

// Takes over a whole set of cells and returns its row IDs in the order read. The IDs are returned
// even when the table is loaded and nothing is stored, so the caller can walk them in both cases.
QList<qint64> TDbRowCache::keep(const TDbRowSet &rows)
{
    QList<qint64> ids;
    const qint32 n = rows.count();
    if (n == 0)
        return ids;
    ids.reserve(n);
    const int width = int(m_shape.fields.size()) + 1;
    // The cells are copied by position, so a set of another width would put values into the wrong
    // fields.
    if (rows.width != width)
        throw EDbError(TDbErrorKind::Usage, QStringLiteral("Rows of another shape for table %1").arg(m_shape.table));
    for (qint32 r = 0; r < n; ++r)
        ids << rows.cells[size_t(r) * size_t(width)].i;
    if (m_loaded)
        return ids;
    m_keptRows.width = width;
    // Text indexes in the incoming set count from its own start, so they are moved up by the texts
    // already held: with 10 texts here, incoming index 2 becomes 12. Both bases must be taken
    // before anything is appended.
    const qint64 textBase = qint64(m_keptRows.texts.size());
    const qint32 first = m_keptRows.count();
    m_keptRows.texts.insert(m_keptRows.texts.end(), rows.texts.begin(), rows.texts.end());
    m_keptRows.cells.reserve(m_keptRows.cells.size() + rows.cells.size());
    for (qint32 r = 0; r < n; ++r) {
        for (int f = 0; f < width; ++f) {
            TDbCell c = rows.cells[size_t(r) * size_t(width) + size_t(f)];
            if (f > 0 && m_shape.fields.at(f - 1).type == TFieldType::String)
                c.i += textBase;
            m_keptRows.cells.push_back(c);
        }
        m_kept.insert(ids.at(r), first + r);
    }
    return ids;
}

// The kept cells stay as they were read; a change waiting in the batch is laid over the copy
// handed out.
bool TDbRowCache::keptRow(qint64 id, TDbRow &row) const
{
    const auto it = m_kept.constFind(id);
    if (it == m_kept.constEnd())
        return false;
    keptRowAt(*it, row);
    overlay(row);
    return true;
}

// Also gives -1 for a kept row with a waiting change, because its raw cells do not show that
// change; keptRow() does.
qint32 TDbRowCache::keptSlot(qint64 id) const
{
    const auto it = m_kept.constFind(id);
    return it == m_kept.constEnd() || m_pendingAt.contains(id) ? -1 : *it;
}

// Number fields come back as double or 64-bit integer. A null that came in through
// AppendRowCells() is a plain 0 here.
QVariant TDbRowCache::keptValue(int field, qint32 slot) const
{
    const TDbCell &c = keptCell(slot, field);
    switch (m_shape.fields.at(field).type) {
    case TFieldType::Float: return QVariant(c.d);
    case TFieldType::String: return QVariant(QString::fromUtf8(keptText(slot, field)));
    default: return QVariant(c.i);
    }
}

void TDbRowCache::keptRowAt(qint32 slot, TDbRow &row) const
{
    // Field -1 addresses the cell in front of the fields, the row ID; the index orders use -1 in
    // the same way.
    row.id = keptCell(slot, -1).i;
    const int n = int(m_shape.fields.size());
    row.values.resize(n);
    for (int f = 0; f < n; ++f)
        row.values[f] = keptValue(f, slot);
}

// Replaces the singly kept rows by the whole table, then replays the waiting changes over it. The
// rows are read into a local set, so a read that throws leaves the rows held so far in place.
void TDbRowCache::load(IDbBackend &b)
{
    TDbRowSet rows;
    // Room for the rows the table holds, by its highest row ID, so that the
    // cells of a large table are not moved again and again as they come.
    if (m_sizeEstimate < 0)
        m_sizeEstimate = b.maxRowId(m_shape);
    // An estimate of 5,000,000 reserves room for 1,048,576 rows only.
    const size_t expected = size_t(std::clamp<qint64>(m_sizeEstimate, 0, MaxRowsReserved));
    const size_t width = size_t(m_shape.fields.size()) + 1;
    const size_t textFields = size_t(std::count_if(m_shape.fields.cbegin(), m_shape.fields.cend(),
                                                   [](const auto &f) { return f.type == TFieldType::String; }));
    rows.cells.reserve(expected * width);
    rows.texts.reserve(expected * textFields);
    b.readRange(m_shape, nullptr, {}, rows);
    m_kept.clear();
    m_rows = std::move(rows);
    const qint32 n = m_rows.count();
    m_alive.assign(size_t(n), 1);
    m_live = n;
    // A read without an index comes in row ID order, so the slots 0, 1, 2, ... are already sorted
    // by ID.
    m_byId.resize(size_t(n));
    std::iota(m_byId.begin(), m_byId.end(), 0);
    m_orders.clear();
    m_builtKeys = 0;
    // Must be set before the replay below, since applyRemoved() does nothing to the slots of a
    // table that is not loaded. The orders are empty at this point, so cells can be changed
    // without unplace() and place().
    m_loaded = true;
    ++m_orderVersion;
    // What the batch changed before is put over the rows as read now.
    for (TPending &p : m_pending) {
        if (p.kind == TDbChange::Insert && !p.values().isEmpty()) {
            storeRow(appendSlot(p.id), p.values());
        } else if (p.kind == TDbChange::Remove) {
            applyRemoved(p.id);
        } else if (p.kind == TDbChange::Update) {
            const qint32 slot = slotOf(p.id);
            if (slot < 0)
                continue; // gone meanwhile: the update will change nothing
            for (int f = 0; f < m_shape.fields.size(); ++f) {
                // A set field takes the recorded value; an added one adds its amount to the value
                // just read. If another program has raised the field to 12 and the batch adds 3,
                // the slot shows 15.
                if (p.setMask >> f & 1)
                    storeValue(f, slot, p.values().value(f));
                else if (p.addMask >> f & 1)
                    storeValue(f, slot, m_shape.fields.at(f).type == TFieldType::Float
                                            ? QVariant(valueAt(f, slot).toDouble() + p.deltas().value(f).toDouble())
                                            : QVariant(valueAt(f, slot).toLongLong() + p.deltas().value(f).toLongLong()));
            }
        }
        // The slot holds the row from now on. The added amounts stay, because takeChanges() writes
        // amounts and not sums.
        if (p.held)
            p.held->values.clear();
    }
    // Changes of rows with a slot are found by slot from here on. Removed rows have no slot and
    // are still found by ID in m_pendingAt.
    m_pendingOfSlot.assign(size_t(m_rows.count()), -1);
    for (size_t i = 0; i < m_pending.size(); ++i)
        if (const qint32 slot = slotOf(m_pending[i].id); slot >= 0) {
            m_pendingOfSlot[size_t(slot)] = qint32(i);
            m_pending[i].slot = slot;
        }
}

// ---- positioning ------------------------------------------------------------

TDbRowCache::TOrder &TDbRowCache::order(const TDbIndexDef &index)
{
    // Orders are cached by index name. One that unplace() gave up keeps its columns and is only
    // sorted again below.
    auto it = m_orders.find(index.name);
    if (it == m_orders.end()) {
        TOrder o;
        o.caseInsensitive = index.caseInsensitive;
        for (const QString &f : index.fields) {
            int pos = -1;
            for (int i = 0; i < m_shape.fields.size(); ++i)
                if (m_shape.fields.at(i).name == f)
                    pos = i;
            if (pos < 0)
                throw EDbError(TDbErrorKind::Schema, QStringLiteral("Index %1 names the missing field %2 of table %3")
                                                         .arg(index.name, f, m_shape.table));
            // The auto-increment field is read from the row ID cell, by column -1.
            o.cols << (m_shape.fields.at(pos).type == TFieldType::AutoInc ? -1 : pos);
        }
        // Only a key that fits TIntKey and consists of integer fields or the row ID may be looked
        // up by hash.
        o.numbers = o.cols.size() <= HashedFields;
        for (int col : std::as_const(o.cols))
            if (col >= 0 && m_shape.fields.at(col).type != TFieldType::SmallInt &&
                m_shape.fields.at(col).type != TFieldType::Integer)
                o.numbers = false;
        it = m_orders.insert(index.name, o);
    }
    if (!it->built)
        build(*it);
    return *it;
}

// Starts from m_byId, which holds live slots only, so removed rows do not enter an order. Rows
// with equal keys are told apart by row ID, so the unstable sort still gives one definite result.
void TDbRowCache::build(TOrder &o)
{
    o.sorted = m_byId;
    const auto less = [&](qint32 a, qint32 b) { return compareSlots(o, a, b) < 0; };
    // Rows are mostly appended in the order of their main index.
    if (!std::is_sorted(o.sorted.begin(), o.sorted.end(), less))
        std::sort(o.sorted.begin(), o.sorted.end(), less);
    o.built = true;
    moved(o);
    noteBuilt();
}

// Drops the hash and restarts the count of searches, so that a batch which keeps changing keys
// does not pay for a new hash after each change.
void TDbRowCache::moved(TOrder &o)
{
    if (o.exactValid) {
        o.exact.clear();
        o.exactValid = false;
    }
    o.exactSearches = 0;
}

// The first row of a whole key of numbers, by hash once enough searches
// were made since the keys last moved, else by binary search.
qint32 TDbRowCache::exactSlot(TOrder &o, const std::vector<TKeyPart> &key)
{
    TIntKey k;
    for (size_t i = 0; i < key.size(); ++i)
        k.v[i] = key[i].i;
    // The hash is built at the 64th search, or for large tables when the searches reach an eighth
    // of the rows: with 8000 rows, at the 1000th.
    if (!o.exactValid && ++o.exactSearches >= std::max<qint64>(64, qint64(o.sorted.size()) / 8)) {
        o.exact.reserve(qsizetype(o.sorted.size()));
        for (qint32 slot : o.sorted) {
            TIntKey rowKey;
            for (int i = 0; i < o.cols.size(); ++i) {
                const int col = o.cols.at(i);
                rowKey.v[size_t(i)] = cell(slot, col).i;
            }
            o.exact.insert(rowKey, slot); // keeps the first of equal keys
        }
        o.exactValid = true;
    }
    if (o.exactValid)
        return o.exact.value(k, -1);
    // Finds the same row as the hash does: among equal keys the order puts the lowest row ID
    // first.
    const auto it = std::partition_point(o.sorted.begin(), o.sorted.end(),
                                         [&](qint32 slot) { return compareKey(o, slot, key, false, 0) < 0; });
    return it != o.sorted.end() && compareKey(o, *it, key, false, 0) == 0 ? *it : -1;
}

// Falls back to the row ID when all columns are equal. Two different rows thus never compare
// equal, and a binary search can land on exactly one slot.
int TDbRowCache::compareSlots(const TOrder &o, qint32 a, qint32 b) const
{
    for (int col : o.cols) {
        const TDbCell &x = cell(a, col), &y = cell(b, col);
        int r;
        switch (col < 0 ? TFieldType::AutoInc : m_shape.fields.at(col).type) {
        case TFieldType::Float: r = Sign(x.d, y.d); break;
        case TFieldType::String:
            r = CompareBytes(m_rows.texts[size_t(x.i)], m_rows.texts[size_t(y.i)], o.caseInsensitive);
            break;
        default: r = Sign(x.i, y.i); break;
        }
        if (r != 0)
            return r;
    }
    return Sign(idAt(a), idAt(b));
}

// A key as the engine compares it with the fields: a text that reads as a
// number is that number for a number field, any other text comes after
// every number; a number is its text for a string field.
std::vector<TDbRowCache::TKeyPart> TDbRowCache::keyParts(const TOrder &o, const QVariantList &key) const
{
    std::vector<TKeyPart> parts;
    parts.reserve(size_t(key.size()));
    // Key parts beyond the columns of the index are ignored.
    for (int i = 0; i < key.size() && i < o.cols.size(); ++i) {
        const QVariant &v = key.at(i);
        const int col = o.cols.at(i);
        const TFieldType type = col < 0 ? TFieldType::AutoInc : m_shape.fields.at(col).type;
        TKeyPart p;
        if (type == TFieldType::String) {
            p.kind = TKeyPart::Text;
            p.t = v.toString().toUtf8();
        } else if (IsNumber(v)) {
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                p.kind = TKeyPart::Real;
                p.d = v.toDouble();
            } else {
                p.i = v.toLongLong();
            }
        } else {
            // For a number field " 12 " becomes the integer 12 and "1.5" the real 1.5, while "abc"
            // stays a text and so sorts after every number.
            const QString text = v.toString().trimmed();
            bool ok = false;
            p.i = text.toLongLong(&ok);
            if (!ok) {
                p.d = text.toDouble(&ok);
                p.kind = ok ? TKeyPart::Real : TKeyPart::Text;
            }
        }
        parts.push_back(std::move(p));
    }
    return parts;
}

// Negative when the row stands before the key. Only the fields the key has are compared, so a key
// of one part equals all rows that share this first field; withId then lets the row ID decide.
int TDbRowCache::compareKey(const TOrder &o, qint32 slot, const std::vector<TKeyPart> &key, bool withId,
                            qint64 id) const
{
    for (size_t i = 0; i < key.size(); ++i) {
        const TKeyPart &k = key[i];
        const int col = o.cols.at(qsizetype(i));
        const TDbCell &c = cell(slot, col);
        const TFieldType type = col < 0 ? TFieldType::AutoInc : m_shape.fields.at(col).type;
        int r;
        if (type == TFieldType::String)
            r = CompareBytes(m_rows.texts[size_t(c.i)], k.t, o.caseInsensitive);
        else if (k.kind == TKeyPart::Text)
            r = -1; // numbers come before texts
        else if (type == TFieldType::Float)
            r = Sign(c.d, k.kind == TKeyPart::Int ? double(k.i) : k.d);
        else
            r = k.kind == TKeyPart::Int ? Sign(c.i, k.i) : Sign(double(c.i), k.d);
        if (r != 0)
            return r;
    }
    return withId ? Sign(idAt(slot), id) : 0;
}

// Returns the slot found, or -1 for none. After and Before need a key for all columns of the
// index: with a shorter one the row ID would be compared right behind the prefix, and the rows are
// not sorted that way.
qint32 TDbRowCache::seek(const TDbIndexDef &index, TSeek mode, const QVariantList &key, qint64 id)
{
    // A row found by its ID alone: the rows by ID answer it without an order.
    if (mode == TSeek::Exact && key.size() == 1 && index.fields.size() == 1 && m_shape.idField >= 0 &&
        index.fields.front() == m_shape.fields.at(m_shape.idField).name &&
        m_shape.fields.at(m_shape.idField).type == TFieldType::AutoInc && IsNumber(key.front()) &&
        key.front().typeId() != QMetaType::Double && key.front().typeId() != QMetaType::Float)
        return slotOf(key.front().toLongLong());
    TOrder &o = order(index);
    const std::vector<qint32> &v = o.sorted;
    if (v.empty())
        return -1;
    const std::vector<TKeyPart> parts = keyParts(o, key);
    const bool withId = mode == TSeek::After || mode == TSeek::Before;
    // The first row not before the key (after it for After).
    const auto from = [&](bool after) {
        // With rows (3, ID 7) and (3, ID 9), After for key 3 and ID 7 skips the first and gives
        // the second; Before for key 3 and ID 9 steps back to the first.
        return std::partition_point(v.begin(), v.end(), [&](qint32 slot) {
            const int r = compareKey(o, slot, parts, withId, id);
            return after ? r <= 0 : r < 0;
        });
    };
    switch (mode) {
    case TSeek::First: return v.front();
    case TSeek::Last: return v.back();
    case TSeek::After: {
        const auto it = from(true);
        return it == v.end() ? -1 : *it;
    }
    case TSeek::Before: {
        const auto it = from(false);
        return it == v.begin() ? -1 : *(it - 1);
    }
    case TSeek::Exact: {
        // The hash holds whole integer keys. A partial key, or one with a real or text part, goes
        // through the binary search instead.
        if (o.numbers && parts.size() == size_t(o.cols.size()) &&
            std::all_of(parts.begin(), parts.end(), [](const TKeyPart &p) { return p.kind == TKeyPart::Int; }))
            return exactSlot(o, parts);
        const auto it = from(false);
        return it != v.end() && compareKey(o, *it, parts, false, 0) == 0 ? *it : -1;
    }
    case TSeek::AtOrAfter: {
        const auto it = from(false);
        return it == v.end() ? -1 : *it;
    }
    }
    return -1;
}

// Moves one row along the order. posHint is where the caller last stood; it saves the search as
// long as this position still holds the slot. The result is -1 at either end, where posHint is
// left as it was, and -2 when the slot is not in the order.
qint32 TDbRowCache::step(const TDbIndexDef &index, qint32 slot, bool forward, qint64 &posHint)
{
    const TOrder &o = order(index);
    const std::vector<qint32> &v = o.sorted;
    qint64 pos = posHint;
    if (pos < 0 || pos >= qint64(v.size()) || v[size_t(pos)] != slot)
        pos = std::partition_point(v.begin(), v.end(), [&](qint32 s) { return compareSlots(o, s, slot) < 0; }) -
              v.begin();
    if (pos >= qint64(v.size()) || v[size_t(pos)] != slot)
        return -2; // not in the order: the caller searches by key
    pos += forward ? 1 : -1;
    if (pos < 0 || pos >= qint64(v.size()))
        return -1;
    posHint = pos;
    return v[size_t(pos)];
}

qint32 TDbRowCache::slotOf(qint64 id) const
{
    // Row IDs mostly run without gaps: first where the ID then stands,
    // which holds it for sure when the IDs have no gap at all.
    if (!m_byId.empty()) {
        // With IDs 10 to 14, ID 12 is expected at position 2, and 14 - 10 = 5 - 1 proves there is
        // no gap. With 10, 11 and 13, ID 13 would be at position 3, beyond the end, so the binary
        // search below finds it.
        const qint64 first = idAt(m_byId.front()), count = qint64(m_byId.size());
        const qint64 at = id - first;
        if (at >= 0 && at < count &&
            (idAt(m_byId.back()) - first == count - 1 || idAt(m_byId[size_t(at)]) == id))
            return m_byId[size_t(at)];
    }
    const auto it =
        std::partition_point(m_byId.begin(), m_byId.end(), [&](qint32 slot) { return idAt(slot) < id; });
    return it != m_byId.end() && idAt(*it) == id ? *it : -1;
}

QVariant TDbRowCache::valueAt(int field, qint32 slot) const
{
    const TDbCell &c = cell(slot, field);
    switch (m_shape.fields.at(field).type) {
    case TFieldType::Float: return QVariant(c.d);
    case TFieldType::String: return QVariant(QString::fromUtf8(m_rows.texts[size_t(c.i)]));
    default: return QVariant(c.i);
    }
}

void TDbRowCache::rowAt(qint32 slot, TDbRow &row) const
{
    row.id = idAt(slot);
    const int n = int(m_shape.fields.size());
    row.values.resize(n);
    for (int f = 0; f < n; ++f)
        row.values[f] = valueAt(f, slot);
}

// Writes the cell only and leaves the orders alone. When the field is a key of a built order, the
// slot must be out of that order before the call. The auto-increment cell is never changed here.
void TDbRowCache::storeValue(int field, qint32 slot, const QVariant &v)
{
    TDbCell &c = cell(slot, field);
    switch (m_shape.fields.at(field).type) {
    case TFieldType::AutoInc: break;
    case TFieldType::Float: c.d = v.toDouble(); break;
    // Each string cell has a text entry of its own, so overwriting it touches no other row.
    case TFieldType::String: m_rows.texts[size_t(c.i)] = v.toString().toUtf8(); break;
    default: c.i = v.toLongLong(); break;
    }
}

void TDbRowCache::storeRow(qint32 slot, const QVariantList &values)
{
    for (int f = 0; f < m_shape.fields.size(); ++f)
        storeValue(f, slot, values.value(f));
}

// Adds an empty row at the end of the cells and enters it in m_byId at its place by ID. It is not
// in the index orders yet: callers store the values first and then call place(), because its
// position depends on them.
qint32 TDbRowCache::appendSlot(qint64 id)
{
    const qint32 slot = m_rows.count();
    m_rows.width = int(m_shape.fields.size()) + 1;
    m_rows.cells.push_back(TDbCell{id});
    for (const TDbFieldDef &f : std::as_const(m_shape.fields)) {
        TDbCell c{f.type == TFieldType::AutoInc ? id : 0};
        if (f.type == TFieldType::String) {
            // An empty text is added even without a value, so that storeValue() has an entry to
            // overwrite.
            c.i = qint64(m_rows.texts.size());
            m_rows.texts.emplace_back();
        }
        m_rows.cells.push_back(c);
    }
    m_alive.push_back(1);
    ++m_live;
    m_byId.insert(std::partition_point(m_byId.begin(), m_byId.end(), [&](qint32 s) { return idAt(s) < id; }),
                  slot);
    return slot;
}

namespace {
// Column -1, the row ID, gets no bit because it does not change: columns 2, -1 and 0 give binary
// 101.
quint64 FieldsOf(const QList<int> &cols)
{
    quint64 mask = 0;
    for (int c : cols)
        if (c >= 0)
            mask |= quint64(1) << c;
    return mask;
}
} // namespace

// Must run while the cells still hold the old values, because the slot is found by comparing them.
// All bits set in fields means every built order, also one on the row ID alone, whose own mask is
// 0.
void TDbRowCache::unplace(qint32 slot, quint64 fields)
{
    for (TOrder &o : m_orders) {
        if (!o.built || (fields != ~quint64(0) && !(FieldsOf(o.cols) & fields)))
            continue;
        const auto it = std::partition_point(o.sorted.begin(), o.sorted.end(),
                                             [&](qint32 s) { return compareSlots(o, s, slot) < 0; });
        moved(o);
        if (it != o.sorted.end() && *it == slot) {
            o.sorted.erase(it);
        } else {
            o.built = false; // not where its keys say: sorted again when next used
            noteBuilt();
        }
    }
}

// The second half of a key change, called once the cells hold the new values. Orders not built are
// passed over; build() will pick the row up from m_byId.
void TDbRowCache::place(qint32 slot, quint64 fields)
{
    for (TOrder &o : m_orders) {
        if (!o.built || (fields != ~quint64(0) && !(FieldsOf(o.cols) & fields)))
            continue;
        moved(o);
        o.sorted.insert(std::partition_point(o.sorted.begin(), o.sorted.end(),
                                            [&](qint32 s) { return compareSlots(o, s, slot) < 0; }),
                       slot);
    }
}

// Collects the fields used by built orders, so that updates of other fields can skip the search
// and shifting in unplace() and place(). Must follow every change of a built flag.
void TDbRowCache::noteBuilt()
{
    m_builtKeys = 0;
    for (const TOrder &o : std::as_const(m_orders))
        if (o.built)
            m_builtKeys |= FieldsOf(o.cols);
}

// ---- changes of a write batch -------------------------------------------------

TDbRowCache::TPending &TDbRowCache::pendingFor(qint64 id, qint32 slot, TDbChange::Kind kind)
{
    // A row has one entry per batch, found by slot when it has one and by ID otherwise. An
    // existing entry keeps its kind, so updating a row inserted in this batch leaves it an insert.
    // The reference returned holds only until the next entry is added.
    qint32 *atSlot = nullptr;
    if (slot >= 0) {
        // Rows appended since the last change have no element here yet.
        if (m_pendingOfSlot.size() <= size_t(slot))
            m_pendingOfSlot.resize(size_t(m_rows.count()), -1);
        atSlot = &m_pendingOfSlot[size_t(slot)];
        if (*atSlot >= 0)
            return m_pending[size_t(*atSlot)];
    } else if (const auto it = m_pendingAt.constFind(id); it != m_pendingAt.constEnd()) {
        return m_pending[size_t(*it)];
    }
    const qsizetype at = qsizetype(m_pending.size());
    if (atSlot)
        *atSlot = qint32(at);
    else
        m_pendingAt.insert(id, at);
    TPending &p = m_pending.emplace_back();
    p.id = id;
    p.slot = slot;
    p.kind = kind;
    return p;
}

qint32 TDbRowCache::liveSlot(qint64 id, qint32 hint) const
{
    if (!m_loaded)
        return -1;
    // A remembered slot may be out of date after a load or a removal, so it counts only if it is
    // in range, has this ID and is alive.
    if (hint >= 0 && hint < m_rows.count() && idAt(hint) == id && m_alive[size_t(hint)])
        return hint;
    return slotOf(id);
}

// Puts an update into the loaded row and merges it with what the batch already holds for this row.
// The list after is the row as it stands with the update done, in shape order.
void TDbRowCache::recordUpdate(qint64 id, qint32 slotHint, const QVariantList &after, quint64 setMask,
                               quint64 addMask, const QVariantList &deltas)
{
    const quint64 fields = setMask | addMask;
    if (fields == 0)
        return;
    const qint32 slot = liveSlot(id, slotHint);
    if (slot >= 0) {
        const quint64 keys = fields & builtKeyFields();
        if (keys)
            unplace(slot, keys);
        for (int f = 0; f < m_shape.fields.size(); ++f)
            if (fields >> f & 1)
                storeValue(f, slot, after.value(f));
        if (keys)
            place(slot, keys);
    }
    TPending &p = pendingFor(id, slot, TDbChange::Update);
    // Without a slot the full row is held here, so that keptRow() can show it before it is
    // written.
    if (slot < 0)
        p.hold().values = after;
    if (p.kind == TDbChange::Update) {
        // A set wins over an add: once a field is set, later amounts are already part of its value
        // in after and are not recorded separately. Adds alone are summed, so +2 and then +3 wait
        // as +5. An inserted row needs no masks, since it is written with all its values.
        p.setMask |= setMask;
        p.addMask &= ~p.setMask;
        const quint64 added = addMask & ~p.setMask;
        if (added) {
            QVariantList &sums = p.hold().deltas;
            sums.resize(m_shape.fields.size());
            for (int f = 0; f < m_shape.fields.size(); ++f) {
                if (!(added >> f & 1))
                    continue;
                sums[f] = m_shape.fields.at(f).type == TFieldType::Float
                              ? QVariant(sums.at(f).toDouble() + deltas.value(f).toDouble())
                              : QVariant(sums.at(f).toLongLong() + deltas.value(f).toLongLong());
            }
            p.addMask |= added;
        }
    }
    // queryMayRead() tests these fields against the text of a query.
    m_pendingFields |= fields;
    if (fields & m_keyFields)
        ++m_orderVersion;
}

// The caller brings the row ID. In a loaded table the values live in the slot alone; otherwise the
// entry holds them.
void TDbRowCache::recordInsert(qint64 id, const QVariantList &values)
{
    qint32 slot = -1;
    if (m_loaded) {
        slot = appendSlot(id);
        storeRow(slot, values);
        place(slot, ~quint64(0));
    }
    TPending &p = pendingFor(id, slot, TDbChange::Insert);
    p.kind = TDbChange::Insert;
    if (!m_loaded)
        p.hold().values = values;
    m_pendingRows = true;
    ++m_orderVersion;
}

void TDbRowCache::recordRemove(qint64 id)
{
    // The entry is looked up first, while the row still has its slot; applyRemoved() takes the
    // slot out of m_byId. It does not touch m_pending, so the reference stays valid.
    TPending &p = pendingFor(id, liveSlot(id, -1), TDbChange::Remove);
    applyRemoved(id);
    // A row the batch inserted itself never reaches the database.
    p.kind = p.kind == TDbChange::Insert ? TDbChange::Kind(-1) : TDbChange::Remove;
    p.setMask = p.addMask = 0;
    p.held.reset();
    m_pendingRows = true;
    ++m_orderVersion;
}

// Tells whether waiting changes could alter the result of a query. It judges by the text alone and
// leans towards true: a * used for multiplication counts as reading all fields.
bool TDbRowCache::queryMayRead(const QString &sql) const
{
    if (m_pending.empty())
        return false;
    // The name as a whole word, in any case (asked before every query of the
    // program's text while changes wait: no pattern is made for it).
    const auto mentions = [&sql](const QString &name) {
        const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
        for (qsizetype at = sql.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
             at = sql.indexOf(name, at + 1, Qt::CaseInsensitive)) {
            const qsizetype end = at + name.size();
            // A table Runs is found in "runs.Id" but not in "RunsOld" or "My_Runs".
            if ((at == 0 || !wordChar(sql.at(at - 1))) && (end == sql.size() || !wordChar(sql.at(end))))
                return true;
        }
        return false;
    };
    if (!mentions(m_shape.table))
        return false;
    // New or removed rows can change any result drawn from the table, even a plain count, so the
    // field names do not matter then.
    if (m_pendingRows || sql.contains(QLatin1Char('*')))
        return true;
    for (int i = 0; i < m_shape.fields.size(); ++i)
        if ((m_pendingFields >> i & 1) && mentions(m_shape.fields.at(i).name))
            return true;
    return false;
}

void TDbRowCache::overlay(TDbRow &row) const
{
    const auto it = m_pendingAt.constFind(row.id);
    if (it == m_pendingAt.constEnd())
        return;
    const TPending &p = m_pending[size_t(*it)];
    // Replaces the whole row, since the entry holds all of its values as of the last change.
    if (!p.values().isEmpty())
        row.values = p.values();
}

// Also true when nothing waits; rows inserted and removed again within the batch do not count
// against it.
bool TDbRowCache::onlyNewRowsPending() const
{
    return std::all_of(m_pending.begin(), m_pending.end(),
                       [](const TPending &p) { return p.kind == TDbChange::Insert || int(p.kind) < 0; });
}

// Finds the waiting insert with the lowest ID whose key fields match. It compares as integers, so
// it suits integer keys only; keyPos gives the shape field for each key part, and a part without
// one matches nothing. Inserts whose values have moved into slots are passed over.
bool TDbRowCache::seekNewRow(const QList<int> &keyPos, const QVariantList &key, TDbRow &row) const
{
    const TPending *first = nullptr;
    for (const TPending &p : m_pending) {
        if (p.kind != TDbChange::Insert || p.values().isEmpty() || (first && first->id < p.id))
            continue;
        bool equal = true;
        for (qsizetype i = 0; i < key.size() && equal; ++i) {
            const int f = keyPos.value(i, -1);
            equal = f >= 0 && (f == m_shape.idField ? p.id : p.values().value(f).toLongLong()) == key.at(i).toLongLong();
        }
        if (equal)
            first = &p;
    }
    if (!first)
        return false;
    row.id = first->id;
    row.values = first->values();
    return true;
}

// Empties the batch and passes its changes to write in portions of at most ChangesAtOnce. Entries
// marked -1 are left out.
void TDbRowCache::takeChanges(const std::function<void(const std::vector<TDbChange> &)> &write)
{
    // Nothing waits from here on, whatever the writing meets.
    std::vector<TPending> pending = std::move(m_pending);
    m_pending.clear();
    m_pendingAt.clear();
    std::fill(m_pendingOfSlot.begin(), m_pendingOfSlot.end(), -1);
    m_pendingFields = 0;
    m_pendingRows = false;
    std::sort(pending.begin(), pending.end(), [](const TPending &a, const TPending &b) { return a.id < b.id; });
    // The kept cells date from before the change, so the row has to be fetched again when it is
    // next needed.
    for (const TPending &p : pending)
        if (int(p.kind) >= 0)
            m_kept.remove(p.id); // the database holds it as changed now
    const int n = int(m_shape.fields.size());
    std::vector<TDbChange> changes;
    changes.reserve(std::min(pending.size(), ChangesAtOnce));
    for (const TPending &p : pending) {
        if (int(p.kind) < 0)
            continue;
        TDbChange c;
        c.kind = p.kind;
        c.id = p.id;
        // The slot has the latest values of an inserted or updated row. Without one they come from
        // the entry.
        const qint32 slot = p.kind != TDbChange::Remove ? liveSlot(p.id, p.slot) : -1;
        if (p.kind == TDbChange::Insert) {
            if (slot >= 0) {
                c.values.reserve(n);
                for (int f = 0; f < n; ++f)
                    c.values << valueAt(f, slot);
            }
            else
                c.values = p.values();
        } else if (p.kind == TDbChange::Update) {
            c.setMask = p.setMask;
            c.addMask = p.addMask;
            // Up to the last field changed: the writers read no further.
            const int used = std::min(n, 64 - int(qCountLeadingZeroBits(p.setMask | p.addMask)));
            c.values.resize(used);
            for (int f = 0; f < used; ++f) {
                if (p.setMask >> f & 1)
                    c.values[f] = slot >= 0 ? valueAt(f, slot) : p.values().value(f);
                else if (p.addMask >> f & 1)
                    c.values[f] = p.deltas().value(f);
            }
        }
        changes.push_back(std::move(c));
        if (changes.size() == ChangesAtOnce) {
            write(changes);
            changes.clear();
        }
    }
    if (!changes.empty())
        write(changes);
}

// ---- writes done at once --------------------------------------------------------

void TDbRowCache::applyWritten(qint64 id, const QVariantList &values)
{
    // A singly kept copy is outdated by the write, whether or not the table is loaded.
    m_kept.remove(id);
    if (!m_loaded)
        return;
    qint32 slot = slotOf(id);
    if (slot < 0) {
        slot = appendSlot(id);
        storeRow(slot, values);
        place(slot, ~quint64(0));
        ++m_orderVersion;
        return;
    }
    // Only fields that really differ are marked, so writing a row back with the same key leaves
    // the orders and m_orderVersion alone.
    quint64 changed = 0;
    for (int f = 0; f < m_shape.fields.size(); ++f)
        if (m_shape.fields.at(f).type != TFieldType::AutoInc && valueAt(f, slot) != values.value(f))
            changed |= quint64(1) << f;
    const quint64 keys = changed & builtKeyFields();
    if (keys)
        unplace(slot, keys);
    for (int f = 0; f < m_shape.fields.size(); ++f)
        if (changed >> f & 1)
            storeValue(f, slot, values.value(f));
    if (keys)
        place(slot, keys);
    if (changed & m_keyFields)
        ++m_orderVersion;
}

void TDbRowCache::applyRemoved(qint64 id)
{
    m_kept.remove(id);
    if (!m_loaded)
        return;
    const qint32 slot = slotOf(id);
    if (slot < 0)
        return;
    // The slot leaves the orders while its cells are intact. It is then only marked dead: the
    // other rows keep their slot numbers, and liveSlot() refuses an old hint to it.
    unplace(slot, ~quint64(0));
    m_byId.erase(std::partition_point(m_byId.begin(), m_byId.end(), [&](qint32 s) { return idAt(s) < id; }));
    m_alive[size_t(slot)] = 0;
    --m_live;
    ++m_orderVersion;
}

} // namespace vesk::db
