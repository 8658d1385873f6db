#pragma once
// The IOF control description sheet without its drawing: the column
// geometry in millimetres, the prepared rows of the sheets, where each row
// and strip lies on the pages, and the small rules the drawing follows
// (fitted text heights, the break of a text description, the symbols and
// the distance of a special-instruction row).
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vesk {

// Columns A-H are 1-8; boundary k is the left rule of column k, boundary 9
// the right edge.
struct TPiktoGeometry {
    double W = 6;        // box width
    double H = 6;        // box height
    double T = 0.65 * 6; // text height
    // Column A 0.8 W and column B 1.2 W wide (not in special-instruction rows).
    bool NarrowA = false;

    double Thin() const { return 0.05 * W; }
    double Thick() const { return 2 * Thin(); }
    double ThinH() const { return 0.05 * H; }
    double ThickH() const { return 2 * ThinH(); }
    // Pen of boundary k: thick for 1, 4, 7 and 9, thin otherwise.
    double BoundaryWidth(int k) const;
    bool ThickBoundary(int k) const { return k == 1 || k == 4 || k == 7 || k == 9; }
    // special: the row ignores the narrow column A.
    double ColumnStart(int k, bool special = false) const;
    double ColumnInner(int k, bool special = false) const;
    double ColumnX(int k, bool line) const { return line ? ColumnInner(k) : ColumnStart(k); }
    double SheetWidth() const { return ColumnInner(9, true); }
};

// One prepared row of one sheet.
struct TPikRadek {
    enum TKind : qint16 { Control = 1, Heading = 2, Special = 3 };
    // Heading styles.
    enum TStyle : qint16 { TextRow = 0, SideRules = 1, EventHeader = 2, CourseHead = 3 };
    qint16 Kind = 0;
    // Control: the point object's number; heading: the style; special: route type 1-9.
    qint16 Code = 0;
    QString Text;
    qint16 Team = -1; // -1: a course, not a class
    qint16 Leg = 0;
    qint16 TopRule = 0, BottomRule = 0; // 0 none, 1 thin, 2 thick
    quint8 TextFlag = 0;
    // Bit 0 section bracket, bit 1 heavy rule above, bit 2 heavy rule below the top edge.
    quint8 Mark = 0;
};

// Rows from 1, each with its strips from 1; a place may be empty.
class TPiktoRows {
public:
    // Grows rows and strips as needed; overwrites what the place held.
    void SetRow(int row, int strip, qint16 kind, qint16 code, const QString &text, qint16 team, qint16 leg,
                qint16 topRule, qint16 bottomRule, quint8 textFlag, quint8 mark);
    void AddRow(int row, int strip, qint16 kind, qint16 code, const QString &text, qint16 team, qint16 leg,
                qint16 topRule, qint16 bottomRule, quint8 textFlag)
    {
        SetRow(row, strip, kind, code, text, team, leg, topRule, bottomRule, textFlag, 0);
    }
    int RowCount() const { return int(m_rows.size()); }
    int StripCount(int row) const;
    // Nothing for an empty place or one outside the list.
    const TPikRadek *At(int row, int strip) const;
    void Clear() { m_rows.clear(); }

private:
    std::vector<std::vector<std::optional<TPikRadek>>> m_rows;
};

// Pages of sheets: rows stacked down the page body, strips side by side.
struct TPiktoLayout {
    TPiktoGeometry Geometry;
    double BodyWidth = 0, BodyHeight = 0;
    int RowsPerPage = 1;
    int StripsPerPage = 0;
    double LeftOffset = 0;

    // A box taller than the body still gives one row a page.
    static TPiktoLayout Make(const TPiktoGeometry &geometry, double bodyWidth, double bodyHeight);
    // The distance of the strips: 1.1 sheet widths in whole millimetres.
    double StripPitch() const;
    // Top left corner of row r on strip s, in the body coordinates of the
    // stacked pages.
    double RowX(int strip) const;
    double RowY(int row) const;
    int PageCount(int rows) const;
    // The rows whose bands meet the visible part of the pages first..last
    // (pages from 1); an empty range when first > last in the result.
    void PaintedRows(double top, double bottom, int firstPage, int lastPage, int rows, int &first,
                     int &last) const;
};

// Height of a fitted text of n characters in column 1 (A) or 2 (B), and the
// width of its cell.
double FittedTextHeight(const TPiktoGeometry &g, int column, int n, double *cellWidth = nullptr);

// A text description in column C..H: one line at H / 1.5 when it fits in
// 5.7 W; else two lines at H / 2, broken at the last blank that keeps the
// first line within 5.7 W (the second line loses its last character, the
// generator's closing blank); else one line at H / 4.
struct TDescriptionLines {
    QStringList Lines;
    double FontHeight = 0;
};
TDescriptionLines BreakDescriptionText(const TPiktoGeometry &g, const QString &text,
                                       const std::function<double(const QString &, double height)> &widthOf);

// The distance of a special-instruction row as shown: the number rounded to
// a multiple of 5; "" for route types 7 and 8.
QString SpecialRowDistance(int routeType, const QString &distance);

// A symbol of a special-instruction row: its code, column and offset in mm
// from the column's inner edge (or from its start rule when FromStart).
struct TSpecialSymbol {
    QString Code;
    int Column = 0;
    double Offset = 0;
    bool FromStart = false;
};
std::vector<TSpecialSymbol> SpecialRowSymbols(int routeType);

// The event line of a sheet from the event settings for the current stage:
// the description event name, then as the settings ask the day name, the day
// and month, the year, the stage's place and its number with its suffix.
QString DescriptionHeaderText();
// "VESK " and the major version.
QString DescriptionProductMark();

} // namespace vesk
