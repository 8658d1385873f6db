/*
 * Hosts one paged view in a window with zoom and print buttons and two scroll bars. Buttons and
 * bars pass user actions to View, while the bars stay silent during a drag through the shared
 * Tracking flag. The constructor decides whether the window is an MDI child, a free window or a
 * window above an open modal dialog. resizeEvent moves the controls by the change in size, and
 * RunJob with FormCloseQuery makes closing ask first while a job runs.
 */
#include "reports/ui/ViewForm.h"

#include "foundation/Lang.h"
#include "foundation/Errors.h"
#include "foundation/Prompts.h"
#include "reports/ui/View_Con.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace vesk {

// A QPointer turns null when its widget is destroyed, so the null tests below also cover a main
// window that is already gone.
QPointer<QWidget> ViewerMainWindow;
QPointer<QMdiArea> ViewerMdiArea;

TViewButton::TViewButton(Tfm_view *owner, int kind) : QToolButton(owner), ButtonKind(kind), m_owner(owner)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, [this] { ButtonClick(); });
}

// The two factors are inverse: zoom 1.0 goes to 2.0 and back to 1.0. A kind outside 1 to 3, such
// as the default 0, does nothing.
void TViewButton::ButtonClick()
{
    switch (ButtonKind) {
    case 1:
        m_owner->ZoomBy(2.0);
        break;
    case 2:
        m_owner->ZoomBy(0.5);
        break;
    case 3:
        // RunJob keeps JobRunning on through the print dialog and the printing, and shows an
        // exception from PrintViewer as a message.
        m_owner->RunJob([this] {
            if (m_owner->View)
                m_owner->View->PrintViewer(true);
        });
        break;
    default:
        break;
    }
}

TViewScrollBar::TViewScrollBar(Qt::Orientation orientation, Tfm_view *owner)
    : QScrollBar(orientation, owner), m_owner(owner)
{
    connect(this, &QScrollBar::sliderPressed, this, [this] { m_owner->Tracking = true; });
    // Tracking must be cleared before the call, since ScrollBarChange returns at once while it is
    // set.
    connect(this, &QScrollBar::sliderReleased, this, [this] {
        m_owner->Tracking = false;
        ScrollBarChange();
    });
    connect(this, &QScrollBar::valueChanged, this, [this] { ScrollBarChange(); });
}

// value() is in bar steps, not pixels; the view multiplies it by its own divisor.
void TViewScrollBar::ScrollBarChange()
{
    if (m_owner->Tracking || !m_owner->View)
        return;
    if (orientation() == Qt::Vertical)
        m_owner->View->ScrollVertTo(value());
    else
        m_owner->View->ScrollHorzTo(value());
}

namespace {
// A modal window blocks every window that is not its own, so a viewer opened
// while one is up belongs to it.
QWidget *ModalWindow() { return QApplication::activeModalWidget(); }
} // namespace

Tfm_view::Tfm_view(QWidget *owner) : TKWMForm(ModalWindow() ? ModalWindow() : owner)
{
    // The window deletes itself once closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    m_aboveModal = parentWidget() && parentWidget() == ModalWindow();
    // eventFilter waits for this window to hide and then moves the viewer to another parent.
    if (m_aboveModal)
        parentWidget()->installEventFilter(this);
    const bool mdi = !ViewerMdiArea.isNull() && !m_aboveModal;
    if (!mdi)
        setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    // With no main window the fallback makes a free window of 1000 by 648, since 700 - 53 + 1 is
    // 648; inside an MDI area it is one pixel lower.
    QSize client(1000, 700);
    if (ViewerMainWindow)
        client = ViewerMainWindow->contentsRect().size();
    const int top = mdi ? 33 : 71;
    resize(client.width(), client.height() - 53 + (mdi ? 0 : 1));
    if (mdi) {
        QMdiSubWindow *sub = ViewerMdiArea->addSubWindow(this);
        sub->move(0, 0);
    } else {
        move(0, top);
    }
    // resizeEvent measures changes from this size, and the controls below are placed for it.
    LastWidth = width();
    LastHeight = height();
    const int cw = width(), ch = height();

    HScrollBar = new TViewScrollBar(Qt::Horizontal, this);
    HScrollBar->setGeometry(0, ch - ScrollBarSize, cw - ScrollBarSize, ScrollBarSize);
    VSCrollBar = new TViewScrollBar(Qt::Vertical, this);
    // Fills the height between the tool strip and the lower bar: a window 647 high leaves 647 - 17
    // - 33 = 597.
    VSCrollBar->setGeometry(cw - ScrollBarSize, ToolStripHeight, ScrollBarSize, ch - ScrollBarSize - ToolStripHeight);

    // Kept beyond the visible area: the buttons stand on the window itself.
    Panel1 = new QWidget(this);
    Panel1->setGeometry(3000, 0, qMax(0, cw - 3000), ToolStripHeight);
    Panel1->lower();

    const struct {
        TViewButton **button;
        int x;
        const char *glyph;
        const char *czech;
        const char *english;
        int kind;
    } buttons[] = {
        {&btZoomPlus, 20, "ZOOMPLUS", "Zvětšit", "Zoom in", 1},
        {&btZoomMinus, 60, "ZOOMMINU", "Zmenšit", "Zoom out", 2},
        {&btPrint, 110, "PRINTER", "Tisk", "Print", 3},
    };
    for (const auto &b : buttons) {
        auto *button = new TViewButton(this, b.kind);
        button->setGeometry(b.x, 0, 30, ToolStripHeight);
        button->setIcon(QIcon(QStringLiteral(":/reports/") + QLatin1String(b.glyph) + QStringLiteral(".png")));
        button->setIconSize(QSize(22, 22));
        button->setToolTip(GetLangText(QString::fromUtf8(b.czech), QString::fromUtf8(b.english)));
        *b.button = button;
    }
    btZoomPlus->raise();
    // With the focus here, arrow and page keys scroll the view from the start.
    VSCrollBar->setFocus();
}

QWidget *Tfm_view::Frame()
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    return sub ? static_cast<QWidget *>(sub) : this;
}

// A step past the limits is refused as a whole; SetZoom alone would clamp it to the limit.
void Tfm_view::ZoomBy(double factor)
{
    if (!View)
        return;
    const double z = View->Zoom * factor;
    if (z < TViewControl::MinZoom || z > TViewControl::MaxZoom)
        return;
    // While this is off, a scroll does not mark the next paint as partial. SetZoom just computes,
    // so the repaint below is what shows the new scale.
    View->PartialRepaint = false;
    View->SetZoom(z);
    View->PartialRepaint = true;
    View->repaint();
}

void Tfm_view::RunJob(const std::function<void()> &job)
{
    JobRunning = true;
    try {
        job();
    } catch (const EVeskError &e) {
        // Cleared before the message opens, so closing the window meanwhile does not warn about a
        // finished job.
        JobRunning = false;
        MyMessageDlg(QString(), e.message(), mtError, mbOK);
    } catch (const std::exception &e) {
        JobRunning = false;
        MyMessageDlg(QString(), QString::fromLocal8Bit(e.what()), mtError, mbOK);
    }
    JobRunning = false;
}

bool Tfm_view::FormCloseQuery()
{
    if (!JobRunning)
        return true;
    return MyMessageDlg(QString(),
                        GetLangText(QStringLiteral("V okně probíhá úloha. Její ukončení může způsobit nestabilitu "
                                                   "systému. Zavřít?"),
                                    QStringLiteral("Any job in window is being processed. Finishing it can cause "
                                                   "system unstability. Close?")),
                        mtWarning, mbYes | mbNo)
        == mrYes;
}

void Tfm_view::resizeEvent(QResizeEvent *event)
{
    TKWMForm::resizeEvent(event);
    const int dw = width() - LastWidth;
    const int dh = height() - LastHeight;
    // The first event after showing often brings the size already laid out, and then nothing has
    // to move.
    if (dw == 0 && dh == 0)
        return;
    const auto grow = [](QWidget *w, int x, int y, int dwidth, int dheight) {
        const QRect r = w->geometry();
        w->setGeometry(r.x() + x, r.y() + y, qMax(0, r.width() + dwidth), qMax(0, r.height() + dheight));
    };
    grow(Panel1, 0, 0, dw, 0);
    grow(HScrollBar, 0, dh, dw, 0);
    grow(VSCrollBar, dw, 0, 0, dh);
    if (View) {
        grow(View, 0, 0, dw, dh);
        // The same zoom again keeps the scale but recomputes scroll limits and steps for the new
        // size.
        View->SetZoom(View->Zoom);
    }
    LastWidth = width();
    LastHeight = height();
}

bool Tfm_view::eventFilter(QObject *watched, QEvent *event)
{
    // The modal window ends: the viewer stays open, now with the main window.
    if (m_aboveModal && watched == parentWidget() && event->type() == QEvent::Hide && !event->spontaneous()) {
        // Done first, so events raised by the parent change do not enter this branch again. Left
        // as a child, the viewer would be deleted together with the dialog.
        m_aboveModal = false;
        watched->removeEventFilter(this);
        // setParent hides the widget and may lose its place, so both are noted and put back.
        const QRect placed = geometry();
        const bool shown = isVisible();
        setParent(ViewerMainWindow.data(), windowFlags());
        setGeometry(placed);
        if (shown)
            show();
    }
    return TKWMForm::eventFilter(watched, event);
}

void Tfm_view::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The dialog's close ends in reject(), which must not ask again.
    m_closeConfirmed = true;
    TKWMForm::closeEvent(event);
    m_closeConfirmed = false;
}

// The base reject runs after one confirmation, given either in closeEvent or here.
void Tfm_view::reject()
{
    // Escape ends the window as closing does.
    if (m_closeConfirmed || FormCloseQuery())
        TKWMForm::reject();
}

} // namespace vesk
