#pragma once
// The five bytes that begin every event record: a deleted mark, two zero
// bytes and the signed 16-bit record number, little-endian.
#include <QtGlobal>

namespace vesk {

constexpr int RecordHeaderSize = 5;

inline void SetHeaderDeleted(quint8 *record) { record[0] = 1; }

// Only 1 marks a record deleted; any other value is a live record.
inline bool HeaderIsDeleted(const quint8 *record) { return record[0] == 1; }

inline void SetHeaderRecordNo(quint8 *record, qint16 number)
{
    const quint16 u = quint16(number);
    record[3] = quint8(u & 0xFF);
    record[4] = quint8(u >> 8);
}

inline qint16 GetHeaderRecordNo(const quint8 *record)
{
    return qint16(quint16(record[3]) | quint16(record[4]) << 8);
}

} // namespace vesk
