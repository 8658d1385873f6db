#pragma once
// Reading and writing the fields of a record buffer at their byte offsets:
// little-endian numbers, six-byte reals, 4-byte floats and short strings
// (a length byte followed by the characters in the 8-bit code page).
#include "datastore/DataV.h"
#include "foundation/Real48.h"
#include "platform/CodePage.h"

#include <QString>
#include <QtGlobal>
#include <cstring>
#include <vector>

namespace vesk {

inline quint8 GetU8(const quint8 *rec, int off) { return rec[off]; }
inline void SetU8(quint8 *rec, int off, quint8 v) { rec[off] = v; }
inline qint8 GetI8(const quint8 *rec, int off) { return qint8(rec[off]); }

inline quint16 GetU16(const quint8 *rec, int off)
{
    return quint16(rec[off] | rec[off + 1] << 8);
}
inline void SetU16(quint8 *rec, int off, quint16 v)
{
    rec[off] = quint8(v & 0xFF);
    rec[off + 1] = quint8(v >> 8);
}
inline qint16 GetI16(const quint8 *rec, int off) { return qint16(GetU16(rec, off)); }
inline void SetI16(quint8 *rec, int off, qint16 v) { SetU16(rec, off, quint16(v)); }

inline quint32 GetU32(const quint8 *rec, int off)
{
    return quint32(rec[off]) | quint32(rec[off + 1]) << 8 | quint32(rec[off + 2]) << 16
        | quint32(rec[off + 3]) << 24;
}
inline void SetU32(quint8 *rec, int off, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        rec[off + i] = quint8(v >> (8 * i));
}
inline qint32 GetI32(const quint8 *rec, int off) { return qint32(GetU32(rec, off)); }
inline void SetI32(quint8 *rec, int off, qint32 v) { SetU32(rec, off, quint32(v)); }

inline float GetFloat(const quint8 *rec, int off)
{
    const quint32 bits = GetU32(rec, off);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline void SetFloat(quint8 *rec, int off, float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    SetU32(rec, off, bits);
}

inline double GetReal(const quint8 *rec, int off)
{
    Real48 r;
    std::memcpy(r.data(), rec + off, r.size());
    return Real48ToFloat(r);
}
// Raises EOverflow for values the six-byte real cannot hold.
inline void SetReal(quint8 *rec, int off, double v)
{
    const Real48 r = FloatToReal48(v);
    std::memcpy(rec + off, r.data(), r.size());
}

// A short string of at most maxLen characters at off (length byte first). A
// damaged length byte is read as maxLen, never past the field.
inline QString GetText(const quint8 *rec, int off, int maxLen)
{
    const int len = qMin(int(rec[off]), maxLen);
    return FromCodePage(QByteArray(reinterpret_cast<const char *>(rec + off + 1), len));
}
// The watch of a running import (ImportTexts.h), which counts what SetText
// cuts or cannot convert; none outside imports.
class TImportTextWatch;
extern thread_local TImportTextWatch *ImportTextWatchNow;
void CountImportedText(const QString &text, const QByteArray &bytes, int maxLen);

// Cuts the text to maxLen bytes; the bytes after the new length are left.
inline void SetText(quint8 *rec, int off, int maxLen, const QString &text)
{
    QByteArray bytes = ToCodePage(text);
    if (ImportTextWatchNow)
        CountImportedText(text, bytes, maxLen);
    if (bytes.size() > maxLen)
        bytes.truncate(qMax(maxLen, 0));
    rec[off] = quint8(bytes.size());
    std::memcpy(rec + off + 1, bytes.constData(), size_t(bytes.size()));
}

// Keeps a kind's buffer, its full record number and the position of its typed
// file as they were for the lifetime of the object: for helpers that look a
// record up without disturbing the caller's current record.
class TKeepBuffer {
public:
    explicit TKeepBuffer(TRecordKind kind)
        : m_kind(kind), m_buf(RecordBuffer(kind)), m_copy(m_buf, m_buf + RecordSizeOf(kind)),
          m_typed(!IsTableKind(kind) && RecordFile(kind).IsOpen()),
          m_pos(m_typed ? CurrentRecordNo(kind) : 0), m_id(GetRecordId(kind)) {}
    ~TKeepBuffer()
    {
        std::memcpy(m_buf, m_copy.data(), m_copy.size());
        // The 16-bit header alone cannot bring back a number above 32767.
        SetRecordId(m_kind, m_id);
        if (m_typed && RecordFile(m_kind).IsOpen())
            RecordFile(m_kind).Seek(m_pos - 1);
    }
    TKeepBuffer(const TKeepBuffer &) = delete;
    TKeepBuffer &operator=(const TKeepBuffer &) = delete;

private:
    TRecordKind m_kind;
    quint8 *m_buf;
    std::vector<quint8> m_copy;
    bool m_typed;
    qint32 m_pos;
    qint32 m_id;
};

} // namespace vesk
