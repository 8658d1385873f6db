#include "datastore/TableSupport.h"

#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "foundation/BitUtils.h"

#include <QtEndian>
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

void ReindexTable(db::TDbTable &table)
{
    const bool wasExclusive = table.Exclusive();
    table.Close();
    table.SetExclusive(true);
    table.SetIndexName(QStringLiteral("id_primary"));
    table.Open();
    try {
        table.RebuildIndexes();
    } catch (...) {
        table.Close();
        table.SetExclusive(wasExclusive);
        table.Open();
        throw;
    }
    table.Close();
    table.SetExclusive(wasExclusive);
    table.Open();
}

void UseIndex(db::TDbTable &table, const QString &index)
{
    if (table.IndexName().compare(index, Qt::CaseInsensitive) != 0)
        table.SetIndexName(index);
}

void PostRow(db::TDbTable &table, TFieldWriter writer, bool append, qint32 &collisions)
{
    append ? table.Append() : table.Edit();
    try {
        writer(table);
        table.Post();
    } catch (...) {
        table.Cancel();
        throw;
    }
    collisions = 0;
}

void ReadFields(const db::TDbTable &table, quint8 *rec, std::span<const TFieldMap> map)
{
    const int count = table.FieldCount();
    for (const TFieldMap &m : map) {
        if (count <= m.needs)
            continue;
        const QVariant v = table.Value(QLatin1String(m.field));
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
}

void WriteFields(db::TDbTable &table, const quint8 *rec, std::span<const TFieldMap> map)
{
    const int count = table.FieldCount();
    for (const TFieldMap &m : map) {
        if (count <= m.needs)
            continue;
        const QLatin1StringView field(m.field);
        switch (m.conv) {
        case TConv::U8: table.SetValue(field, GetU8(rec, m.offset)); break;
        case TConv::U16: table.SetValue(field, GetU16(rec, m.offset)); break;
        case TConv::I16: table.SetValue(field, GetI16(rec, m.offset)); break;
        case TConv::I32: table.SetValue(field, GetI32(rec, m.offset)); break;
        case TConv::Bool: table.SetValue(field, BoolToText(GetU8(rec, m.offset) != 0)); break;
        case TConv::Text: table.SetValue(field, GetText(rec, m.offset, m.width)); break;
        case TConv::Time: table.SetValue(field, GetTime(rec, m.offset)); break;
        case TConv::Double: table.SetValue(field, GetDouble(rec, m.offset)); break;
        case TConv::Float: table.SetValue(field, double(GetFloat(rec, m.offset))); break;
        case TConv::NumberText: table.SetValue(field, RoundedNumber(GetText(rec, m.offset, m.width))); break;
        }
    }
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
