/*
 * Lays out and draws punch cards, from the items of a print list down to single pins. CardRequests
 * turns the items into one request per card, LoadCardRequest loads the course of a request,
 * CurrentCourseCard takes the controls and title from CurrentCourse, and DrawCard draws them on a
 * TCardCanvas. MakeCardLayout and the small functions after it decide how many cards a page holds
 * and where each goes. Side 0 and side 1 of a card mirror each other from left to right, and grid,
 * numbers, codes and pins have to follow the same mirroring. Measures are in millimetres until
 * TPainterCardCanvas scales them to pixels.
 */
#include "descriptions/PunchCards.h"

#include "courses/CourseSelection.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "descriptions/DescriptionSets.h"
#include "descriptions/Nearest.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vesk {

namespace E = EventField;

TCardSettings ReadCardSettings()
{
    TCardSettings c;
    const quint8 *e = EventBuf;
    c.Fields = GetU16(e, E::CardFields);
    c.FieldsPerRow = GetU16(e, E::CardFieldsPerRow);
    c.Width = GetI16(e, E::CardWidth);
    c.Height = GetI16(e, E::CardHeight);
    // An unset size would leave the card without any area and the layout without slots, so 0 is
    // replaced by 20 x 10.
    if (c.Width == 0)
        c.Width = 20;
    if (c.Height == 0)
        c.Height = 10;
    c.LeftToRight = GetU16(e, E::CardHorzOrientation) == 0;
    c.TopToBottom = GetU16(e, E::CardVertOrientation) == 0;
    // DrawCard draws both sides for 0, side 0 alone for 1 and side 1 alone for 2.
    c.Pages = GetU16(e, E::CardPages);
    const quint16 show = GetU16(e, E::CardShowFlags);
    c.ShowNumbers = show & 0x1;
    c.ShowCodes = show & 0x2;
    return c;
}

bool CardFoldAcross(const TCardSettings &card, double bodyWidth)
{
    const double w = card.Width * 1.1;
    // Decides where the second side goes: beside the first when an even number of cards fits
    // across the body, below it when the number is odd. With a body of 190, width 60 fits twice
    // and folds across, width 100 fits once and folds down. A card too wide to fit counts as 0,
    // which is even.
    const int n = w > 0 ? int(std::trunc(bodyWidth / w)) : 0;
    return n % 2 == 0;
}

TCardLayout MakeCardLayout(const TCardSettings &card, double bodyWidth, double bodyHeight)
{
    TCardLayout l;
    l.FoldAcross = CardFoldAcross(card, bodyWidth);
    // A slot doubles in one direction only, and only when both sides are printed. Cards of 20 x 10
    // folded across need slots of 44 x 10. With the 1.1 spacing, a body of 190 x 277 holds 3 per
    // row and 25 per column.
    l.SlotHeight = card.Pages == 0 && !l.FoldAcross ? 2 * card.Height * 1.1 : card.Height;
    l.SlotWidth = card.Pages == 0 && l.FoldAcross ? 2 * card.Width * 1.1 : card.Width;
    l.PerRow = l.SlotWidth > 0 ? qMax(0, int(std::trunc(bodyWidth / (l.SlotWidth * 1.1)))) : 0;
    l.PerColumn = l.SlotHeight > 0 ? qMax(0, int(std::trunc(bodyHeight / (l.SlotHeight * 1.1)))) : 0;
    return l;
}

int CardPageCount(const TCardLayout &layout, int n)
{
    const int p = layout.PerPage();
    // 0 means that no card fits the page. With 75 cards a page, 75 cards need one page and 76 need
    // two.
    return p == 0 ? 0 : (n - 1) / p + 1;
}

int CardNumberAt(const TCardLayout &layout, int page, int row, int column)
{
    // Numbers run along the row, then down, then to the next page: with 3 per row and 25 per
    // column, page 2, row 1, column 2 is card 3 * 25 + 2 = 77. On the last page the result can
    // exceed the number of cards.
    return layout.PerRow * ((page - 1) * layout.PerColumn + row - 1) + column;
}

void CardOrigin(const TCardLayout &layout, double bodyHeight, int page, int row, int column, double &x, double &y)
{
    x = (column - 1) * layout.SlotWidth * 1.1 + layout.SlotWidth * 0.05;
    // The tenth of a slot left free at the top gives room for the title, which DrawCard puts above
    // the card's own top edge.
    y = (page - 1) * bodyHeight + layout.SlotHeight * 0.1 + (row - 1) * layout.SlotHeight * 1.1;
}

// Rounds up, so 27 fields at 10 per row make 3 rows, the last one partly used.
int CardGridRows(const TCardSettings &card) { return (card.Fields - 1) / qMax(1, card.FieldsPerRow) + 1; }

void CardFieldPlace(const TCardSettings &card, int s, int side, int &column, int &row)
{
    const int C = qMax(1, card.FieldsPerRow), R = CardGridRows(card);
    const int c = (s - 1) % C;
    // True when the fields run left to right and this is side 1, or when they run right to left
    // and this is side 0. With 10 columns running left to right, field 3 is in column 2 on side 0
    // and in column 7 on side 1. The row is the same on both sides.
    const bool fromRight = int(card.LeftToRight) == side;
    column = fromRight ? C - 1 - c : c;
    row = card.TopToBottom ? (s - 1) / C : R - 1 - (s - 1) / C;
}

bool EmitPosition(int code, int side, int &column, int &row)
{
    // The shifts make the codes skip the places that DrawCardGrid uses otherwise: the four corner
    // circles and the box of 3 x 2 cells in the middle. Code 38 gives k = 8 and code 39 gives k =
    // 10, so the corner at k = 9 stays free.
    const auto in = [code](int a, int b) { return code >= a && code <= b; };
    int shift = -1;
    if (in(31, 38) || code == 67 || code == 87 || code == 88)
        shift = 1;
    else if (in(39, 65) || code == 85 || in(95, 97) || in(105, 168))
        shift = 2;
    else if (in(69, 84) || in(90, 94) || in(100, 104))
        shift = 0;
    else if (in(169, 176))
        shift = 3;
    // Codes below 31 or above 176, and 66, 68, 86, 89, 98 and 99, have no place; column and row
    // are then left as they were.
    if (shift < 0)
        return false;
    const int k = code + shift - 31;
    // k counts upwards from the bottom row, ten to a column. Code 100 gives k = 69, which is row
    // 0, in column 8 on side 0 and column 6 on side 1.
    column = side == 0 ? 14 - k / 10 : k / 10;
    row = 9 - k % 10;
    return true;
}

std::array<bool, PunchPinCount> ExamplePattern(int number)
{
    // Each pin is written as row and column digits: 42 is row 4, column 2, stored at index 3 *
    // PunchGrid + 1. Numbers outside 31..36 get no pins.
    static const std::vector<std::vector<int>> pins = {
        {22, 24, 42, 44},                 // 31
        {11, 13, 15, 31, 51, 53, 55},     // 32
        {15, 33, 51},                     // 33
        {11, 31, 33, 35, 55},             // 34
        {33},                             // 35
        {11, 13, 33, 53, 55},             // 36
    };
    std::array<bool, PunchPinCount> p{};
    if (number >= 31 && number <= 36)
        for (int rc : pins[size_t(number - 31)])
            p[size_t((rc / 10 - 1) * PunchGrid + rc % 10 - 1)] = true;
    return p;
}

// ---- a plain painter

TPainterCardCanvas::TPainterCardCanvas(QPainter &painter, double left, double top, double pixelsPerMM)
    : m_painter(painter), m_left(left), m_top(top), m_scale(pixelsPerMM)
{
}

QPointF TPainterCardCanvas::At(double x, double y) const { return {m_left + x * m_scale, m_top + y * m_scale}; }

void TPainterCardCanvas::PenWidthMM(double width)
{
    QPen pen = m_painter.pen();
    // At least one pixel, so that thin rules do not vanish at a coarse scale.
    pen.setWidthF(qMax(1.0, width * m_scale));
    pen.setColor(Qt::black);
    m_painter.setPen(pen);
}

void TPainterCardCanvas::Line(double x1, double y1, double x2, double y2) { m_painter.drawLine(At(x1, y1), At(x2, y2)); }

void TPainterCardCanvas::Ellipse(double x1, double y1, double x2, double y2, bool black)
{
    // Pen and brush are put back after the drawing, so a filled pin does not change the line width
    // set by PenWidthMM.
    const QBrush keep = m_painter.brush();
    const QPen pen = m_painter.pen();
    if (black) {
        m_painter.setBrush(Qt::black);
        m_painter.setPen(QPen(Qt::black, 1));
    }
    m_painter.drawEllipse(QRectF(At(x1, y1), At(x2, y2)));
    m_painter.setBrush(keep);
    m_painter.setPen(pen);
}

void TPainterCardCanvas::Text(const QString &text, double x, double y, double height, bool bold)
{
    QFont font = m_painter.font();
    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(qMax(1, int(height * m_scale)));
    font.setBold(bold);
    m_painter.setFont(font);
    const QPointF at = At(x, y);
    // Callers give the top of the text, while drawText expects the baseline, hence the added
    // ascent.
    m_painter.drawText(QPointF(at.x(), at.y() + QFontMetricsF(font).ascent()), text);
}

// ---- one card

TCardContent CurrentCourseCard()
{
    TCardContent c;
    // Positions count from 1. Entries that are not control codes are left out, so the controls
    // move up without gaps.
    for (int p = 1; p <= MaxCoursePositions; ++p)
        if (IsControlCode(CurrentCourse.Codes[size_t(p)]))
            c.Controls << CurrentCourse.Codes[size_t(p)];
    c.Title = CurrentCourse.Title;
    c.Emit = CurrentCourse.ClassCardOption == 1;
    return c;
}

namespace {

// R and C are the rows and columns of the field grid, w and h the size of one field. ew and eh are
// the cell of the fixed 15 x 10 grid, t the text height, ux and uy the units in which pins are
// placed.
struct TMeasures {
    int R = 1, C = 1;
    double w = 0, h = 0, ew = 0, eh = 0, t = 0, ux = 0, uy = 0;
};

TMeasures Measure(const TCardSettings &card)
{
    TMeasures m;
    m.C = qMax(1, card.FieldsPerRow);
    m.R = CardGridRows(card);
    m.w = double(card.Width) / m.C;
    m.h = double(card.Height) / m.R;
    m.ew = card.Width / 15.0;
    m.eh = card.Height / 10.0;
    // The top sixth of a field is kept for its number and code. The rest is split into 11 units,
    // so five pins of one unit each have a unit of space before, between and after them.
    m.t = m.h / 6;
    m.ux = m.w / 11;
    m.uy = (m.h - m.t) / 11;
    return m;
}

void DrawCardGrid(TCardCanvas &cv, const TCardSettings &card, const TMeasures &m, bool emitForm, int side, double X, double Y)
{
    const double pen = qMax(0.2, qMin(m.h / 50, m.w / 50));
    cv.PenWidthMM(pen);
    if (emitForm) {
        for (int i = 0; i <= 15; ++i)
            cv.Line(X + i * m.ew, Y, X + i * m.ew, Y + 10 * m.eh);
        for (int j = 0; j <= 10; ++j)
            cv.Line(X, Y + j * m.eh, X + 15 * m.ew, Y + j * m.eh);
        // The box spans columns 7 to 9 on side 0 and their mirror image, columns 5 to 7, on side
        // 1. It must match the places EmitPosition leaves out.
        const double left = X + (side == 0 ? 7 : 5) * m.ew, right = left + 3 * m.ew;
        const double top = Y + 4 * m.eh, bottom = Y + 6 * m.eh;
        cv.PenWidthMM(2 * pen);
        cv.Line(left, top, right, top);
        cv.Line(right, top, right, bottom);
        cv.Line(right, bottom, left, bottom);
        cv.Line(left, bottom, left, top);
        cv.PenWidthMM(pen);
        cv.Ellipse(X + 0.1 * m.ew, Y + 0.1 * m.ew, X + 0.9 * m.ew, Y + 0.9 * m.eh, false);
        cv.Ellipse(X + 14.1 * m.ew, Y + 0.1 * m.eh, X + 14.9 * m.ew, Y + 0.9 * m.eh, false);
        cv.Ellipse(X + 0.1 * m.ew, Y + 9.1 * m.eh, X + 0.9 * m.ew, Y + 9.9 * m.eh, false);
        cv.Ellipse(X + 14.1 * m.ew, Y + 9.1 * m.eh, X + 14.9 * m.ew, Y + 9.9 * m.eh, false);
        return;
    }
    for (int i = 0; i <= m.C; ++i)
        cv.Line(X + i * m.w, Y, X + i * m.w, Y + m.R * m.h);
    for (int j = 0; j <= m.R; ++j)
        cv.Line(X, Y + j * m.h, X + m.C * m.w, Y + j * m.h);
    if (!card.ShowNumbers)
        return;
    // Cells beyond the number of fields stay blank: 27 fields in a grid of 3 x 10 number 27 of the
    // 30 cells.
    for (int n = 1; n <= qMin(card.Fields, m.R * m.C); ++n) {
        int c = 0, r = 0;
        CardFieldPlace(card, n, side, c, r);
        cv.Text(QString::number(n), X + c * m.w + m.w * (side == 0 ? 0.1 : 0.7), Y + r * m.h + m.h / 20, m.t, false);
    }
}

void DrawCardCell(TCardCanvas &cv, const TCardSettings &card, const TMeasures &m, int number,
                  const std::array<bool, PunchPinCount> &pins, int side, double x, double y)
{
    // The code takes the side of the field that the field number leaves free: the right half on
    // side 0, the left on side 1.
    if (card.ShowCodes)
        cv.Text(QString::number(number), Nearest(side == 0 ? x + m.w * 0.5 : x + m.w / 10), y + m.h / 20, m.t, true);
    for (int i = 1; i <= PunchGrid; ++i)
        for (int j = 1; j <= PunchGrid; ++j) {
            if (!pins[size_t((i - 1) * PunchGrid + j - 1)])
                continue;
            // On side 1 the pin columns are mirrored: column 1 lies 9 units from the left edge
            // there, where column 5 lies on side 0. The rows do not change.
            const double left = side == 0 ? x + m.ux * (2 * j - 1) : x + m.ux * (11 - 2 * j);
            const double top = y + m.t + m.uy * (2 * i - 1);
            cv.Ellipse(left, top, left + m.ux, top + m.uy, true);
        }
}

std::array<bool, PunchPinCount> PinsOf(const TPunchPatternRec &rec)
{
    std::array<bool, PunchPinCount> pins{};
    for (int i = 0; i < PunchPinCount; ++i)
        pins[size_t(i)] = rec[size_t(PunchPinsOffset + i)] != 0;
    return pins;
}

} // namespace

void DrawCard(TCardCanvas &canvas, const TCardSettings &card, bool foldAcross, const TCardContent &content, double x0,
              double y0)
{
    // Without a pattern file the fields stay without pins; grid, numbers,
    // codes and title still show (the card window says why).
    std::vector<TPunchPatternRec> patterns;
    if (!content.Example)
        ReadPunchPatterns(PunchPatternSource(), patterns);
    const TMeasures m = Measure(card);
    // Punch code and pins of each control, looked up once for both sides.
    struct TField {
        int Number;
        int Code;
        std::array<bool, PunchPinCount> Pins;
    };
    std::vector<TField> fields;
    {
        TKeepBuffer keep(rkControl);
        for (int number : content.Controls) {
            // The code starts as the control's number, which is what an example card uses;
            // otherwise a point object that is found replaces it with its punch code.
            TField f{number, number, {}};
            const std::unique_ptr<TKontrola> object = content.Example ? nullptr : TKontrola::FindByNumber(number);
            if (content.Example) {
                f.Pins = ExamplePattern(number);
            } else if (object) {
                f.Code = object->PunchCode();
                const QString name = GetText(object->Data.data(), ControlField::PunchPattern, PunchNameMax);
                // The first pattern of that name wins. A control without a pattern name, or with
                // one not in the list, keeps its field but shows no pins.
                for (const TPunchPatternRec &rec : patterns)
                    if (!name.isEmpty() && PunchPatternName(rec) == name) {
                        f.Pins = PinsOf(rec);
                        break;
                    }
            } else if (content.Emit) {
                // On a card of the other form a missing object still takes its field, so the
                // controls after it keep their places.
                continue; // no point object, no punch code
            }
            fields.push_back(f);
        }
    }
    for (int side = 0; side <= 1; ++side) {
        if ((side == 0 && card.Pages == 2) || (side == 1 && card.Pages == 1))
            continue;
        double X = x0, Y = y0;
        // Only a card with both sides is shifted; a single side 1 is drawn at the card's own
        // origin.
        if (side == 1 && card.Pages == 0) {
            if (foldAcross)
                X += card.Width * 1.1;
            else
                Y += card.Height * 1.1;
        }
        DrawCardGrid(canvas, card, m, content.Emit, side, X, Y);
        int s = 0;
        for (const TField &f : fields) {
            ++s;
            if (content.Emit) {
                int column = 0, row = 0;
                if (EmitPosition(f.Code, side, column, row))
                    canvas.Ellipse(X + column * m.ew + 0.1 * m.ew, Y + row * m.eh + 0.1 * m.ew,
                                   X + column * m.ew + 0.9 * m.ew, Y + row * m.eh + 0.9 * m.eh, true);
                continue;
            }
            int c = 0, r = 0;
            CardFieldPlace(card, s, side, c, r);
            DrawCardCell(canvas, card, m, f.Number, f.Pins, side, X + c * m.w, Y + r * m.h);
        }
    }
    // Drawn once per card, above side 0 or whichever single side is printed.
    canvas.Text(content.Title, x0, y0 - card.Height * 0.08, card.Height * 0.06, false);
}

// ---- requests of a print list

std::vector<TCardRequest> CardRequests(const QStringList &items)
{
    std::vector<TCardRequest> requests;
    TCourseSelection &sel = CourseSelection;
    // The selection is shared state: TeamNumber gets a usable start value here, and add later
    // leaves the team and leg of the last class request in it.
    if (sel.TeamNumber == 0)
        sel.TeamNumber = 1;
    sel.Part = sel.Variant = 0;
    ProgressStart(GetLangText(QStringLiteral("Rozmísťuji průkazy na stránky"), QStringLiteral("Placing cards on pages")),
                  int(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        ProgressStep(i + 1);
        const QString &item = items[i];
        // An "@" marks a course instead of a class. A course with 3 legs gives three relay
        // requests with variant 1, a course with one leg a single request with variant 0.
        if (item.contains(QLatin1Char('@'))) {
            const QString name = CourseItemName(item);
            if (FindCourseByName(CurrentStage, name) <= 0)
                continue;
            LoadCourseRecordByName(name);
            const int legs = qMax(1, int(CourseBuf[CourseField::Legs]));
            for (int leg = 1; leg <= legs; ++leg) {
                TCardRequest r;
                r.IsCourse = true;
                r.Name = name;
                r.Leg = legs >= 2 ? leg : 1;
                r.Relay = legs >= 2;
                r.Variant = legs >= 2 ? 1 : 0;
                requests.push_back(r);
            }
            continue;
        }
        if (item.startsWith(QLatin1String("Group ")) || item.startsWith(QLatin1String("Control "))
            || item == QLatin1String("All-controls") || item == QLatin1String("Optim-Classes"))
            continue;
        // What is left is read as a class. An unknown class, or one whose record does not load,
        // gives no card and no message.
        const TClassItem c = ParseClassItem(item);
        const qint32 id = FindClassByName(c.Name);
        if (id <= 0 || !LoadRecord(rkClass, id))
            continue;
        // Entries count only where the course has variants: otherwise every
        // entry runs the same card.
        std::array<quint8, ClassBufSize> cls{};
        // Works on a copy, so the values below do not depend on ClassBuf staying the same while
        // the course is looked up and loaded.
        std::memcpy(cls.data(), ClassBuf, ClassBufSize);
        const int stage = CurrentStage;
        const int combined = ClassCombinedCount(cls.data(), stage);
        // For combined courses the first one stands for the class: its variant count decides
        // whether entries matter, while the number of legs is the number of combined courses.
        const qint32 course = combined > 0 ? cls[size_t(ClassField::CombinedCourse(stage, 1))] : ClassCourseId(cls.data(), stage);
        int entries = GetI16(cls.data(), ClassField::CompetitorCount), courseLegs = 1;
        qint32 variants = 0;
        if (course > 0 && LoadRecord(rkCourse, course)) {
            courseLegs = CourseBuf[CourseField::Legs];
            variants = GetI32(CourseBuf, CourseField::VariantCount);
        }
        if (variants <= 1)
            entries = 1;
        const int legs = qMax(1, combined > 0 ? combined : courseLegs);
        const auto add = [&](int team, int leg, bool relay) {
            TCardRequest r;
            r.Relay = relay;
            r.Name = c.Name;
            r.Team = team;
            r.Leg = leg;
            r.Part = c.Part;
            requests.push_back(r);
            sel.TeamNumber = team;
            sel.Leg = leg;
        };
        // The item narrows what is made: a leg gives exactly one relay card, a team gives that
        // team's legs. With neither, 4 entries on a course with variants and 3 legs give 12 cards,
        // ordered by team and then leg. A class without entries still gets cards for team 1.
        if (c.HasLeg) {
            add(c.Team, c.Leg, true);
        } else {
            const int first = c.HasTeam ? c.Team : 1, last = c.HasTeam ? c.Team : qMax(1, entries);
            for (int team = first; team <= last; ++team)
                for (int leg = 1; leg <= legs; ++leg)
                    add(team, leg, legs > 1);
        }
    }
    sel.Part = 0;
    ProgressStop();
    return requests;
}

void LoadCardRequest(const TCardRequest &r)
{
    LoadCourseByName(r.Relay ? 1 : 0, r.IsCourse, r.Name, r.Team, r.Leg, r.Part, r.Variant, false);
}

} // namespace vesk
