#pragma once
// Numbers in archive lines and format files: read rounded, and a value a
// field cannot hold is read as 0 rather than wrapped or raised.
#include <QString>
#include <QtGlobal>
#include <limits>

namespace vesk {

// Rounded to the nearest whole number; 0 for text that is no number or a
// number outside lo..hi.
qint64 ArchiveIntValue(const QString &text, qint64 lo, qint64 hi);
inline qint32 ArchiveInt32(const QString &text)
{
    return qint32(ArchiveIntValue(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

} // namespace vesk
