/*
 * Draws control description sheets as rows of cells measured in millimetres. The base view knows
 * how to draw each kind of row; the report view has its rows filled in through a port, lays them
 * out in strips and pages, and paints the rows that the requested area touches. Drawing loads
 * class, course, point object and symbol records into shared buffers, so painting replaces what
 * they held. The pen, brush and font are shared by the cells too, so a routine that changes the
 * font's family or weight puts it back. Geometry must be read from the event before a layout is
 * made from it.
 */
#include "descriptions/ui/ViewPikto.h"

#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ControlDrawingFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "descriptions/DescriptionSets.h"
#include "descriptions/Nearest.h"
#include "descriptions/Pikto.h"
#include "foundation/VeskConfig.h"
#include "descriptions/DescriptionsPorts.h"

#include <QPainter>

#include <cmath>

namespace vesk {

namespace {
namespace C = ControlField;
// Description slots of a point object: C, D, E, F1, F2, F type, G, H.
enum { SlotC = 1, SlotD, SlotE, SlotF1, SlotF2, SlotFType, SlotG, SlotH };
// Reads whatever point object is in ControlBuf, so LoadControl must have succeeded first.
QString Slot(int i) { return GetText(ControlBuf, C::DescColumn(i), 7); }
} // namespace

TViewPikto::TViewPikto(QWidget *owner) : TViewControl(owner) {}

void TViewPikto::Init()
{
    ProductMark = DescriptionProductMark();
    // The qualifier picks the global setting; the plain name would be the member being assigned.
    DescriptionMode = vesk::DescriptionMode;
    // This drops sizes read earlier, so ReadEventSettings has to run after it.
    Geometry = TPiktoGeometry();
    CanvasPen = QPen(DescriptionColour, Nearest(qMax(1.0, 2 * Zoom)), Qt::SolidLine);
    CanvasFont.setFamily(QStringLiteral("Arial"));
}

void TViewPikto::SetCanvas(QPainter *canvas)
{
    // Null is accepted and detaches the painter; the text, symbol and pen helpers test for it.
    OutputCanvas = canvas;
    if (canvas)
        ApplyCanvas();
}

void TViewPikto::SetZoom(double NewZoom)
{
    TViewControl::SetZoom(NewZoom);
    // Set after the base call so that it follows the new zoom: 1.5 gives 3 pixels and 0.3 gives
    // the minimum of 1.
    CanvasPen.setWidth(Nearest(qMax(1.0, 2 * Zoom)));
}

void TViewPikto::ReadEventSettings()
{
    namespace E = EventField;
    // A width or height that is not positive leaves the one already in Geometry.
    const double w = GetReal(EventBuf, E::DescrBoxWidth), h = GetReal(EventBuf, E::DescrBoxHeight);
    if (w > 0)
        Geometry.W = w;
    if (h > 0)
        Geometry.H = h;
    // The text height follows the row height, so it is computed after H is settled: rows of 6 mm
    // give 3.9 mm.
    Geometry.T = 0.65 * Geometry.H;
    DescriptionColour = EventBuf[E::DescrColorMode]
                            ? QColor(EventBuf[E::CourseColor], EventBuf[E::CourseColor + 1], EventBuf[E::CourseColor + 2])
                            : QColor(Qt::black);
    Geometry.NarrowA = EventBuf[E::DescrNarrowA] != 0;
    TextForAllControls = EventBuf[E::DescrAllText] != 0;
    ColourBySymbolGroup = EventBuf[E::DescrColorSymbols] != 0;
}

// Gives millimetres per pixel, so dividing a length by it gives pixels. The printer has its own
// values, and across and down are kept apart as they may differ.
double TViewPikto::DevicePixelMM(bool across) const
{
    if (OutputMode == 2)
        return across ? PrinterMmPerPixelX : PrinterMmPerPixelY;
    return across ? MmPerPixelX : MmPerPixelY;
}

void TViewPikto::SetPen(double widthMM)
{
    CanvasPen.setColor(DescriptionColour);
    // The resolution across serves for lines in both directions. At 0.1 mm per pixel a 0.3 mm line
    // is 3 pixels wide, and no line gets thinner than 1.
    CanvasPen.setWidth(qMax(1, Nearest(widthMM / DevicePixelMM(true))));
    if (OutputCanvas)
        OutputCanvas->setPen(CanvasPen);
}

// Kind 0 draws nothing, 2 a thick rule and other values a thin one.
void TViewPikto::HorzRule(double x1, double x2, double y, int kind)
{
    if (kind == 0)
        return;
    SetPen(kind == 2 ? Geometry.Thick() : Geometry.Thin());
    MoveToMM(x1, y);
    LineToMM(x2, y);
}

void TViewPikto::VertRule(double x, double y, bool thick)
{
    // Vertical rules use the widths ThickH and ThinH, unlike the horizontal ones with Thick and
    // Thin.
    SetPen(thick ? Geometry.ThickH() : Geometry.ThinH());
    MoveToMM(x, y);
    LineToMM(x, y + Geometry.H);
}

// Paints the whole row white, hiding what lies beneath, so it must come before the row's text,
// symbols and rules.
void TViewPikto::ClearRow(double x, double y)
{
    CanvasBrush = QBrush(Qt::white);
    FillRectMM(x, y, x + Geometry.ColumnStart(9), y + Geometry.H);
}

void TViewPikto::TextCell(const QString &text, double x, double y, double h)
{
    if (!OutputCanvas)
        return;
    // Only the height is set here; family and weight are those the caller left in CanvasFont.
    SetFontHeightMM(h);
    OutputCanvas->setPen(DescriptionColour);
    OutputCanvas->setFont(CanvasFont);
    TextOutMM(text, x, y);
}

void TViewPikto::DrawRows(int first, int last, double originX, double originY)
{
    // Rows and strips count from 1, and a range reaching past the ends is cut to the rows there
    // are.
    for (int r = qMax(1, first); r <= qMin(last, Rows.RowCount()); ++r)
        for (int s = 1; s <= Rows.StripCount(r); ++s) {
            const TPikRadek *row = Rows.At(r, s);
            // A strip may have no entry in this row; its place stays empty.
            if (!row)
                continue;
            const double x = DrawnOnMap ? originX : Layout.RowX(s);
            // On the map the rows hang below the given origin: with 6 mm rows, row 3 starts 12 mm
            // under it. On a page the layout decides and the origin is ignored.
            const double y = DrawnOnMap ? (r - 1) * Geometry.H + originY : Layout.RowY(r);
            DrawRow(*row, x, y);
        }
}

void TViewPikto::DrawRow(const TPikRadek &row, double x, double y)
{
    switch (row.Kind) {
    case TPikRadek::Control: DrawControlRow(row, x, y); break;
    case TPikRadek::Heading:
        if (row.Code == TPikRadek::EventHeader)
            DrawEventHeader(x, y);
        else if (row.Code == TPikRadek::CourseHead)
            DrawCourseHead(row, x, y);
        else if (row.Code == TPikRadek::TextRow || row.Code == TPikRadek::SideRules)
            DrawTextRow(row.Text, x, y, row.Code == TPikRadek::SideRules, Geometry.T);
        break;
    case TPikRadek::Special: DrawSpecialRow(row, x, y); break;
    default: break;
    }
    // The rules come last because the routines above clear the row and would paint over them. They
    // are drawn even if the row itself turned out empty.
    HorzRule(x, x + Geometry.ColumnStart(9), y, row.TopRule);
    HorzRule(x, x + Geometry.ColumnStart(9), y + Geometry.H, row.BottomRule);
}

void TViewPikto::DrawTextRow(const QString &text, double x, double y, bool sideRules, double height)
{
    // The text is centred in the height: 3.9 mm in a 6 mm row leaves 1.05 mm above.
    TextCell(text, x + 2 * Geometry.Thick(), y + (Geometry.H - height) / 2, height);
    if (sideRules) {
        VertRule(x, y, true);
        VertRule(x + Geometry.ColumnStart(9), y, true);
    }
}

void TViewPikto::DrawEventHeader(double x, double y)
{
    ClearRow(x, y);
    DrawTextRow(DescriptionHeaderText(), x, y, true, 0.8 * Geometry.T);
    // TextWidthMM measures with the current font, so the height used for the mark must be set
    // before its width is taken.
    SetFontHeightMM(0.35 * Geometry.H);
    const double width = TextWidthMM(ProductMark);
    TextCell(ProductMark, x + Geometry.ColumnInner(9) - Geometry.Thick() - 1.05 * width, y + Nearest(0.05 * Geometry.H),
             0.35 * Geometry.H);
}

// Team -1 means that the row's text names a course; otherwise it names a class, with Team and Leg
// telling whose course is meant.
void TViewPikto::DrawCourseHead(const TPikRadek &row, double x, double y)
{
    namespace K = ClassField;
    namespace R = CourseField;
    ClearRow(x, y);
    const TPiktoGeometry &g = Geometry;
    const int stage = CurrentStage;
    const qint32 classId = row.Team == -1 ? -1 : FindClassByName(row.Text);
    bool haveClass = false;
    if (row.Team == -1) {
        LoadCourseRecordByName(row.Text);
    } else if (classId > 0 && LoadRecord(rkClass, classId)) {
        haveClass = true;
        const int combined = ClassBuf[K::CombinedCount(stage)];
        // A class with combined courses has one for each leg. With 3 of them, legs 1 to 3 pick
        // their own, while leg 0 or 4 falls back to the class's course.
        const qint32 courseId = combined > 0 && row.Leg >= 1 && row.Leg <= combined
                                    ? ClassBuf[K::CombinedCourse(stage, row.Leg)]
                                    : ClassCourseId(ClassBuf, stage);
        // The buffer is cleared when no course is found, or the previous course's length and climb
        // would be printed under this heading.
        if (courseId <= 0 || !LoadRecord(rkCourse, courseId))
            ClearRecord(rkCourse);
    } else {
        ClearRecord(rkCourse);
    }
    const auto textAt = [&](const QString &text, double left) { TextCell(text, left, y + (g.H - g.T) / 2, g.T); };
    // Up to one leg, length and climb come straight from the course record. With more legs the
    // course has to be loaded for the given team and leg.
    if (CourseBuf[R::Legs] <= 1) {
        QString name;
        if (row.Team == -1) {
            name = GetText(CourseBuf, R::Name, 30) + BackslashNumberSuffix(CurrentTitleNumber);
        } else if (haveClass) {
            name = GetText(ClassBuf, K::Name, 30);
            // Team is a position within the class: a first start number of 101 and team 3 give
            // 103. Team 0 stands for the class as a whole and adds no number.
            if (row.Team != 0)
                name += SpaceNumberSuffix(GetU16(ClassBuf, K::FirstStartNo(stage)) + row.Team - 1);
            name += BackslashNumberSuffix(CurrentTitleNumber);
        }
        textAt(name, x + 3 * g.Thick());
        textAt(FormatLength(GetReal(CourseBuf, R::Length)), x + g.ColumnInner(4) + 3 * g.Thick());
        // Climb is padded to 4 characters, so 85 becomes two spaces and 85.
        textAt(QStringLiteral("%1").arg(GetU16(CourseBuf, R::Climb), 4), x + g.ColumnInner(7) + 3 * g.Thick());
        VertRule(x + g.ColumnStart(4), y, true);
    } else {
        if (row.Team == -1)
            LoadCourseByName(1, true, row.Text, 0, 0, CurrentTitleNumber, 0, false);
        else
            LoadCourseByName(1, false, row.Text, row.Team, row.Leg, CurrentTitleNumber, 0, false);
        // An untitled course falls back to the team's label. That needs a class, so a course asked
        // for by its own name keeps the empty title.
        QString title = CurrentCourse.Title;
        if (title.isEmpty() && row.Team != -1)
            title = TeamLabelByClassName(row.Text, row.Team, row.Leg);
        textAt(title, x + 3 * g.Thick());
        textAt(FormatLength(CurrentCourse.Length), x + g.ColumnInner(5));
        textAt(QStringLiteral("%1").arg(CurrentCourse.Climb, 4), x + g.ColumnInner(7) + 3 * g.Thick());
        // The title of a relay leg gets one column more than the name above, so this rule stands
        // at column 5.
        VertRule(x + g.ColumnStart(5), y, false);
    }
    VertRule(x, y, true);
    VertRule(x + g.ColumnStart(7), y, true);
    VertRule(x + g.ColumnStart(9), y, true);
}

void TViewPikto::SymbolBitmapAt(const QString &code, double x, double y, const QColor &colour)
{
    if (!OutputCanvas)
        return;
    TSymbolBitmap bitmap;
    // A code without a readable bitmap leaves its cell empty.
    if (ReadSymbolBitmap(code, bitmap))
        DrawBitmap(bitmap, x, y, colour);
}

void TViewPikto::DrawBitmap(const TSymbolBitmap &bitmap, double x, double y, const QColor &colour)
{
    if (!OutputCanvas)
        return;
    // The symbol takes 90 % of the cell with 5 % free on each side. Truncating keeps it inside:
    // 5.4 mm at 0.25 mm per pixel is 21.6, so 21 pixels.
    const int nx = int(std::trunc(0.9 * Geometry.W / DevicePixelMM(true)));
    const int ny = int(std::trunc(0.9 * Geometry.H / DevicePixelMM(false)));
    DrawSymbolBitmap(*OutputCanvas, bitmap, XToPixelMM(x + 0.05 * Geometry.W), YToPixelMM(y + 0.05 * Geometry.H), nx, ny,
                     colour);
}

void TViewPikto::SymbolCell(const QString &code, int column, double x, double y, bool descriptionColour)
{
    if (code.isEmpty())
        return;
    // The symbols of starts and finishes keep the description colour even when the others are
    // coloured by group.
    const bool startOrFinish = code == QLatin1String("601.1") || code == QLatin1String("604");
    const QColor colour =
        ColourBySymbolGroup && !startOrFinish && !descriptionColour ? SymbolGroupColour(code) : DescriptionColour;
    if (!VeskConfig.PictoUseFont) {
        SymbolBitmapAt(code, x + Geometry.ColumnStart(column), y, colour);
        return;
    }
    const int character = SymbolFontCharacter(code);
    // A negative character means that the symbol font has none for this code.
    if (character < 0 || !OutputCanvas)
        return;
    // With the narrow setting these two symbols are drawn at 0.7 of the row height instead of 0.9
    // and moved a tenth of a cell left and down.
    const bool narrow = startOrFinish && Geometry.NarrowA;
    const double factor = startOrFinish && narrow ? 0.7 : 0.9;
    const double dx = narrow ? -0.1 * Geometry.W : 0, dy = narrow ? 0.1 * Geometry.H : 0;
    // The whole font is saved because the family changes as well. TextCell sets only the height,
    // so later text would otherwise come out in symbols.
    const QFont saved = CanvasFont;
    CanvasFont.setFamily(VeskConfig.PictoFontName);
    SetFontHeightMM(factor * Geometry.H);
    const QString text = QString(QChar(char16_t(character)));
    const double width = TextWidthMM(text);
    OutputCanvas->setPen(colour);
    OutputCanvas->setFont(CanvasFont);
    TextOutMM(text, x + Geometry.ColumnInner(column) + (Geometry.W - width) / 2 + dx, y + 0.05 * Geometry.H + dy);
    CanvasFont = saved;
}

void TViewPikto::FittedCell(const QString &text, int column, double x, double y, bool bold, bool bracket)
{
    double w = 0;
    // The height is chosen from the number of characters; the call also returns in w the width to
    // centre within.
    const double h = FittedTextHeight(Geometry, column, int(text.size()), &w);
    // Weight and height must be set before measuring, as both change the text's width.
    CanvasFont.setBold(bold);
    SetFontHeightMM(h);
    const double width = TextWidthMM(text);
    TextCell(text, x + Geometry.ColumnInner(column) + (w - Geometry.Thin() - width) / 2, y + Geometry.ThickH(), h);
    CanvasFont.setBold(false);
    if (!bracket)
        return;
    // The section bracket around the row, just outside the sheet too.
    SetPen(Geometry.Thin() / 2);
    // The bracket is placed from the row's left edge and not from the column, so calls for
    // different columns of one row draw it in the same spot.
    const double H = Geometry.H, W = Geometry.W;
    MoveToMM(x + 1, y + 1);
    LineToMM(x + 0.5, y + 1);
    LineToMM(x + 0.5, y + H - 0.5);
    LineToMM(x + 1, y + H - 0.5);
    MoveToMM(x + W - 1.5, y + 1);
    LineToMM(x + W - 1, y + 1);
    LineToMM(x + W - 1, y + H - 0.5);
    LineToMM(x + W - 1.5, y + H - 0.5);
    VertRule(x - Geometry.ThickH(), y, true);
    VertRule(x + Geometry.ColumnStart(9) + Geometry.ThickH(), y, true);
}

void TViewPikto::DrawControlRow(const TPikRadek &row, double x, double y)
{
    // Column A shows 601.1 for numbers 1 to 20, 604 for 21 to 30 and the row's own text for
    // others. Column B shows a number up to 10 only if point object 2 can be loaded too.
    const int number = row.Code;
    // Asked before the row's own point object is loaded.
    const bool secondStart = number >= 1 && number <= 10 && LoadControl(CurrentStage, 2);
    // If the point object is missing the row isn't even cleared; DrawRow still adds its horizontal
    // rules.
    if (!LoadControl(CurrentStage, number))
        return;
    ClearRow(x, y);
    // Mark is a set of bits that can be combined: 1 asks for the bracket, while 2 and 4 are tested
    // at the end of the row.
    const bool bracket = row.Mark & 1;
    // TextAllowed has the last word. When it is set, the row, the event or the point object can
    // each ask for text in place of symbols.
    const bool textMode = TextAllowed && (row.TextFlag || TextForAllControls || ControlBuf[C::UseText]);
    const TPiktoGeometry &g = Geometry;
    // Column A.
    if (number >= 1 && number <= 20)
        SymbolCell(QStringLiteral("601.1"), 1, x, y);
    else if (number >= 21 && number <= 30)
        SymbolCell(QStringLiteral("604"), 1, x, y);
    else if (!row.Text.isEmpty())
        FittedCell(row.Text, 1, x, y, false, bracket);
    VertRule(x + g.ColumnStart(1), y, true);
    // Column B.
    if (IsControlCode(number) || (number <= 10 && secondStart))
        FittedCell(QString::number(number), 2, x, y, true, bracket);
    VertRule(x + g.ColumnStart(2), y, false);
    // In text mode one cell takes the place of columns C to H, so the rules between them are left
    // out.
    if (textMode) {
        VertRule(x + g.ColumnStart(3), y, false);
        const QString text = GetText(ControlBuf, C::Text, 40);
        // Where the text breaks depends on real widths, so the view's own font does the measuring.
        // This changes its height; TextCell sets it again.
        const TDescriptionLines lines = BreakDescriptionText(g, text, [this](const QString &t, double h) {
            SetFontHeightMM(h);
            return TextWidthMM(t);
        });
        const double left = x + g.ColumnInner(3) + 0.1 * g.W;
        if (lines.Lines.size() == 2) {
            TextCell(lines.Lines[0], left, y, lines.FontHeight);
            TextCell(lines.Lines[1], left, y + 0.5 * g.H, lines.FontHeight);
        } else {
            // A single line in small type starts lower to look centred: in a 6 mm row at 2 mm,
            // otherwise at 1.2 mm. The tolerance keeps a height of exactly half a row out of the
            // small case.
            const double top = lines.FontHeight < g.H / 2 - 1e-9 ? y + g.H / 3 : y + 0.2 * g.H;
            TextCell(lines.Lines.value(0), left, top, lines.FontHeight);
        }
    } else {
        // Indexed by column number. Column 6 has no single slot, since it combines two values and
        // a type; entries 0 to 2 are not used.
        static const int slotOf[] = {0, 0, 0, SlotC, SlotD, SlotE, 0, SlotG, SlotH};
        for (int k = 3; k <= 8; ++k) {
            if (k == 6) {
                const QString f1 = Slot(SlotF1), f2 = Slot(SlotF2), type = Slot(SlotFType);
                // The first value decides: without it column F stays empty whatever the second one
                // holds.
                if (!f1.isEmpty()) {
                    if (type == QLatin1String("4")) {
                        SymbolCell(f1, 6, x, y);
                    } else if (type == QLatin1String("1")) {
                        // Type 1 joins the two values: 2 and 3 give "2x3".
                        FittedCell(f1 + QLatin1Char('x') + f2, 6, x, y, false, bracket);
                    } else if (type == QLatin1String("2") || type == QLatin1String("3")) {
                        // Types 2 and 3 put the first value in the upper half and the second in
                        // the lower, each 1/2.5 of the row high: 2.4 mm in a 6 mm row.
                        SetFontHeightMM(g.H / 2.5);
                        const double cell = x + g.ColumnInner(6);
                        TextCell(f1, cell + (0.55 * g.W - TextWidthMM(f1)) / 2, y, g.H / 2.5);
                        TextCell(f2, cell + 0.35 * g.H + (0.65 * g.H - TextWidthMM(f2)) / 2, y + g.H / 2, g.H / 2.5);
                        // Type 3 adds a slash from the lower left to the upper right corner of the
                        // cell.
                        if (type == QLatin1String("3")) {
                            SetPen(g.Thin());
                            MoveToMM(x + g.ColumnStart(6), y + g.H);
                            LineToMM(x + g.ColumnStart(6) + g.W, y);
                        }
                    } else {
                        // For other types only the first value is shown. More than two characters
                        // are made a tenth smaller: 3.9 mm becomes 3.51 mm.
                        const double h = f1.size() > 2 ? 0.9 * g.T : g.T;
                        SetFontHeightMM(h);
                        double left = g.Thin();
                        if (f1.size() == 1)
                            left = TextWidthMM(QStringLiteral("0"));
                        else if (f1.size() == 2)
                            left = Nearest((g.W - TextWidthMM(QStringLiteral("00"))) / 2);
                        TextCell(f1, x + g.ColumnInner(6) + left, y + g.ThickH(), h);
                    }
                }
            } else {
                SymbolCell(Slot(slotOf[k]), k, x, y);
            }
            // This is the rule at the column's left edge, drawn after the symbol so that the
            // symbol can't cover it.
            VertRule(x + g.ColumnStart(k), y, g.ThickBoundary(k));
        }
    }
    VertRule(x + g.ColumnStart(9), y, true);
    const double right = x + g.ColumnStart(9) + g.ThickH();
    if (row.Mark & 2) {
        // The stroke runs along just above the top edge and returns slanting to a point just below
        // it at the left, giving a long wedge.
        SetPen(g.ThickH());
        MoveToMM(x - g.ThickH(), y - g.Thin());
        LineToMM(right, y - g.Thin());
        LineToMM(x - g.ThickH(), y + g.Thin());
    }
    if (row.Mark & 4) {
        SetPen(g.ThickH());
        MoveToMM(x - g.ThickH(), y + g.Thin());
        LineToMM(right, y + g.Thin());
        LineToMM(x - g.ThickH(), y + g.Thin());
    }
}

void TViewPikto::DrawSpecialRow(const TPikRadek &row, double x, double y)
{
    ClearRow(x, y);
    VertRule(x, y, true);
    VertRule(x + Geometry.ColumnStart(9, true), y, true);
    for (const TSpecialSymbol &s : SpecialRowSymbols(row.Code)) {
        // A symbol's offset counts either from the column's edge or from its inner side. The
        // second argument must be the same in all these calls, or symbols and side rules would not
        // agree.
        const double left = s.FromStart ? Geometry.ColumnStart(s.Column, true) : Geometry.ColumnInner(s.Column, true);
        // Each load replaces the shared CurrentSymbol, so a symbol is drawn before the next one is
        // loaded. These rows use bitmaps even when the symbol font is switched on.
        LoadSymbolByCode(s.Code);
        DrawBitmap(CurrentSymbol.Bitmap, x + left + s.Offset, y, DescriptionColour);
    }
    const QString distance = SpecialRowDistance(row.Code, row.Text);
    // Only rows with a distance get this text, set half a cell into column 4.
    if (!distance.isEmpty())
        TextCell(distance, x + Geometry.ColumnInner(4, true) + Geometry.W / 2, y + Geometry.T / 7, Geometry.T);
}

// ---- the report of sheets

TViewPiktoRep::TViewPiktoRep(QWidget *owner) : TViewPikto(owner) {}

void TViewPiktoRep::Init()
{
    // The order matters: the base call resets Geometry, the event settings fill it, and the layout
    // is made from the result.
    TViewPikto::Init();
    ShowBodyFrame = true;
    HasScrollBars = true;
    // Without this, initialising the view again would add the new rows to the old ones.
    Rows.Clear();
    ReadEventSettings();
    Layout = TPiktoLayout::Make(Geometry, BodyWidth, BodyHeight);
    // The port may be unset; the report then has no rows.
    if (DescriptionsPorts.FillDescriptionRows)
        DescriptionsPorts.FillDescriptionRows(*this);
}

void TViewPiktoRep::SetZoom(double NewZoom)
{
    TViewPikto::SetZoom(NewZoom);
    // The layout is made again from the body size as it stands after the zoom.
    Layout = TPiktoLayout::Make(Geometry, BodyWidth, BodyHeight);
}

int TViewPiktoRep::GetNumPages() { return Layout.PageCount(Rows.RowCount()); }

void TViewPiktoRep::PaintRectMM(int, int, double, double Top, double, double Bottom, int FirstPage, int LastPage)
{
    // If both stay 0, DrawRows runs from 1 to 0 and draws nothing.
    int first = 0, last = 0;
    // Only the vertical extent and the pages narrow the range; left and right are ignored, so rows
    // are drawn at full width.
    Layout.PaintedRows(Top, Bottom, FirstPage, LastPage, Rows.RowCount(), first, last);
    DrawRows(first, last, 0, 0);
}

} // namespace vesk
