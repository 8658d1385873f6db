/*
 * Computes the layout of the control description sheet in millimetres, without drawing anything.
 * TPiktoGeometry places the columns of one sheet, TPiktoRows holds the prepared rows by row and
 * strip, and TPiktoLayout::Make combines a geometry with the page body to place those rows on
 * stacked pages. The free functions settle what goes into the cells: text heights, line breaks,
 * the symbols and distance of special rows, and the header line built from EventBuf and
 * CurrentStage.
 */
#include "descriptions/PiktoSheet.h"

#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/fields/EventFields.h"
#include "descriptions/Nearest.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "foundation/Errors.h"
#include "foundation/Identity.h"
#include "foundation/TimeUtils.h"

#include <QDate>

#include <cmath>

namespace vesk {

// ---- geometry

double TPiktoGeometry::BoundaryWidth(int k) const { return ThickBoundary(k) ? Thick() : Thin(); }

double TPiktoGeometry::ColumnStart(int k, bool special) const
{
    // A column starts after the boxes and rules to its left, its own rule not included. With W =
    // 6, column 4 starts at 18 + 0.6 + 0.3 + 0.3 = 19.2, and its inner edge lies behind the 0.6
    // rule at 19.8.
    double x = W * (k - 1);
    for (int j = 1; j < k; ++j)
        x += BoundaryWidth(j);
    // Moving this one start by 0.2 W narrows A and widens B by the same amount, so columns C to H
    // and the sheet width stay put.
    if (k == 2 && NarrowA && !special)
        x -= 0.2 * W;
    return x;
}

double TPiktoGeometry::ColumnInner(int k, bool special) const { return ColumnStart(k, special) + BoundaryWidth(k); }

// ---- rows

void TPiktoRows::SetRow(int row, int strip, qint16 kind, qint16 code, const QString &text, qint16 team, qint16 leg,
                        qint16 topRule, qint16 bottomRule, quint8 textFlag, quint8 mark)
{
    if (row < 1 || strip < 1)
        return;
    // Rows may arrive out of order: skipped rows get no strips and skipped strips stay empty. The
    // outer list grows before the reference to its row is taken, since growing can move the rows.
    if (int(m_rows.size()) < row)
        m_rows.resize(size_t(row));
    auto &strips = m_rows[size_t(row - 1)];
    if (int(strips.size()) < strip)
        strips.resize(size_t(strip));
    strips[size_t(strip - 1)] = TPikRadek{kind, code, text, team, leg, topRule, bottomRule, textFlag, mark};
}

int TPiktoRows::StripCount(int row) const
{
    return row >= 1 && row <= RowCount() ? int(m_rows[size_t(row - 1)].size()) : 0;
}

const TPikRadek *TPiktoRows::At(int row, int strip) const
{
    if (strip < 1 || strip > StripCount(row))
        return nullptr;
    const auto &place = m_rows[size_t(row - 1)][size_t(strip - 1)];
    // The pointer leads into the stored list, so it must not be kept across a SetRow that grows
    // the list or across Clear.
    return place ? &*place : nullptr;
}

// ---- pages

TPiktoLayout TPiktoLayout::Make(const TPiktoGeometry &geometry, double bodyWidth, double bodyHeight)
{
    TPiktoLayout l;
    l.Geometry = geometry;
    l.BodyWidth = bodyWidth;
    l.BodyHeight = bodyHeight;
    l.RowsPerPage = geometry.H > 0 ? qMax(1, int(std::trunc(bodyHeight / geometry.H))) : 1;
    const double sheet = geometry.SheetWidth() * 1.1;
    // With W = 6 a sheet is 51.9 wide and takes 57.09 with its gap, so a body of 190 holds 3
    // strips and LeftOffset is 9.365. A body narrower than that gives 0 strips, which callers must
    // expect.
    l.StripsPerPage = sheet > 0 ? qMax(0, int(std::trunc(bodyWidth / sheet))) : 0;
    l.LeftOffset = (bodyWidth - sheet * l.StripsPerPage) / 2;
    return l;
}

double TPiktoLayout::StripPitch() const { return Nearest(Geometry.SheetWidth() * 1.1); }

// The product is rounded, not the pitch, so rounding errors do not add up: at 57.09 strip 7 lies
// at 343, while six pitches of 57 would give 342.
double TPiktoLayout::RowX(int strip) const { return Nearest(Geometry.SheetWidth() * 1.1 * (strip - 1)) + LeftOffset; }

double TPiktoLayout::RowY(int row) const
{
    // With 46 rows a page, H = 6 and a body height of 277, row 47 is the first of page 2 and lies
    // at 0.2 + 277 = 277.2.
    const int page = (row - 1) / RowsPerPage;
    return ((row - 1) % RowsPerPage) * Geometry.H + 0.2 + page * BodyHeight;
}

int TPiktoLayout::PageCount(int rows) const { return (rows - 1) / RowsPerPage + 1; }

void TPiktoLayout::PaintedRows(double top, double bottom, int firstPage, int lastPage, int rows, int &first,
                               int &last) const
{
    const double h = Geometry.H > 0 ? Geometry.H : 1;
    first = int(std::trunc((top - (firstPage - 1) * BodyHeight) / h)) + (firstPage - 1) * RowsPerPage + 1;
    // Both ends are held to the rows of their pages. If top falls into the unused space below a
    // page's last row, first comes out greater than last and nothing is painted.
    first = qMax(first, (firstPage - 1) * RowsPerPage + 1);
    last = int(std::trunc((bottom - (lastPage - 1) * BodyHeight) / h)) + (lastPage - 1) * RowsPerPage + 1;
    last = qMin(qMin(last, lastPage * RowsPerPage), rows);
}

// ---- cells

double FittedTextHeight(const TPiktoGeometry &g, int column, int n, double *cellWidth)
{
    double w = g.W, h = g.T;
    if (g.NarrowA && column == 1) {
        w = 0.8 * g.W;
    } else if (g.NarrowA && column == 2) {
        w = 1.2 * g.W;
        h = 1.2 * g.T;
    }
    if (cellWidth)
        *cellWidth = w;
    // One or two characters get the full height h, since the divisor does not drop below 2. Three
    // characters give 2h / 2.5 = 0.8h, so longer text shrinks to stay within the cell.
    return 2 * h / qMax(n - 0.5, 2.0);
}

TDescriptionLines BreakDescriptionText(const TPiktoGeometry &g, const QString &text,
                                       const std::function<double(const QString &, double height)> &widthOf)
{
    const double room = 5.7 * g.W;
    if (room > widthOf(text, g.H / 1.5))
        return {{text}, g.H / 1.5};
    int accepted = -1;
    // Tries ever longer beginnings and stops at the first that is too wide, so accepted is the
    // last blank that fits.
    for (int p = text.indexOf(QLatin1Char(' ')); p >= 0; p = text.indexOf(QLatin1Char(' '), p + 1)) {
        if (widthOf(text.left(p), g.H / 2) > room)
            break;
        accepted = p;
    }
    if (accepted < 0)
        return {{text}, g.H / 4};
    QString second = text.mid(accepted + 1);
    // Relies on the text ending in a blank. If that closing blank is itself the break, second is
    // already empty and chop does nothing.
    second.chop(1);
    return {{text.left(accepted), second}, g.H / 2};
}

QString SpecialRowDistance(int routeType, const QString &distance)
{
    if (routeType == 7 || routeType == 8)
        return QString();
    double d = 0;
    try {
        d = StrToReal(distance.trimmed());
    } catch (const EVeskError &) {
        d = 0;
    }
    // 123 gives 24.6, rounded to 25 and shown as "125". Text that is no number shows "0".
    return QString::number(qint64(Nearest(d / 5)) * 5);
}

std::vector<TSpecialSymbol> SpecialRowSymbols(int t)
{
    std::vector<TSpecialSymbol> s;
    const auto add = [&s](const char *code, int column, double offset, bool fromStart = false) {
        s.push_back({QString::fromLatin1(code), column, offset, fromStart});
    };
    // The symbols are added from left to right. Type 1, for example, gives 602, 603 in columns 2
    // to 6, 603.2 and 604; type 3 leaves columns 3 to 6 empty, and type 4 has nothing in column 8.
    if (t != 9)
        add("602", 1, -1);
    add(t == 2 ? "603.1" : (t == 3 || t == 7 || t == 8) ? "603.3" : "603", 2, -1);
    if (t == 7) {
        add("606.1", 4, 0);
        add("606.2", 5, -1, true);
    } else if (t == 8) {
        add("606.3", 3, 2);
        add("606.4", 4, 0);
        add("606.4", 5, -1);
        add("606.5", 6, -2);
    } else if (t != 3) {
        for (int k = 3; k <= 6; ++k)
            add("603", k, -1);
    }
    add((t == 3 || t == 7 || t == 8) ? "603.4" : "603.2", 7, -1);
    if (t == 5 || t == 9)
        add("601.2", 8, -1);
    else if (t == 6 || t == 7 || t == 8)
        add("602", 8, -1);
    else if (t == 1 || t == 2 || t == 3)
        add("604", 8, -1);
    return s;
}

QString DescriptionHeaderText()
{
    namespace E = EventField;
    // The stage is held to 1..10 because it selects the stage's date and place in the event
    // record.
    const int stage = qBound(1, CurrentStage, 10);
    const quint8 *e = EventBuf;
    const int day = GetU16(e, E::StageDates(stage)), month = GetU16(e, E::StageDates(stage) + 2),
              year = GetU16(e, E::StageDates(stage) + 4);
    QString text = GetText(e, E::DescrEventName, 35);
    const QDate date(year, month, day);
    // An invalid date drops just the day name; the day and month below are printed from the stored
    // numbers.
    if (e[E::DescrDayOfWeek] == 1 && date.isValid())
        text += QLatin1Char(' ') + GetDayNameShort(date);
    else if (e[E::DescrDayOfWeek] == 2 && date.isValid())
        text += QLatin1Char(' ') + GetDayName(date);
    if (e[E::DescrShowDay])
        text += QStringLiteral(" %1.%2.").arg(day).arg(month);
    if (e[E::DescrShowYear])
        text += QString::number(year);
    // The places are one text separated by "|". A stage without an entry there adds only the
    // blank.
    if (e[E::DescrShowPlace])
        text += QLatin1Char(' ') + GetText(e, E::StagePlaces, 99).split(QLatin1Char('|')).value(stage - 1);
    if (e[E::DescrShowStageNo])
        text += QLatin1Char(' ') + QString::number(stage) + GetText(e, E::DescrStageTitle, 10);
    return text;
}

// Integer division drops the last two digits, so a ProgramVersion of 345 would show as 3.
QString DescriptionProductMark() { return QStringLiteral("VESK ") + QString::number(ProgramVersion / 100); }

} // namespace vesk
