#pragma once
// The drawing of IOF control description sheets on the paged view: control
// rows with their symbols or text description, heading rows, the event line
// and the special-instruction rows; and the paged report of sheets.
#include "descriptions/Pikto.h"
#include "descriptions/PiktoSheet.h"
#include "reports/ui/View_Con.h"

#include <functional>

namespace vesk {

class TViewPikto : public TViewControl {
    Q_OBJECT
public:
    explicit TViewPikto(QWidget *owner);

    TPiktoGeometry Geometry;
    QString ProductMark;
    int DescriptionMode = 0;
    TPiktoRows Rows;
    TPiktoLayout Layout;
    // Rows drawn at the origin given to DrawRows, one under the other.
    bool DrawnOnMap = false;
    // Colour of rules, texts and symbols.
    QColor DescriptionColour = Qt::black;
    bool ColourBySymbolGroup = false;
    bool TextForAllControls = false;
    // Control rows may show their text description.
    bool TextAllowed = true;
    // The question of its description set (which class, course or group)
    // was cancelled: there is nothing to show.
    bool SetCancelled = false;

    void Init() override;
    void SetZoom(double NewZoom) override;
    // Draws on another canvas (the map's); the rule widths follow the
    // geometry, so nothing else changes.
    void SetCanvas(QPainter *canvas);
    // Rows first..last on all their strips.
    void DrawRows(int first, int last, double originX, double originY);
    // The event settings' box size, colours and description switches.
    void ReadEventSettings();

protected:
    void DrawRow(const TPikRadek &row, double x, double y);
    void DrawControlRow(const TPikRadek &row, double x, double y);
    void DrawTextRow(const QString &text, double x, double y, bool sideRules, double height);
    void DrawEventHeader(double x, double y);
    // The course or class named by the row, with its length and climb.
    void DrawCourseHead(const TPikRadek &row, double x, double y);
    void DrawSpecialRow(const TPikRadek &row, double x, double y);
    void SymbolCell(const QString &code, int column, double x, double y, bool descriptionColour = false);
    void SymbolBitmapAt(const QString &code, double x, double y, const QColor &colour);
    void DrawBitmap(const TSymbolBitmap &bitmap, double x, double y, const QColor &colour);
    void FittedCell(const QString &text, int column, double x, double y, bool bold, bool bracket);
    void TextCell(const QString &text, double x, double y, double h);
    void ClearRow(double x, double y);
    void HorzRule(double x1, double x2, double y, int kind);
    void VertRule(double x, double y, bool thick);
    void SetPen(double widthMM);
    double DevicePixelMM(bool across) const;
};

class TViewPiktoRep : public TViewPikto {
    Q_OBJECT
public:
    explicit TViewPiktoRep(QWidget *owner);
    void Init() override;
    void SetZoom(double NewZoom) override;
    int GetNumPages() override;
    void PaintRectMM(int FirstBodyPage, int LastBodyPage, double Left, double Top, double Right, double Bottom,
                     int FirstPage, int LastPage) override;
};

} // namespace vesk
