/*
 * Holds the logic behind the map window and the course-setting bar that needs no window of its
 * own. ApplyToolButton looks a button up in the tool table and stores its mode and object type in
 * the shared variables that determine the next mouse action. ComputeGrid carries the visible
 * corners into world co-ordinates, chooses round grid values there and carries the lines back to
 * the map. CourseFigures and StageCourseList turn course records into display values, the latter
 * by walking the course index through the shared record buffer.
 */
#include "maps/MapTools.h"

#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TypedFile.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "foundation/Lang.h"
#include "foundation/TimeUtils.h"
#include "maps/BmpViewCore.h"
#include "maps/LineDrawing.h"
#include "maps/MapUnits.h"

#include <algorithm>
#include <cmath>

namespace vesk {

void WriteEventSettings()
{
    if (RecordFile(rkEvent).IsOpen())
        SaveEventRecord();
    else
        DataModified = true;
}

void MarkCommentsChanged() { DataModified = true; }

// The starting values match the "sbEdit" row of the tool table (mode 2) and the object type of
// "sbContAdd" (1).
quint16 MapEditMode = 2;
quint16 PrevMapEditMode = 1;
quint8 MapObjectType = 1;
quint16 NewLinePurpose = 0;

namespace C = CourseField;

QString MapCursorName(int n)
{
    // The order must follow TMapCursorNo, which counts from 1: crCrossPoi is 12 and finds
    // "CROSSPOI" at index 11.
    static const char *const names[] = {"MOVECONT", "ADDCONT", "ADDLINE", "CONTNUMB", "CONTCODE", "PRINTWIN",
                                        "START",    "FINISH",  "REFRESH", "FIRSTAID", "MAPEXCH",  "CROSSPOI",
                                        "AUXPOINT", "CRTEXT__", "CRTITLE_", "REGCROSS", "PLOTTER_", "ROTATE__",
                                        "CUTCONT_", "PIKTCORN", "MOVEMAP_", "MOVECOOR", "CRZOOMPL", "ADDCOMME"};
    return n >= 1 && n <= 24 ? QString::fromLatin1(names[n - 1]) : QString();
}

QColor ControlsColour() { return ColourOfBgr(BgrMagenta); }
QColor SelectedObjectColour() { return ColourOfBgr(BgrPurple); }
QColor CourseColour() { return ColourOfBgr(BgrMagenta); }
QColor SelectedCourseColour() { return ColourOfBgr(BgrRed); }
QColor SelectedItemColour() { return ColourOfBgr(BgrYellow); }
QColor EraseColour() { return ColourOfBgr(BgrSilver); }
QColor OtherStageColour() { return ColourOfBgr(BgrGrey); }

QString CoordinateText(double mapX, double mapY, bool calibrated, bool shift)
{
    // Holding Shift shows the millimetres even on a calibrated map.
    if (calibrated && !shift) {
        double x = 0, y = 0;
        MapToWorld(x, y, mapX, mapY);
        return QLatin1Char('[') + RealToStrF(0, 0, x) + QLatin1Char(',') + RealToStrF(0, 0, y) + QLatin1Char(']');
    }
    return QLatin1Char('[') + RealToStrF(5, 2, mapX) + QLatin1Char(',') + RealToStrF(5, 2, mapY) + QLatin1Char(']');
}

namespace {

// How many lines of the step lie between lo and hi; -1 when too many or the
// bounds are no numbers (a wild calibration).
long long gridCount(double lo, double hi)
{
    // This has to come before the arithmetic: comparisons with a NaN are false, so it would slip
    // past the limit below and reach the integer cast, which is undefined for it.
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return -1;
    // With a step of 500, bounds of 1200 and 2700 give 1500 / 500 + 1 = 4 lines. The limit is
    // checked while the value is still a double, so a huge span cannot overflow the cast.
    const double n = std::round((hi - lo) / GridStep) + 1;
    return n > MaxGridLines || n < 0 ? -1 : static_cast<long long>(n);
}

QString label(double v) { return RealToStrF(0, 0, v); }

} // namespace

TGridLines ComputeGrid(const TBmpViewCore &view, double rotation)
{
    TGridLines grid;
    const int w = view.ClientWidth(), h = view.ClientHeight();
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    // All four corners are needed because on a turned map the extremes of world x and y can come
    // from any of them; two opposite corners would miss part of the view.
    for (const QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)}) {
        double x = 0, y = 0;
        MapToWorld(x, y, view.ScreenToMapX(corner.x()), view.ScreenToMapY(corner.y()));
        if (first) {
            minX = maxX = x, minY = maxY = y;
            first = false;
        }
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // Labels of the vertical lines sit where the line meets the window's
    // edges; a map turned by about 90 degrees has no such meeting to divide by.
    const double cosR = std::cos(rotation);
    // The rotation is in radians; the threshold of 0.01 catches turns within about 0.6 degrees of
    // a right angle.
    auto labelX = [&](double x) { return std::abs(cosR) < 0.01 ? x : x / cosR; };

    // One direction: the lines through the multiples of the step between lo
    // and hi, from the world point ends(v) gives at one side to the other;
    // place(first, second) gives the two label spots in the window.
    auto direction = [&](double lo, double hi, auto ends, auto place) {
        // A count of -1 makes the loop run zero times, which leaves this direction out while the
        // other one is still drawn.
        const long long n = gridCount(lo, hi);
        for (long long i = 0; i < n; ++i) {
            // Starts at the multiple of the step nearest to lo, which may lie up to half a step
            // before it: lo 1200 gives 1000, then 1500, 2000 and 2500.
            const double v = std::round(lo / GridStep) * GridStep + double(i) * GridStep;
            const auto [a, b] = ends(v);
            QPointF p1, p2;
            double x = 0, y = 0;
            // Both ends are converted separately, so on a turned map the line comes out slanted in
            // map millimetres.
            WorldToMap(x, y, a.x(), a.y());
            p1 = {x, y};
            WorldToMap(x, y, b.x(), b.y());
            p2 = {x, y};
            grid.lines.emplace_back(p1, p2);
            const auto [l1, l2] = place(p1, p2);
            // Both labels carry the world value of the line, one for each end.
            grid.labels.push_back({l1, label(v)});
            grid.labels.push_back({l2, label(v)});
        }
    };
    direction(
        minX, maxX, [&](double v) { return std::pair{QPointF(v, minY), QPointF(v, maxY)}; },
        [&](QPointF p1, QPointF p2) {
            // The end at the smallest world y gets the label near the bottom edge, the other end
            // the one near the top; 20 pixels to the left roughly centres the number on its line.
            return std::pair{QPoint(view.MapToWindowX(labelX(p1.x())) - 20, h - 20),
                             QPoint(view.MapToWindowX(labelX(p2.x())) - 20, 12)};
        });
    direction(
        minY, maxY, [&](double v) { return std::pair{QPointF(minX, v), QPointF(maxX, v)}; },
        [&](QPointF p1, QPointF p2) {
            // The right-hand label starts 40 pixels before the edge to leave room for its digits.
            return std::pair{QPoint(2, view.MapToWindowY(p1.y())), QPoint(w - 40, view.MapToWindowY(p2.y()))};
        });
    return grid;
}

// More than one leg makes the course a relay, whose figures are ranges filling both members of
// each pair. For a single-leg course the members ending in 1 stay empty.
TCourseFigures CourseFigures(const quint8 *c)
{
    TCourseFigures f;
    const int legs = c[C::Legs];
    f.relay = legs > 1;
    f.legs = QString::number(legs);
    // A climb of 150 over a length of 5 gives 150 / 5 / 10 = 3.0; a course without a length shows
    // zero instead of dividing by it.
    auto proc = [](double length, double climb) { return RealToStrF(2, 1, length == 0 ? 0.0 : climb / length / 10); };
    if (!f.relay) {
        const double length = GetReal(c, C::Length);
        const double climb = GetU16(c, C::Climb);
        f.length = RealToStrF(5, 3, length);
        f.climb = RealToStrF(4, 0, climb);
        f.proc = proc(length, climb);
        f.controls = QString::number(GetU16(c, C::ControlCount));
    } else {
        const double l0 = GetReal(c, C::LengthMin), l1 = GetReal(c, C::LengthMax);
        const double c0 = GetU16(c, C::ClimbMin), c1 = GetU16(c, C::ClimbMax);
        f.length = RealToStrF(5, 3, l0);
        f.length1 = RealToStrF(5, 3, l1);
        f.climb = RealToStrF(4, 0, c0);
        f.climb1 = RealToStrF(4, 0, c1);
        // The smallest climb is set against the smallest length and the largest against the
        // largest, so these are figures of the range's ends, not necessarily of one real variant.
        f.proc = proc(l0, c0);
        f.proc1 = proc(l1, c1);
        // The relay control counts are single bytes in the record, unlike the 16-bit count of a
        // single-leg course.
        f.controls = QString::number(c[C::ControlCountMin]);
        f.controls1 = QString::number(c[C::ControlCountMax]);
    }
    f.locked = c[C::ToolBarLock] != 0;
    f.markedRoute = QString::number(GetU16(c, C::MarkedRoute));
    // The first map needs no exchange, so a course on 3 maps shows 2.
    f.exchanges = QString::number(int(GetU16(c, C::MapCount)) - 1);
    f.branching = QString::number(GetU16(c, C::LoopPointCount));
    f.variants = QString::number(GetI32(c, C::VariantCount));
    f.branchingLabel = f.relay ? GetLangText(QStringLiteral("Větvení"), QStringLiteral("Branching"))
                               : GetLangText(QStringLiteral("Uzlů"), QStringLiteral("Knots"));
    return f;
}

// Walking the index moves the current course record and overwrites CourseBuf, so a caller must not
// rely on a course it had loaded there before.
std::vector<TCourseListItem> StageCourseList()
{
    std::vector<TCourseListItem> items;
    const qint32 count = RecordCount(rkCourse);
    qint32 r = FirstRecord(rkCourse);
    // Ends at the record count or when the index yields no further record, whichever comes first.
    // The advance sits in the loop header so that skipped records still move on.
    for (qint32 i = 0; i < count && r > 0; ++i, r = NextRecord(rkCourse)) {
        ReadRecordInPlace(rkCourse);
        // Deleted records and courses of other stages can turn up in the index, so both are
        // filtered after the record has been read.
        if (IsRecordDeleted(rkCourse) || GetU16(CourseBuf, C::Stage) != CurrentStage)
            continue;
        items.push_back({GetText(CourseBuf, C::Name, 30), CourseBuf[C::ShownInList] != 0});
    }
    return items;
}

const std::vector<TMapToolDef> &MapToolDefs()
{
    // Built once and kept for the life of the program, which keeps the pointers handed out by
    // MapToolDef valid. In mode 1 the object type tells the tools apart: "sbStart" and "sbFinish"
    // differ by 2 and 3.
    static const std::vector<TMapToolDef> defs = {
        {"sbEdit", "Editace", "Edit", 2, 0, 0},
        {"sbCut", "Přeruš kolečko", "Cut circle", 9, 0, crCutCont},
        {"sbLineAdd", "Linie, plocha", "Line, area", 8, 0, crAddLine},
        {"sbContAdd", "Kontrola", "Control point", 1, 1, crAddCont},
        {"sbStart", "Start", "Start", 1, 2, crStart},
        {"sbFinish", "Cíl", "Finish", 1, 3, crFinish},
        {"sbAuxPoint", "Pomocný bod", "Auxiliary point", 1, 4, crAuxPoint},
        {"sbRefresh", "Občerstvení", "Refreshment", 1, 5, crRefresh},
        {"sbFirstAid", "První pomoc", "First aid", 1, 6, crFirstAid},
        {"sbText", "Text", "Text", 1, 7, crCrText},
        {"sbTitle", "Titulek (kategorie)", "Title (class name)", 1, 8, crCrTitle},
        {"sbMarkCross", "Lícovací křížek", "Registration cross", 1, 9, crRegCross},
        {"sbMapExchange", "Výměna map", "Map exchange", 1, 10, crMapExch},
        {"sbCrossingPoint", "Průchod", "Mandatory crossing", 1, 12, crCrossPoi},
        {"sbPikto", "Umístění piktogramů", "Description location", 1, 13, crPiktCorn},
        {"sbPlotr", "Výchozí poloha pera před kreslením", "Default plotter pen position", 1, 14, crPlotter},
        {"sbGPS", "GPS calibration point", "GPS calibration point", 1, 15, crRegCross},
    };
    return defs;
}

const TMapToolDef *MapToolDef(const QString &name)
{
    // The name must match exactly, including case.
    for (const TMapToolDef &d : MapToolDefs())
        if (name == QLatin1String(d.name))
            return &d;
    return nullptr;
}

bool ApplyToolButton(const QString &name)
{
    const TMapToolDef *d = MapToolDef(name);
    // An unknown name leaves the whole tool state untouched.
    if (!d)
        return false;
    // Must run before the mode is overwritten: going from line drawing (8) to editing (2)
    // remembers 8. Pressing the edit button again while editing remembers 2.
    if (name == QLatin1String("sbEdit"))
        PrevMapEditMode = MapEditMode;
    // A purpose left from an earlier line must not carry over to one started from this button.
    if (name == QLatin1String("sbLineAdd"))
        NewLinePurpose = 0;
    MapEditMode = quint16(d->mode);
    // Zero keeps the last object type, so returning from "sbEdit" or "sbCut" finds it unchanged.
    // The cursor of the row is not applied here; that is left to the caller.
    if (d->objectType > 0)
        MapObjectType = quint8(d->objectType);
    return true;
}

} // namespace vesk
