/*
 * Tests the reading and drawing of the control description symbols against small files written for
 * each test. A test writes a symbol file and a name file into a temporary program folder, opens
 * the pair with OpenPiktoFiles, then checks record lookups, the global CurrentSymbol, the font
 * table or the messages shown. Open files, CurrentSymbol, AppConfig and SymbolNameFile are global
 * state, so init sets the folder and language before a test and cleanup closes the files after it.
 * Bitmap layout, group colours and drawing are checked without opening files.
 */
#include "SymbolFiles.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "descriptions/Pikto.h"
#include "foundation/AppConfig.h"
#include "foundation/Errors.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// A bitmap with the left column, the top row and one pixel at (20, 30).
TSymbolBitmap FrameBitmap()
{
    // Columns and rows count from 1 to SymbolPixels, column first. The shape is not symmetric
    // because of the pixel at (20, 30), so swapped coordinates would show up in a comparison.
    TSymbolBitmap b{};
    for (int i = 1; i <= SymbolPixels; ++i) {
        SetSymbolPixel(b, 1, i, true);
        SetSymbolPixel(b, i, 1, true);
    }
    SetSymbolPixel(b, 20, 30, true);
    return b;
}

// Draws black on a white background and ends the painter before the image is returned, so that
// painting is finished when the caller reads pixels.
QImage Drawn(const TSymbolBitmap &b, int nx, int ny)
{
    QImage image(nx, ny, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawSymbolBitmap(p, b, 0, 0, nx, ny, Qt::black);
    p.end();
    return image;
}

} // namespace

class TestPikto : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> folders;
    // The folder the tested code is pointed to through VESK_PROGRAM_FOLDER. It lies below the
    // temporary root, so it changes with each init.
    QString program;

    // Takes the symbols by value because BalanceByteSum changes the bytes in place. With balance
    // false the byte sum stays as it comes, which is how a test gets the message about a corrupted
    // file.
    void writeSet(QByteArray symbols, const QByteArray &names, bool balance = true)
    {
        if (balance)
            BalanceByteSum(symbols);
        WriteProgramFile(program, QStringLiteral("SYMBOLS.DAT"), symbols);
        WriteProgramFile(program, QStringLiteral("SYM_NAME.ENG"), names);
    }
    // Two symbol records and four names, chosen for their mismatches: 8.10 has a name but no
    // bitmap record, 1.1 has two names (records 1 and 4), and 12.345678L is longer than the seven
    // characters CurrentSymbol keeps.
    void writeStandardSet()
    {
        writeSet(SymbolRecord("1.1", 1, FrameBitmap()) + SymbolRecord("12.345678L", 8),
                 NameRecord("a", "Narrow ridge", "1.1") + NameRecord("b", "Gully", "8.10")
                     + NameRecord("c", "Long code", "12.345678L") + NameRecord("d", "Second", "1.1"));
    }

private slots:
    // Qt Test calls this before each test function and each data row, so no test sees files
    // written by another.
    void init()
    {
        folders = std::make_unique<TestFolders>();
        program = folders->root() + QStringLiteral("/program");
        qputenv("VESK_PROGRAM_FOLDER", program.toUtf8());
        AppConfig.Language = 2;
        SymbolNameFile = QStringLiteral("SYM_NAME.ENG");
    }
    // The files are closed before the folder object that holds them is destroyed, and the global
    // symbol is cleared so that nothing carries over to the next test.
    void cleanup()
    {
        ClosePiktoFiles();
        ClearCurrentSymbol();
        folders.reset();
    }

    void bitmapLayoutAndScrambling()
    {
        // Band 2, column 5, bit 3 is row 11.
        TSymbolBitmap b{};
        // A band is 48 bytes, one per column, and covers eight rows. Index 48 skips band 1, adding
        // 4 reaches column 5, and 0x04 is the third bit counted from the lowest, so the row is 8 +
        // 3 = 11.
        b[48 + 4] = 0x04;
        QVERIFY(SymbolPixel(b, 5, 11));
        QVERIFY(!SymbolPixel(b, 5, 10) && !SymbolPixel(b, 6, 11));
        // Coordinates outside 1 to 48 read as an unset pixel, here column 0 and row 49.
        QVERIFY(!SymbolPixel(b, 0, 1) && !SymbolPixel(b, 1, 49));
        const TSymbolBitmap plain = FrameBitmap();
        TSymbolBitmap stored = plain;
        ScrambleSymbolBitmap(stored.data());
        // Without this check, a scramble and a restore that both did nothing would pass the
        // comparison below.
        QVERIFY(stored != plain);
        RestoreSymbolBitmap(stored.data());
        QVERIFY(stored == plain);
    }

    void lookups()
    {
        writeStandardSet();
        OpenPiktoFiles();
        QCOMPARE(SymbolNameCount(), 4);
        // Lookups return record numbers counted from 1, and -1 when nothing matches. The ten
        // characters of this code are compared in full.
        QCOMPARE(FindSymbolRecord(QStringLiteral("12.345678L")), 2);
        QCOMPARE(FindSymbolRecord(QStringLiteral("8.10")), -1);
        // The file stands at the record found.
        QCOMPARE(FindSymbolRecord(QStringLiteral("1.1")), 1);
        // ReadSymbolRecord takes no record number: it reads from the position the lookup above
        // left. Another lookup in between could move that position.
        QByteArray rec(SymbolRecSize, '\0');
        ReadSymbolRecord(reinterpret_cast<quint8 *>(rec.data()));
        // The text starts one byte after the field offset, behind its length byte.
        QCOMPARE(rec.mid(SymbolCodeOffset + 1, 3), QByteArray("1.1"));

        QCOMPARE(FindSymbolNameByKey(QStringLiteral("b")), 2);
        QCOMPARE(FindSymbolNameByName(QStringLiteral("Second")), 4);
        QCOMPARE(FindSymbolNameByCode(QStringLiteral("1.1")), 1); // the first of two
        QCOMPARE(FindSymbolNameByName(QStringLiteral("gully")), -1); // case counts
        QCOMPARE(FindSymbolNameByName(QStringLiteral("Gull")), -1);  // whole text
        // An empty search text finds nothing.
        QCOMPARE(FindSymbolName(QString(), snKey), -1);
        QCOMPARE(ReadSymbolField(3, sfNames, snCode), QStringLiteral("12.345678L"));
        // Field 2 of a symbol record is its group, handed back as text.
        QCOMPARE(ReadSymbolField(2, sfSymbols, 2), QStringLiteral("8"));
        // Record 9 lies past the four names and gives an empty text instead of an error.
        QCOMPARE(ReadSymbolField(9, sfNames, snName), QString());
        QCOMPARE(SymbolNameOfCode(QStringLiteral("8.10")), QStringLiteral("Gully"));
        QCOMPARE(SymbolNameOfCode(QStringLiteral("9.9")), QString());
    }

    // Loading fills CurrentSymbol from both files: the name file gives name, key and code, and the
    // code then leads to the bitmap and group.
    void loadingTheCurrentSymbol()
    {
        writeStandardSet();
        OpenPiktoFiles();
        LoadSymbolByCode(QStringLiteral("1.1"));
        QCOMPARE(CurrentSymbol.Name, QStringLiteral("Narrow ridge"));
        QCOMPARE(CurrentSymbol.Key, QStringLiteral("a"));
        QCOMPARE(int(CurrentSymbol.Group), 1);
        QVERIFY(CurrentSymbol.Bitmap == FrameBitmap());
        // Found by its full code, kept as its first seven characters.
        LoadSymbol(QStringLiteral("c"), slKey);
        QCOMPARE(CurrentSymbol.Code, QStringLiteral("12.3456"));
        // Group 8 shows that the bitmap record was searched with the full code; the shortened
        // 12.3456 matches no record.
        QCOMPARE(int(CurrentSymbol.Group), 8);
        // A name without a bitmap record: empty bitmap, group 0.
        LoadSymbol(QStringLiteral("2"), slRecord);
        QCOMPARE(CurrentSymbol.Name, QStringLiteral("Gully"));
        QCOMPARE(int(CurrentSymbol.Group), 0);
        QVERIFY(CurrentSymbol.Bitmap == TSymbolBitmap{});
        // Numbers below 1, past the last of the four names, or not numeric at all. A valid symbol
        // is loaded first in each pass, so the empty fields prove that a failed load clears the
        // old contents.
        for (const char *number : {"0", "-1", "5", "x"}) {
            LoadSymbolByCode(QStringLiteral("1.1"));
            LoadSymbol(QString::fromLatin1(number), slRecord);
            QVERIFY2(CurrentSymbol.Name.isEmpty() && CurrentSymbol.Code.isEmpty(), number);
            QVERIFY(CurrentSymbol.Bitmap == TSymbolBitmap{});
        }
        LoadSymbolByCode(QStringLiteral("nothing"));
        QVERIFY(CurrentSymbol.Name.isEmpty());
    }

    void damagedLengthBytesStayInsideTheField()
    {
        QByteArray names = NameRecord("k", "Name", "1.1");
        // The first byte of the key field is its length. A value of 200 is cut to SymbolKeyMax,
        // and the name after it is still read from its own place.
        names[SymbolKeyOffset] = char(200);
        writeSet(SymbolRecord("1.1", 1), names);
        OpenPiktoFiles();
        QCOMPARE(ReadSymbolField(1, sfNames, snKey).size(), SymbolKeyMax);
        QCOMPARE(ReadSymbolField(1, sfNames, snName), QStringLiteral("Name"));
    }

    void openingChecksTheSymbolFile()
    {
        // A sum that differs from the delivered file's: reported, then used.
        {
            // The extra byte leaves an incomplete second record as well as a sum that is not
            // balanced, so one file covers both cases.
            writeSet(SymbolRecord("1.1", 1, FrameBitmap()) + QByteArray(1, '\1'), NameRecord("a", "A", "1.1"), false);
            // The recorder has to exist before the files are opened, since the messages come from
            // OpenPiktoFiles itself.
            MessageRecorder boxes;
            OpenPiktoFiles();
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("IOF description file is corrupted")});
            QCOMPARE(SymbolRecordCount(), 1); // the broken tail is not read
            LoadSymbolByCode(QStringLiteral("1.1"));
            QVERIFY(CurrentSymbol.Bitmap == FrameBitmap());
            // Opening again changes nothing and asks nothing.
            OpenPiktoFiles();
            QCOMPARE(boxes.shown.size(), size_t(1));
            ClosePiktoFiles();
            // Closing twice is allowed. Afterwards lookups answer -1, as they do for an unknown
            // code.
            ClosePiktoFiles();
            QVERIFY(!PiktoFilesOpen());
            QCOMPARE(FindSymbolRecord(QStringLiteral("1.1")), -1);
        }
        // A broken name file: its whole records are used, the tail is named.
        {
            // The symbol file is balanced here, so the single message expected can only come from
            // the seven stray bytes after the name record.
            writeSet(SymbolRecord("1.1", 1), NameRecord("a", "A", "1.1") + QByteArray(7, 'x'));
            MessageRecorder boxes;
            OpenPiktoFiles();
            QCOMPARE(boxes.shown.size(), size_t(1));
            QVERIFY(boxes.texts().first().contains(QStringLiteral("SYM_NAME.ENG")));
            QCOMPARE(SymbolNameCount(), 1);
            ClosePiktoFiles();
        }
    }

    void missingFiles()
    {
        // No symbol file: an input/output error, nothing opened.
        QVERIFY_THROWS_EXCEPTION(EInOutError, OpenPiktoFiles());
        QVERIFY(!PiktoFilesOpen());
        // Without names, font and font table the lookups find nothing, and
        // the program folder is not written.
        QByteArray symbols = SymbolRecord("1.1", 1);
        // Balanced so that opening brings no message about the sum; the test expects none for the
        // absent optional files either.
        BalanceByteSum(symbols);
        WriteProgramFile(program, QStringLiteral("symbols.dat"), symbols);
        MessageRecorder boxes;
        OpenPiktoFiles();
        QVERIFY(boxes.shown.empty());
        QCOMPARE(SymbolNameCount(), 0);
        QCOMPARE(SymbolNameOfCode(QStringLiteral("1.1")), QString());
        QCOMPARE(SymbolFontCharacter(QStringLiteral("1.1")), -1);
        QCOMPARE(FindSymbolRecord(QStringLiteral("1.1")), 1); // found whatever the case of the file name
        // The listing proves that opening and the lookups created no replacement for the absent
        // files.
        QCOMPARE(QDir(program).entryList(QDir::Files), QStringList{QStringLiteral("symbols.dat")});
    }

    void fontTable()
    {
        writeStandardSet();
        // Each line holds a code, blanks and a character number. The cases are a repeated code, a
        // fraction (66.6 becomes 67), a text instead of a number, and a last line with neither
        // number nor line end.
        WriteProgramFile(program, QStringLiteral("PIKT_DEF.CFG"),
                         "1.1    65\r\n8.10   66.6\r\n1.1    67\r\n12.5   x\r\n5.2");
        OpenPiktoFiles();
        QCOMPARE(SymbolFontCharacter(QStringLiteral("1.1")), 65); // the first line wins
        QCOMPARE(SymbolFontCharacter(QStringLiteral("8.10")), 67);
        // A listed code without a usable number gives 0, while -1 means the code is not listed. So
        // 8.1 must give -1 and not match the line of 8.10.
        QCOMPARE(SymbolFontCharacter(QStringLiteral("12.5")), 0);
        QCOMPARE(SymbolFontCharacter(QStringLiteral("5.2")), 0);
        QCOMPARE(SymbolFontCharacter(QStringLiteral("8.1")), -1);
        // The table is read from its start every time.
        QCOMPARE(SymbolFontCharacter(QStringLiteral("1.1")), 65);
    }

    // The colour follows the whole number before the dot, so 1.10 and 10.1 differ. Group 8 is
    // split further by the part after the dot: 8.1 is black, 8.10 green and 8.11 black again,
    // which a comparison of leading characters would confuse.
    void groupColours_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QColor>("colour");
        const QColor maroon(128, 0, 0), green(0, 128, 0), blue(0, 0, 255), black(0, 0, 0);
        QTest::newRow("1.10") << "1.10" << maroon;
        QTest::newRow("10.1") << "10.1" << black;
        QTest::newRow("3.2") << "3.2" << blue;
        QTest::newRow("4.1") << "4.1" << green;
        QTest::newRow("7.3") << "7.3" << QColor(255, 0, 255);
        QTest::newRow("9.1") << "9.1" << QColor(255, 0, 0);
        QTest::newRow("8.2") << "8.2" << maroon;
        QTest::newRow("8.8") << "8.8" << maroon;
        QTest::newRow("8.5") << "8.5" << green;
        QTest::newRow("8.10") << "8.10" << green;
        QTest::newRow("8.11") << "8.11" << black;
        QTest::newRow("8.1") << "8.1" << black;
        QTest::newRow("8.7L") << "8.7L" << blue;
        QTest::newRow("8") << "8" << black;
        QTest::newRow("2.1") << "2.1" << black;
        QTest::newRow("empty") << "" << black;
    }
    void groupColours()
    {
        QFETCH(QString, code);
        QFETCH(QColor, colour);
        QCOMPARE(SymbolGroupColour(code), colour);
    }

    void drawingSamplesPerDevicePixel()
    {
        const TSymbolBitmap b = FrameBitmap();
        // At 48 x 48 every bitmap pixel is one device pixel.
        const QImage pixels = Drawn(b, 48, 48);
        // Image coordinates start at 0 and bitmap coordinates at 1, hence the shift by one.
        for (int c = 1; c <= 48; ++c)
            for (int r = 1; r <= 48; ++r)
                QCOMPARE(pixels.pixelColor(c - 1, r - 1) == Qt::black, SymbolPixel(b, c, r));
        // Enlarged, the top row and the left column reach the edges; the last
        // device row samples row 49, beyond the bitmap, and stays empty.
        const QImage big = Drawn(b, 100, 100);
        QCOMPARE(big.pixelColor(99, 0), QColor(Qt::black));
        QCOMPARE(big.pixelColor(0, 98), QColor(Qt::black));
        QCOMPARE(big.pixelColor(0, 99), QColor(Qt::white));
        // Reduced, a full bitmap fills the whole box.
        TSymbolBitmap full;
        full.fill(0xFF);
        // Image comparison also takes size and format into account, so this one is built with the
        // same 10 x 10 RGB32 as Drawn makes.
        QImage black(10, 10, QImage::Format_RGB32);
        black.fill(Qt::black);
        QCOMPARE(Drawn(full, 10, 10), black);
    }
};

VESK_TEST(TestPikto)
#include "tst_Pikto.moc"
