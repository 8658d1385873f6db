/*
 * Checks the import of control co-ordinates from a text file, an OCAD 4 map and a DXF drawing,
 * chosen by file type 0, 1 and 2. Each test writes a small file into its test folder, imports it
 * into a fresh event of two stages and looks at the stored points and at the messages shown. The
 * OCAD map is put together byte by byte, so that a wrong version, a bad offset or a cut can be
 * built in on purpose. Comparing the whole message list also proves that no other message came up.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/CoordinatesImport.h"
#include "courses/Kontroly.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlFields.h"
#include "foundation/Prompts.h"

#include <QFile>
#include <QTest>

using namespace vesk;

namespace {

// A missing control gives (-1, -1), so the same comparison serves for points that must not have
// been stored. Loading overwrites ControlBuf.
std::pair<double, double> PointAt(int number, int stage = 1)
{
    if (!LoadControl(stage, number))
        return {-1, -1};
    return {GetReal(ControlBuf, ControlField::X), GetReal(ControlBuf, ControlField::Y)};
}

// Writes the lowest byte first whatever the byte order of the machine: 1440, which is 0x05A0,
// becomes A0 05 00 00. The unsigned cast keeps the shifts free of the sign. The array must already
// reach to at + 3.
void Put32(QByteArray &b, qint64 at, qint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(quint32(v) >> (8 * i));
}

// An OCAD 4 map of text objects (text, x, y in file units) in one index
// block; badPos gives the second entry an offset outside the file.
QByteArray Ocad4(int version, const std::vector<std::tuple<QByteArray, int, int>> &texts, bool badPos = false)
{
    // The index block starts at byte 16 with 4 bytes ahead of its 256 entries of 24 bytes, so the
    // objects begin at 16 + 4 + 6144 = 6164. Each object gets 48 bytes, which puts the second at
    // 6212. Whatever is not set below stays zero, the unused index entries included.
    const int index = 16;
    const int objects = index + 4 + 256 * 24;
    QByteArray b(objects + int(texts.size()) * 48, '\0');
    Put32(b, 0, 3245);
    Put32(b, 4, 238);
    Put32(b, 8, version);
    Put32(b, 12, index);
    for (size_t i = 0; i < texts.size(); ++i) {
        const int pos = objects + int(i) * 48;
        // The offset of the object sits 16 bytes into its index entry: at byte 36 for the first
        // and at byte 60 for the second.
        Put32(b, index + 4 + qint64(i) * 24 + 16, pos);
        b[pos + 2] = 4;  // text object
        b[pos + 4] = 1;  // one co-ordinate pair
        b[pos + 6] = 1;  // one text slot
        Put32(b, pos + 32, std::get<1>(texts[i]));
        Put32(b, pos + 36, std::get<2>(texts[i]));
        // As many bytes are replaced as are put in, so nothing behind them shifts. The text has 8
        // bytes, from 40 to the end of the object; a longer one would run into the next object.
        b.replace(pos + 40, std::get<0>(texts[i]).size(), std::get<0>(texts[i]));
    }
    // Needs at least two texts, since it overwrites the offset of the second entry.
    if (badPos)
        Put32(b, index + 4 + 24 + 16, 1 << 30);
    return b;
}

} // namespace

class TestCoordinatesImport : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;


private slots:
    void initTestCase() { RegisterControlRecord(); }
    // Two stages, so that textFile can give start 1 a point in each and see that only one of them
    // is changed.
    void init() { ev = std::make_unique<test::TFixtureEvent>(folders.root(), 2); }
    void cleanup() { ev.reset(); }

    void textFile()
    {
        ev->AddPoint(1, 5, 5, 1);
        ev->AddPoint(1, 7, 7, 2);
        ev->AddPoint(45, 0, 0);
        const QString path = folders.writeFile(QStringLiteral("points.txt"),
                                       "31;100.5,200\n"
                                       "32 1\n"                  // two tokens
                                       "33\t1\t2\n"              // tabs separate nothing
                                       "34 x 2\n"                // x is no number
                                       "0 1 2\n-5 1 2\n1001 1 2\n"
                                       " ;35,,1e1 2 extra\n"     // leading separators, exponent, fourth token
                                       "1 50 60\n"
                                       "68 1 1\n");
        // One answer is enough, as only code 68 is meant to raise a question; No leaves that
        // control out, and the import still runs to its end.
        ev->Answers = {mrNo}; // the question about code 68
        ImportControlCoordinatesFile(0, false, 0, 0, path);
        // Semicolon, comma and space all separate, and the decimal sign is the point:
        // "31;100.5,200" is control 31 at (100.5, 200).
        QCOMPARE(PointAt(31), std::make_pair(100.5, 200.0));
        QCOMPARE(PointAt(35), std::make_pair(10.0, 2.0));
        for (const int n : {32, 33, 34, 68})
            QCOMPARE(PointAt(n), std::make_pair(-1.0, -1.0));
        QCOMPARE(PointAt(1), std::make_pair(50.0, 60.0));
        QCOMPARE(PointAt(1, 2), std::make_pair(7.0, 7.0)); // other stages keep theirs
        QVERIFY(ev->Messages.first().startsWith(QStringLiteral("This code is not allowed.")));
        QCOMPARE(ev->Messages.last(), QStringLiteral("Import has finished"));

        // Offsets for an existing and a new point object.
        folders.writeFile(path, "45 10 20\n46 10 20\n");
        ImportControlCoordinatesFile(0, false, 5, -2, path);
        // The file's values replace the stored ones and the offsets are added to them: 10 + 5 = 15
        // and 20 - 2 = 18, for 45, which was at (0, 0), as for the new 46.
        QCOMPARE(PointAt(45), std::make_pair(15.0, 18.0));
        QCOMPARE(PointAt(46), std::make_pair(15.0, 18.0));
        // A number outside the controls becomes the object its number names.
        folders.writeFile(path, "705 1 2\n");
        ImportControlCoordinatesFile(0, false, 0, 0, path);
        QVERIFY(LoadControl(1, 705));
        QCOMPARE(int(ControlBuf[ControlField::ObjType]), int(potRefreshment));
    }

    void dxfFile()
    {
        // A DXF file is made of pairs of lines, a group code and its value. Of each TEXT, group 1
        // holds the code and groups 10 and 20 hold x and y; "A5" is no number and is passed over
        // without a message.
        const QString path = folders.writeFile(QStringLiteral("points.dxf"),
                                       "  0\nSECTION\n  2\nENTITIES\n"
                                       "  0\nTEXT\n  8\n0\n 10\n10.0\n 20\n20.0\n 30\n0.0\n 40\n2.5\n  1\n45\n 50\n0\n 72\n"
                                       "  0\nTEXT\n  8\n0\n 10\n30.0\n 20\n40.0\n 30\n0.0\n 40\n2.5\n  1\nA5\n 50\n0\n 72\n"
                                       "  0\nENDSEC\n  0\nEOF\n");
        QCOMPARE(SniffCoordinateFile(path)->FileType(), 2);
        ImportControlCoordinatesFile(2, false, 0, 0, path);
        QCOMPARE(PointAt(45), std::make_pair(10.0, 20.0));
        QCOMPARE(ev->Messages, QStringList{QStringLiteral("Import has finished")});
        // A TEXT at the very end of the file yields nothing and ends.
        folders.writeFile(path, "  0\nTEXT\n 10\n");
        ImportControlCoordinatesFile(2, false, 0, 0, path);
    }

    void ocad4File()
    {
        const QString path = folders.writeFile(QStringLiteral("map.ocd"),
                                       Ocad4(4, {{"45", 1440, 2880}, {"A5", 0, 0}, {"2000", 0, 0}}));
        QCOMPARE(SniffCoordinateFile(path)->FileType(), 1);
        ImportControlCoordinatesFile(1, false, 0, 0, path);
        // 1440 file units come out as 25.4 and 2880 as 50.8. The two values are compared one by
        // one because QCOMPARE allows doubles a small rounding error, while a pair would have to
        // match exactly.
        const auto p = PointAt(45);
        QCOMPARE(p.first, 25.4);
        QCOMPARE(p.second, 50.8);
        QCOMPARE(ev->Messages, QStringList{QStringLiteral("Import has finished")});

        // Another version, and a damaged index: refused, nothing stored.
        ev->Messages.clear();
        const QString six = folders.writeFile(QStringLiteral("six.ocd"), Ocad4(6, {{"46", 0, 0}}));
        ImportControlCoordinatesFile(1, false, 0, 0, six);
        QCOMPARE(ev->Messages, QStringList{QStringLiteral("File %1 is not OCAD 4 format").arg(six)});
        ev->Messages.clear();
        const QString bad = folders.writeFile(QStringLiteral("bad.ocd"), Ocad4(4, {{"47", 0, 0}, {"48", 0, 0}}, true));
        ImportControlCoordinatesFile(1, false, 0, 0, bad);
        QCOMPARE(ev->Messages, QStringList{QStringLiteral("File %1 is damaged").arg(bad)});
        QCOMPARE(PointAt(46), std::make_pair(-1.0, -1.0));
        // The entry of 47 is sound and stands before the damaged one, yet it must not be stored
        // either.
        QCOMPARE(PointAt(47), std::make_pair(-1.0, -1.0));
        // Cut short inside the index block.
        ev->Messages.clear();
        // 100 bytes still hold the header and the first index entry, but that entry points to byte
        // 6164, far behind the end.
        const QString cut = folders.writeFile(QStringLiteral("cut.ocd"), Ocad4(4, {{"49", 0, 0}}).left(100));
        ImportControlCoordinatesFile(1, false, 0, 0, cut);
        QCOMPARE(ev->Messages, QStringList{QStringLiteral("File %1 is damaged").arg(cut)});
    }

    // A file that cannot be opened is an error that names it and the
    // cause, whatever its type; nothing says the import has finished.
    void aFileThatCannotBeOpened_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QString>("name");
        QTest::newRow("txt") << 0 << QStringLiteral("gone.txt");
        QTest::newRow("ocad 4") << 1 << QStringLiteral("gone.ocd");
        QTest::newRow("dxf") << 2 << QStringLiteral("gone.dxf");
    }
    void aFileThatCannotBeOpened()
    {
        QFETCH(int, fileType);
        QFETCH(QString, name);
        // The path is put together by hand because writeFile would create the file. The folder
        // serves the whole class, so no other test may write a file of these names.
        const QString path = folders.root() + QLatin1Char('/') + name;
        ImportControlCoordinatesFile(fileType, false, 0, 0, path);
        QCOMPARE(ev->Messages, QStringList{QStringLiteral("File %1 cannot be opened: No such file or directory").arg(path)});
    }
};

VESK_TEST(TestCoordinatesImport)
#include "tst_CoordinatesImport.moc"
