#pragma once
// How the translation table's cells are trimmed. The reader and the tool that
// writes the table at build time share it, so a key the tool writes is the key
// a lookup finds.
#include <QString>

namespace vesk {

// Blanks and control characters off both ends.
inline QString TrimLangCell(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

} // namespace vesk
