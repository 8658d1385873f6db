/*
 * Sends the same kind of drawing calls to two output devices and checks what comes out. The screen
 * test draws from inside the map view's paint and looks at single pixels of a grab; the printer
 * test draws through a QPainter into a PDF and looks at the file. The device and its canvas are
 * globals, so they have to be set before drawing starts.
 */
#include "../maps/DeviceFixture.h"
#include "TestMain.h"
#include "maps/MapOutputDevice.h"
#include "maps/MapText.h"
#include "maps/ui/BmpView.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using test::TDeviceFixture;

namespace {
// A map window stand-in that draws one line and one circle through the screen device.
class TLineView : public TBMPViewForm {
public:
    void PaintLayers(QPainter &) override
    {
        MapOutputDevice = odScreen;
        SetDevicePen(QColor(0, 0, 255), 0.5, 3);
        TDeviceFixture::Polyline({{5, 595}, {18, 595}});
        // The circle is centred on the current point. Its size of 10 is a diameter, so the east
        // point lies at x = 15 + 5 = 20.
        SetCurrentPoint(15, 580);
        DrawCircle(0, 10);
    }
};
} // namespace

class TestMapDevicesUi : public QObject {
    Q_OBJECT

private slots:
    void screenDeviceDrawsOnTheMapView()
    {
        TDeviceFixture f(odScreen);
        TLineView view;
        view.resize(300, 300);
        view.show();
        view.SetZoom(2);
        view.SetScrollPositions(0, 0);
        const QImage shot = view.viewport()->grab().toImage();
        const QRgb blue = qRgb(0, 0, 255);
        // Reading a pixel outside a QImage is invalid, so the test first makes sure that the
        // points fall within the grab.
        QVERIFY(view.MapToWindowX(20) < shot.width() && view.MapToWindowY(580) < shot.height());
        QCOMPARE(shot.pixel(view.MapToWindowX(12), view.MapToWindowY(595)), blue);
        // The line ends at 18; at 19 the point is clear of the pen's half width of 0.25.
        QVERIFY(shot.pixel(view.MapToWindowX(19), view.MapToWindowY(595)) != blue);
        // The circle's east point and its centre.
        QCOMPARE(shot.pixel(view.MapToWindowX(20) - 1, view.MapToWindowY(580)), blue);
        QVERIFY(shot.pixel(view.MapToWindowX(15), view.MapToWindowY(580)) != blue);
        // The canvas must not be left pointing at a painter that ended with the paint.
        QCOMPARE(ScreenCanvas, nullptr);
    }

    void printerDeviceWritesAPdf()
    {
        TDeviceFixture f(odPrinter, 0, 100, 100, 0);
        QTemporaryDir dir;
        const QString path = dir.filePath("map.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QPainter painter(&printer);
        PrinterCanvas = &painter;
        // Reads the resolution from the current canvas, so PrinterCanvas has to be set first.
        ReadPrinterResolution();
        QCOMPARE(DeviceState.PrinterDpiX, printer.resolution());
        SetDevicePen(Qt::red, 0.5, 4);
        TDeviceFixture::Polyline({{10, 10}, {90, 90}, {150, 10}});
        SetCurrentPoint(20, 50);
        DeviceText(QStringLiteral("Start"));
        // Ending the painter completes the PDF, so this comes before the file is opened. The
        // global pointer is cleared as the painter is a local.
        painter.end();
        PrinterCanvas = nullptr;
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(pdf.size() > 500);
    }
};

VESK_TEST(TestMapDevicesUi)
#include "tst_MapDevicesUi.moc"
