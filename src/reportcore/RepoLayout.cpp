/*
 * Works out the grid of a text page and fits marked-up report lines to it. RepoLayout turns a body
 * size into line height and lines per page; ExpandPageBreaks takes lines per page to fill short
 * pages with blank rows. Pages must be counted on the expanded list, since filling adds rows.
 */
#include "reportcore/RepoLayout.h"

#include <QtGlobal>
#include <cmath>

namespace vesk {

int ClampCharsPerLine(int charsPerLine)
{
    return qBound(MinCharsPerLine, charsPerLine, MaxCharsPerLine);
}

bool IsSeparatorLine(const QString &line)
{
    const QChar dash = QLatin1Char('-');
    return line.size() > 10 && line.at(0) == dash && line.at(1) == dash && line.back() == dash;
}

void WidenSeparators(QStringList &lines, int charsPerLine)
{
    // A width of 10 or less gives rows too short for IsSeparatorLine, so a later call with a
    // larger width no longer widens them.
    const QString dashes(qMax(0, charsPerLine), QLatin1Char('-'));
    for (QString &line : lines)
        if (IsSeparatorLine(line))
            line = dashes;
}

TLineStyle LineStyleOf(const QString &line)
{
    if (line.size() < 3 || line.at(0) != QLatin1Char('<') || line.at(2) != QLatin1Char('>'))
        return lsPlain;
    switch (line.at(1).unicode()) {
    case 'B':
        return lsBold;
    case 'I':
        return lsItalic;
    case 'U':
        return lsUnderline;
    default:
        return lsPlain;
    }
}

QString LineStyleLetter(TLineStyle style)
{
    switch (style) {
    case lsBold:
        return QStringLiteral("B");
    case lsItalic:
        return QStringLiteral("I");
    case lsUnderline:
        return QStringLiteral("U");
    default:
        return QString();
    }
}

QStringList ExpandPageBreaks(const QStringList &lines, int linesPerPage)
{
    const int perPage = qMax(1, linesPerPage);
    // Built anew: inserting into a long list at every break would be quadratic.
    QStringList out;
    out.reserve(lines.size());
    const QString breakRow(4, QLatin1Char(' '));
    for (const QString &line : lines) {
        if (line == PageBreakMark) {
            // The break's own row is the one counted as i (1-based).
            const qsizetype i = out.size() + 1;
            // With 5 lines a page and 2 rows out, i is 3 and k is 2, so the break lands on row 5.
            // The outer modulo turns a full 5 into 0 when the break already stands last.
            const qsizetype k = (perPage - i % perPage) % perPage;
            for (qsizetype n = 0; n < k; ++n)
                out.append(QString());
            out.append(breakRow);
        } else {
            out.append(line);
        }
    }
    return out;
}

TRepoLayout RepoLayout(double bodyWidth, double bodyHeight, int charsPerLine)
{
    TRepoLayout l;
    l.CharsPerLine = ClampCharsPerLine(charsPerLine);
    l.LineHeight = bodyWidth / l.CharsPerLine * 1.625 * 1.1 * 0.85;
    l.LinesPerPage = l.LineHeight > 0 ? qMax(1, int(std::trunc(bodyHeight / l.LineHeight))) : 1;
    return l;
}

int RepoNumPages(int lineCount, int linesPerPage)
{
    // With 60 lines a page, 60 lines give 59 / 60 + 1 = 1 page and 61 give 2.
    return (lineCount - 1) / qMax(1, linesPerPage) + 1;
}

} // namespace vesk
