/*
 * Moves data between record buffers with fixed offsets and table rows, guided by field maps, and
 * also defines and reindexes the tables. ReadFields converts a row into a buffer and keeps a byte
 * image of the result for the table. Inside PostRow, WriteFields compares the buffer with that
 * image and sets what changed, or adds the difference for sums; PostRow then takes the totals back
 * into the buffer and renews the image. Images, pending maps and layouts are statics keyed by
 * table address, so a read and its later post have to use the same table object and buffer.
 */
#include "datastore/TableSupport.h"

#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "foundation/BitUtils.h"
#include "foundation/TimeUtils.h"
#include "platform/CodePage.h"

#include "foundation/ScopeGuard.h"

#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace vesk::tablesupport {

db::TDbFieldDef Field(const char *name, db::TFieldType type, int size)
{
    return {QString::fromLatin1(name), type, size, type == db::TFieldType::AutoInc};
}

static QStringList Names(std::initializer_list<const char *> fields)
{
    QStringList l;
    for (const char *f : fields)
        l << QString::fromLatin1(f);
    return l;
}

// The name has to stay the one that DefineTable and ReindexTable select as the active index.
db::TDbIndexDef Primary(std::initializer_list<const char *> fields)
{
    return {QStringLiteral("id_primary"), Names(fields), true, false};
}

db::TDbIndexDef Secondary(const char *name, std::initializer_list<const char *> fields)
{
    return {QString::fromLatin1(name), Names(fields), false, true};
}

// Keeps the order of the definition. Names are compared with case, so a name spelled in other case
// removes nothing.
QStringList Without(const db::TDbTableDef &def, const QStringList &missing)
{
    QStringList l;
    for (const db::TDbFieldDef &f : def.fields)
        if (!missing.contains(f.name))
            l << f.name;
    return l;
}

void DefineTable(db::TDbTable &table, const db::TDbTableDef &def)
{
    table.Close();
    table.SetDatabaseName(QStringLiteral("veskdb"));
    table.Definition() = def;
    table.SetIndexName(QStringLiteral("id_primary"));
    table.CreateTable();
}

// The exclusive mode is switched only while the table is closed, hence the close and open on both
// sides of the rebuild. The guard brings the former mode back even when RebuildIndexes throws.
void ReindexTable(db::TDbTable &table, bool onlyMissing)
{
    const bool wasExclusive = table.Exclusive();
    table.Close();
    table.SetExclusive(true);
    table.SetIndexName(QStringLiteral("id_primary"));
    table.Open();
    const auto restore = TScopeGuard([&table, wasExclusive] {
        table.Close();
        table.SetExclusive(wasExclusive);
        table.Open();
    });
    table.RebuildIndexes(onlyMissing);
}

// Index names are compared without case, so asking for the active index again does not touch the
// table.
void UseIndex(db::TDbTable &table, const QString &index)
{
    if (table.IndexName().compare(index, Qt::CaseInsensitive) != 0)
        table.SetIndexName(index);
}

namespace {

// What a buffer held of a row when it was read or last posted.
struct TReadImage {
    // Only compared, never read through: it tells which buffer the bytes belong to.
    const quint8 *rec = nullptr;
    qint64 id = 0;
    QByteArray bytes;
};
// The fields written by a post under way, to be remembered once it is done.
struct TPendingFields {
    quint8 *rec;
    // A view, not a copy: the map array has to outlive the post.
    std::span<const TFieldMap> map;
};

// Node-based: an entry stays where it is while others come.
std::unordered_map<const db::TDbTable *, TReadImage> &Images()
{
    static std::unordered_map<const db::TDbTable *, TReadImage> images;
    return images;
}

// Keeps the last lookup, as calls for one table tend to follow each other. The kept pointer stays
// good because entries do not move and none is erased.
TReadImage &ImageOf(const db::TDbTable &table)
{
    static const db::TDbTable *last = nullptr;
    static TReadImage *image = nullptr;
    if (last != &table) {
        image = &Images()[&table];
        last = &table;
    }
    return *image;
}

QHash<const db::TDbTable *, QList<TPendingFields>> &Pending()
{
    static QHash<const db::TDbTable *, QList<TPendingFields>> pending;
    return pending;
}

// The size of a field in the record, not in the table. Texts have a length byte in front, so a
// text of width 20 takes 21 bytes.
int FieldBytes(const TFieldMap &m)
{
    switch (m.conv) {
    case TConv::U8:
    case TConv::Bool: return 1;
    case TConv::U16:
    case TConv::I16: return 2;
    case TConv::I32:
    case TConv::Time:
    case TConv::Float: return 4;
    case TConv::Double: return 8;
    case TConv::Text:
    case TConv::NumberText: return m.width + 1;
    }
    return 0;
}

int Extent(std::span<const TFieldMap> map)
{
    int end = 0;
    for (const TFieldMap &m : map)
        end = std::max(end, m.offset + FieldBytes(m));
    return end;
}

// The value a record field gives its table field.
QVariant RecordValue(const quint8 *rec, const TFieldMap &m)
{
    switch (m.conv) {
    case TConv::U8: return GetU8(rec, m.offset);
    case TConv::U16: return GetU16(rec, m.offset);
    case TConv::I16: return GetI16(rec, m.offset);
    case TConv::I32: return GetI32(rec, m.offset);
    case TConv::Bool: return BoolToText(GetU8(rec, m.offset) != 0);
    case TConv::Text: return GetText(rec, m.offset, m.width);
    case TConv::Time: return GetTime(rec, m.offset);
    case TConv::Double: return GetDouble(rec, m.offset);
    case TConv::Float: return double(GetFloat(rec, m.offset));
    case TConv::NumberText: return RoundedNumber(GetText(rec, m.offset, m.width));
    }
    return {};
}

// A whole number as the text of a number text field: nothing for 0, else
// its digits cut to the field. Digits and the minus sign are the same
// bytes in every 8-bit code page.
void StoreNumberText(quint8 *rec, const TFieldMap &m, qint64 n)
{
    // A qint64 has at most 20 characters with its sign, so to_chars cannot run out of room.
    char digits[24];
    const int size = n == 0 ? 0 : int(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    // A number too long for the field loses its last digits: 12345 at width 3 becomes "123". The
    // bytes behind the text keep their old content.
    const int len = std::min(size, m.width);
    rec[m.offset] = quint8(len);
    std::memcpy(rec + m.offset + 1, digits, size_t(len));
}

// A number into a record field; false for a field that holds no number.
bool StoreInt(quint8 *rec, const TFieldMap &m, qint64 v)
{
    switch (m.conv) {
    // Values are cut to the field's width, not clamped: 300 in a U8 field becomes 44.
    case TConv::U8: SetU8(rec, m.offset, quint8(v)); return true;
    case TConv::U16: SetU16(rec, m.offset, quint16(v)); return true;
    case TConv::I16: SetI16(rec, m.offset, qint16(v)); return true;
    case TConv::I32: SetI32(rec, m.offset, qint32(v)); return true;
    case TConv::NumberText: StoreNumberText(rec, m, v); return true;
    default: return false;
    }
}

// The counterpart of StoreInt for float columns. False makes ReadFields fall back on StoreValue,
// for instance when a float column feeds an integer field.
bool StoreReal(quint8 *rec, const TFieldMap &m, double v)
{
    switch (m.conv) {
    case TConv::Time: SetTime(rec, m.offset, v); return true;
    case TConv::Double: SetDouble(rec, m.offset, v); return true;
    case TConv::Float: SetFloat(rec, m.offset, float(v)); return true;
    default: return false;
    }
}

void StoreValue(quint8 *rec, const TFieldMap &m, const QVariant &v)
{
    switch (m.conv) {
    case TConv::U8: SetU8(rec, m.offset, quint8(v.toLongLong())); break;
    case TConv::U16: SetU16(rec, m.offset, quint16(v.toLongLong())); break;
    case TConv::I16: SetI16(rec, m.offset, qint16(v.toLongLong())); break;
    case TConv::I32: SetI32(rec, m.offset, qint32(v.toLongLong())); break;
    case TConv::Bool: {
        // The table's own "1" and "0" are known without a case-folded copy.
        const QString text = v.toString();
        SetU8(rec, m.offset, text == QLatin1String("1") ? 1 : text.isEmpty() || text == QLatin1String("0") ? 0
                                                                                      : TextToBool(text));
        break;
    }
    case TConv::Text: SetText(rec, m.offset, m.width, v.toString()); break;
    case TConv::Time: SetTime(rec, m.offset, v.toDouble()); break;
    case TConv::Double: SetDouble(rec, m.offset, v.toDouble()); break;
    case TConv::Float: SetFloat(rec, m.offset, float(v.toDouble())); break;
    case TConv::NumberText: StoreNumberText(rec, m, v.toLongLong()); break;
    }
}

// A text of a row the pass holds (UTF-8) into a record field without
// going through QString: plain ASCII is the same bytes in the code page, and
// the table's own "1" and "0" are the booleans; false for anything else.
bool StoreText(quint8 *rec, const TFieldMap &m, const QByteArray &utf8, bool asciiKept)
{
    const qsizetype n = utf8.size();
    const char *p = utf8.constData();
    if (m.conv == TConv::Bool) {
        if (n > 1 || (n == 1 && p[0] != '0' && p[0] != '1'))
            return false;
        SetU8(rec, m.offset, n == 1 && p[0] == '1' ? 1 : 0);
        return true;
    }
    if (m.conv != TConv::Text || !asciiKept)
        return false;
    const qsizetype len = std::min<qsizetype>(n, m.width);
    // The whole text is checked, even the part the cut drops. The length above counts UTF-8 bytes,
    // which equals the number of characters only for ASCII; other text is left to SetText.
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    rec[m.offset] = quint8(len);
    std::memcpy(rec + m.offset + 1, p, size_t(len));
    return true;
}

// The change of a sum, in the record's width: a count taken below 0 in a
// 16-bit field is -1, not 65535.
QVariant Change(const TFieldMap &m, const QVariant &now, const QVariant &was)
{
    // The difference is taken in 64 bits and then narrowed with its sign. A U16 field going from
    // 65535 back to 0 gives -65535, whose low 16 bits are 1, so the sum rises by 1.
    const qint64 d = now.toLongLong() - was.toLongLong();
    switch (m.conv) {
    case TConv::U8: return qint64(qint8(quint8(d)));
    case TConv::U16:
    case TConv::I16: return qint64(qint16(quint16(d)));
    case TConv::I32: return qint64(qint32(quint32(d)));
    case TConv::Double:
    case TConv::Float:
    case TConv::Time: return now.toDouble() - was.toDouble();
    default: return d;
    }
}

// Where the fields of a map are in a table, while the table keeps its
// layout: SkipField for a field the layout lacks by its field count.
constexpr int SkipField = -2;
struct TMapLayout {
    // 0 marks an entry that is not filled yet.
    quint64 layout = 0;
    QList<int> fields;
    QList<db::TFieldType> types; // of those fields in the table
    int extent = 0;
};

// Finds or builds the layout for this pair of table and map. The key is the map's address, so maps
// should be arrays that live as long as the program; another map at a reused address would get the
// old entry.
const TMapLayout &LayoutOf(const db::TDbTable &table, std::span<const TFieldMap> map)
{
    struct TKeyHash {
        size_t operator()(const std::pair<const void *, const void *> &k) const
        {
            return std::hash<const void *>()(k.first) * 31 + std::hash<const void *>()(k.second);
        }
    };
    // Node-based: the recent entries below point into it.
    static std::unordered_map<std::pair<const void *, const void *>, TMapLayout, TKeyHash> layouts;
    // Rows are read and written map after map: the last few are at hand.
    struct TRecent {
        const void *table = nullptr, *map = nullptr;
        TMapLayout *layout = nullptr;
    };
    static std::array<TRecent, 8> recent;
    // The slot comes from the map's address alone, so two maps or two tables can share one. The
    // check of both pointers below then replaces the slot, while the layout itself stays in the
    // big map.
    TRecent &r = recent[(reinterpret_cast<quintptr>(map.data()) >> 4) % recent.size()];
    if (r.table != &table || r.map != map.data()) {
        r = {&table, map.data(), &layouts[{&table, map.data()}]};
    }
    TMapLayout &l = *r.layout;
    // A changed layout ID means that field positions may have moved, so all are looked up again. A
    // table whose ID is 0 is looked up at each call.
    if (l.layout != table.LayoutId() || l.layout == 0) {
        l.layout = table.LayoutId();
        l.fields.clear();
        const int count = table.FieldCount();
        l.types.clear();
        for (const TFieldMap &m : map) {
            // With needs at 20, a table of 20 fields skips the field and one of 21 has it.
            const int field = count > m.needs ? table.FieldIndex(QLatin1StringView(m.field)) : SkipField;
            l.fields << field;
            // String is a mere filler for a negative index; ReadFields uses the type only from
            // index 0 up.
            l.types << (field >= 0 ? table.FieldType(field) : db::TFieldType::String);
        }
        l.extent = Extent(map);
    }
    return l;
}

// Several maps can be read for one row, so the image of the same buffer and row only grows:
// extents of 40 and then 90 leave 90 bytes, and a later 40 keeps them. Another buffer or row
// starts an empty image.
void RememberRead(const db::TDbTable &table, const quint8 *rec, int extent)
{
    TReadImage &image = ImageOf(table);
    if (image.rec != rec || image.id != table.RowId())
        image = TReadImage{rec, table.RowId(), {}};
    const qsizetype size = std::max(image.bytes.size(), qsizetype(extent));
    image.bytes.resize(size);
    std::memcpy(image.bytes.data(), rec, size_t(size));
}

} // namespace

// Replaces the image whole. If size is below the extent of a map, WriteFields finds the image too
// short and writes all present fields of that map.
void RememberAsRead(const db::TDbTable &table, const quint8 *rec, const quint8 *asRead, int size)
{
    TReadImage &image = ImageOf(table);
    image.rec = rec;
    image.id = table.RowId();
    image.bytes = QByteArray(reinterpret_cast<const char *>(asRead), size);
}

// The writer calls WriteFields, which queues each buffer and map in the pending list for the steps
// after the post.
void PostRow(db::TDbTable &table, TFieldWriter writer, bool append, qint32 &collisions)
{
    QList<TPendingFields> &pending = Pending()[&table];
    pending.clear();
    append ? table.Append() : table.Edit();
    // If the writer or Post throws, the edit is cancelled and the queue emptied. The image and the
    // collision counter then stay as they were.
    auto cancel = TScopeGuard([&table] {
        Pending()[&table].clear();
        table.Cancel();
    });
    writer(table);
    table.Post();
    cancel.Dismiss();
    collisions = 0;
    for (const TPendingFields &p : std::as_const(pending)) {
        const TMapLayout &l = LayoutOf(table, p.map);
        for (qsizetype i = 0; i < qsizetype(p.map.size()); ++i) {
            const TFieldMap &m = p.map[size_t(i)];
            // Read back after the post, so the buffer also gets what others booked. Read as 10 and
            // changed to 15 while the row went to 12, the sum is posted as +5 and the buffer ends
            // with 17.
            if (m.sum && l.fields.at(i) != SkipField)
                StoreValue(p.rec, m, table.ValueAt(l.fields.at(i)));
        }
        // Has to follow the sums above, or the next post would take the difference in totals for a
        // change by this program.
        RememberRead(table, p.rec, l.extent);
    }
    pending.clear();
}

void ReadFields(const db::TDbTable &table, quint8 *rec, std::span<const TFieldMap> map)
{
    const TMapLayout &l = LayoutOf(table, map);
    const db::TDbCell *cells = table.RowCells();
    const bool asciiKept = cells && CodePageKeepsAscii();
    for (qsizetype i = 0; i < l.fields.size(); ++i) {
        const int field = l.fields.at(i);
        if (field == SkipField)
            continue;
        const TFieldMap &m = map[size_t(i)];
        // Fields of a row the pass holds go straight into the record.
        if (cells && field >= 0) {
            // Cell 0 is the row ID, so field 0 is in cell 1.
            const db::TDbCell &c = cells[field + 1];
            const db::TFieldType type = l.types.at(i);
            if (type == db::TFieldType::String) {
                if (const QByteArray *text = table.TextAt(field); text && StoreText(rec, m, *text, asciiKept))
                    continue;
            } else if (type == db::TFieldType::Float ? StoreReal(rec, m, c.d) : StoreInt(rec, m, c.i)) {
                continue;
            }
        }
        StoreValue(rec, m, table.ValueAt(field));
    }
    // Taken from the converted record, not from the row, so a value narrowed on reading does not
    // look changed at the next post.
    RememberRead(table, rec, l.extent);
}

void WriteFields(db::TDbTable &table, quint8 *rec, std::span<const TFieldMap> map)
{
    const TMapLayout &l = LayoutOf(table, map);
    const quint8 *was = nullptr;
    // An appended row has nothing to compare with, so all its fields are set. The same happens in
    // an edit when the image is of another buffer or row.
    if (table.State() == db::TDbState::Edit) {
        const TReadImage &image = ImageOf(table);
        if (image.rec == rec && image.id == table.RowId() && image.bytes.size() >= l.extent)
            was = reinterpret_cast<const quint8 *>(image.bytes.constData());
    }
    for (qsizetype i = 0; i < l.fields.size(); ++i) {
        const int field = l.fields.at(i);
        if (field == SkipField)
            continue;
        const TFieldMap &m = map[size_t(i)];
        if (was) {
            // Unchanged here: the row keeps what it holds now.
            if (std::memcmp(rec + m.offset, was + m.offset, size_t(FieldBytes(m))) == 0)
                continue;
            // Different bytes can mean the same value: leftovers behind a shorter text, or 1 and 2
            // in a boolean byte, which both give "1". Such fields are not written.
            const QVariant now = RecordValue(rec, m), before = RecordValue(was, m);
            if (now == before)
                continue;
            if (m.sum) {
                table.AddValueAt(field, Change(m, now, before));
                continue;
            }
            table.SetValueAt(field, now);
        } else {
            table.SetValueAt(field, RecordValue(rec, m));
        }
    }
    // The sums are final only after Post, so the map is queued here and finished in PostRow.
    Pending()[&table] << TPendingFields{rec, map};
}

void SetTime(quint8 *rec, int off, double x)
{
    // The finite check is needed for NaN, which compares false with any limit.
    if (!std::isfinite(x) || std::fabs(x) >= 32768.0) {
        WritePackedTime(rec, off, NoTime);
        return;
    }
    TPackedTime p;
    RealToPackedTime(p, x);
    WritePackedTime(rec, off, p);
}

double GetTime(const quint8 *rec, int off) { return PackedTimeToReal(ReadPackedTime(rec, off)); }

db::TDbRowSet ReadTableFields(const db::TDbTableDef &def, std::span<const char *const> fields, const QList<qint64> *ids)
{
    db::TDbShape shape;
    shape.table = def.name;
    // Each name has to be in the definition, as the result is dereferenced unchecked.
    for (const char *name : fields)
        shape.fields << *def.field(QString::fromLatin1(name));
    shape.idField = 0;
    db::TDbRowSet rows;
    // One cell more than the fields, for the row ID in front: three fields make a width of 4.
    rows.width = int(shape.fields.size()) + 1;
    db::IDbBackend &backend = EventDatabase().Backend();
    // Null means all rows, an empty list means none; the latter returns without asking the
    // database.
    if (!ids)
        backend.readRange(shape, nullptr, {}, rows);
    else if (!ids->isEmpty())
        backend.readRowCells(shape, *ids, rows);
    return rows;
}

QString RecordText(const QByteArray &utf8, int width) { return ThroughCodePage(QString::fromUtf8(utf8), width); }

// Goes through the packed form and back, so the result has the same rounding and the same NoTime
// handling as a time read by ReadFields.
double RecordTime(double x)
{
    quint8 time[4] = {};
    SetTime(time, 0, x);
    return GetTime(time, 0);
}

// Stored as little-endian bits through memcpy, so the offset needs no alignment and the layout
// does not depend on the machine.
void SetDouble(quint8 *rec, int off, double x)
{
    quint64 bits;
    std::memcpy(&bits, &x, sizeof bits);
    qToLittleEndian(bits, rec + off);
}

double GetDouble(const quint8 *rec, int off)
{
    const quint64 bits = qFromLittleEndian<quint64>(rec + off);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

qint64 RoundedNumber(const QString &text)
{
    double x = 0;
    bool ok = PlainDecimal(text, x);
    if (!ok)
        x = text.trimmed().toDouble(&ok);
    // The limit of 2e9 keeps the result within 32 bits: "2.5" gives 3, while "3000000000" gives 0
    // like a text without a number.
    if (!ok || !std::isfinite(x) || std::fabs(x) > 2e9)
        return 0;
    return qRound64(x);
}

} // namespace vesk::tablesupport

namespace vesk {

// NextRecord gets only the kind and goes on from its current position, so fn must not move that
// position. Deleted records are read but not passed to fn.
void ForEachRecord(TRecordKind kind, const std::function<bool(qint32)> &fn)
{
    for (qint32 r = FirstRecord(kind); r > 0 && !EndOfRecords(kind); r = NextRecord(kind)) {
        ReadRecordInPlace(kind);
        if (!IsRecordDeleted(kind) && !fn(r))
            return;
    }
}

} // namespace vesk
