/*
 * Checks the text written for DXF and the stroke font used on the plotter, mostly by comparing
 * complete output. The symbol numbers travel from the event settings to globals through
 * ReadDxfSymbolNumbers, and drawing code uses those globals, so the settings must be read before a
 * file is started. DxfFileStart writes the blocks and opens the entities section, drawing calls
 * add to it, and DxfFileEnd closes it. The fixture normally keeps the output in memory; one test
 * sends it through the real device output to disk. The event settings and symbol globals outlive a
 * test, so tests that change the start or finish symbol reset them at their end.
 */
#include "DeviceFixture.h"
#include "TestMain.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/Lang.h"
#include "maps/DevicePorts.h"
#include "maps/DxfOutput.h"
#include "maps/MapOutputDevice.h"
#include "maps/MapText.h"
#include "maps/MapsPorts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using test::TDeviceFixture;

namespace {
// Gives one list entry per CR LF line. The empty piece after the final line end is dropped, so an
// empty output becomes an empty list.
QStringList lines(const QByteArray &dxf)
{
    QStringList out = QString::fromLatin1(dxf).split(QStringLiteral("\r\n"));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}
} // namespace

class TestDxfOutput : public QObject {
    Q_OBJECT

private slots:
    void numberFormats()
    {
        QCOMPARE(DxfNumber(601), QStringLiteral("601.0"));
        QCOMPARE(DxfNumber(601.1), QStringLiteral("601.1"));
        // Numbers have one decimal and are padded on the left to five characters.
        QCOMPARE(DxfNumber(6.5), QStringLiteral("  6.5"));
        QCOMPARE(DxfCoordinate(12.5), QStringLiteral(" 12.50"));
        QCOMPARE(DxfCoordinate(-3.5), QStringLiteral(" -3.50"));
        // Coordinates have two decimals and are padded to six characters. A longer value is
        // written in full, not cut.
        QCOMPARE(DxfCoordinate(1234.5), QStringLiteral("1234.50"));
    }

    void symbolNumbersFromTheSettings()
    {
        // The settings hold ten times the symbol number, so 7015 means 701.5. A stored 0 gives the
        // built-in number, here 602.0 for the control.
        SetU16(EventBuf, EventField::DxfSymbols(0), 7015);
        SetU16(EventBuf, EventField::DxfSymbols(1), 0);
        SetU16(EventBuf, EventField::DxfSymbols(3), 7040);
        ReadDxfSymbolNumbers();
        QCOMPARE(DxfNumber(DxfStartSymbol), QStringLiteral("701.5"));
        QCOMPARE(DxfControlSymbol, 602.0);
        QCOMPARE(DxfFinishSymbol, 704.0);
        // The reset changes the stored settings. The globals follow with the next read, so both
        // calls are needed.
        ResetDxfStartFinishSymbols();
        ReadDxfSymbolNumbers();
        QCOMPARE(DxfStartSymbol, 601.0);
        QCOMPARE(DxfFinishSymbol, 604.0);
    }

    void emptyJobIsTheBlocksAndTheSectionFrame()
    {
        TDeviceFixture f(odDxf);
        DeviceState.ScaleFactor = 2;
        SetReal(EventBuf, EventField::CourseCircleDiameter, 6);
        // Two symbols of one number make one block.
        SetU16(EventBuf, EventField::DxfSymbols(3), 6020);
        // Must come before DxfFileStart, which writes its blocks from the globals set here.
        ReadDxfSymbolNumbers();
        DxfFileStart();
        DxfFileEnd();
        const QStringList out = lines(f.take());
        QCOMPARE(out.mid(0, 4), (QStringList{"  0", "SECTION", "  2", "BLOCKS"}));
        QCOMPARE(out.mid(out.size() - 10), (QStringList{"  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES", "  0", "ENDSEC", "  0", "EOF"}));
        // The blocks in the order start, control, crossing, first aid,
        // refreshment, registration; the finish shares the control's.
        QStringList names;
        // Lines inside the blocks use a bare 0 while the section frame uses a padded one, so this
        // search finds blocks alone. The name stands four lines after the word BLOCK.
        for (qsizetype i = 0; i + 1 < out.size(); ++i)
            if (out[i] == QLatin1String("0") && out[i + 1] == QLatin1String("BLOCK"))
                names << out[i + 5];
        QCOMPARE(names, (QStringList{"601.0", "602.0", "606.0", "610.0", "611.0", "900.0"}));
        // The control block: a circle of the course's diameter, scaled.
        const qsizetype control = out.indexOf(QStringLiteral("602.0"));
        // The diameter of 6 mm is a radius of 3 mm, and the scale factor 2 makes it 6.00. The
        // centre is 0, 0 because a block is drawn around its own origin.
        QCOMPARE(out.mid(control + 9, 10), (QStringList{"0", "CIRCLE", "8", "0", "10", "  0.00", "20", "  0.00", "40", "  6.00"}));
        QCOMPARE(out.mid(control + 19, 4), (QStringList{"0", "ENDBLK", "8", "0"}));
        ResetDxfStartFinishSymbols();
        ReadDxfSymbolNumbers();
    }

    void filesThroughTheDeviceOutput()
    {
        // DXF lines and, with the File connection, plotter commands go to the
        // file the device output opened.
        QTemporaryDir dir;
        // Runs one drawing into a real file and returns the bytes. Failures come back as a short
        // text, because the test macros return without a value and cannot be used in a lambda that
        // returns one; the caller's comparison then fails with that text.
        auto run = [&](qint16 device, const QString &name, auto draw) {
            TDeviceFixture f(device, 0, 100, 100, 0);
            // The fixture's own sink is removed and the device ports are connected in its place,
            // so the output reaches the file.
            MapsPorts.DeviceOutputSink = nullptr;
            ConnectDevicePorts();
            CurrentPlotterDriver.Connection = pcFile;
            CurrentPlotterDriver.Step = 0.5;
            const QString path = dir.filePath(name);
            if (!OpenDeviceOutput(path))
                return QByteArray("not opened");
            draw();
            // The file is closed before it is opened again for reading, so that everything written
            // is on disk.
            CloseDeviceOutput();
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("not written");
        };
        const QByteArray dxf = run(odDxf, QStringLiteral("map.dxf"), [] {
            DxfFileStart();
            SetCurrentPoint(10, 10);
            TDeviceFixture::Polyline({{10, 10}, {20, 10}});
            DxfFileEnd();
        });
        QVERIFY(dxf.startsWith("  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n"));
        QVERIFY(dxf.contains("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n0\r\nPOLYLINE\r\n"));
        QCOMPARE(dxf.count("POLYLINE"), 1);
        QVERIFY(dxf.endsWith("0\r\nSEQEND\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n"));
        const QByteArray hpgl = run(odPlotter, QStringLiteral("plot.txp"), [] {
            SetCurrentPoint(10, 10);
            TDeviceFixture::Polyline({{10, 10}, {20, 10}});
        });
        // The current point equals the first vertex, which gives PR0,0. The 10 mm that follow are
        // 20 steps of 0.5 mm.
        QCOMPARE(hpgl, QByteArray("PR0,0;PD;PR20,0;PU;"));
    }

    void lineOfThreePointsIsTwoPolylines()
    {
        TDeviceFixture f(odDxf, 0, 100, 100, 0);
        // A step of 0.3 mm does not divide 10 or 20 evenly. That makes the quantised start of a
        // piece differ from the exact end of the one before: 40.20 after 40.00.
        CurrentPlotterDriver.Step = 0.3;
        DeviceState.ScaleFactor = 2;
        SetCurrentPoint(10, 10);
        TDeviceFixture::Polyline({{10, 10}, {20, 10}, {20.1, 30}});
        // Each starts at the point before quantised to plotter steps: 10 mm
        // is 33 steps of 0.3 mm = 9.9 mm, 20 mm is 67 steps = 20.1 mm; times 2.
        QCOMPARE(lines(f.take()),
                 (QStringList{"0", "POLYLINE", "66", "1", "8", "601.1", "0", "VERTEX", "8", "601.1", "10", " 19.80", "20",
                              " 19.80", "0", "VERTEX", "8", "601.1", "10", " 40.00", "20", " 20.00", "0", "SEQEND",
                              "0", "POLYLINE", "66", "1", "8", "601.1", "0", "VERTEX", "8", "601.1", "10", " 40.20", "20",
                              " 19.80", "0", "VERTEX", "8", "601.1", "10", " 40.20", "20", " 60.00", "0", "SEQEND"}));
    }

    void lineIsCutAtTheWindowAndArcsStayOut()
    {
        TDeviceFixture f(odDxf, 0, 100, 100, 0);
        CurrentPlotterDriver.Step = 0.5;
        SetCurrentPoint(50, 50);
        TDeviceFixture::Polyline({{50, 50}, {150, 50}});
        const QStringList out = lines(f.take());
        // A polyline of two points takes 24 lines: 6 of header, 8 for each vertex and 2 for
        // SEQEND. The second vertex begins at index 14, so its coordinates start at 18. The line
        // to x 150 ends at the window's edge, 100.
        QCOMPARE(out.mid(18, 4), (QStringList{"10", "100.00", "20", " 50.00"}));
        QCOMPARE(out.size(), 24);
        // The current point goes back to the middle of the window, since the missing circle is
        // meant to come from its being an arc, not from lying outside.
        SetCurrentPoint(50, 50);
        DrawCircle(0, 10);
        QCOMPARE(f.take(), QByteArray());
        QCOMPARE(DeviceState.DxfMode, qint16(0));
    }

    void textsAndSymbolsOnlyInsideTheWindow()
    {
        TDeviceFixture f(odDxf, 0, 100, 100, 0);
        SetCurrentPoint(12.5, 40);
        // The line break becomes a space, because a DXF value must stay on one line.
        DeviceText(QStringLiteral("Start\nA"));
        DxfInsert(DxfControlSymbol, 30, 40, 45);
        QCOMPARE(lines(f.take()), (QStringList{"0", "TEXT", "8", "602.1", "10", " 12.50", "20", " 40.00", "1", "Start A",
                                               "50", "  0.00", "0", "INSERT", "8", "602.0", "2", "602.0", "10",
                                               " 30.00", "20", " 40.00", "50", " 45.00"}));
        SetCurrentPoint(120, 40);
        DeviceText(QStringLiteral("Out"));
        // A position exactly on the edge, x 100 here and y 0 below, counts as outside. Lines
        // differ in this and may end on the edge.
        DxfInsert(DxfFinishSymbol, 100, 40, 0);
        DxfText(QStringLiteral("Edge"), DxfTextLayer, 50, 0, 0);
        QCOMPARE(f.take(), QByteArray());
    }

    void strokeFontOnThePlotter()
    {
        TDeviceFixture f(odPlotter);
        // With a step of 1 mm the numbers in the PR commands are millimetres.
        CurrentPlotterDriver.Step = 1;
        SetDeviceCharSize(8); // a cell of 1 mm
        SetCurrentPoint(0, 0);
        PlotterText(QStringLiteral("1"));
        // Move to (1, 4), draw to (3, 7) and (3, 0), up to (4, 0), advance 2 cells.
        QCOMPARE(f.take(), QByteArray("PU;PR1,4;PD;PR2,3;PD;PR0,-7;PU;PR1,0;PR2,0;"));
        // The strokes end at x 4 and the advance adds 2.
        QCOMPARE(DeviceState.LastPoint.x, 6.0);

        // Lower case as capitals; a colon only advances; an underscore is skipped.
        SetCurrentPoint(0, 0);
        PlotterText(QStringLiteral("a"));
        const QByteArray lower = f.take();
        SetCurrentPoint(0, 0);
        PlotterText(QStringLiteral("A"));
        QCOMPARE(lower, f.take());
        SetCurrentPoint(0, 0);
        PlotterText(QStringLiteral(":_~"));
        QVERIFY(!f.take().contains("PD"));
        // The three characters together move the point 6 mm, as far as the single digit above.
        QCOMPARE(DeviceState.LastPoint.x, 6.0);

        // Upright: a quarter turn counter-clockwise, running upwards.
        SetI16(EventBuf, EventField::PlotterFontOrientation, 1);
        SetCurrentPoint(0, 0);
        PlotterText(QStringLiteral("11"));
        // The quarter turn maps (x, y) to (-y, x), so the first move (1, 4) becomes (-4, 1). Two
        // characters of 6 mm each now add up to 12 mm in y, and x returns to 0.
        QCOMPARE(DeviceState.LastPoint.x, 0.0);
        QCOMPARE(DeviceState.LastPoint.y, 12.0);
        QVERIFY(f.take().startsWith("PU;PR-4,1;PD;PR-3,2;"));
    }

    void glyphTable()
    {
        // The length is needed because the glyph contains a zero byte, at which a plain C string
        // would end.
        QCOMPARE(StrokeGlyph(u'X'), QByteArray("\x38\x44\x00\xFC", 4));
        QCOMPARE(StrokeGlyph(u'\\'), QByteArray("\x39\xC3"));
        // The space and the bracket are present but consist of the closing byte alone, unlike
        // characters outside the table, which give an empty result.
        QCOMPARE(StrokeGlyph(u' '), QByteArray("\x80"));
        QCOMPARE(StrokeGlyph(u'['), QByteArray("\x80"));
        QVERIFY(StrokeGlyph(u']').isEmpty());
        // Lower case has no glyphs of its own; the change to capitals happens in PlotterText
        // before the lookup.
        QVERIFY(StrokeGlyph(u'a').isEmpty());
        // Every glyph ends with its last-point byte and nowhere earlier.
        for (char16_t c = 32; c <= 92; ++c) {
            const QByteArray g = StrokeGlyph(c);
            QVERIFY(!g.isEmpty() && g.size() <= 17);
            // The high bit is what tells a reader of the table to stop. Without it on the last
            // byte the reader would run on, and set earlier it would cut the glyph short.
            for (int i = 0; i < g.size(); ++i)
                QCOMPARE(bool(quint8(g[i]) & 0x80), i == g.size() - 1);
        }
    }
};

VESK_TEST(TestDxfOutput)
#include "tst_DxfOutput.moc"
