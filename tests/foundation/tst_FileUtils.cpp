/*
 * Checks the path helpers and the functions that read, write, copy and delete files, using real
 * files in folders from TestFolders. put() and get() handle raw bytes, so the tests see exactly
 * what the functions leave on disk. Failures are partly thrown as EInOutError and partly returned
 * as a value, and the tests fix which function does which. The last tests cover full disks, links
 * and devices, where a plain overwrite or rename would lose data or replace the wrong thing.
 */
#include "FullDisk.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/WholeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace vesk;

namespace {
// The file is closed on return, so the functions under test find all bytes in place.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Gives a marker for a missing file, so that it can't pass for an empty one.
QByteArray get(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

class TestFileUtils : public QObject {
    Q_OBJECT
private slots:
    void paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("withoutExt");
        QTest::newRow("slashes") << "/d/ev/a.txt" << "a.txt" << "/d/ev" << "/d/ev/a";
        // Backslashes separate folders too and are kept as they are in the results.
        QTest::newRow("stored backslashes") << "C:\\d\\a.txt" << "a.txt" << "C:\\d" << "C:\\d\\a";
        // Without any separator ExtractFolder() returns the name itself, not an empty string.
        QTest::newRow("bare name") << "a.txt" << "a.txt" << "a.txt" << "a";
        // No extension on the file: the folder's dot is cut.
        QTest::newRow("dot in folder") << "/d/ev.2024/results" << "results" << "/d/ev.2024" << "/d/ev";
    }
    void paths()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QString, withoutExt);
        QCOMPARE(ExtractName(path), name);
        QCOMPARE(ExtractFolder(path), folder);
        QCOMPARE(RemoveExtension(path), withoutExt);
    }

    void extensionsAndAbsolute()
    {
        QCOMPARE(GetExtension("x.tar.gz"), QStringLiteral("gz"));
        // Without a dot the whole name comes back, so the result alone doesn't prove that there is
        // an extension.
        QCOMPARE(GetExtension("README"), QStringLiteral("README"));
        QVERIFY(IsAbsolutePath("/home/x"));
        QVERIFY(IsAbsolutePath("\\home\\x"));
        QVERIFY(!IsAbsolutePath("maps/x.bmp"));
    }

    void writableProbeLeavesUserFiles()
    {
        test::TestFolders folders;
        const QString dir = folders.dataRoot();
        // The probe must neither change a file that is already there nor leave one of its own
        // behind.
        put(dir + "/WriteTest.dat", "user data");
        QVERIFY(IsFolderWritable(dir));
        QCOMPARE(get(dir + "/WriteTest.dat"), QByteArray("user data"));
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{"WriteTest.dat"});
        QVERIFY(!IsFolderWritable(dir + "/missing"));
        // An existing folder comes back with a trailing slash, a missing one as an empty string.
        QCOMPARE(ExistingFolderPath(dir), dir + "/");
        QCOMPARE(ExistingFolderPath(dir + "/missing"), QString());
        QVERIFY(FolderExists(dir + "/WriteTest.dat")); // a file counts too
        QVERIFY(!MyFileExists(dir));
    }

    void textFiles()
    {
        test::TestFolders folders;
        const QString path = folders.dataRoot() + "/t.txt";
        WriteTextFile(QStringLiteral("Čáp"), path);
        QCOMPARE(get(path), QByteArray("\xC8\xE1p\r\n")); // code page, CR LF
        // A missing file raises nothing here and leaves the caller's text alone.
        QString text = QStringLiteral("keep");
        ReadFirstLine(folders.dataRoot() + "/missing.txt", text);
        QCOMPARE(text, QStringLiteral("keep"));
        // All three kinds of line break occur: CR LF, LF and CR. The bytes add up to 5 + 4 + 6 + 6
        // = 21.
        put(path, "one\r\ntwo\nthree\rfour\r\n");
        ReadFirstLine(path, text);
        QCOMPARE(text, QStringLiteral("one"));
        // ReadFileText() appends to what the text already holds and leaves out the line breaks.
        text = QStringLiteral(">");
        ReadFileText(path, text);
        QCOMPARE(text, QStringLiteral(">onetwothreefour"));
        QCOMPARE(FileByteCount(path, true), 21);
        QCOMPARE(GetFileSize64(path), 21);
        QCOMPARE(FileByteCount(path + "x", false), 0);
        // For a missing file this function gives -1, while FileByteCount() gives 0.
        QCOMPARE(GetFileSize64(path + "x"), -1);
        QVERIFY_THROWS_EXCEPTION(EInOutError, WriteTextFile("x", folders.root() + "/no/such/t.txt"));
    }

    void lineAtOffset()
    {
        test::TestFolders folders;
        const QString path = folders.dataRoot() + "/cards.log";
        // Offsets count bytes: "cd" starts at 4, the last line at 7, and 9 is the end of the file,
        // where an empty line is returned. The literal is split because f would count as a hex
        // digit.
        put(path, "ab\r\ncd\n\xE9" "f");
        QString line;
        ReadLineAtOffset(path, 0, line);
        QCOMPARE(line, QStringLiteral("ab"));
        ReadLineAtOffset(path, 4, line);
        QCOMPARE(line, QStringLiteral("cd"));
        ReadLineAtOffset(path, 7, line);
        QCOMPARE(line, QStringLiteral("\u00E9f")); // one character per byte
        ReadLineAtOffset(path, 9, line);
        QCOMPARE(line, QString());
        QVERIFY_THROWS_EXCEPTION(EInOutError, ReadLineAtOffset(path + "x", 0, line));
    }

    // An empty or missing file gives 0, and text without a break counts as one line. With equal
    // lines the estimate is exact: 50 bytes at 5 per line make 10.
    void lineEstimate()
    {
        test::TestFolders folders;
        const QString path = folders.dataRoot() + "/e.txt";
        put(path, "");
        QCOMPARE(EstimateLineCount(path), 0);
        put(path, "no line break here");
        QCOMPARE(EstimateLineCount(path), 1);
        put(path, QByteArray("abc\r\n").repeated(10));
        QCOMPARE(EstimateLineCount(path), 10);
        QCOMPARE(EstimateLineCount(path + "x"), 0);
    }

    void copying()
    {
        test::TestFolders folders;
        const QString src = folders.dataRoot() + "/src.bin";
        QByteArray data;
        // Since 7 is odd, the pattern runs through all 256 byte values, including zeros and line
        // breaks that a text-mode copy would alter.
        for (int i = 0; i < 10000; ++i)
            data += char(i * 7);
        put(src, data);
        MyCopyFile(src, folders.dataRoot() + "/dst.bin");
        QCOMPARE(get(folders.dataRoot() + "/dst.bin"), data);
        QVERIFY_THROWS_EXCEPTION(EInOutError, MyCopyFile(src + "x", folders.dataRoot() + "/dst.bin"));
        // A copy onto itself is refused and leaves the file whole.
        QVERIFY_THROWS_EXCEPTION(EInOutError, MyCopyFile(src, folders.dataRoot() + "/./src.bin"));
        // The target must be recognised as the source before it is opened for writing, which would
        // empty it; the "/./" in the path defeats a plain comparison of names.
        QCOMPARE(get(src), data);
        // Every write to this device fails as if the disk were full.
        if (QFile::exists("/dev/full")) // a short write is an error, not a silent end
            QVERIFY_THROWS_EXCEPTION(EInOutError, MyCopyFile(src, "/dev/full"));
    }

    void folderCopySkipsSpecialFiles()
    {
        test::TestFolders folders;
        const QString src = folders.dataRoot() + "/src";
        const QString dst = folders.dataRoot() + "/a/b/dst";
        QDir().mkpath(src + "/sub");
        // Read-only and hidden files first, between and last in the listing.
        for (const char *name : {"0ro.txt", ".hidden", "a.txt", "mro.txt", "z.txt", "zro.txt"})
            put(src + "/" + name, name);
        // Done only after all files are written, as put() needs write permission.
        for (const char *name : {"0ro.txt", "mro.txt", "zro.txt"})
            QFile::setPermissions(src + "/" + name, QFile::ReadOwner);
        QStringList listed;
        ListFolderFiles(src, &listed);
        // Read-only and hidden files and the subfolder are left out, and the entries carry the
        // full path.
        QCOMPARE(listed, (QStringList{src + "/a.txt", src + "/z.txt"}));
        // The list is optional; a null pointer is accepted.
        ListFolderFiles(src, nullptr);
        CopyFolderFiles(src, dst); // creates the missing parents
        QCOMPARE(QDir(dst).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.txt", "z.txt"}));
        put(dst + "/old.txt", "old");
        CopyFolderFiles(src, dst); // empties the existing target first
        QCOMPARE(QDir(dst).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.txt", "z.txt"}));
        QVERIFY(QDir(src + "/sub").exists());
        // The same folder spelled differently. Emptying the target first would delete the source
        // files.
        CopyFolderFiles(dst, dst + "/../dst"); // onto itself: the files stay
        QCOMPARE(QDir(dst).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.txt", "z.txt"}));
        QVERIFY(!IsFolderEmpty(dst));
        DeleteFolderFiles(dst);
        QVERIFY(IsFolderEmpty(dst));
        // With no source folder, the target must not be created either.
        CopyFolderFiles(src + "/missing", dst + "2");
        QVERIFY(!QFileInfo::exists(dst + "2"));
    }

    void renameAndDelete()
    {
        test::TestFolders folders;
        const QString a = folders.dataRoot() + "/a";
        const QString b = folders.dataRoot() + "/b";
        put(a, "new");
        put(b, "old");
        QVERIFY(RenameReplace(a, b));
        QCOMPARE(get(b), QByteArray("new"));
        QVERIFY(!QFile::exists(a));
        // Deleting the target before the rename would lose the only copy here.
        QVERIFY(RenameReplace(b, folders.dataRoot() + "/./b")); // onto itself: kept
        QCOMPARE(get(b), QByteArray("new"));
        // The source is already gone, since it was renamed above. The call still succeeds and
        // removes the target.
        QVERIFY(RenameReplace(a, b)); // no source: the target is gone
        QVERIFY(!QFile::exists(b));
        // The file no longer exists, which counts as success.
        QVERIFY(DeleteFileIfExists(b));
    }

    void utf8Copy()
    {
        test::TestFolders folders;
        const QString src = folders.dataRoot() + "/in.txt";
        const QString dst = folders.dataRoot() + "/out.txt";
        put(src, "\xC8\xE1p\r\n");
        SaveFileAsUtf8(src, dst);
        // The UTF-8 mark comes first, then "Č" as C4 8C and "á" as C3 A1; the line break is
        // unchanged.
        QCOMPARE(get(dst), QByteArray("\xEF\xBB\xBF\xC4\x8C\xC3\xA1p\r\n"));
        // The length is given because the text contains a zero byte, at which a plain literal
        // would end.
        put(src, QByteArray("\xFF\xFE" "A\0\x0C\x01", 6)); // UTF-16 LE with its mark: "Č" is 0x010C
        SaveFileAsUtf8(src, dst);
        QCOMPARE(get(dst), QByteArray("\xEF\xBB\xBF" "A\xC4\x8C"));
    }

    // On a full disk a file is written whole or not at all: the old bytes
    // stay, nothing half-written is left beside them, and the error names
    // the file and the cause.
    void fullDiskKeepsTheOldFile_data()
    {
        // Picks the function under test: 0 is WriteFileWhole(), 1 is WriteTextFile() and 2 is
        // SaveFileAsUtf8().
        QTest::addColumn<int>("writer");
        QTest::addColumn<int>("size");
        QTest::newRow("whole, small") << 0 << 100;
        QTest::newRow("whole, large") << 0 << 100000;
        QTest::newRow("text file") << 1 << 100;
        QTest::newRow("as UTF-8") << 2 << 100;
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, writer);
        QFETCH(int, size);
        test::TestFolders folders;
        test::TFullDisk disk(folders.root() + "/full");
        const QString path = disk.Folder() + "/t.txt";
        const QString source = folders.root() + "/source.txt";
        // The source lies outside the folder that is filled up, and both files are written before
        // Fill() takes the space.
        put(source, QByteArray(size, 'n'));
        put(path, "old");
        QVERIFY(disk.Fill());
        // If a writer reports nothing, this text stays and fails the check for path and cause.
        QString error = "-";
        try {
            switch (writer) {
            case 0:
                // This function returns false and fills in the error text, whereas the other two
                // throw; the catch below brings both ways together in one string.
                QVERIFY(!WriteFileWhole(path, QByteArray(size, 'n'), &error));
                break;
            case 1:
                WriteTextFile(QString(size, 'n'), path);
                break;
            default:
                SaveFileAsUtf8(source, path);
                break;
            }
        } catch (const EInOutError &e) {
            error = e.message();
        }
        disk.Free();
        QVERIFY2(error.contains(path) && error.contains(disk.Cause()), qPrintable(error));
        QCOMPARE(get(path), QByteArray("old"));
        // Hidden files are listed as well, so a leftover temporary file would show up.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
    }

    // A link stays a link and a device stays a device: the bytes go to the
    // file a link names, and to a device as it is.
    void linksAndDevicesAreWrittenThrough()
    {
        test::TestFolders folders;
        const QString file = folders.root() + "/real.txt";
        const QString link = folders.root() + "/link.txt";
        put(file, "old");
        QVERIFY(QFile::link(file, link));
        // Renaming a new file over the link would replace the link and leave real.txt with its old
        // bytes.
        QVERIFY(WriteFileWhole(link, "new bytes"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(get(file), QByteArray("new bytes"));
        // A copy of /dev/full of the test's own, where one may be made (as root).
        const QString device = folders.root() + "/full";
        // Making a device node needs special rights, and some file systems refuse to open one. In
        // either case the test ends here, with the link part already checked.
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0
            || !QFile(device).open(QIODevice::WriteOnly))
            return;
        QString error;
        QVERIFY(!WriteFileWhole(device, "x", &error));
        QVERIFY2(error.contains(device) && error.contains("No space left on device"), qPrintable(error));
        // The failed write must not have put an ordinary file in place of the device.
        QVERIFY(!QFileInfo(device).isFile());
        // QDir::System is needed for the device to be listed. Any other name would be a leftover
        // of the writes.
        QCOMPARE(QDir(folders.root()).entryList(QDir::System | QDir::Files | QDir::Hidden),
                 QStringList({"full", "link.txt", "real.txt"}));
    }
};
VESK_TEST(TestFileUtils)
#include "tst_FileUtils.moc"
