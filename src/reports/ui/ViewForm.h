#pragma once
// The viewer window of one paged view: zoom and print buttons on a tool
// strip, its own two scroll bars, and a guard against closing while a print
// or export of the window runs.
#include "foundation/ui/KWMForms.h"

#include <QPointer>
#include <QScrollBar>
#include <QToolButton>

class QMdiArea;

namespace vesk {

class TViewControl;
class Tfm_view;

// Where the viewers open: the main window gives their size, and with MDI
// windows they become children of its area. The main window sets both.
extern QPointer<QWidget> ViewerMainWindow;
extern QPointer<QMdiArea> ViewerMdiArea;

// A tool-strip button: 1 zoom in, 2 zoom out, 3 print.
class TViewButton : public QToolButton {
    Q_OBJECT
public:
    explicit TViewButton(Tfm_view *owner, int kind = 0);
    qint32 ButtonKind = 0;
    virtual void ButtonClick();

protected:
    Tfm_view *Owner() const { return m_owner; }

private:
    Tfm_view *m_owner;
};

// Follows the thumb only when it is released; arrow and page clicks at once.
class TViewScrollBar : public QScrollBar {
    Q_OBJECT
public:
    TViewScrollBar(Qt::Orientation orientation, Tfm_view *owner);
    void ScrollBarChange();

private:
    Tfm_view *m_owner;
};

class Tfm_view : public TKWMForm {
    Q_OBJECT
public:
    explicit Tfm_view(QWidget *owner = nullptr);

    TViewButton *btZoomPlus;
    TViewButton *btZoomMinus;
    TViewButton *btPrint;
    TViewScrollBar *HScrollBar;
    TViewScrollBar *VSCrollBar;
    QWidget *Panel1;
    TViewControl *View = nullptr;
    bool JobRunning = false;
    qint32 LastWidth = 0, LastHeight = 0;
    bool Tracking = false;

    static constexpr int ToolStripHeight = 33;
    static constexpr int ScrollBarSize = 17;

    // Zooms by factor (kind 1 and 2 of the buttons); a zoom beyond the view's
    // limits does nothing.
    void ZoomBy(double factor);
    // Runs job with JobRunning on, also when it fails; a failure is shown.
    void RunJob(const std::function<void()> &job);
    // Yes when no job runs, else the user's answer to the warning.
    bool FormCloseQuery();
    // The window or its MDI frame when it has one.
    QWidget *Frame();

    // Opened while a modal window was up: it stands above that window.
    bool AboveModalWindow() const { return m_aboveModal; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool m_closeConfirmed = false;
    bool m_aboveModal = false;
};

} // namespace vesk
