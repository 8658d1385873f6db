/*
 * Tests the pin-punch patterns from the bytes of a record to the menu commands. Most tests write a
 * pattern file as raw bytes, run a lookup, a drawing or an edit on it, and compare the complete
 * file or picture afterwards, so a change to a neighbouring record shows too. Edits through
 * TPunchPatternFile are expected to succeed as a whole or to throw EInOutError and leave the file
 * as it was. The last test covers the text form that carries pattern names to and from the
 * controls, and there the global CurrentStage decides which controls are meant.
 */
#include "FixtureEvent.h"
#include "FullDisk.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "descriptions/PunchPatterns.h"
#include "foundation/Errors.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>

using namespace vesk;

namespace {

// A pattern with pins at the (row, column) pairs given.
TPunchPatternRec Pattern(const QString &name, std::initializer_list<std::pair<int, int>> pins)
{
    // Rows and columns count from 1 and are stored row by row, so (2, 3) sets index 5 x 1 + 2 = 7.
    std::array<bool, PunchPinCount> on{};
    for (const auto &[r, c] : pins)
        on[size_t(PunchGrid * (r - 1) + c - 1)] = true;
    return MakePunchPattern(name, on);
}

// The file is nothing but records one after the other, without a header, so this is also the
// expected content of a complete file.
QByteArray Bytes(std::initializer_list<TPunchPatternRec> records)
{
    QByteArray bytes;
    for (const TPunchPatternRec &rec : records)
        bytes.append(reinterpret_cast<const char *>(rec.data()), PunchRecSize);
    return bytes;
}

// A file that cannot be opened reads as empty, so comparing it with expected records fails instead
// of stopping the test.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Truncating matters when a test replaces a longer file: no old bytes may remain behind the new
// ones.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// The default of 110 pixels makes a pin exactly 10 pixels wide, which keeps the expected
// coordinates whole numbers.
QImage Drawn(int lookup, const QString &id, int size = 110)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawPunchPattern(0, 0, &p, lookup, size, size, id);
    // The painter has to let go of the image before it is handed back.
    p.end();
    return image;
}

// Compares with a white image of the same size and format, so a single inked pixel is enough to
// fail.
bool Blank(const QImage &image)
{
    QImage white(image.size(), image.format());
    white.fill(Qt::white);
    return image == white;
}

// Asks for pure black. The tests probe the middle of a pin, away from its edges.
bool Ink(const QImage &image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::black); }

} // namespace

class TestPunchPatterns : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> folders;
    // Just a path at first: init does not create the folder, and the test of the shipped set does
    // so when it needs it.
    QString program;

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        folders = std::make_unique<test::TestFolders>();
        // A program folder without the shipped patterns.
        program = folders->root() + QStringLiteral("/program");
        qputenv("VESK_PROGRAM_FOLDER", program.toUtf8());
    }
    void cleanup() { folders.reset(); }

    void recordLayout()
    {
        const TPunchPatternRec rec = Pattern(QStringLiteral("ABCD"), {{1, 1}, {2, 3}, {5, 5}});
        // A length byte comes first, then three bytes of name. The fourth letter of ABCD is cut
        // off.
        QCOMPARE(int(rec[0]), 3);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(rec.data() + 1), 3), QByteArray("ABC"));
        QCOMPARE(int(rec[4]), 1);                   // row 1, column 1
        QCOMPARE(int(rec[4 + 5 * 1 + 2]), 1);       // row 2, column 3
        // The pins start at offset 4, so the last one is at 4 + 24 = 28, the end of a record of 29
        // bytes.
        QCOMPARE(int(rec[28]), 1);                  // row 5, column 5
        // Counting the ones over all pins shows that no pin was set besides the three asked for.
        QCOMPARE(int(std::count(rec.begin() + 4, rec.end(), 1)), 3);
        TPunchPatternRec damaged = rec;
        // A length of 9 reaches past the three bytes of the name. Without a limit in the reader,
        // pin bytes would turn up as text.
        damaged[0] = 9;
        QCOMPARE(PunchPatternName(damaged), QStringLiteral("ABC"));
    }

    void drawingGeometry()
    {
        std::array<bool, PunchPinCount> all;
        all.fill(true);
        // Records are numbered from 1 in file order, which makes ALL number 1 and the two of the
        // name AB numbers 2 and 3.
        WriteBytes(PunchPatternFile(), Bytes({MakePunchPattern(QStringLiteral("ALL"), all),
                                              Pattern(QStringLiteral("AB"), {{1, 1}}),
                                              Pattern(QStringLiteral("AB"), {{5, 5}})}));
        // All 25 pins in 110 x 110: 10 x 10 pins at 10, 30, 50, 70 and 90.
        const QImage full = Drawn(plByNumber, QStringLiteral("1"));
        // Adding 5 to the left top corner of a pin probes its middle.
        for (int left : {10, 30, 50, 70, 90})
            for (int top : {10, 30, 50, 70, 90})
                QVERIFY(Ink(full, left + 5, top + 5));
        // The three points lie in the margin, between pins, and past the last pin, which ends at
        // 100.
        QVERIFY(!Ink(full, 5, 5) && !Ink(full, 25, 25) && !Ink(full, 105, 105));
        // Mirrored: row 1, column 1 lies at the top right; by name the first
        // of two patterns of that name counts.
        const QImage ab = Drawn(plByName, QStringLiteral("AB"));
        QVERIFY(Ink(ab, 95, 15));
        // 15, 15 would be inked if nothing were mirrored. 15, 95 would be inked by the pin of the
        // second AB, from row 5, column 5.
        QVERIFY(!Ink(ab, 15, 15) && !Ink(ab, 15, 95));
        QCOMPARE(Drawn(plByNumber, QStringLiteral("2")), ab);
    }

    void drawingNothing_data()
    {
        QTest::addColumn<int>("lookup");
        QTest::addColumn<QString>("id");
        QTest::newRow("blanks") << int(plByName) << "   ";
        QTest::newRow("unknown name") << int(plByName) << "ZZ";
        QTest::newRow("name differs in case") << int(plByName) << "p";
        QTest::newRow("number 0") << int(plByNumber) << "0";
        // The file has one record, so number 2 is the first that does not exist.
        QTest::newRow("beyond the end") << int(plByNumber) << "2";
        // P is the name of the record. Looked up as a number it must not fall back to the name.
        QTest::newRow("not a number") << int(plByNumber) << "P";
    }
    void drawingNothing()
    {
        QFETCH(int, lookup);
        QFETCH(QString, id);
        // The one record has a pin in the middle, so a lookup that matches by mistake leaves ink.
        WriteBytes(PunchPatternFile(), Bytes({Pattern(QStringLiteral("P"), {{3, 3}})}));
        QVERIFY(Blank(Drawn(lookup, id)));
    }

    void noFileDrawsNothingAndChoosesNothing()
    {
        QVERIFY(Blank(Drawn(plByNumber, QStringLiteral("1"))));
        // Without a file the answer is the text -1, while a number past the end of an existing
        // file gives an empty name, as the last line of this test checks.
        QCOMPARE(PunchPatternNameAt(1), QStringLiteral("-1"));
        WriteBytes(PunchPatternFile(), Bytes({Pattern(QStringLiteral("P"), {})}));
        QCOMPARE(PunchPatternNameAt(1), QStringLiteral("P"));
        QCOMPARE(PunchPatternNameAt(2), QString());
    }

    void writingKeepsTheRestOfTheFile()
    {
        // The bytes after a short name are kept as they were.
        TPunchPatternRec odd = Pattern(QStringLiteral("X"), {{1, 2}});
        // The name X has length 1 and takes byte 1, so bytes 2 and 3 are unused and their content
        // has to survive a change elsewhere in the file.
        odd[2] = 'q';
        odd[3] = 'r';
        const QString path = PunchPatternFile();
        WriteBytes(path, Bytes({odd, Pattern(QStringLiteral("AB"), {{1, 1}})}));
        TPunchPatternFile file(path);
        // Positions count from 1 here as well, and Write takes the same numbering.
        QCOMPARE(file.FindByName(QStringLiteral("AB")), 2);
        const TPunchPatternRec changed = Pattern(QStringLiteral("AB"), {{4, 4}});
        // Replaces record 2 where it stands. The record before it must come back byte for byte,
        // unused name bytes included.
        file.Write(2, changed);
        QCOMPARE(FileBytes(path), Bytes({odd, changed}));
        // The number after the last record appends: two records are there, so 3 is allowed.
        file.Write(3, Pattern(QStringLiteral("C"), {}));
        QCOMPARE(file.Count(), 3);
        QCOMPARE(FileBytes(path).size(), 3 * PunchRecSize);
        // With three records, number 5 would leave a gap at 4, so it is refused.
        QVERIFY_THROWS_EXCEPTION(EInOutError, file.Write(5, changed));
    }

    void deletingEveryRecordOfTheNameKeepsABackup()
    {
        const QString path = PunchPatternFile();
        // AB stands first and last, so a deletion that stops at the first match would leave one
        // behind.
        const QByteArray before = Bytes({Pattern(QStringLiteral("AB"), {{1, 1}}), Pattern(QStringLiteral("C"), {}),
                                         Pattern(QStringLiteral("AB"), {{2, 2}})});
        WriteBytes(path, before);
        TPunchPatternFile file(path);
        file.DeleteName(QStringLiteral("AB"));
        QCOMPARE(file.Count(), 1);
        QCOMPARE(FileBytes(path), Bytes({Pattern(QStringLiteral("C"), {})}));
        // The backup is the file as it was before the deletion, with all three records.
        QCOMPARE(FileBytes(PunchPatternBackupFile()), before);
        // The temporary file of the rewrite must be gone once the new content is in place.
        QVERIFY(!QFile::exists(folders->userFolder() + QStringLiteral("/$$$PUNC.TMP")));
    }

    // On a full disk a change is refused with the file and the cause, and
    // the file keeps its records; no temporary file or backup is left.
    void fullDiskKeepsTheFile_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("write") << false;
        QTest::newRow("delete by name") << true;
    }
    void fullDiskKeepsTheFile()
    {
        QFETCH(bool, deleting);
        test::TFullDisk disk(folders->root() + QStringLiteral("/full"));
        const QString path = disk.Folder() + QStringLiteral("/PUNCHES.DAT");
        const QByteArray before = Bytes({Pattern(QStringLiteral("AB"), {{1, 1}}), Pattern(QStringLiteral("C"), {})});
        // The file has to be written and opened while there is still room. The disk is filled
        // after that, so the edit alone meets the shortage.
        WriteBytes(path, before);
        TPunchPatternFile file(path);
        QVERIFY(disk.Fill());
        QString error;
        // The message is kept and looked at after the disk is freed. If nothing is thrown the text
        // stays empty and the check on it fails.
        try {
            if (deleting)
                file.DeleteName(QStringLiteral("AB"));
            else
                file.Write(3, Pattern(QStringLiteral("D"), {{2, 2}}));
        } catch (const EInOutError &e) {
            error = e.message();
        }
        disk.Free();
        QVERIFY2(error.contains(disk.Folder()) && error.contains(disk.Cause()), qPrintable(error));
        QCOMPARE(file.Count(), 2);
        QCOMPARE(FileBytes(path), before);
        // Hidden files are listed too, so a leftover whose name starts with a dot would be
        // noticed.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("PUNCHES.DAT")});
    }

    void aBrokenFileIsReadButNotChanged()
    {
        const QString path = PunchPatternFile();
        // Ten bytes are less than a record of 29, so the file ends in an incomplete one.
        const QByteArray broken = Bytes({Pattern(QStringLiteral("AB"), {{1, 1}})}) + QByteArray(10, 'x');
        WriteBytes(path, broken);
        std::vector<TPunchPatternRec> records;
        bool tail = false;
        // The complete record is still delivered and the flag reports the rest, so damage at the
        // end does not cost the user the patterns before it.
        QVERIFY(ReadPunchPatterns(path, records, &tail));
        QCOMPARE(records.size(), size_t(1));
        QVERIFY(tail);
        TPunchPatternFile file(path);
        // An appended record would follow the stray bytes and no longer start at a multiple of the
        // record size.
        QVERIFY_THROWS_EXCEPTION(EInOutError, file.Write(2, Pattern(QStringLiteral("C"), {})));
        QVERIFY_THROWS_EXCEPTION(EInOutError, file.DeleteName(QStringLiteral("AB")));
        QCOMPARE(FileBytes(path), broken);
        // The refusal has to come before any backup is made.
        QVERIFY(!QFile::exists(PunchPatternBackupFile()));
    }

    void aMissingFileIsCreatedEmpty()
    {
        QCOMPARE(PunchPatternSource(), QString());
        // Opening is what creates the file. With no shipped set to copy from, it starts with no
        // records.
        TPunchPatternFile file(PunchPatternFile());
        QCOMPARE(file.Count(), 0);
        QVERIFY(QFile::exists(folders->userFolder() + QStringLiteral("/PUNCHES.DAT")));
    }

    // The program's own set beside the program: distinct named patterns that
    // the cards read until the user has a file, and that start his file.
    void theShippedSetStandsInAndStartsTheUsersFile()
    {
        const std::vector<TPunchPatternRec> set = DefaultPunchPatterns();
        QVERIFY(set.size() >= 10);
        QSet<QString> names;
        QSet<QByteArray> shapes;
        for (const TPunchPatternRec &rec : set) {
            names << PunchPatternName(rec);
            // Compares the pins without the name, so two patterns that differ in name but not in
            // shape would be found.
            shapes << QByteArray(reinterpret_cast<const char *>(rec.data()) + PunchPinsOffset, PunchPinCount);
        }
        // A set drops duplicates, so equal sizes mean that no name occurs twice.
        QCOMPARE(names.size(), int(set.size()));
        QCOMPARE(shapes.size(), int(set.size()));

        QByteArray bytes;
        for (const TPunchPatternRec &rec : set)
            bytes.append(reinterpret_cast<const char *>(rec.data()), PunchRecSize);
        QDir().mkpath(program);
        WriteBytes(program + QStringLiteral("/PUNCHES.DAT"), bytes);
        // The user has no file yet, so the lookup goes to the one beside the program.
        QCOMPARE(PunchPatternSource(), ShippedPunchPatternFile());
        QCOMPARE(PunchPatternNameAt(2), QStringLiteral("2"));
        // Opening the user's file for editing fills it from the shipped set. From then on the
        // lookup prefers it, as the last check shows.
        TPunchPatternFile file(PunchPatternFile());
        QCOMPARE(file.Count(), int(set.size()));
        QCOMPARE(PunchPatternSource(), PunchPatternFile());
    }

    void exportAndImportOfTheControlsPatterns()
    {
        test::TFixtureEvent ev(folders->root(), 2);
        CurrentStage = 1;
        for (int n : {1, 45, 101, 21})
            ev.AddPoint(n, 0, 0, 1);
        // Control 45 exists in both stages, which lets the checks tell whether a change stayed
        // within one stage.
        ev.AddPoint(45, 0, 0, 2);
        ev.AddPoint(46, 0, 0, 2);
        // Sets CurrentStage and leaves it so, as patternOf does too. Code after a call must set
        // the stage it needs.
        const auto setPattern = [](int stage, int number, const QString &name) {
            CurrentStage = stage;
            std::unique_ptr<TKontrola> k = TKontrola::FindByNumber(number);
            SetText(k->Data.data(), ControlField::PunchPattern, 3, name);
            QVERIFY(k->Save());
        };
        const auto patternOf = [](int stage, int number) {
            CurrentStage = stage;
            std::unique_ptr<TKontrola> k = TKontrola::FindByNumber(number);
            return GetText(k->Data.data(), ControlField::PunchPattern, 3);
        };
        setPattern(1, 45, QStringLiteral("AB"));
        setPattern(2, 46, QStringLiteral("XYZ"));
        // The last setPattern left stage 2 current. The import further down fills the controls of
        // the current stage, so it has to be 1 again.
        CurrentStage = 1;
        const QString pun = folders->dataRoot() + QStringLiteral("/controls.PUN");
        WriteControlPunchPatterns(pun);
        // Every stage's controls in index order; starts and finishes left out.
        QCOMPARE(FileBytes(pun), QByteArray(" 45 AB \r\n101    \r\n 45    \r\n 46 XYZ\r\n"));

        // The lines cover a number with a leading zero, a control that does not exist, one that
        // exists in stage 2 alone, one without a pattern, a start, and a line that is no record at
        // all.
        WriteBytes(pun, "045 ABC\r\n700 XYZ\r\n 46 QQ\r\n101\r\n  1 S\r\nbad line\r\n");
        QCOMPARE(ReadControlPunchPatterns(pun), 2);
        QCOMPARE(patternOf(1, 45), QStringLiteral("ABC"));
        QCOMPARE(patternOf(1, 101), QString());
        QCOMPARE(patternOf(2, 45), QString()); // the current stage only
        QCOMPARE(patternOf(2, 46), QStringLiteral("XYZ"));
        // A start keeps its empty name although the file has a line for it. The call also puts
        // CurrentStage back to 1 for the commands below.
        QCOMPARE(patternOf(1, 1), QString());

        // Called directly, the import throws on a missing file. The menu command further down has
        // to turn the same failure into a box.
        QVERIFY_THROWS_EXCEPTION(EInOutError, ReadControlPunchPatterns(folders->root() + QStringLiteral("/none.PUN")));

        // The menu commands ask in the data root; a file error ends in a box.
        QStringList folders_;
        // Stands in for the file dialog: it notes the folder asked for, then answers an export
        // with a name to write and an import with a file that does not exist.
        const FileDialogRunner old = SetFileDialogRunner([&](const TFileDialogRequest &r, QString &name) {
            folders_ << r.folder;
            name = r.save ? folders->dataRoot() + QStringLiteral("/out") : folders->root() + QStringLiteral("/none.PUN");
            return true;
        });
        test::MessageRecorder boxes;
        ExportControlPunchPatterns();
        // The name was chosen without an extension, so the export must have added .PUN. The first
        // line also shows the pattern imported before.
        QVERIFY(FileBytes(folders->dataRoot() + QStringLiteral("/out.PUN")).startsWith(" 45 ABC\r\n"));
        ImportControlPunchPatterns();
        // The earlier runner is put back before the remaining checks, because the lambda refers to
        // variables of this test and a failed check returns at once.
        SetFileDialogRunner(old);
        QCOMPARE(folders_, QStringList() << folders->dataRoot() << folders->dataRoot());
        // One box in total: the export ended without any, the import of the missing file with an
        // error.
        QCOMPARE(boxes.shown.size(), size_t(1));
        QCOMPARE(boxes.shown.front().type, mtError);
        QCOMPARE(patternOf(1, 45), QStringLiteral("ABC"));
    }
};

VESK_TEST(TestPunchPatterns)
#include "tst_PunchPatterns.moc"
