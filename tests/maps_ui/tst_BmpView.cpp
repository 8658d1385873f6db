/*
 * Drives the bitmap view with synthetic mouse and key events and checks scrolling, zooming and the
 * zoom frame. Most tests start from view(), which loads a red template at a known place and
 * scrolls to the corner, so expected positions can be written as plain pixel numbers. Mouse events
 * go to the viewport and keys to the form itself. Results are read back from a grab of the
 * viewport, from the scroll positions and from the screen-to-map conversions.
 */
#include "../maps/BmpFixture.h"
#include "TestMain.h"
#include "maps/MapUnits.h"
#include "maps/ui/BmpView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;

namespace {
void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The button argument is the one that caused the event, while buttons is the set held down
    // after it. sendEvent delivers at once, so a test can check the result on its next line.
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}
void drag(QWidget *w, QPoint from, QPoint to)
{
    // The move events name no causing button but keep the left one in the held set, as Qt reports
    // a real drag; the release has the left button as its cause and nothing held.
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}
} // namespace

class TestBmpView : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // A 1 mm per pixel template of 200 x 100 with its lower-left corner at
    // (50, 450) mm: frame pixels 50..250 across and 50..150 down.
    std::unique_ptr<TBMPViewForm> view()
    {
        auto v = std::make_unique<TBMPViewForm>();
        v->resize(260, 240);
        v->show();
        const QString path = test::WriteBmp(m_dir.filePath("t.bmp"), test::BmpBytes(200, 100, 1000, qRgb(255, 0, 0)));
        // A failed load gives a null pointer, so callers check the result with QVERIFY before
        // using it.
        if (!v->LoadBitmap(path, false, 1.0, 50, 450))
            return nullptr;
        v->SetScrollPositions(0, 0);
        return v;
    }

private slots:
    void emptyViewScrollsAndHasNothingToUndo()
    {
        TBMPViewForm v;
        v.resize(200, 200);
        v.show();
        v.SetScrollPositions(40, 50);
        // No earlier view has been kept here, so the undo must leave the scroll at (40, 50).
        v.UndoView();
        QCOMPARE(v.HorzPosition(), 40);
        QCOMPARE(v.VertPosition(), 50);
        QCOMPARE(v.verticalScrollBar()->value(), 50);
        // The bar's range is the full height less the visible part, so its last position shows the
        // bottom edge at the window's bottom.
        QCOMPARE(v.verticalScrollBar()->maximum(), 3543 - v.ClientHeight());
    }

    void templateIsPaintedAtItsPlace()
    {
        auto v = view();
        QVERIFY(v);
        QCOMPARE(v->horizontalScrollBar()->maximum(), v->HorzMaximum());
        QCOMPARE(v->horizontalScrollBar()->value(), 0);
        QImage shot = v->viewport()->grab().toImage();
        QCOMPARE(shot.pixel(60, 60), qRgb(255, 0, 0));
        // Column 50 is the template's first and 49 the last before it, so an error of one pixel in
        // either direction shows.
        QCOMPARE(shot.pixel(50, 50), qRgb(255, 0, 0));
        QVERIFY(shot.pixel(49, 60) != qRgb(255, 0, 0));
        QVERIFY(shot.pixel(60, 151) != qRgb(255, 0, 0));

        // Scrolling by the bar moves the view with it.
        v->horizontalScrollBar()->setValue(20);
        QCOMPARE(v->HorzPosition(), 20);
        shot = v->viewport()->grab().toImage();
        // The left edge moves from 50 to 50 - 20 = 30, which puts 29 just outside.
        QCOMPARE(shot.pixel(30, 60), qRgb(255, 0, 0));
        QVERIFY(shot.pixel(29, 60) != qRgb(255, 0, 0));

        // Dimmed, the template is merged into the light background.
        v->SetDimmed(true);
        shot = v->viewport()->grab().toImage();
        // Pure red has a green part of 0, so a value over 128 can only come from blending with the
        // background.
        QVERIFY(qGreen(shot.pixel(60, 60)) > 128);
    }

    void rubberBandAndRightClick()
    {
        auto v = view();
        QVERIFY(v);
        QSignalSpy spy(v.get(), &TBMPViewForm::ZoomChangedByUser);
        QWidget *port = v->viewport();
        // Too narrow: no zoom.
        drag(port, QPoint(20, 20), QPoint(25, 90));
        // The band was 5 pixels wide and 70 high; the height does not make up for the width.
        QCOMPARE(v->Zoom(), 1.0);
        // A band half the window's size doubles the zoom, its corner kept.
        const double x = v->ScreenToMapX(20), y = v->ScreenToMapY(30);
        // The width alone asks for a zoom of 2 and the height for 4; the smaller one wins, so the
        // whole band stays in view. The corner was converted beforehand because the zoom changes
        // what ScreenToMapX and ScreenToMapY return.
        drag(port, QPoint(20, 30), QPoint(20 + v->ClientWidth() / 2, 30 + v->ClientHeight() / 4));
        QCOMPARE(v->Zoom(), 2.0);
        QCOMPARE(v->ScreenToMapX(0), x);
        QCOMPARE(v->ScreenToMapY(0), y);
        QCOMPARE(v->RubberStart().x(), 0);
        // The right button halves the zoom.
        mouse(port, QEvent::MouseButtonPress, QPoint(40, 40), Qt::RightButton, Qt::RightButton);
        QCOMPARE(v->Zoom(), 1.0);
        // Three gestures gave three signals, although the zoom changed its value just twice.
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.last().at(0).toDouble(), 1.0);
    }

    void viewFrameEscapeAndApply()
    {
        auto v = view();
        QVERIFY(v);
        QSignalSpy spy(v.get(), &TBMPViewForm::ZoomChangedByUser);
        QWidget *port = v->viewport();
        v->SetScrollPositions(10, 20);
        v->StartViewFrame(2);
        QVERIFY(v->ViewFrameActive());
        // From zoom 1 to 2 the frame covers half the window each way, the part that will fill it
        // afterwards.
        QCOMPARE(v->ViewFrameRect().size(), QSize(v->ClientWidth() / 2, v->ClientHeight() / 2));
        QVERIFY(port->cursor().shape() == Qt::BitmapCursor);
        // The frame follows the mouse with no button held.
        mouse(port, QEvent::MouseMove, QPoint(90, 80), Qt::NoButton, Qt::NoButton);
        QTest::keyClick(v.get(), Qt::Key_Escape);
        QVERIFY(!v->ViewFrameActive());
        QCOMPARE(v->Zoom(), 1.0);
        QCOMPARE(v->HorzPosition(), 10);
        QCOMPARE(v->VertPosition(), 20);
        QCOMPARE(port->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(spy.count(), 0);

        // Placed with the mouse and applied with Enter: the frame's corner
        // becomes the window's corner at the new zoom.
        v->StartViewFrame(2);
        mouse(port, QEvent::MouseMove, QPoint(100, 90), Qt::NoButton, Qt::NoButton);
        const QRect frame = v->ViewFrameRect();
        QVERIFY(qAbs(frame.center().x() - 100) <= 1);
        // The expected corner is worked out before Enter, from the mouse position less half the
        // frame, since the conversion changes with the zoom.
        const double x = v->ScreenToMapX(int(nearest(100 - frame.width() / 2.0)));
        QTest::keyClick(v.get(), Qt::Key_Return);
        QVERIFY(!v->ViewFrameActive());
        QCOMPARE(v->Zoom(), 2.0);
        QCOMPARE(v->ScreenToMapX(0), x);
        QCOMPARE(spy.count(), 1);

        // A mouse press ends the frame as well.
        v->StartViewFrame(4);
        mouse(port, QEvent::MouseButtonPress, QPoint(30, 30), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!v->ViewFrameActive());
        QCOMPARE(v->Zoom(), 4.0);
    }
};

VESK_TEST(TestBmpView)
#include "tst_BmpView.moc"
