/*
 * Checks the arithmetic between window pixels, scroll positions, zoom and map millimetres, and the
 * reading and placing of bitmap templates. The frame is 600 mm square: map Y grows upwards, while
 * scroll positions and window pixels grow downwards from the top edge, hence the many terms of the
 * form 600 - y. Most cases use a template of 1 mm per pixel, so that at zoom 1 a scroll position,
 * a pixel and a millimetre have the same size and the expected values can be worked out by hand.
 * Bitmaps are written into one temporary folder and loaded from there.
 */
#include "BmpFixture.h"
#include "TestMain.h"
#include "maps/BmpViewCore.h"
#include "maps/MapUnits.h"

#include <QTemporaryDir>
#include <QBuffer>
#include <QTest>
#include <climits>

using namespace vesk;

class TestBmpViewCore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString bmp(const char *name, const QByteArray &bytes) { return test::WriteBmp(m_dir.filePath(name), bytes); }

    // A view of 100 x 100 pixels on a template of 1 mm per pixel, its
    // lower-left corner at the frame's origin.
    void millimetreTemplate(TBmpViewCore &view, int width = 600, int height = 600)
    {
        view.SetClientSize(100, 100);
        // 1000 pixels per metre make 1 mm per pixel. A failed QVERIFY returns from this helper
        // only; the calling test goes on.
        QVERIFY(view.LoadBitmap(bmp("mm.bmp", test::BmpBytes(width, height, 1000)), false, 1.0, 0, 0));
        // Loading centres the frame in the window, so the scroll positions are put back to the
        // upper-left corner.
        view.SetScrollPositions(0, 0);
    }

private slots:
    void nearestHalvesGoToEven_data()
    {
        // The halves in the rows are exact in binary, so they are true ties; 2.49 and 2.51 show
        // that values beside a tie go to the closer integer.
        QTest::addColumn<double>("value");
        QTest::addColumn<long long>("expected");
        QTest::newRow("0.5") << 0.5 << 0LL;
        QTest::newRow("1.5") << 1.5 << 2LL;
        QTest::newRow("2.5") << 2.5 << 2LL;
        QTest::newRow("-0.5") << -0.5 << 0LL;
        QTest::newRow("-1.5") << -1.5 << -2LL;
        QTest::newRow("2.49") << 2.49 << 2LL;
        QTest::newRow("2.51") << 2.51 << 3LL;
    }
    void nearestHalvesGoToEven()
    {
        QFETCH(double, value);
        QFETCH(long long, expected);
        QCOMPARE(nearest(value), expected);
    }

    void emptyFrameHasWorkingTransforms()
    {
        TBmpViewCore view;
        view.SetClientSize(300, 200);
        view.SetScrollPositions(0, 0);
        // 3543 pixels at 150 dpi are 599.95 mm, the frame's 600 mm in whole pixels. The scroll
        // maximum is what the 300 pixel window leaves over: 3243.
        QCOMPARE(view.BmpWidth(), quint16(3543));
        QCOMPARE(view.BmpHeight(), quint16(3543));
        QCOMPARE(view.Dpi(), 150);
        QCOMPARE(view.ScreenToMapX(0), 0.0);
        QCOMPARE(view.ScreenToMapY(0), 600.0);
        QCOMPARE(view.MapToWindowY(600), 0);
        QCOMPARE(view.MapToWindowX(0), 0);
        QCOMPARE(view.ScrollRange(), 3543);
        QCOMPARE(view.HorzMaximum(), 3543 - 300);
    }

    void transformsRoundHalvesToEvenAtTheEdges()
    {
        TBmpViewCore view;
        millimetreTemplate(view);
        QCOMPARE(view.MmPerPixel(), 1.0);
        QCOMPARE(view.MapToWindowX(2.5), 2);
        QCOMPARE(view.MapToWindowX(3.5), 4);
        // Y is measured from the top before it is rounded: 600 - 597.5 = 2.5 goes to 2, and 600 -
        // 596.5 = 3.5 goes to 4.
        QCOMPARE(view.MapToWindowY(597.5), 2);
        QCOMPARE(view.MapToWindowY(596.5), 4);
        view.SetZoom(2);
        // Set after the zoom, because SetZoom moves the positions to keep the centre. Pixel 10 is
        // then frame pixel 30 across and 40 down, which at zoom 2 is 15 mm and 20 mm.
        view.SetScrollPositions(20, 30);
        QCOMPARE(view.ScreenToMapX(10), 15.0);
        QCOMPARE(view.ScreenToMapY(10), 600.0 - 20.0);
        for (int px : {0, 1, 37, 99})
            QCOMPARE(view.MapToWindowX(view.ScreenToMapX(px)), px);
    }

    void templateResolutionAndPlacement()
    {
        TBmpViewCore view;
        view.SetClientSize(400, 300);
        // No resolution in the header: about 180 dpi.
        QVERIFY(view.LoadBitmap(bmp("zero.bmp", test::BmpBytes(40, 30, 0)), true, 1.0, 0, 0));
        // 7086 pixels per metre are 179.98 dpi, reported as 180.
        QCOMPARE(view.MmPerPixel(), 1000.0 / 7086);
        QCOMPARE(view.Dpi(), 180);

        // 3543 pixels at 150 dpi fill the frame.
        QVERIFY(view.LoadBitmap(bmp("full.bmp", test::BmpBytes(3543, 1, 5906)), true, 1.0, 0, 0));
        // 3543 pixels at 5906 per metre are 599.9 mm, so about 0.05 mm is left over at either side
        // and the edges are compared with a tolerance.
        QVERIFY(qAbs(view.BmpLeft()) < 0.1 && qAbs(view.BmpRight() - 600) < 0.1);

        // A smaller one placed centred sits in the middle.
        QVERIFY(view.LoadBitmap(bmp("small.bmp", test::BmpBytes(200, 100, 1000)), true, 1.0, 0, 0));
        // (600 - 200) / 2 = 200 from the left and (600 - 100) / 2 = 250 from the top; BmpTop and
        // BmpBottom count downwards.
        QCOMPARE(view.BmpLeft(), 200.0);
        QCOMPARE(view.BmpRight(), 400.0);
        QCOMPARE(view.BmpTop(), 250.0);
        QCOMPARE(view.BmpBottom(), 350.0);
        // Placed by its lower-left corner.
        view.PlaceBitmap(false, 10, 20);
        // The corner lies 20 mm above the frame's lower edge: the bottom is at 600 - 20 = 580 and
        // the top 100 mm higher, at 480.
        QCOMPARE(view.BmpLeft(), 10.0);
        QCOMPARE(view.BmpBottom(), 580.0);
        QCOMPARE(view.BmpTop(), 480.0);

        view.InfoMode = 3;
        // 1 mm per pixel is 25.4 dpi, shown as a whole number.
        QVERIFY(view.GetInfoText().endsWith(QStringLiteral("small.bmp DPI 25")));
        view.InfoMode = 1;
        QCOMPARE(view.GetInfoText(), QStringLiteral("small.bmp"));

        view.CloseBitmap();
        QVERIFY(view.FileName().isEmpty());
        // Without a template the scale returns to the 150 dpi of the empty frame.
        QCOMPARE(view.MmPerPixel(), 25.4 / 150);
    }

    void brokenTemplatesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QByteArray good = test::BmpBytes(8, 8, 3780);
        const QString notBitmap = QStringLiteral("Not a Windows 3.0 bitmap file");
        // Works on a copy of the good file, so each row differs from a loadable bitmap in one
        // header field. The offsets are those of the BMP format: 10 start of the pixels, 14 header
        // size, 18 width, 38 horizontal resolution.
        auto patched = [&](int offset, qint32 value) {
            QByteArray b = good;
            test::Patch32(b, offset, value);
            return b;
        };
        QTest::newRow("core header") << patched(14, 12) << notBitmap;
        QTest::newRow("v5 header size, pixels inside it") << patched(14, 124) << notBitmap;
        QTest::newRow("only the file header") << good.left(16) << notBitmap;
        QTest::newRow("zero width") << patched(18, 0) << notBitmap;
        // More than the quint16 of BmpWidth can hold.
        QTest::newRow("huge width") << patched(18, 70000) << notBitmap;
        QTest::newRow("negative resolution") << patched(38, -5) << notBitmap;
        QTest::newRow("data offset past the end") << patched(10, 1 << 20) << notBitmap;
        QTest::newRow("pixels cut off") << good.left(good.size() - 10) << QStringLiteral("Unable to create Windows 3.0 bitmap from file");
        // Empty bytes tell the test to use a path that it never writes.
        QTest::newRow("no file") << QByteArray() << QStringLiteral("Cannot open bitmap file");
        // Other formats are named plainly.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
        QTest::newRow("png picture") << png
                                     << QStringLiteral("The file is a PNG picture; only Windows bitmaps (BMP) are read as map templates.");
        QTest::newRow("text") << QByteArray("no picture at all")
                              << QStringLiteral("The file is not a Windows bitmap (BMP); other formats are not read as map templates.");
    }
    void brokenTemplatesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        TBmpViewCore view;
        view.SetClientSize(100, 100);
        // A good template goes in first, so that the checks after the refusal can tell an
        // untouched view from one half overwritten. Its 3780 pixels per metre are the 96 dpi
        // expected at the end.
        QVERIFY(view.LoadBitmap(bmp("good.bmp", test::BmpBytes(8, 8, 3780)), false, 1.0, 0, 0));
        const QString good = view.FileName();
        const QString path = bytes.isEmpty() ? m_dir.filePath("missing.bmp") : bmp("broken.bmp", bytes);
        QVERIFY(!view.LoadBitmap(path, false, 1.0, 0, 0));
        QCOMPARE(view.LoadError(), error);
        // The template shown before stays.
        QCOMPARE(view.FileName(), good);
        QCOMPARE(view.Picture().size(), QSize(8, 8));
        QCOMPARE(view.Dpi(), 96);
    }

    // Picture editors write the larger information headers.
    void largerInfoHeadersLoad_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray rgb = test::BmpBytes(30, 20, 3937, qRgb(0, 128, 255));
        QTest::newRow("v4, 24 bits") << test::WithInfoHeaderSize(rgb, 108);
        QTest::newRow("v5, 24 bits") << test::WithInfoHeaderSize(rgb, 124);
        QTest::newRow("v5, 32 bits with masks") << test::BmpV5Bytes(30, 20, 3937, qRgb(0, 128, 255));
    }
    void largerInfoHeadersLoad()
    {
        QFETCH(QByteArray, bytes);
        TBmpViewCore view;
        view.SetClientSize(100, 100);
        QVERIFY2(view.LoadBitmap(bmp("v5.bmp", bytes), false, 1.0, 0, 0), qPrintable(view.LoadError()));
        QCOMPARE(view.Picture().size(), QSize(30, 20));
        QCOMPARE(view.Dpi(), 100);
        // qRgb has full alpha, so the pixel must come out opaque as well as in the right colour.
        QCOMPARE(view.Picture().pixel(3, 3), qRgb(0, 128, 255));
    }

    void zoomKeepsCentreAndStopsAtTheEdges()
    {
        TBmpViewCore view;
        millimetreTemplate(view);
        view.SetScrollPositions(100, 200);
        view.SetZoom(2);
        // The window's centre (150, 250) frame pixels stays in the centre.
        QCOMPARE(view.HorzPosition(), 250);
        QCOMPARE(view.VertPosition(), 450);
        QCOMPARE(view.ScrollRange(), 1200);
        // Zooming out at the left and top edge stops at 0.
        view.SetScrollPositions(0, 0);
        // From zoom 2 to 0.5 the centre 50 becomes 12.5, and 12.5 - 50 would be negative.
        view.SetZoom(0.5);
        QCOMPARE(view.HorzPosition(), 0);
        QCOMPARE(view.VertPosition(), 0);
        // And at the far edge the position stays within the range.
        view.SetZoom(1);
        view.SetScrollPositions(INT_MAX, INT_MAX);
        // 600 frame pixels less the window's 100.
        QCOMPARE(view.HorzPosition(), 500);
        QCOMPARE(view.VertPosition(), 500);
    }

    void zoomLimits()
    {
        TBmpViewCore view;
        millimetreTemplate(view);
        // Values that are no usable zoom are ignored; finite positive ones out of range, as below,
        // are moved to the nearest limit.
        for (double bad : {0.0, -1.0, qQNaN(), qInf()}) {
            view.SetZoom(bad);
            QCOMPARE(view.Zoom(), 1.0);
        }
        view.SetZoom(1e12);
        QCOMPARE(view.Zoom(), view.MaxZoom());
        // The range is still positive at the largest zoom, so it has not overflowed.
        QVERIFY(view.ScrollRange() > 0);
        view.SetZoom(1e-12);
        QCOMPARE(view.Zoom(), TBmpViewCore::MinZoom);
        QVERIFY(std::isfinite(view.ScreenToMapX(50)));
    }

    void zoomAtClampsToTheFrameAndCentres()
    {
        TBmpViewCore view;
        millimetreTemplate(view);
        // The point lies outside the frame at the left and top and is taken as (0, 600), the
        // upper-left corner.
        view.SetZoomAt(2, -50, 700);
        QCOMPARE(view.HorzPosition(), 0);
        QCOMPARE(view.VertPosition(), 0);
        view.SetZoomAt(2, 100, 500);
        // SetZoomAt brings the map point to the window's upper-left corner: 100 * 2 across and
        // (600 - 500) * 2 down. CenterAt brings it to the middle, pixel 50.
        QCOMPARE(view.HorzPosition(), 200);
        QCOMPARE(view.VertPosition(), 200);
        view.CenterAt(2, 300, 300);
        QCOMPARE(view.ScreenToMapX(50), 300.0);
        QCOMPARE(view.ScreenToMapY(50), 300.0);
    }

    void zoomToRect()
    {
        TBmpViewCore view;
        millimetreTemplate(view);
        view.SetScrollPositions(100, 100);
        // Narrower or lower than 10 pixels: nothing.
        view.ZoomToRect(10, 10, 19, 80);
        view.ZoomToRect(10, 10, 80, 19);
        QCOMPARE(view.Zoom(), 1.0);
        // 50 x 25 of a 100 x 100 window: twice the zoom, corner kept.
        view.ZoomToRect(60, 45, 10, 20);
        QCOMPARE(view.Zoom(), 2.0);
        QCOMPARE(view.ScreenToMapX(0), 110.0);
        QCOMPARE(view.ScreenToMapY(0), 600.0 - 120.0);
    }

    void undoViewGoesBackAndForth()
    {
        TBmpViewCore view;
        view.SetClientSize(100, 100);
        // Nothing has been kept yet, so the call changes nothing and the kept zoom is 0.
        view.UndoView();
        QCOMPARE(view.Zoom(), 1.0);
        QCOMPARE(view.UndoZoom(), 0.0);

        millimetreTemplate(view);
        view.SetScrollPositions(30, 40);
        view.SetZoom(4);
        const int x = view.HorzPosition(), y = view.VertPosition();
        // UndoView swaps the current view with the kept one, which is why a second call returns to
        // zoom 4.
        view.UndoView();
        QCOMPARE(view.Zoom(), 1.0);
        QCOMPARE(view.HorzPosition(), 30);
        QCOMPARE(view.VertPosition(), 40);
        view.UndoView();
        QCOMPARE(view.Zoom(), 4.0);
        QCOMPARE(view.HorzPosition(), x);
        QCOMPARE(view.VertPosition(), y);
    }

    void fitAndCentreFrame()
    {
        TBmpViewCore view;
        view.SetClientSize(200, 100);
        QVERIFY(view.LoadBitmap(bmp("fit.bmp", test::BmpBytes(200, 400, 1000)), false, 1.0, 100, 50));
        // Loading centres the frame.
        QCOMPARE(view.HorzPosition(), (600 - 200) / 2);
        QCOMPARE(view.VertPosition(), (600 - 100) / 2);
        view.ZoomToFit();
        // The smaller of 200 / 200 across and 100 / 400 down.
        QCOMPARE(view.Zoom(), 0.25);
        QCOMPARE(view.FitZoom(), 0.25);
        // Narrower than the window: it would be centred across, but the
        // position stops at 0; its top edge is at the top.
        QCOMPARE(view.HorzPosition(), 0);
        // The template's top is 600 - 50 - 400 = 150 mm below the frame's top; 150 * 0.25 = 37.5,
        // a tie that goes to the even 38.
        QCOMPARE(view.VertPosition(), 38);
        view.SetView(0, 0, 1, true);
        // With centring asked for, the positions 0, 0 do not count: (600 - 200) / 2 = 200.
        QCOMPARE(view.HorzPosition(), 200);
    }

    void paintCopiesOnlyTheVisiblePart()
    {
        TBmpViewCore view;
        view.SetClientSize(100, 100);
        QVERIFY(view.LoadBitmap(bmp("paint.bmp", test::BmpBytes(200, 100, 1000)), false, 1.0, 50, 450));
        // Template from x 50..250, y top 50..150 frame pixels.
        view.SetZoom(2);
        view.SetScrollPositions(80, 60);
        QRect source, target;
        QVERIFY(view.PaintRects(source, target));
        // The window shows frame pixels 40..90 across and 30..80 down. The template shares 50..90
        // and 50..80 with it, that is 40 x 30 of its own pixels from its corner.
        QCOMPARE(source, QRect(0, 0, 40, 30));
        // Its corner lands at 50 * 2 - 80 = 20 and 50 * 2 - 60 = 40, with the size doubled.
        QCOMPARE(target, QRect(20, 40, 80, 60));
        view.SetScrollPositions(1000, 1000);
        QVERIFY(!view.PaintRects(source, target));
    }
};

VESK_TEST(TestBmpViewCore)
#include "tst_BmpViewCore.moc"
