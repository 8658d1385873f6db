#include "platform/db/DbCollation.h"

#include <QChar>

#include <vector>

namespace vesk::db {
namespace {

struct Weight {
    unsigned primary;
    unsigned secondary;
};

// Reads one code point; a broken sequence yields its first byte, so any byte
// string still has a total order.
char32_t NextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    unsigned c = *p++;
    if (c < 0x80)
        return c;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more == 0 || end - p < more)
        return 0xDC00 + c;
    char32_t cp = c & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0xDC00 + c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += more;
    return cp;
}

constexpr unsigned LetterBase = 1000;
unsigned LetterWeight(char32_t lower) { return LetterBase + (lower - U'a') * 4; }

Weight ComputeWeight(char32_t cp)
{
    const char32_t lower = QChar::toLower(cp);
    switch (lower) {
    case U'č': return {LetterWeight(U'c') + 2, 0};
    case U'ř': return {LetterWeight(U'r') + 2, 0};
    case U'š': return {LetterWeight(U's') + 2, 0};
    case U'ž': return {LetterWeight(U'z') + 2, 0};
    default: break;
    }
    if (lower <= 0xFFFF && QChar::decompositionTag(lower) == QChar::Canonical) {
        const QString d = QChar(char16_t(lower)).decomposition();
        const char32_t base = d.isEmpty() ? lower : QChar::toLower(char32_t(d.at(0).unicode()));
        if (base >= U'a' && base <= U'z')
            return {LetterWeight(base), unsigned(lower)};
    }
    return {0x10000 + unsigned(lower), 0};
}

// The letters with accents are looked up in a table made once: working out
// a decomposition makes a string, and a sort compares many names.
constexpr char32_t TableEnd = 0x2000; // the Latin letters with their accents lie below
const std::vector<Weight> &WeightTable()
{
    static const std::vector<Weight> table = [] {
        std::vector<Weight> t(TableEnd - 0x80);
        for (char32_t cp = 0x80; cp < TableEnd; ++cp)
            t[cp - 0x80] = ComputeWeight(cp);
        return t;
    }();
    return table;
}

Weight WeightOf(char32_t cp)
{
    if (cp < 0x80) {
        if (cp >= U'A' && cp <= U'Z')
            cp += 32;
        if (cp >= U'a' && cp <= U'z')
            return {LetterWeight(cp), 0};
        if (cp >= U'0' && cp <= U'9')
            return {500 + unsigned(cp - U'0'), 0};
        return {unsigned(cp), 0};
    }
    if (cp < TableEnd)
        return WeightTable()[cp - 0x80];
    return ComputeWeight(cp);
}

// Walks a text as weights; "ch" is one letter between h and i.
class Walker {
public:
    Walker(const char *s, int len)
        : m_p(reinterpret_cast<const unsigned char *>(s)), m_end(m_p + len)
    {
    }
    bool next(Weight &w)
    {
        if (m_p >= m_end)
            return false;
        const char32_t cp = NextCodePoint(m_p, m_end);
        w = WeightOf(cp);
        if (w.primary == LetterWeight(U'c') && w.secondary == 0 && m_p < m_end && (*m_p | 0x20) == 'h') {
            ++m_p;
            w = {LetterWeight(U'h') + 2, 0};
        }
        return true;
    }

private:
    const unsigned char *m_p;
    const unsigned char *m_end;
};

int ComparePass(const char *a, int lenA, const char *b, int lenB, bool secondary)
{
    Walker wa(a, lenA), wb(b, lenB);
    Weight x{}, y{};
    for (;;) {
        const bool ha = wa.next(x);
        const bool hb = wb.next(y);
        if (!ha || !hb)
            return ha ? 1 : hb ? -1 : 0;
        const unsigned u = secondary ? x.secondary : x.primary;
        const unsigned v = secondary ? y.secondary : y.primary;
        if (u != v)
            return u < v ? -1 : 1;
    }
}

} // namespace

int CompareCzechNoCase(const char *a, int lenA, const char *b, int lenB)
{
    const int primary = ComparePass(a, lenA, b, lenB, false);
    return primary != 0 ? primary : ComparePass(a, lenA, b, lenB, true);
}

QByteArray CzechNoCaseSortKey(const QString &text)
{
    // Three bytes per weight, each weight one up so that the zero separator
    // sorts a shorter text first; the accents follow the letters.
    const QByteArray u = text.toUtf8();
    QByteArray key;
    key.reserve(u.size() * 6 + 3);
    const auto put = [&key](unsigned w) {
        ++w;
        key.append(char((w >> 16) & 0xFF)).append(char((w >> 8) & 0xFF)).append(char(w & 0xFF));
    };
    for (const bool secondary : {false, true}) {
        Walker walk(u.constData(), int(u.size()));
        Weight w{};
        while (walk.next(w))
            put(secondary ? w.secondary : w.primary);
        if (!secondary)
            key.append(3, '\0');
    }
    return key;
}

int CompareCzechNoCase(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return CompareCzechNoCase(x.constData(), int(x.size()), y.constData(), int(y.size()));
}

} // namespace vesk::db
