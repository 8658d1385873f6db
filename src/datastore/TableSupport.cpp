#include "datastore/TableSupport.h"

#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "foundation/BitUtils.h"

#include "foundation/ScopeGuard.h"

#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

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

db::TDbIndexDef Primary(std::initializer_list<const char *> fields)
{
    return {QStringLiteral("id_primary"), Names(fields), true, false};
}

db::TDbIndexDef Secondary(const char *name, std::initializer_list<const char *> fields)
{
    return {QString::fromLatin1(name), Names(fields), false, true};
}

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

void UseIndex(db::TDbTable &table, const QString &index)
{
    if (table.IndexName().compare(index, Qt::CaseInsensitive) != 0)
        table.SetIndexName(index);
}

namespace {

// What a buffer held of a row when it was read or last posted.
struct TReadImage {
    const quint8 *rec = nullptr;
    qint64 id = 0;
    QByteArray bytes;
};
// The fields written by a post under way, to be remembered once it is done.
struct TPendingFields {
    quint8 *rec;
    std::span<const TFieldMap> map;
};

QHash<const db::TDbTable *, TReadImage> &Images()
{
    static QHash<const db::TDbTable *, TReadImage> images;
    return images;
}

QHash<const db::TDbTable *, QList<TPendingFields>> &Pending()
{
    static QHash<const db::TDbTable *, QList<TPendingFields>> pending;
    return pending;
}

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

void StoreValue(quint8 *rec, const TFieldMap &m, const QVariant &v)
{
    switch (m.conv) {
    case TConv::U8: SetU8(rec, m.offset, quint8(v.toLongLong())); break;
    case TConv::U16: SetU16(rec, m.offset, quint16(v.toLongLong())); break;
    case TConv::I16: SetI16(rec, m.offset, qint16(v.toLongLong())); break;
    case TConv::I32: SetI32(rec, m.offset, qint32(v.toLongLong())); break;
    case TConv::Bool: SetU8(rec, m.offset, TextToBool(v.toString())); break;
    case TConv::Text: SetText(rec, m.offset, m.width, v.toString()); break;
    case TConv::Time: SetTime(rec, m.offset, v.toDouble()); break;
    case TConv::Double: SetDouble(rec, m.offset, v.toDouble()); break;
    case TConv::Float: SetFloat(rec, m.offset, float(v.toDouble())); break;
    case TConv::NumberText: {
        const qint64 n = v.toLongLong();
        SetText(rec, m.offset, m.width, n == 0 ? QString() : QString::number(n));
        break;
    }
    }
}

// The change of a sum, in the record's width: a count taken below 0 in a
// 16-bit field is -1, not 65535.
QVariant Change(const TFieldMap &m, const QVariant &now, const QVariant &was)
{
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

void RememberRead(const db::TDbTable &table, const quint8 *rec, std::span<const TFieldMap> map)
{
    TReadImage &image = Images()[&table];
    if (image.rec != rec || image.id != table.RowId())
        image = TReadImage{rec, table.RowId(), {}};
    image.bytes = QByteArray(reinterpret_cast<const char *>(rec), std::max(int(image.bytes.size()), Extent(map)));
}

} // namespace

void PostRow(db::TDbTable &table, TFieldWriter writer, bool append, qint32 &collisions)
{
    Pending().remove(&table);
    append ? table.Append() : table.Edit();
    auto cancel = TScopeGuard([&table] {
        Pending().remove(&table);
        table.Cancel();
    });
    writer(table);
    table.Post();
    cancel.Dismiss();
    collisions = 0;
    const int count = table.FieldCount();
    for (const TPendingFields &p : Pending().take(&table)) {
        for (const TFieldMap &m : p.map)
            if (m.sum && count > m.needs)
                StoreValue(p.rec, m, table.Value(QLatin1String(m.field)));
        RememberRead(table, p.rec, p.map);
    }
}

void ReadFields(const db::TDbTable &table, quint8 *rec, std::span<const TFieldMap> map)
{
    const int count = table.FieldCount();
    for (const TFieldMap &m : map)
        if (count > m.needs)
            StoreValue(rec, m, table.Value(QLatin1String(m.field)));
    RememberRead(table, rec, map);
}

void WriteFields(db::TDbTable &table, quint8 *rec, std::span<const TFieldMap> map)
{
    const TReadImage *image = nullptr;
    if (table.State() == db::TDbState::Edit) {
        const auto it = Images().constFind(&table);
        if (it != Images().constEnd() && it->rec == rec && it->id == table.RowId() && it->bytes.size() >= Extent(map))
            image = &*it;
    }
    const int count = table.FieldCount();
    for (const TFieldMap &m : map) {
        if (count <= m.needs)
            continue;
        const QLatin1StringView field(m.field);
        const QVariant now = RecordValue(rec, m);
        if (image) {
            const QVariant was = RecordValue(reinterpret_cast<const quint8 *>(image->bytes.constData()), m);
            if (now == was)
                continue; // unchanged here: the row keeps what it holds now
            if (m.sum) {
                table.AddValue(field, Change(m, now, was));
                continue;
            }
        }
        table.SetValue(field, now);
    }
    Pending()[&table] << TPendingFields{rec, map};
}

void SetTime(quint8 *rec, int off, double x)
{
    if (!std::isfinite(x) || std::fabs(x) >= 32768.0) {
        WritePackedTime(rec, off, NoTime);
        return;
    }
    TPackedTime p;
    RealToPackedTime(p, x);
    WritePackedTime(rec, off, p);
}

double GetTime(const quint8 *rec, int off) { return PackedTimeToReal(ReadPackedTime(rec, off)); }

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
    bool ok = false;
    const double x = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(x) || std::fabs(x) > 2e9)
        return 0;
    return qRound64(x);
}

} // namespace vesk::tablesupport

namespace vesk {

void ForEachRecord(TRecordKind kind, const std::function<bool(qint32)> &fn)
{
    for (qint32 r = FirstRecord(kind); r > 0 && !EndOfRecords(kind); r = NextRecord(kind)) {
        ReadRecordInPlace(kind);
        if (!IsRecordDeleted(kind) && !fn(r))
            return;
    }
}

} // namespace vesk
