#pragma once
// The map window as the main window and its commands see it: the template
// bitmap shown under the courses, its zoom and view, the edit modes and the
// course-consulting comments drawn on it. The map window registers itself
// with the main window; while none is registered the commands that need it
// stay disabled.
#include <QString>
#include <QtGlobal>
#include <functional>

class QImage;

namespace vesk {

// Edit modes the main window's commands switch the map window into, and the
// cursors that go with them.
enum TMapEditMode { memMoveTemplate = 6, memMoveControls = 7, memAddComment = 12 };
enum TMapCursor { mcMoveTemplate = 21, mcMoveControls = 22, mcAddComment = 24 };
// The point-object type a click in the add-comment mode places.
constexpr int MapCommentObjectType = 7;

class TMapWindow {
public:
    virtual ~TMapWindow() = default;

    // --- zoom and view
    virtual double Zoom() const = 0;
    // The zoom at which the whole bitmap fits, as ZoomToFit found it last.
    virtual double FitZoom() const = 0;
    // Keeps the centre of the view; the view before is kept for UndoView.
    virtual void SetZoom(double zoom) = 0;
    // Lets the user place a frame of the window's size at the zoom; the zoom
    // applied is reported through FoundationNotifier().MapZoomChanged, a cancelled frame reports
    // nothing.
    virtual void StartViewFrame(double zoom) = 0;
    virtual void ZoomToFit() = 0;
    // One level back to the view before the last change.
    virtual void UndoView() = 0;
    virtual void SetView(qint32 scrollX, qint32 scrollY, double zoom, bool centred) = 0;
    virtual qint32 ScrollX() const = 0;
    virtual qint32 ScrollY() const = 0;
    virtual void RefreshView() = 0;

    // --- the template bitmap
    // Loads a bitmap as the template with its left and top edge in map
    // millimetres (or centred); false when it does not load.
    // A bitmap that does not load leaves the template shown before.
    virtual bool LoadBitmap(const QString &path, bool centred, double left, double top, double zoom) = 0;
    // Why the last LoadBitmap failed.
    virtual QString BitmapLoadError() const { return QString(); }
    virtual void CloseBitmap() = 0;
    virtual void PlaceBitmap(double left, double top) = 0;
    // Empty when no template is shown.
    virtual QString BitmapPath() const = 0;
    virtual double BitmapLeft() const = 0;
    virtual double BitmapTop() const = 0;
    virtual void SetDimmed(bool dimmed) = 0;
    virtual void ToggleDimmed() = 0;
    // The template as loaded and its millimetres per pixel, for the map
    // printing; null while no template is shown.
    virtual const QImage *TemplateImage() const { return nullptr; }
    virtual double TemplateMmPerPixel() const { return 0; }

    // --- print window
    // The part of the map the window shows, in map millimetres (y up).
    virtual bool VisibleMapArea(double &left, double &top, double &right, double &bottom) const
    {
        (void)left, (void)top, (void)right, (void)bottom;
        return false;
    }
    // Makes the stored print window the selection and repaints it.
    virtual void SelectPrintWindow() {}
    // An output job draws through the device layer meanwhile.
    virtual void SetPaintingSuspended(bool suspended) { (void)suspended; }

    // --- editing and selection
    virtual void SetEditMode(int mode, int pointType, int cursor) = 0;
    virtual void Deselect() = 0;
    // Centres the map on that point object of the current stage and selects it.
    virtual void LocateControl(int number) = 0;

    // --- course-consulting comments
    // Shows or hides each comment by the four comment filters of the configuration.
    virtual void UpdateCommentVisibility() = 0;
    virtual void ExpandAllComments() = 0;
    virtual void CollapseAllComments() = 0;
};

// The registered map window, or null.
extern TMapWindow *MapForm;

} // namespace vesk
