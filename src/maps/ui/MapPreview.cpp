/*
 * Builds a one-page preview of a map print list, in which page coordinates are millimetres from
 * the top left of the stored print window. ShowMapPreview leaves the items and the template flag
 * in two file variables, and Init copies them into the view while the window is constructed.
 * Painting puts the template down first and the items over it.
 */
#include "maps/ui/MapPreview.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventMapFields.h"
#include "foundation/LangPair.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "maps/MapOutputDevice.h"
#include "maps/MapOutputJobs.h"
#include "maps/MapPrintLayout.h"

#include <QMdiArea>
#include <QPainter>
#include <algorithm>

namespace vesk {

namespace {

// From ShowMapPreview to the view's Init, which the view's creation calls.
QStringList PreviewItems;
bool PreviewWithMap = false;

} // namespace

TPreview::TPreview(QWidget *owner) : TViewControl(owner) {}

void TPreview::SetZoom(double NewZoom) { TViewControl::SetZoom(NewZoom); }

void TPreview::Init()
{
    PrintList = PreviewItems;
    ClearPageMargins();
    // Map y grows upwards, so Top is the larger value: Left 50, Right 250, Top 180, Bottom 40 give
    // a page of 200 by 140 mm.
    const TMapRect pw = StoredPrintWindow();
    // A window of no extent still gives a page to show.
    BodyWidth = PageWidth = std::max(1.0, pw.Right - pw.Left);
    BodyHeight = PageHeight = std::max(1.0, pw.Top - pw.Bottom);
    WithMap = PreviewWithMap;
}

void TPreview::PaintRectMM(int, int, double Left, double Top, double Right, double Bottom, int, int)
{
    if (!OutputCanvas)
        return;
    const TMapRect pw = StoredPrintWindow();
    const QImage *image = MapTemplateImage();
    if (image && WithMap) {
        // The visible part in map mm, within the print window and the template.
        const double P = MapTemplateMmPerPixel();
        const int stage = std::clamp(CurrentStage, 1, 10);
        const double x0 = GetReal(EventBuf, EventField::StageMapCornerX(stage));
        const double y0 = GetReal(EventBuf, EventField::StageMapCornerY(stage));
        // Page offsets become map coordinates, x added to the left edge and y taken from the top;
        // an empty intersection ends with l >= r or b >= t and draws nothing.
        const double l = std::max({pw.Left + Left, pw.Left, x0});
        const double r = std::min({pw.Left + Right, pw.Right, x0 + image->width() * P});
        const double t = std::min({pw.Top - Top, pw.Top, y0 + image->height() * P});
        const double b = std::max({pw.Top - Bottom, pw.Bottom, y0});
        if (l < r && b < t) {
            // Image rows count down from the top while y0 is the bottom edge: with 0.1 mm pixels,
            // 1000 rows and y0 = 0, t = 60 starts at row 400.
            const QRectF source((l - x0) / P, image->height() - (t - y0) / P, (r - l) / P, (t - b) / P);
            // QRect includes its second corner, hence the 1 taken off right and bottom.
            const QRect target(QPoint(XToPixelMM(l - pw.Left), YToPixelMM(pw.Top - t)),
                               QPoint(XToPixelMM(r - pw.Left) - 1, YToPixelMM(pw.Top - b) - 1));
            OutputCanvas->setBackgroundMode(Qt::OpaqueMode);
            if (OutputCanvas->isActive())
                OutputCanvas->drawImage(target, *image, source);
            else
                MyMessageDlg(QString(), L("Windows nemůže zobrazit bitmapu", "Windows can not show bitmap"),
                             mtError, mbOK);
            OutputCanvas->setBackgroundMode(Qt::TransparentMode);
        }
    }
    SetPreviewTransform(HorzPos * MmPerPixelX, VertPos * MmPerPixelY, MmPerPixelX, MmPerPixelY);
    OutputCanvas->save();
    PrintMapItems(PrintList, 1, 1, 1.0, 150, mokPreview, false, false, true, OutputCanvas);
    OutputCanvas->restore();
}

Tfm_Preview::Tfm_Preview(QWidget *owner) : Tfm_view(owner)
{
    setObjectName(QStringLiteral("fm_Preview"));
    setWindowTitle(L("Náhled", "Preview"));
    btPrint->hide();
    auto *view = new TPreview(this);
    View = view;
    view->CreateView(true);
}

Tfm_Preview *ShowMapPreview(const QStringList &items, bool withMap)
{
    // Both must be set before the window is constructed.
    PreviewItems = items;
    PreviewWithMap = withMap;
    auto *window = new Tfm_Preview(ViewerMdiArea ? nullptr : ViewerMainWindow.data());
    window->Frame()->show();
    return window;
}

} // namespace vesk
