#pragma once
// The markup of report lines and their layout on pages of a fixed pitch: page
// breaks, separators, style marks, lines per page and the number of pages.
#include <QString>
#include <QStringList>

namespace vesk {

// A line that is exactly this ends its page.
inline const QString PageBreakMark = QStringLiteral("<FF>");

// Limits of a text page: a label printer or a broken setting must not give a
// page without a line or a line without a character.
constexpr int MinCharsPerLine = 2;
constexpr int MaxCharsPerLine = 255;
constexpr double MinBodySizeMM = 10.0;

int ClampCharsPerLine(int charsPerLine);

// Longer than 10 characters with "-" first, second and last.
bool IsSeparatorLine(const QString &line);
// Every separator line becomes exactly charsPerLine dashes.
void WidenSeparators(QStringList &lines, int charsPerLine);

// 0 plain, 1 "<B>" bold, 2 "<I>" italic, 3 "<U>" underlined; only a mark at
// the very start counts and its three characters are not shown.
enum TLineStyle { lsPlain = 0, lsBold = 1, lsItalic = 2, lsUnderline = 3 };
TLineStyle LineStyleOf(const QString &line);
// The tag letter of a style ("B", "I", "U"), "" for plain.
QString LineStyleLetter(TLineStyle style);

// Each "<FF>" becomes four blanks and stands last on its page: blank rows are
// put before it to fill the page. linesPerPage below 1 counts as 1.
QStringList ExpandPageBreaks(const QStringList &lines, int linesPerPage);

struct TRepoLayout {
    int CharsPerLine = MinCharsPerLine;
    int LinesPerPage = 1;
    double LineHeight = 0; // mm
};
// Rows of the text view on a body of that size (mm): the line height follows
// the pitch of a fixed-width font; at least one line on a page.
TRepoLayout RepoLayout(double bodyWidth, double bodyHeight, int charsPerLine);
// (count - 1) div linesPerPage + 1: an empty report has one page.
int RepoNumPages(int lineCount, int linesPerPage);

} // namespace vesk
