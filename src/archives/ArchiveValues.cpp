/*
 * Rounds text to a whole number, giving 0 when the conversion overflows or the result lies outside
 * lo..hi, limits included.
 */
#include "archives/ArchiveValues.h"

#include "foundation/Errors.h"
#include "foundation/TimeUtils.h"

namespace vesk {

qint64 ArchiveIntValue(const QString &text, qint64 lo, qint64 hi)
{
    qint64 v = 0;
    try {
        v = StrToIntRound(text);
    } catch (const EOverflow &) {
        return 0;
    }
    return v < lo || v > hi ? 0 : v;
}

} // namespace vesk
