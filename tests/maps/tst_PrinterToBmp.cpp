/*
 * Tests the conversion of printer files, Epson 24-pin and PCL, into BMP pictures. The helpers
 * build the print commands byte by byte, Convert writes them to a file in the test folder and runs
 * the converter, and Picture reads the resulting print.BMP back. Pixels are compared by palette
 * index, and one test also checks the raw header bytes. Picture reads whatever the last conversion
 * left on disk, so it has to follow the Convert it belongs to, and each test starts with an empty
 * set of folders.
 */
#include "FullDisk.h"
#include "TestFolders.h"
#include "TestMain.h"

#include "maps/PrinterToBmp.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <functional>

using namespace vesk;
using namespace vesk::test;

namespace {

const QByteArray CrLf("\r\n");

// Puts the ESC byte, 27, in front of the given bytes. The list holds ints so that letters and
// values up to 255 can be mixed without narrowing errors.
QByteArray Esc(std::initializer_list<int> bytes)
{
    QByteArray b(1, char(27));
    for (int v : bytes)
        b.append(char(v));
    return b;
}

// An Epson 24-pin block: dot(column from 1, pin from 1) says which dots print.
QByteArray EpsonBlock(int columns, const std::function<bool(int, int)> &dot)
{
    // The column count goes low byte first: 1440 = 5 * 256 + 160 is sent as 160, 5. The count is
    // in columns, and three data bytes follow for each.
    QByteArray b = Esc({'*', 39, columns & 0xFF, columns >> 8});
    for (int c = 1; c <= columns; ++c)
        for (int group = 0; group < 3; ++group) {
            // Pin 1 is the top bit of the first byte of a column, and pin 24, group 2 and bit 7,
            // the lowest bit of the third.
            int v = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (dot(c, group * 8 + bit + 1))
                    v |= 0x80 >> bit;
            b.append(char(v));
        }
    return b;
}

// Each plane but the last is sent with V, and the last with W, which ends the row. A row of one
// plane is therefore a single W command.
QByteArray PclRow(const QList<QByteArray> &planes)
{
    QByteArray b;
    for (int i = 0; i < planes.size(); ++i)
        b += "\x1b*b" + QByteArray::number(planes[i].size()) + (i + 1 < planes.size() ? "V" : "W") + planes[i];
    return b;
}

// Reads a little-endian number. The quint8 casts stop bytes from 0x80 up from being sign-extended,
// and the top byte is widened first because shifting it by 24 could reach the sign bit of an int.
quint32 U32(const QByteArray &b, int off)
{
    return quint8(b[off]) | quint8(b[off + 1]) << 8 | quint8(b[off + 2]) << 16 | quint32(quint8(b[off + 3])) << 24;
}

} // namespace

class TestPrinterToBmp : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> m_folders;

    // The picture is written beside the input with the extension BMP, so the default name gives
    // the print.BMP that Picture opens.
    TPrnToBmpResult Convert(const QByteArray &print, int colours, int type, int dpi = 180, const QString &name = "print.prn")
    {
        return ConvertPrinterFileToBmp(m_folders->writeFile(name, print), colours, dpi, type);
    }
    // The palette index of each pixel, found by its colour (the image reader
    // may order a two-colour palette its own way).
    struct TPicture {
        QImage Image;
        int pixelIndex(int x, int y) const
        {
            const QRgb rgb = Image.pixel(x, y);
            for (int colours : {16, 2}) {
                const QByteArray p = BmpPalette(colours);
                // Only the palette that fits the image is searched, since both contain black and
                // white but at different indices: white is 1 in one and 15 in the other.
                if (p.size() / 4 != (Image.colorCount() > 2 ? 16 : 2))
                    continue;
                // A palette entry has four bytes, blue, green, red and one unused, so red is at +
                // 2.
                for (int i = 0; i < p.size() / 4; ++i)
                    if (qRgb(quint8(p[4 * i + 2]), quint8(p[4 * i + 1]), quint8(p[4 * i])) == rgb)
                        return i;
            }
            // No index matches -1, so an unexpected colour fails the comparison.
            return -1;
        }
        QSize size() const { return Image.size(); }
        int height() const { return Image.height(); }
    };
    TPicture Picture() const { return {QImage(m_folders->root() + "/print.BMP", "BMP")}; }

private slots:
    void init() { m_folders = std::make_unique<TestFolders>(); }
    void cleanup() { m_folders.reset(); }

    // Two print lines of 1440 columns: the size, header and row layout.
    void epsonTwoLines_data()
    {
        QTest::addColumn<int>("colours");
        QTest::addColumn<int>("rowBytes");
        QTest::addColumn<int>("headerSize");
        // A row of 1440 pixels takes 1440 / 8 = 180 bytes at one bit each, or 1440 / 2 = 720 at
        // four. The header is 14 + 40 bytes plus four for each colour: 62 or 118. Both row sizes
        // are multiples of 4, so no padding is added.
        QTest::newRow("2 colours") << 2 << 180 << 62;
        QTest::newRow("16 colours") << 16 << 720 << 118;
    }
    void epsonTwoLines()
    {
        QFETCH(int, colours);
        QFETCH(int, rowBytes);
        QFETCH(int, headerSize);
        // Line 1: pin 1 at column 1; line 2: pin 24 at column 1440.
        const QByteArray print = Esc({'@'}) + EpsonBlock(1440, [](int c, int p) { return c == 1 && p == 1; }) + CrLf
                                 + EpsonBlock(1440, [](int c, int p) { return c == 1440 && p == 24; }) + CrLf;
        const TPrnToBmpResult r = Convert(print, colours, pftEpson24, 300);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QVERIFY(r.Warnings.isEmpty());
        QFile f(r.OutputFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bmp = f.readAll();
        // Two print lines of 24 pins make 48 rows: 48 * 180 + 62 = 8702 bytes in two colours, 48 *
        // 720 + 118 = 34678 in sixteen.
        QCOMPARE(bmp.size(), 48 * rowBytes + headerSize);
        QCOMPARE(bmp.left(2), QByteArray("BM"));
        QCOMPARE(U32(bmp, 2), quint32(bmp.size()));
        QCOMPARE(U32(bmp, 10), quint32(headerSize));
        QCOMPARE(U32(bmp, 18), 1440u);
        QCOMPARE(U32(bmp, 22), 48u);
        // BMP stores pixels per metre: 300 / 0.0254 = 11811.
        QCOMPARE(U32(bmp, 38), 11811u); // 300 dpi
        QCOMPARE(U32(bmp, 42), 11811u);
        QCOMPARE(bmp.mid(54, headerSize - 54), BmpPalette(colours));

        const TPicture img = Picture();
        QCOMPARE(img.size(), QSize(1440, 48));
        const int black = 0, white = colours == 2 ? 1 : 15;
        QCOMPARE(img.pixelIndex(0, 0), black);
        QCOMPARE(img.pixelIndex(1, 0), white);
        QCOMPARE(img.pixelIndex(0, 1), white);
        // Pin 24 of the second line is row 24 + 23 = 47. Row 23 is the same pin of the first line
        // and must stay white.
        QCOMPARE(img.pixelIndex(1439, 47), black);
        QCOMPARE(img.pixelIndex(1439, 23), white);
    }

    // ESC "r": colours of the dots, and overprinting mixes them by AND.
    void epsonColours()
    {
        const auto all = [](int, int p) { return p <= 2; };
        const auto first = [](int c, int p) { return c == 1 && p == 1; };
        // No line end stands between the two blocks, yet the second one starts at column 1 again
        // and prints over the first.
        const QByteArray print = Esc({'r', 2}) + EpsonBlock(2, all) + Esc({'r', 4}) + EpsonBlock(1, first);
        TPrnToBmpResult r = Convert(print, 16, pftEpson24);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        TPicture img = Picture();
        QCOMPARE(img.size(), QSize(2, 24));
        // Printer colours 2 and 4 become the indices 12 and 11, and 12 AND 11 is 8.
        QCOMPARE(img.pixelIndex(0, 0), 8);  // yellow over blue: silver
        QCOMPARE(img.pixelIndex(1, 0), 12); // blue
        QCOMPARE(img.pixelIndex(0, 1), 12);
        QCOMPARE(img.pixelIndex(0, 2), 15);
        // Black and white ignores the colours.
        r = Convert(print, 2, pftEpson24);
        QVERIFY(r.Ok);
        QCOMPARE(Picture().pixelIndex(0, 0), 0);
        QCOMPARE(Picture().pixelIndex(1, 1), 0);
    }

    // Blocks placed by ESC "$" 100 and 150: column 1 of the picture is
    // column 300 of the print.
    void epsonStartPositions()
    {
        const auto dotAt1 = [](int c, int p) { return c == 1 && p == 5; };
        const QByteArray print = Esc({'$', 100, 0}) + EpsonBlock(10, dotAt1) + CrLf + Esc({'$', 150, 0}) + EpsonBlock(10, dotAt1);
        const TPrnToBmpResult r = Convert(print, 2, pftEpson24);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        const TPicture img = Picture();
        // The positions count in steps of three columns: the blocks start at 300 and 450 and the
        // last ends at 460. The empty part to the left is cut off, so the second dot is at 450 -
        // 300 = 150.
        QCOMPARE(img.size(), QSize(460 - 300, 48));
        QCOMPARE(img.pixelIndex(0, 4), 0);
        QCOMPARE(img.pixelIndex(150, 24 + 4), 0);
        QCOMPARE(img.pixelIndex(150, 4), 1);
    }

    // Commands and line ends that straddle the reader's pieces are still
    // seen: a CR LF at bytes 99 and 100 starts a new line.
    void epsonLineEndAnywhere()
    {
        QByteArray print = EpsonBlock(1, [](int, int p) { return p == 1; });
        // The block is 8 bytes, five of command and three of data. 90 letters fill up to 98, and
        // as plain text they print no dots.
        print += QByteArray(98 - print.size(), 'x') + CrLf + EpsonBlock(1, [](int, int p) { return p == 1; });
        const TPrnToBmpResult r = Convert(print, 2, pftEpson24);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Height, 48);
        QCOMPARE(Picture().pixelIndex(0, 24), 0);
    }

    // Every combination of the three colour planes of a PCL row, one pixel
    // each: bit k of the pixel number says whether plane k + 1 prints it.
    void pclPlanes()
    {
        // From the left, 0x55 sets the odd pixels, 0x33 the pixels 2, 3, 6 and 7, and 0x0F the
        // pixels 4 to 7. Pixel 5 is thus printed by planes 1 and 3.
        const QList<QByteArray> planes{QByteArray(1, char(0x55)), QByteArray(1, char(0x33)), QByteArray(1, char(0x0F))};
        // The first row prints plane 1 alone over its full width. The E has its own literal
        // because it is a hex digit and would otherwise join the escape.
        const QByteArray print = "\x1b" "E" + PclRow({QByteArray(1, char(0xFF)), QByteArray(1, 0), QByteArray(1, 0)}) + PclRow(planes);
        TPrnToBmpResult r = Convert(print, 16, pftPcl);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        TPicture img = Picture();
        QCOMPARE(img.size(), QSize(8, 2));
                // The mixtures are not all a plain AND of palette indices as in the Epson test:
                // planes 1 and 2 give 12 AND 5 = 4, but planes 1 and 3 give 10, where 12 AND 11
                // would be 8.
                const int expected[8] = {15, 12, 5, 4, 11, 10, 1, 0};
        for (int k = 0; k < 8; ++k)
            QCOMPARE(img.pixelIndex(k, 1), expected[k]);
        QCOMPARE(img.pixelIndex(0, 0), 12);
        // With two colours a dot of whichever plane is black.
        r = Convert(print, 2, pftPcl);
        QVERIFY(r.Ok);
        img = Picture();
        QCOMPARE(img.pixelIndex(5, 1), 0); // planes 1 and 3: black
        QCOMPARE(img.pixelIndex(0, 1), 1);
    }

    // Outside input: what cannot be converted is said, nothing is written
    // past the picture, and a cut-off file keeps what came before.
    void badFiles_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("print");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        const QByteArray line = EpsonBlock(4, [](int, int) { return true; });
        QTest::newRow("no graphics") << int(pftEpson24) << QByteArray("Hello\r\n\x1b@") << false << 0 << 0;
        // Only the mode byte differs from the blocks that are accepted: 0 instead of 39.
        QTest::newRow("Epson 8-pin mode") << int(pftEpson24) << Esc({'*', 0, 2, 0}) + "ab" << false << 0 << 0;
        // 200 columns promise 600 bytes and three follow. The unfinished line is dropped whole,
        // which leaves the 24 rows of the first one.
        QTest::newRow("Epson data cut") << int(pftEpson24) << line + CrLf + Esc({'*', 39, 200, 0}) + "abc" << true << 24 << 4;
        QTest::newRow("Epson command cut") << int(pftEpson24) << line + CrLf + Esc({'*', 39}) << true << 24 << 4;
        // 65535 columns would need 196605 bytes. No complete block came before it, so there is no
        // picture to keep.
        QTest::newRow("Epson huge block cut") << int(pftEpson24) << Esc({'$', 255, 255}) + Esc({'*', 39, 255, 255}) + "x" << false << 0 << 0;
        QTest::newRow("PCL compressed") << int(pftPcl) << QByteArray("\x1b*b2M\x1b*b1W\x01") << false << 0 << 0;
        QTest::newRow("PCL row too long") << int(pftPcl) << QByteArray("\x1b*b100000W") << false << 0 << 0;
        // The number does not fit 32 bits, so it must be refused and not wrapped to some smaller
        // length.
        QTest::newRow("PCL number too long") << int(pftPcl) << QByteArray("\x1b*b12345678901W") << false << 0 << 0;
        QTest::newRow("PCL data cut") << int(pftPcl) << QByteArray("\x1b*b1W\xff\x1b*b50W\x01\x02") << true << 1 << 8;
        // One row, three skipped and one more make 5. The skip of 9 at the end has no row after it
        // and adds no height.
        QTest::newRow("PCL rows moved over") << int(pftPcl) << QByteArray("\x1b*b1W\x80\x1b*b3Y\x1b*b1W\x80\x1b*b9Y") << true << 5 << 8;
        // The lower-case m keeps the sequence open, so the 1W after it still belongs to ESC *b.
        QTest::newRow("PCL combined sequence") << int(pftPcl) << QByteArray("\x1b*b0m1W\x80") << true << 1 << 8;
        // Starts at 20 * 256 * 3 = column 15360, but only the four printed columns count for the
        // width.
        QTest::newRow("Epson far right") << int(pftEpson24) << Esc({'$', 0, 20}) + line << true << 24 << 4;
        // The five bytes after ESC *c5W are its data, although they look like a row command of
        // their own. Were they read as one, the real row would be swallowed as part of its nine
        // bytes.
        QTest::newRow("PCL other data skipped") << int(pftPcl) << QByteArray("\x1b*c5W\x1b*b9W\x1b*b1W\x80") << true << 1 << 8;
    }
    void badFiles()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, print);
        QFETCH(bool, written);
        QFETCH(int, height);
        QFETCH(int, width);
        const TPrnToBmpResult r = Convert(print, 16, type);
        QCOMPARE(r.Ok, written);
        QCOMPARE(QFile::exists(m_folders->root() + "/print.BMP"), written);
        if (!written) {
            QVERIFY(!r.Error.isEmpty());
            return;
        }
        QCOMPARE(Picture().size(), QSize(width, height));
        // The row names take part in the check: a written picture must have warnings exactly when
        // its row name contains "cut".
        QCOMPARE(r.Warnings.isEmpty(), !QByteArray(QTest::currentDataTag()).contains("cut"));
    }

    // The picture never replaces its own printer file.
    void refusesToOverwriteInput()
    {
        const QByteArray print = EpsonBlock(1, [](int, int) { return true; });
        // The input already has the name the output would get.
        const TPrnToBmpResult r = Convert(print, 2, pftEpson24, 180, "print.BMP");
        QVERIFY(!r.Ok);
        QFile f(m_folders->root() + "/print.BMP");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), print);
    }

    // On a full disk the picture is not written: the error names the file
    // and the cause, and the picture made before keeps its bytes.
    void fullDiskKeepsThePicture()
    {
        TFullDisk disk(m_folders->root() + "/full");
        const QString input = disk.Folder() + "/print.prn";
        // Opening with WriteOnly empties the file first, so each call replaces the whole input; a
        // short write counts as failure.
        const auto put = [&](const QByteArray &print) {
            QFile f(input);
            return f.open(QIODevice::WriteOnly) && f.write(print) == print.size();
        };
        QVERIFY(put(EpsonBlock(8, [](int c, int) { return c == 1; }) + CrLf));
        const TPrnToBmpResult first = ConvertPrinterFileToBmp(input, 2, 180, pftEpson24);
        QVERIFY2(first.Ok, qPrintable(first.Error));
        QFile bmp(first.OutputFile);
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        const QByteArray before = bmp.readAll();
        // Closed so that the second open reads the file anew from its start, and because an open
        // file cannot be replaced on some systems.
        bmp.close();
        // Has to be written before the disk is filled. The extra line would make the picture 48
        // rows high instead of 24, so its bytes would differ from the first.
        QVERIFY(put(EpsonBlock(8, [](int c, int) { return c == 1; }) + CrLf + EpsonBlock(8, [](int, int) { return false; }) + CrLf));
        QVERIFY(disk.Fill());
        const TPrnToBmpResult r = ConvertPrinterFileToBmp(input, 2, 180, pftEpson24);
        disk.Free();
        QVERIFY(!r.Ok);
        QVERIFY2(r.Error.contains(first.OutputFile) && r.Error.contains(disk.Cause()), qPrintable(r.Error));
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        QCOMPARE(bmp.readAll(), before);
        // The list is sorted by name and includes hidden files, so a temporary file left behind
        // would show up.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList({"print.BMP", "print.prn"}));
    }

    void colourRules()
    {
        // Indexed by the number after ESC "r"; 1 and 5 share the index 1, so the mapping cannot be
        // reversed.
        const int mapped[8] = {0, 1, 12, 13, 11, 1, 10, 7};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(MapPrinterColour(i), mapped[i]);
        // In these cases plane n clears bit n - 1 of the low three bits, and 15 starts out as 7:
        // planes 1, 2 and 3 in turn give 6, 4 and 0. Plane 3 straight after plane 1 turns 6,
        // binary 110, into 2.
        QCOMPARE(MixColourNibble(15, 1), 6);
        QCOMPARE(MixColourNibble(6, 2), 4);
        QCOMPARE(MixColourNibble(4, 3), 0);
        QCOMPARE(MixColourNibble(6, 3), 2);
    }
};

VESK_TEST(TestPrinterToBmp)
#include "tst_PrinterToBmp.moc"
