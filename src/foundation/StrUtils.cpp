/*
 * Splits, pads, searches and overwrites text for imports and fixed-column reports. ParseFields
 * leaves its pieces in the global Fields, so each parse wipes the previous one and callers must
 * read or copy what they need first. The padding routines all get their fill from RepeatChar and
 * share its limit. Most other routines return a changed copy, while the Put routines edit the
 * caller's line in place.
 */
#include "StrUtils.h"

namespace vesk {

// Each character is replaced one for one, so length and positions stay the same; a CR LF pair
// becomes two blanks and counts as 2.
QString OneLineText(const QString &text, int *count)
{
    QString line = text;
    int replaced = 0;
    for (QChar &c : line) {
        const char16_t u = c.unicode();
        // C0, DEL, C1 and the Unicode line and paragraph separators.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) {
            c = QLatin1Char(' ');
            ++replaced;
        }
    }
    if (count)
        *count = replaced;
    return line;
}

TFields Fields;

// Returns a reference into the shared store, so the text behind it changes with the next parse.
const QString &TFields::operator[](int n) const
{
    static const QString empty;
    return n >= 1 && n <= Count ? m_items[size_t(n)] : empty;
}

void TFields::clear()
{
    for (QString &s : m_items)
        s.clear();
}

void TFields::set(int n, const QString &value)
{
    if (n >= 1 && n <= Count)
        m_items[size_t(n)] = value;
}

// Quote characters only toggle the quoted state and are never copied, so a doubled quote vanishes
// too. With ; and " the line a;"b;c";d gives a, b;c and d.
int ParseFields(const QString &line, QChar separator, QChar quote)
{
    Fields.clear();
    const bool quoted = quote != QLatin1Char(' ');
    int count = 0;
    bool inQuotes = false;
    QString field;
    for (const QChar c : line) {
        if (c == separator && !inQuotes) {
            // The count goes on past the last slot, where set ignores the value.
            Fields.set(++count, field);
            field.clear();
        } else if (quoted && c == quote) {
            inQuotes = !inQuotes;
        } else {
            field += c;
        }
    }
    if (!field.isEmpty())
        Fields.set(++count, field);
    return count;
}

int ParseFieldsPlain(const QString &line, QChar separator)
{
    return ParseFields(line, separator, QLatin1Char(' '));
}

QString Spaces(int n)
{
    return RepeatChar(n, QLatin1Char(' '));
}

// The clamp lets callers pass a negative difference, which gives no fill; it also caps the padding
// added at 255 characters.
QString RepeatChar(int n, QChar c)
{
    return QString(qBound(0, n, 255), c);
}

QString PadRight(const QString &text, int width)
{
    return text + Spaces(width - int(text.size()));
}

QString PadLeft(const QString &text, int width)
{
    return Spaces(width - int(text.size())) + text;
}

QString PadRightCut(const QString &text, int width)
{
    return text.size() >= width ? text.left(qMax(width, 0)) : PadRight(text, width);
}

QString PadRightFit(const QString &text, int width)
{
    return PadRightCut(text, width);
}

// Pads on the left, yet a text that is too long still keeps its left part: "abcd" at width 2 gives
// "ab".
QString PadLeftCut(const QString &text, int width)
{
    return text.size() >= width ? text.left(qMax(width, 0)) : PadLeft(text, width);
}

QString PadLeftChar(const QString &text, QChar c, int width)
{
    return RepeatChar(width - int(text.size()), c) + text;
}

// Only the left side is filled, rounding down: "abc" at width 10 gets 3 blanks in front and none
// behind.
QString CenterStr(const QString &text, int width)
{
    return Spaces((width - int(text.size())) / 2) + text;
}

// Returns a 1-based position, or 0 when nothing is found, because indexOf gives -1. "a" in
// "banana" from 3 gives 4.
int PosFrom(const QString &pattern, const QString &text, int start)
{
    if (start < 1)
        start = 1;
    if (pattern.isEmpty())
        return start <= text.size() + 1 ? start : 0;
    return int(text.indexOf(pattern, start - 1)) + 1;
}

int LastCharPos(QChar c, const QString &text)
{
    return int(text.lastIndexOf(c)) + 1;
}

QString CopyFrom(const QString &text, int position)
{
    return text.mid(qMax(position, 1) - 1);
}

QString ReplaceAll(const QString &text, const QString &pattern, const QString &replacement)
{
    // QString::replace would insert the replacement around every character for an empty pattern.
    if (pattern.isEmpty())
        return text;
    QString result = text;
    return result.replace(pattern, replacement);
}

QString EncodeSpaces(const QString &text)
{
    return ReplaceAll(text, QStringLiteral(" "), QStringLiteral("%20"));
}

QString TrimRightSpaces(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n);
}

QString RemoveSpaces(const QString &text)
{
    QString result = text;
    return result.remove(QLatin1Char(' '));
}

// Letters outside a to z, such as accented ones, stay as they are.
QString UpperCaseAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return result;
}

// Overwrites without lengthening the line; text beyond its end is dropped.
void PutStrAt(QString &line, const QString &text, int column)
{
    if (column < 1)
        return;
    for (qsizetype i = 0; i < text.size() && column - 1 + i < line.size(); ++i)
        line[column - 1 + i] = text.at(i);
}

namespace {
void extendTo(QString &line, int length)
{
    if (line.size() < length)
        line += QString(length - line.size(), QLatin1Char(' '));
}
} // namespace

// Fills the whole field, blanking what the text leaves over: "ab" in columns 3 to 6 puts blanks in
// 5 and 6.
void PutFieldLeft(QString &line, int startColumn, int endColumn, const QString &text)
{
    if (startColumn < 1 || endColumn < startColumn)
        return;
    // One column more than the field needs, so a short line ends with a blank after it.
    extendTo(line, endColumn + 1);
    const QString field = text.left(endColumn - startColumn + 1);
    for (int col = startColumn; col <= endColumn; ++col)
        line[col - 1] = col - startColumn < field.size() ? field.at(col - startColumn) : QLatin1Char(' ');
}

// The last character lands in endColumn: "123" ending at 10 fills 8 to 10. Columns to the left are
// not blanked, and a long text runs on over them.
void PutFieldRight(QString &line, int startColumn, int endColumn, const QString &text)
{
    Q_UNUSED(startColumn);
    if (endColumn < 1)
        return;
    extendTo(line, endColumn + 1);
    // A text longer than the line before the end column loses its left part.
    const qsizetype first = qMax<qsizetype>(0, text.size() - endColumn);
    for (qsizetype i = first; i < text.size(); ++i)
        line[endColumn - text.size() + i] = text.at(i);
}

void SplitIntoList(const QString &text, QStringList &list, QChar c)
{
    QStringList pieces = text.split(c);
    // split returns at least one piece even for an empty text, so last() is valid here. Only one
    // empty piece is dropped: "a,," adds "a" and "".
    if (pieces.last().isEmpty())
        pieces.removeLast();
    list += pieces;
}

QStringList SplitString(const QString &text, QChar c)
{
    return text.split(c);
}

QString FormatPercentS(const QString &text, const QStringList &args)
{
    QString out = text;
    qsizetype at = 0;
    for (const QString &arg : args) {
        at = out.indexOf(QStringLiteral("%s"), at);
        if (at < 0)
            break;
        out.replace(at, 2, arg);
        // Continues behind the inserted argument, so a %s inside an argument is not filled by the
        // next one.
        at += arg.size();
    }
    return out;
}

} // namespace vesk
