/*
 * Finds attributes and elements by searching for their literal text, with PosFrom giving a 1-based
 * position or 0 for nothing found. The element functions build on each other: GetNextXmlElement
 * skips the first tag, GetXmlElementAt reads the name of the tag it meets, and GetXmlElement cuts
 * the element out. They hand back a position, so a caller can walk through siblings. Output
 * strings are cleared before the text is read, so they must not be the same object as the text.
 */
#include "TagReader.h"

#include "Errors.h"
#include "StrUtils.h"
#include "TimeUtils.h"

namespace vesk {

namespace {
// Characters from position first through last (1-based, inclusive).
QString span(const QString &text, int first, int last)
{
    // QString counts from 0, hence first - 1 below; an end before the start gives an empty string.
    if (first < 1)
        first = 1;
    return last < first ? QString() : text.mid(first - 1, last - first + 1);
}
} // namespace

// Returns the characters between the quotes as written, without decoding entities. An absent
// attribute, an empty one and one without a closing quote all give an empty string.
QString GetXmlAttr(const QString &text, const QString &name)
{
    const QString opening = name + QStringLiteral("=\"");
    const int p = PosFrom(opening, text, 1);
    if (p == 0)
        return QString();
    const int start = p + int(opening.size());
    const int q = PosFrom(QStringLiteral("\""), text, start);
    return q == 0 ? QString() : span(text, start, q - 1);
}

QString GetXmlTagAttr(const QString &text, const QString &tag, const QString &name)
{
    // The space after the name keeps a search for "a" from stopping at "<ab ". The text is then
    // cut at the next ">", so attributes of later tags are not found.
    const int p = PosFrom(QLatin1Char('<') + tag + QLatin1Char(' '), text, 1);
    if (p == 0)
        return QString();
    const int q = PosFrom(QStringLiteral(">"), text, p + 1);
    if (q == 0)
        return QString();
    return GetXmlAttr(span(text, p, q - 1), name);
}

qint32 GetXmlAttrInt(const QString &text, const QString &name)
{
    const QString value = GetXmlAttr(text, name);
    if (value.isEmpty())
        return 0;
    bool ok = false;
    const qint32 n = value.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    return n;
}

double GetXmlAttrReal(const QString &text, const QString &name)
{
    return StrToReal(GetXmlAttr(text, name));
}

int GetXmlElement(const QString &text, const QString &tag, QString &out, bool innerOnly, int start)
{
    out.clear();
    const int plain = PosFrom(QLatin1Char('<') + tag + QLatin1Char('>'), text, start);
    const int withAttrs = PosFrom(QLatin1Char('<') + tag + QLatin1Char(' '), text, start);
    if (plain == 0 && withAttrs == 0)
        return 0;
    // Takes the earlier of the two forms, or the only one present.
    const int s = plain == 0 ? withAttrs : withAttrs == 0 ? plain : qMin(plain, withAttrs);
    const int e = PosFrom(QStringLiteral(">"), text, s + 1);
    if (e == 0)
        return 0;
    // e is 1-based, so index e - 2 is the character just before ">".
    if (text.at(e - 2) == QLatin1Char('/')) { // empty element
        if (!innerOnly)
            out = span(text, s, e);
        return e + 1;
    }
    int innerEnd = 0;
    int elementEnd = 0;
    int result = 0;
    // The end tag is found by its name and ">" alone, so a child whose name
    // ends in the same letters ends the element early; callers rely on this.
    if (const int c = PosFrom(tag + QLatin1Char('>'), text, e + 1); c != 0) {
        // c is where the name in the end tag starts, so "</" takes the two places before it and
        // the content ends at c - 3. For "<a>x</a>" e is 3 and c is 7: the content is position 4,
        // and the element ends at 8, which is also returned.
        innerEnd = c - 3;
        elementEnd = c + int(tag.size());
        result = elementEnd;
    } else if (const int c2 = PosFrom(QStringLiteral("/>"), text, e + 1); c2 != 0) {
        // Without an end tag the element reaches to the next "/>".
        innerEnd = c2 - 1;
        elementEnd = c2 + 1;
        result = c2 + 2;
    } else {
        return 0;
    }
    out = innerOnly ? span(text, e + 1, innerEnd) : span(text, s, elementEnd);
    return result;
}

int GetXmlElementText(const QString &text, const QString &tag, QString &out)
{
    return GetXmlElement(text, tag, out, true, 1);
}

int GetXmlElementAt(const QString &text, QString &tagName, QString &out, int start)
{
    tagName.clear();
    out.clear();
    const int p = PosFrom(QStringLiteral("<"), text, start);
    if (p == 0)
        return 0;
    // The name also ends at ">" or "/", so that elements without attributes
    // are found too.
    int q = p;
    // p is 1-based, so index p is the first character after "<". For "<ab c" the loop stops at
    // index 3, which is also the 1-based position of "b", the end of the name.
    while (q < text.size()) {
        const QChar c = text.at(q);
        if (c == QLatin1Char(' ') || c == QLatin1Char('>') || c == QLatin1Char('/'))
            break;
        ++q;
    }
    tagName = span(text, p + 1, q);
    // A closing tag has "/" right after "<" and so an empty name; a walk over children therefore
    // stops at the end tag of their parent.
    if (tagName.isEmpty())
        return 0;
    return GetXmlElement(text, tagName, out, false, p);
}

// Returns the position after the ">" of the first tag, ignoring any ">" inside double quotes: for
// <a b="x>y"><c/> it is 12, where "<c/>" begins. Without a complete tag it is one past the end of
// the text.
int FindXmlTagEnd(const QString &text)
{
    const int p = PosFrom(QStringLiteral("<"), text, 1);
    const int end = int(text.size()) + 1;
    if (p == 0)
        return end;
    bool inQuotes = false;
    for (int i = p + 1; i <= text.size(); ++i) {
        const QChar c = text.at(i - 1);
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (!inQuotes && c == QLatin1Char('>'))
            return i + 1;
    }
    return end;
}

int GetNextXmlElement(const QString &text, QString &tagName, QString &out)
{
    // From right after the first tag: a child that follows it without a gap
    // must not be skipped.
    return GetXmlElementAt(text, tagName, out, FindXmlTagEnd(text));
}

} // namespace vesk
