/*
 * Tests how plotter drivers are saved to .PLT files, loaded and listed, and how control codes are
 * turned into text and back. Most tests write a file, by SaveDriverFile or byte by byte, load it
 * into the global CurrentPlotterDriver and compare fields or whole files. That global outlives a
 * test, so init sets it back to the built-in driver and makes new folders each time. A
 * MessageRecorder has to exist before the call whose message boxes a test wants to check.
 */
#include "FullDisk.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"

#include "foundation/Folders.h"
#include "foundation/Real48.h"
#include "maps/PlotterDrivers.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

class TestPlotterDrivers : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> m_folders;

    QString DriverPath(const QString &file) const { return GetUserDriversFolder() + "/" + file; }
    QByteArray ReadFile(const QString &path) const
    {
        // A file that cannot be opened reads as empty, so a missing file shows up as a failed
        // comparison with the expected bytes.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Takes the six bytes of a Real48 at a byte offset. The copy is not bounds-checked: off + 6
    // must lie within b, which is why builtInFile checks the file size first.
    static double RealAt(const QByteArray &b, int off)
    {
        Real48 r;
        std::memcpy(r.data(), b.constData() + off, 6);
        return Real48ToFloat(r);
    }

private slots:
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        CurrentPlotterDriver = BuiltInPlotterDriver();
    }
    void cleanup() { m_folders.reset(); }

    // The built-in driver in its file: head, fields at their offsets, and
    // the same bytes after a load and a save.
    void builtInFile()
    {
        MessageRecorder boxes;
        QVERIFY(SaveDriverFile("DEFAULT", BuiltInPlotterDriver()));
        QCOMPARE(boxes.texts(), QStringList{"Driver has been saved"});
        const QByteArray file = ReadFile(DriverPath("DEFAULT.PLT"));
        // 23 bytes of head and a record of 330.
        QCOMPARE(file.size(), 353);
        // The head is two bytes, a length byte 0x13 = 19, the 19 characters and a zero. The
        // literal is split because the D of "Define" is a hex digit and would be read as part of
        // the escape.
        QCOMPARE(file.left(23), QByteArray("\x66\x00\x13" "Define plotter file\x00", 23));
        const QByteArray rec = file.mid(23);
        // Strings are stored as a length byte followed by the text: 7 and "DEFAULT" here, then
        // 0x1a = 26 and 26 characters at offset 9.
        QCOMPARE(rec.left(8), QByteArray("\x07" "DEFAULT"));
        QCOMPARE(rec.mid(9, 27), QByteArray("\x1a" "defined in program (HPGL) "));
        // 0.0249 has no exact binary form and a Real48 keeps fewer bits than a double; QCOMPARE
        // allows doubles a small relative difference, which covers the rounding.
        QCOMPARE(RealAt(rec, 50), 0.0249);
        QCOMPARE(RealAt(rec, 56), 306.0);
        QCOMPARE(RealAt(rec, 74), 15597.0);
        QCOMPARE(rec.mid(80, 4), QByteArray("\x23\x1b.(", 4));
        // The string at 80 is 0x23 = 35 characters long and its text starts at 81, so its last 14
        // characters start at 81 + 35 - 14 = 102.
        QCOMPARE(rec.mid(81 + 35 - 14, 14), QByteArray("IN;RO90;IP;IW;"));
        // The length 11 is given because the bytes contain zeros, at which a plain literal would
        // end.
        QCOMPARE(rec.mid(121, 11), QByteArray("\x0a\x00\x03\x00\x02OA\0\0\0\0", 11));
        QCOMPARE(rec.mid(132, 4), QByteArray("\x03\x1b.B"));
        QCOMPARE(RealAt(rec, 141), 10.0);
        QCOMPARE(int(rec[147]), 1);
        QCOMPARE(rec.mid(222, 9), QByteArray("\0\0\0\0\x0e\x05\x01\x01\x00", 9));
        QCOMPARE(rec.mid(239, 4), QByteArray("\x01\x00\x00\x00", 4));
        QCOMPARE(rec.mid(251, 8), QByteArray("\x05RO90;\x00", 8));

        // Emptied so that the name checked below can only come from the load.
        CurrentPlotterDriver.Name.clear();
        LoadPlotterDriver("default.txt"); // another extension, another case
        QCOMPARE(CurrentPlotterDriver.Name, QString("DEFAULT"));
        // The record keeps the driver's own name and not that of the file: COPY.PLT still says
        // DEFAULT and is therefore identical.
        QVERIFY(SaveDriverFile("COPY", CurrentPlotterDriver));
        QCOMPARE(ReadFile(DriverPath("COPY.PLT")), file);
    }

    // Edited fields come back; reserved bytes and the bytes behind short
    // strings of a foreign file survive a load and a save.
    void roundTrip()
    {
        QByteArray foreign = PlotterDriverFileBytes(BuiltInPlotterDriver());
        // Offsets count from the record, hence 23 + for the head. Byte 40 lies behind the 26
        // characters that start at 10, and byte 138 behind the three that start at 133.
        for (int off : {23 + 40, 23 + 271, 23 + 300, 23 + 133 + 5})
            foreign[off] = char(0xA5);
        QDir().mkpath(GetUserDriversFolder());
        m_folders->writeFile(DriverPath("HP.PLT"), foreign);
        LoadPlotterDriver("HP");
        // The foreign bytes have to travel in the driver value itself, since this copy is what
        // gets saved.
        TPlotterDriver d = CurrentPlotterDriver;
        MessageRecorder boxes;
        QVERIFY(SaveDriverFile("HP2", d));
        QCOMPARE(ReadFile(DriverPath("HP2.PLT")), foreign);

        d.Name = "HP7475";
        d.Connection = pcCom2;
        d.Delay = 0.25;
        d.PenCount = 6;
        // Decimal character codes: 80 85 59 is "PU;" and 83 80 48 59 is "SP0;".
        d.DoneCodes = TextToCodes("80 85 59 83 80 48 59");
        d.Serial.BaudRate = 7;
        d.Serial.FlowControl = 2;
        d.UseForceMove = true;
        d.ForceMoveCode = "OA;";
        QVERIFY(SaveDriverFile("HP7475", d));
        // Without this reset a load that did nothing could pass on values left over from before.
        CurrentPlotterDriver = BuiltInPlotterDriver();
        LoadPlotterDriver("HP7475");
        const TPlotterDriver &back = CurrentPlotterDriver;
        QCOMPARE(back.Name, QString("HP7475"));
        QCOMPARE(back.Connection, qint16(pcCom2));
        QCOMPARE(back.Delay, 0.25);
        QCOMPARE(back.PenCount, quint16(6));
        QCOMPARE(back.DoneCodes, QByteArray("PU;SP0;"));
        QCOMPARE(back.Serial.BaudRate, quint8(7));
        QCOMPARE(back.Serial.FlowControl, quint8(2));
        QVERIFY(back.UseForceMove);
        QCOMPARE(back.ForceMoveCode, QByteArray("OA;"));
        // The names come without .PLT, and the built-in driver is not among them as it has no file
        // here.
        QCOMPARE(ListPlotterDrivers(), (QStringList{"HP", "HP2", "HP7475"}));
    }

    // A file that cannot be read gives the built-in driver, quietly.
    void unreadableGivesBuiltIn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray good = PlotterDriverFileBytes(BuiltInPlotterDriver());
        // Changes the first letter of the stored name, behind the head and the length byte. Had
        // the file been loaded, the name would be XEFAULT and not DEFAULT.
        good[23 + 1] = 'X';
        QTest::newRow("352 bytes") << "SHORT" << good.left(352);
        QTest::newRow("missing") << "" << QByteArray();
        // The file is complete and does exist in the parent folder, so only its path can be the
        // reason for refusing it.
        QTest::newRow("outside the folder") << "../SHORT" << good;
    }
    void unreadableGivesBuiltIn()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QDir().mkpath(GetUserDriversFolder());
        m_folders->writeFile(DriverPath("SHORT.PLT"), bytes);
        m_folders->writeFile(GetUserDriversFolder() + "/../SHORT.PLT", bytes);
        MessageRecorder boxes;
        CurrentPlotterDriver.Name = "OTHER";
        // The empty name of the "missing" row stands for a driver that has no file at all.
        LoadPlotterDriver(name.isEmpty() ? "NOSUCH" : name);
        QCOMPARE(CurrentPlotterDriver.Name, QString("DEFAULT"));
        QVERIFY(boxes.shown.empty());
    }

    // A name that is no plain file name is refused and changes nothing.
    void invalidNames()
    {
        MessageRecorder boxes;
        TPlotterDriver d = BuiltInPlotterDriver();
        d.Name = "NEW";
        for (const QString &name : {QString(), QString("../up"), QString("a/b"), QString("c:\\x"), QString("..")})
            QVERIFY(!SaveDriverFile(name, d));
        // One box for each of the five names.
        QCOMPARE(boxes.texts(), QStringList(5, "Invalid name"));
        QCOMPARE(CurrentPlotterDriver.Name, QString("DEFAULT"));
        QVERIFY(!QFile::exists(GetUserDriversFolder() + "/../up.PLT"));
    }

    void codes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("codes");
        QTest::newRow("blanks") << "27 46 66" << QByteArray("\x1b.B");
        QTest::newRow("commas") << "27, 46" << QByteArray("\x1b.");
        QTest::newRow("any separator") << "73x78;59" << QByteArray("IN;");
        // 300 and 99999999999 are dropped whole, and the second does not even fit 32 bits; 65 and
        // 66 remain as "AB".
        QTest::newRow("above 255") << "300 65 99999999999 66" << QByteArray("AB");
        QTest::newRow("zero") << "0" << QByteArray(1, '\0');
        QTest::newRow("no digits") << "abc" << QByteArray();
    }
    void codes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, codes);
        QCOMPARE(TextToCodes(text), codes);
        // Compares codes and not texts, because CodesToText cannot bring back separators such as
        // the x in "73x78;59".
        QCOMPARE(TextToCodes(CodesToText(codes)), codes);
    }

    // A driver that cannot be saved on a full disk: not "saved" and no
    // "Invalid name", but the file and the cause; the file and the current
    // driver stay as they were.
    void fullDisk()
    {
        TFullDisk disk(GetUserDriversFolder());
        MessageRecorder boxes;
        QVERIFY(SaveDriverFile("HP", BuiltInPlotterDriver()));
        const QByteArray before = ReadFile(DriverPath("HP.PLT"));
        TPlotterDriver d = BuiltInPlotterDriver();
        // One pen more makes the new record differ, so an overwritten file would be noticed.
        d.PenCount = quint16(d.PenCount + 1);
        QVERIFY(disk.Fill());
        const bool saved = SaveDriverFile("HP", d);
        // The space is given back before the checks, since a failing QVERIFY leaves the function
        // at once.
        disk.Free();
        QVERIFY(!saved);
        // The first box belongs to the successful save above, the second to the failed one.
        QCOMPARE(boxes.shown.size(), size_t(2));
        QCOMPARE(boxes.shown[1].type, mtError);
        QVERIFY2(boxes.shown[1].text.contains(DriverPath("HP.PLT")) && boxes.shown[1].text.contains(disk.Cause()),
                 qPrintable(boxes.shown[1].text));
        QCOMPARE(ReadFile(DriverPath("HP.PLT")), before);
        QCOMPARE(CurrentPlotterDriver.PenCount, BuiltInPlotterDriver().PenCount);
        // Hidden files are listed too, so that a temporary file left by the failed save would be
        // found.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"HP.PLT"});
    }
};

VESK_TEST(TestPlotterDrivers)
#include "tst_PlotterDrivers.moc"
