/*
 * Control descriptions are shown in a window of their own or painted directly onto a map. The
 * window takes its mode, list and sheet option from shared variables, while the map drawing builds
 * a temporary view from the current course and borrows the caller's painter. The port set at the
 * end connects a view to the code that fills its rows, and reports a cancelled question through
 * SetCancelled.
 */
#include "descriptions/ui/DescriptionWindows.h"

#include "courses/CourseSelection.h"
#include "datastore/EventRecord.h"
#include "descriptions/DescriptionSets.h"
#include "descriptions/DescriptionsPorts.h"
#include "descriptions/Nearest.h"
#include "foundation/Lang.h"

#include <QMdiArea>
#include <QPainter>

namespace vesk {

Tfm_pikto::Tfm_pikto(QWidget *owner) : Tfm_view(owner)
{
    setWindowTitle(GetLangText(QStringLiteral("Popisy"), QStringLiteral("Descriptions")));
    auto *view = new TViewPiktoRep(this);
    View = view;
    view->CreateView(true);
    view->SetTitle(EventReportTitle());
}

Tfm_pikto *ShowDescriptions(int mode, const QStringList &list, bool oneSheetPerClass)
{
    // These shared values must be set before the window is constructed, since the outcome of
    // filling it is already tested right afterwards.
    DescriptionMode = mode;
    DescriptionPrintList = list;
    DescriptionOneSheetPerClass = oneSheetPerClass;
    auto *window = new Tfm_pikto(ViewerMdiArea ? nullptr : ViewerMainWindow.data());
    // The question of the set cancelled: no empty window.
    if (window->Pikto()->SetCancelled) {
        // Callers must expect a null result here. The frame is deleted later, from the event loop.
        window->Frame()->deleteLater();
        return nullptr;
    }
    window->Frame()->show();
    return window;
}

// ---- on the map

TPiktMapa::TPiktMapa(QWidget *owner) : TViewPiktoRep(owner) {}

void TPiktMapa::Init()
{
    TViewPikto::Init();
    ReadEventSettings();
    Geometry.T = 0.65 * Geometry.W;
    DrawnOnMap = true;
    ClearPageMargins();
    ShowHeader = ShowFooter = ShowBodyFrame = HasScrollBars = false;
    // One endless page: the rows are not split between pages.
    BodyWidth = BodyHeight = 1e6;
    // Built last, because it takes the geometry and body size set above.
    Layout = TPiktoLayout::Make(Geometry, BodyWidth, BodyHeight);
}

void TPiktMapa::DrawDescriptionsOnMap(QPainter *canvas, int x, int y, double zoom, double mmX, double mmY, int first,
                                      int last)
{
    if (!canvas || zoom <= 0 || mmX <= 0 || mmY <= 0)
        return;
    // The qualified name is needed: inside this class the plain one means the view's own member.
    vesk::DescriptionMode = dmOnMap;
    TPiktMapa view;
    view.Init();
    BuildCurrentCourseSheet(view.Rows, 1, 1, CourseSelection.Part, QString());
    const int rows = view.Rows.RowCount();
    if (rows <= first)
        return;
    // With 12 rows, a last of 0, 11 or 12 draws through row 12; larger values are cut to 12 below.
    if (last == 0)
        last = rows;
    else if (last == rows - 1)
        last = rows; // the closing row goes with the last control
    if (first == 0)
        first = 1;
    last = qMin(last, rows);

    view.Zoom = zoom;
    view.MmPerPixelX = mmX / zoom;
    view.MmPerPixelY = mmY / zoom;
    view.HorzPos = -x;
    view.VertPos = -y;
    canvas->save();
    view.OutputCanvas = canvas;
    view.CanvasPen = QPen(view.DescriptionColour, qMax(1, Nearest(2 * zoom)), Qt::SolidLine);
    view.CanvasFont = canvas->font();
    view.CanvasFont.setFamily(QStringLiteral("Arial"));
    view.CanvasBrush = canvas->brush();
    canvas->setPen(view.CanvasPen);
    canvas->setBackgroundMode(Qt::OpaqueMode);

    const TPiktoGeometry &g = view.Geometry;
    const int d = Nearest(2 / view.MmPerPixelX);
    // Counts row heights for the background. With 12 rows, 5 to 8 gives 4 + 1 = 5, and 1 to 12
    // gives 12 - 1 = 11.
    int n = last - first + 1;
    if (first > 1)
        ++n;
    if (last == rows)
        --n;
    const int right = x + Nearest(g.ColumnInner(9) / view.MmPerPixelX) + d;
    const int bottom = y + Nearest(n * g.H / view.MmPerPixelY) + 2 * d;
    canvas->fillRect(QRect(QPoint(x - d, y + d), QPoint(right, bottom)), canvas->brush());

    // A sheet that starts further down keeps the place of its first row free.
    const double originY = -(first - 1) * g.H + (first > 1 ? g.H : 0);
    // For first = 5 the origin is -3 row heights, so row 5, normally 4 heights down, lands one
    // height down.
    view.DrawRows(first, last, 0, originY);
    view.OutputCanvas = nullptr;
    canvas->restore();
}

void InstallDescriptionWindows()
{
    DescriptionsPorts.FillDescriptionRows = [](TViewPikto &view) {
        // A false result means the question was cancelled, hence the negation.
        view.SetCancelled = !FillDescriptionSet(view.Rows, view.Layout, view.DescriptionMode);
    };
}

} // namespace vesk
