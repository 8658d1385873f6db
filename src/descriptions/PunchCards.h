#pragma once
// Control cards: a grid of numbered fields, one per control of the course,
// each with the control's code and pin-punch pattern; or, for a class that
// punches with Emit cards, a 15 x 10 grid with a mark at each control's
// punch code. Cards are one- or two-sided (the back beside or below the
// front) and laid out on the pages of a paged view; every measure here is in
// millimetres.
#include "descriptions/PunchPatterns.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QPainter;

namespace vesk {

// The card settings of the event: fields F, fields per row C, width W and
// height H (0 read as 20 and 10), orientation, sides, numbers and codes.
struct TCardSettings {
    int Fields = 21;
    int FieldsPerRow = 7;
    int Width = 66;
    int Height = 40;
    bool LeftToRight = true; // horizontal orientation 0
    bool TopToBottom = true; // vertical orientation 0
    int Pages = 0;           // 0 both sides, 1 front, 2 back
    bool ShowNumbers = true;
    bool ShowCodes = false;
};
TCardSettings ReadCardSettings();

// Where the cards lie on a page body.
struct TCardLayout {
    bool FoldAcross = false; // the back beside the front
    double SlotWidth = 0, SlotHeight = 0;
    int PerRow = 0, PerColumn = 0;
    int PerPage() const { return PerRow * PerColumn; }
    bool TooLarge() const { return PerRow == 0 || PerColumn == 0; }
};
// Two-sided cards fold across when an even number of cards (0 included)
// fits across the body.
bool CardFoldAcross(const TCardSettings &card, double bodyWidth);
TCardLayout MakeCardLayout(const TCardSettings &card, double bodyWidth, double bodyHeight);
// Pages of n cards; 0 when no card fits.
int CardPageCount(const TCardLayout &layout, int n);
// Card number p (from 1) at row and column (from 1) of the page, and its
// origin in the stacked page millimetres.
int CardNumberAt(const TCardLayout &layout, int page, int row, int column);
void CardOrigin(const TCardLayout &layout, double bodyHeight, int page, int row, int column, double &x, double &y);

// Grid rows R = (F - 1) div C + 1.
int CardGridRows(const TCardSettings &card);
// Field column (from the left) and row (from the top), from 0, of the s-th
// control on a side (0 front, 1 back); rows past the grid continue outside it.
void CardFieldPlace(const TCardSettings &card, int s, int side, int &column, int &row);
// The Emit grid place of a punch code on a side; false for codes the table
// leaves out.
bool EmitPosition(int code, int side, int &column, int &row);
// The built-in patterns of the example card's controls 31-36.
std::array<bool, PunchPinCount> ExamplePattern(int number);

// What a card is drawn on, in millimetres.
class TCardCanvas {
public:
    virtual ~TCardCanvas() = default;
    virtual void PenWidthMM(double width) = 0;
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    // A filled black ellipse, or one in the current brush.
    virtual void Ellipse(double x1, double y1, double x2, double y2, bool black) = 0;
    virtual void Text(const QString &text, double x, double y, double height, bool bold) = 0;
};

// A QPainter with origin (left, top) in pixels and a scale in pixels per mm.
class TPainterCardCanvas : public TCardCanvas {
public:
    TPainterCardCanvas(QPainter &painter, double left, double top, double pixelsPerMM);
    void PenWidthMM(double width) override;
    void Line(double x1, double y1, double x2, double y2) override;
    void Ellipse(double x1, double y1, double x2, double y2, bool black) override;
    void Text(const QString &text, double x, double y, double height, bool bold) override;

private:
    QPointF At(double x, double y) const;
    QPainter &m_painter;
    double m_left, m_top, m_scale;
};

// One card to draw: the controls 31-599 of the course in order, its title,
// whether the Emit form is used, and whether it is the options' example
// (built-in patterns, a control without a point object keeps its number).
struct TCardContent {
    QList<int> Controls;
    QString Title;
    bool Emit = false;
    bool Example = false;
};
// The card of the course in CurrentCourse.
TCardContent CurrentCourseCard();
// Draws the card's sides from origin (x0, y0); without a readable pattern
// file the fields have no pins. The example needs no file.
void DrawCard(TCardCanvas &canvas, const TCardSettings &card, bool foldAcross, const TCardContent &content, double x0,
              double y0);

// One card of a print list.
struct TCardRequest {
    bool Relay = false;
    bool IsCourse = false;
    QString Name;
    int Team = 0;
    int Leg = 0;
    int Part = 0;
    int Variant = 0;
};
// The cards of the print list's course and class items; names the stage
// lacks give none.
std::vector<TCardRequest> CardRequests(const QStringList &items);
// Loads the request's course into CurrentCourse.
void LoadCardRequest(const TCardRequest &request);

} // namespace vesk
