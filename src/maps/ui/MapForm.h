#pragma once
// The course setter's map window: the map template with the point objects of
// the stage, the shown courses, the map lines, the print window, the world
// grid and the comment labels over it. One instance lives in the main
// window's map panel from the start of the program to its end.
#include "foundation/MapWindow.h"
#include "maps/MapCommands.h"
#include "maps/MapTools.h"
#include "maps/ui/BmpView.h"

#include <QCursor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

namespace vesk {

class TComment;
class TCommentViewControl;
class TObjectPlaces;

class TMapForm : public TBMPViewForm, public TMapWindow, public TMapSelection {
    Q_OBJECT
public:
    explicit TMapForm(QWidget *parent = nullptr);
    ~TMapForm() override;

    // --- fields
    bool PaintEnabled = true;
    TMapSelection SavedSelection;
    QRect PrintWindowPixels;
    qint32 PrintWindowGrip = 0;
    bool ObjectDragged = false, LegDragged = false, PrintWindowChanged = false;
    bool ShiftAlone = false;
    qint32 BranchCycle = 1;
    QPointer<TCommentViewControl> LastCommentLabel;
    QStringList DrawnPoints;
    // The frame a dragged comment label shows at its new place (window pixels).
    QRect CommentDragFrame;

    // --- the map window as the main window sees it
    double Zoom() const override { return TBmpViewCore::Zoom(); }
    double FitZoom() const override { return TBmpViewCore::FitZoom(); }
    void SetZoom(double zoom) override;
    void StartViewFrame(double zoom) override { TBMPViewForm::StartViewFrame(zoom); }
    void ZoomToFit() override;
    void UndoView() override;
    void SetView(qint32 scrollX, qint32 scrollY, double zoom, bool centred) override;
    qint32 ScrollX() const override { return HorzPosition(); }
    qint32 ScrollY() const override { return VertPosition(); }
    void RefreshView() override;
    // top: the template's lower edge measured from the frame's top.
    bool LoadBitmap(const QString &path, bool centred, double left, double top, double zoom) override;
    QString BitmapLoadError() const override { return LoadError(); }
    void CloseBitmap() override;
    void PlaceBitmap(double left, double top) override;
    QString BitmapPath() const override { return FileName(); }
    double BitmapLeft() const override { return BmpLeft(); }
    double BitmapTop() const override { return BmpBottom(); }
    void SetDimmed(bool dimmed) override { TBmpViewCore::SetDimmed(dimmed); }
    void ToggleDimmed() override { TBmpViewCore::ToggleDimmed(); }
    const QImage *TemplateImage() const override { return FileName().isEmpty() ? nullptr : &Picture(); }
    double TemplateMmPerPixel() const override { return MmPerPixel(); }
    bool VisibleMapArea(double &left, double &top, double &right, double &bottom) const override
    {
        left = ScreenToMapX(0), top = ScreenToMapY(0);
        right = ScreenToMapX(ClientWidth()), bottom = ScreenToMapY(ClientHeight());
        return true;
    }
    void SelectPrintWindow() override { SetSelection(15, 0, 0, 0, 0, 0, 0); }
    void SetPaintingSuspended(bool suspended) override
    {
        PaintEnabled = !suspended;
        if (!suspended)
            viewport()->update();
    }
    void SetEditMode(int mode, int pointType, int cursor) override;
    void Deselect() override { Deselect(-1); }
    void LocateControl(int number) override;
    void UpdateCommentVisibility() override;
    void ExpandAllComments() override;
    void CollapseAllComments() override;

    // --- selection
    void SetSelection(qint32 kind, qint32 number, qint32 part, qint32 index, qint32 position, qint32 branch,
                      qint32 record);
    // Clears the selection; a point object or course numbered keep stays drawn
    // as it is.
    void Deselect(qint32 keep);
    TMapSelection Selection() const { return *this; }
    // The mode the bar's pressed tool stands for.
    void ResetEditMode();
    void SaveMapView();

    // --- print window, as the settings hold it or at given window pixels
    void DrawPrintWindow(bool fromSettings, const QRect &pixels, bool withGrips);
    QRect PrintWindowRect() const;

    // --- comments
    void ShowComments();
    void RemoveCommentControls();
    void NewComment(int type, int x, int y);
    QList<TCommentViewControl *> CommentLabels() const;
    bool CommentVisible(const TComment &comment) const;

    // Draws the course over the map at the next paint only, as the
    // live results show a split's course.
    void DrawCourseOnce(qint32 courseRecord);
    qint32 CourseDrawnOnce() const { return m_onceCourse; }

    // The map cursor n (1..24), the cross cursor otherwise.
    static QCursor MapCursor(int n);
    void SetMapCursor(int n);
    // The number of the cursor shown, 0 the cross.
    int CursorNo() const { return m_cursorNo; }

    // Draws onto the map as last drawn (a trail between repaints): kept
    // until the next full repaint; draw returns the window pixels it touched.
    void DrawOnLayers(const std::function<QRect(QPainter &)> &draw);

    // A part of the map in millimetres needs painting (the window's pixels
    // over it, with a margin).
    void UpdateMapRect(double x1, double y1, double x2, double y2);
    // What is drawn over the template changed inside the rectangle (window
    // pixels). A plain update of a part of the window (a comment label that
    // folds or moves) shows the layers as they were last drawn.
    void UpdateLayers(const QRect &rect);
    // The window pixels that drawing the object or course touches.
    QRect ObjectRect(int number) const;
    QRect CourseRect(qint32 courseRecord) const;
    // How many times the layers were painted; a partial update paints them
    // only inside its rectangle.
    int PaintCount = 0;
    QRect LastPaintRect;

    // popup menus
    // What the right press read of the selected course control, for the
    // control menu's states (ReadPopupFlags fills it from a course record):
    // Common, Loop, Group, Butterfly, FreeOrder and the course's Legs.
    using TPopupFlags = TCoursePositionFlags;
    TPopupFlags PopupFlags;
    void ReadPopupFlags(const quint8 *course, int p);
    // PopupMenu1 point object, PopupMenu2 control of a course, PopupMenu3 leg
    // of a course, pmRoute map line. Each prepares itself when it is about to
    // show (PreparePopupMenu1, PopupMenu2Popup, PreparePopupMenu3).
    QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr, *PopupMenu3 = nullptr, *pmRoute = nullptr;
    QMenu *mniButterfly = nullptr, *Route1 = nullptr;
    QAction *Comment1 = nullptr, *IOFDescription1 = nullptr, *Rotate1 = nullptr, *Place1 = nullptr;
    QAction *Changecode1 = nullptr, *Remove1 = nullptr;
    QAction *stage[10] = {};
    QAction *Comment3 = nullptr, *Place2 = nullptr, *Branchcontrol1 = nullptr, *LoopControl = nullptr;
    QAction *Markpointofgroup1 = nullptr, *mniSetButterfly1stpoint = nullptr, *mniSetButterfly2ndpoint = nullptr;
    QAction *mniResetButterflyPoint = nullptr, *mniFreeOrderControl = nullptr, *Removecontrolfromcourse1 = nullptr;
    QAction *Comment2 = nullptr, *Climbing1 = nullptr, *Connection1 = nullptr, *Withoutconnection1 = nullptr;
    QAction *Mandatorycrossing1 = nullptr, *Markedroute1 = nullptr;
    QAction *Hardleg[10] = {};
    // The line menu's items; the line editing connects what they do.
    QAction *Properties1 = nullptr, *Changepart1 = nullptr;
    // Opens the menu at a window point (the press point).
    void OpenPopupMenu(QMenu *menu, QPoint windowPos);
    void PreparePopupMenu1();
    void PopupMenu2Popup();
    void PreparePopupMenu3();
    // The commands (also the Delete key: Remove1Click on a point object,
    // Removecontrolfromcourse1Click on a control of an unlocked course).
    void Comment1Click();
    void Comment2Click();
    void Comment3Click();
    void IOFDescription1Click();
    void Rotate1Click();
    void Place1Click();
    void Place2Click();
    void Changecode1Click();
    void Remove1Click();
    void ShareObjectWithStage(int stage, bool ticked);
    void Removecontrolfromcourse1Click();
    void Branchcontrol1Click();
    void LoopControlClick();
    void Markpointofgroup1Click();
    void SetButterflyMark(int flag, int value);
    void mniFreeOrderControlClick();
    void Climbing1Click();
    void RouteClick(int kind);
    void HardLegClick(int k);
    // The leg of SavedSelection gets the route: 0 straight, -1 no line, -2 a
    // crossing point, 1..1000 a map line's record number.
    void SetLegRoute(int route);
    // The "UTM properties" dialog for the point object; true after OK.
    bool EditControlUTM(int number);

    // mouse editing
    // What the mouse and the keys do by MapEditMode: placing, selecting,
    // dragging, the one-shot modes, bent legs, the print window, line drawing
    // and vertex editing. The feedback (stroke, rubber segments, markers,
    // bent leg, print-window grips) is painted last, over the layers; a
    // change of a record updates only the window pixels it touches.
    bool LineDrawing = false;
    bool StrokeMoved = false;
    quint8 NewLineMode = 1;
    QPoint PressPoint, ReleasePoint, LastMousePoint;
    QPoint DragPoint;
    bool RubberShown = false;
    QPoint NeighbourBefore, NeighbourAfter;
    // The leg being bent: its two ends and the mouse between them (window
    // pixels).
    QPoint LegEnd1, LegEnd2, LegBend;
    // The map point of the press of modes 6 and 7.
    QPointF PressMapPoint;
    // How many times the layers under the feedback were drawn anew.
    int LayerRenderCount = 0;
    // The base view's handlers stay callable beside the map's own.
    using TBMPViewForm::FormKeyDown;
    using TBMPViewForm::FormMouseDown;
    using TBMPViewForm::FormMouseMove;
    using TBMPViewForm::FormMouseUp;
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void FormMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void FormKeyUp();
    void LineMouseDown(int x, int y);
    void LineMouseMove(Qt::MouseButtons buttons, int x, int y);
    void LineMouseUp(Qt::MouseButton button, int x, int y);
    // True when the press selected a line, a vertex or a segment, or opened
    // the line menu.
    bool LineClick(Qt::MouseButton button, int x, int y);
    void DragVertex(int x, int y);
    void DropVertex(int x, int y);
    void DeleteLineOrVertex();
    void Properties1Click();
    void Changepart1Click();
    // The vertex markers of a line, inverted over what the painter holds.
    void DrawVertexMarkers(QPainter &painter, qint32 lineRecord);
    // The window pixels of the line's vertices, with the marker margin.
    QRect LineRect(qint32 lineRecord) const;

private:
    void initMouseEditing();
    void drawEditOverlay(QPainter &painter);
    void drawSelectedPart();
    void updateOverlay(const QRect &rect);
    void selectTool(const QString &name);
    void placeObject(double mx, double my);
    void setObjectField(double mx, double my);
    void setNumberPosition(double mx, double my);
    void selectPress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    bool pressPrintWindow(QPoint pos);
    bool pressSelectedCourse(Qt::MouseButton button, QPoint pos);
    bool pressPointObject(const TObjectPlaces &places, Qt::MouseButton button, QPoint pos);
    bool pressCourseLeg(const TObjectPlaces &places, QPoint pos);
    void movePrintWindow(Qt::KeyboardModifiers modifiers, QPoint pos);
    void releasePrintWindow();
    void dropObject(double mx, double my);
    void dropLeg(double mx, double my);
    void finishStroke();
    QPoint m_rubberEnd; // the straight segment being dragged, (0, 0) none
    QRect m_legRect;    // the window pixels the bent leg covers
    QRect m_strokeRect;
    int m_lastLegHit = -1;

protected:
    void ZoomChanged() override;
    bool NeedsFullRepaint() const override;
    void ViewChanged() override;
    void PaintLayers(QPainter &painter) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void createPopupMenus(); // popup menus
    void drawCourses(QPainter &painter);
    void drawGrid(QPainter &painter);
    void drawCommentLeaders(QPainter &painter);
    void placeLabels();
    void updateSelectionRect();

    // The template and the layers as last drawn, and the view they were
    // drawn for.
    struct TLayerKey {
        int horz = -1, vert = -1, width = 0, height = 0;
        double zoom = 0, left = 0, bottom = 0;
        qint64 picture = 0;
        bool dimmed = false, shown = false;
        bool operator==(const TLayerKey &) const = default;
    };
    TLayerKey layerKey() const;
    void renderLayers();
    void drawOverlays(QPainter &painter);

    QImage m_layers;
    TLayerKey m_layerKey;
    bool m_layersDirty = true;
    qint32 m_onceCourse = 0;
    int m_cursorNo = 0;
};

// The registered map window as this floor knows it, or null.
TMapForm *MapWindowForm();
// Empties the ports through which the map windows reach the main window.
void ClearMapWindowPorts();

} // namespace vesk
