/*
 * Checks IniFile mostly from two sides: the exact bytes it leaves on disk, and the values it reads
 * back. The tests plant raw bytes or write through the class, then compare the whole file or open
 * a second object on the same path, so that a result cannot come only from the first object's
 * memory. All of them work inside one temporary directory that lives as long as the test object,
 * so a test that expects a fresh file needs a name no other test uses.
 */
#include "FullDisk.h"
#include "TestMain.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;

namespace {

QByteArray readBytes(const QString &path)
{
    // A missing or unreadable file gives the same empty result as an empty one, so compare with
    // non-empty bytes to prove that a file was written.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // The file is flushed and closed when f goes out of scope, so the bytes are on disk before the
    // caller opens an IniFile on them. A failed QVERIFY leaves only this helper; the calling test
    // runs on.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void writesProfileFormat()
    {
        const QString p = path("new.ini");
        IniFile ini(p);
        ini.WriteInteger("General", "Language", 1);
        ini.WriteBool("Start", "FirstStart", false);
        ini.WriteString("Columns", "C&SLeft", "a,b\\c");
        ini.WriteBool("general", "BACKUP", true); // joins the existing section
        // BACKUP lands under [General] although [Start] already follows it, and the section keeps
        // its first spelling. Booleans are stored as 1 and 0.
        QCOMPARE(readBytes(p), QByteArray("[General]\nLanguage=1\nBACKUP=1\n[Start]\nFirstStart=0\n"
                                          "[Columns]\nC&SLeft=a,b\\c\n"));
        const IniFile back(p);
        QCOMPARE(back.ReadString("COLUMNS", "c&sleft", ""), QString("a,b\\c"));
        QCOMPARE(back.ReadBool("General", "Backup", false), true);
        QCOMPARE(back.ReadSections(), QStringList({"General", "Start", "Columns"}));
    }

    void keepsLinesAndSpelling()
    {
        const QString p = path("kept.ini");
        writeBytes(p, "; comment\r\n[Main]\r\nName = Old Value \r\nOdd line\r\n\r\n[Other]\r\nX=1\r\n");
        IniFile ini(p);
        QCOMPARE(ini.ReadString("main", "NAME", "def"), QString("Old Value"));
        ini.WriteString("MAIN", "name", "New");
        ini.WriteString("Main", "Added", "2");
        // The rewritten line keeps the key's spelling "Name" but loses the spaces around "=". The
        // added key goes after the last non-blank line of its section, before the blank line, and
        // CRLF endings stay.
        QCOMPARE(readBytes(p), QByteArray("; comment\r\n[Main]\r\nName=New\r\nOdd line\r\nAdded=2\r\n\r\n"
                                          "[Other]\r\nX=1\r\n"));
        ini.DeleteKey("main", "odd line"); // not a key line: stays
        ini.EraseSection("other");
        QCOMPARE(ini.ReadSectionValues("Main"), QStringList({"Name=New", "Added=2"}));
        QVERIFY(!ini.SectionExists("Other"));
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << "42" << 42;
        QTest::newRow("negative") << "-7" << -7;
        QTest::newRow("hex 0x") << "0x1F" << 31;
        QTest::newRow("hex $") << "$FF" << 255;
        // All 32 bits set are taken as a signed int: 4294967295 - 4294967296 = -1.
        QTest::newRow("hex all bits") << "$FFFFFFFF" << -1;
        // From here on 99 is the default that numbers() passes, so these values must be refused
        // whole: "12px" must not give 12.
        QTest::newRow("text") << "abc" << 99;
        QTest::newRow("trailing text") << "12px" << 99;
        QTest::newRow("empty") << "" << 99;
        QTest::newRow("too large") << "99999999999" << 99;
    }
    void numbers()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        IniFile ini(path("numbers.ini"));
        ini.SetAutoSave(false);
        ini.WriteString("N", "v", value);
        QCOMPARE(ini.ReadInteger("N", "v", 99), expected);
        QCOMPARE(ini.ReadInteger("N", "missing", 99), 99);
    }

    void floatsUseDecimalPoint()
    {
        IniFile ini(path("float.ini"));
        ini.SetAutoSave(false);
        ini.WriteFloat("F", "x", 0.35);
        QCOMPARE(ini.ReadString("F", "x", ""), QString("0.35"));
        ini.WriteString("F", "y", "1,5");
        QCOMPARE(ini.ReadFloat("F", "y", 0), 1.5);
        QCOMPARE(ini.ReadFloat("F", "z", 2.5), 2.5);
    }

    void valueCannotAddLines()
    {
        const QString p = path("inject.ini");
        IniFile ini(p);
        // In a value each CR or LF becomes one space, so "\r\n" leaves two.
        ini.WriteString("S", "k", "a\r\n[Evil]\nx=1");
        // In names the offending characters are dropped instead: "S\n]" becomes S and "k=2\n"
        // becomes k2, which leaves the value of k alone.
        ini.WriteString("S\n]", "k=2\n", "v");
        const IniFile back(p);
        QCOMPARE(back.ReadSections(), QStringList({"S"}));
        QCOMPARE(back.ReadString("S", "k", ""), QString("a  [Evil] x=1"));
        QCOMPARE(back.ReadString("S", "k2", ""), QString("v"));
    }

    void encodingsKept()
    {
        // An 8-bit file stays 8-bit, a UTF-8 file stays UTF-8.
        const QString cp = path("cp.ini");
        const QByteArray cpBytes = "[S]\nName=" + ToCodePage(QStringLiteral("Žluťoučký")) + "\n";
        writeBytes(cp, cpBytes);
        IniFile a(cp);
        QCOMPARE(a.ReadString("S", "Name", ""), QStringLiteral("Žluťoučký"));
        a.WriteString("S", "Other", QStringLiteral("kůň"));
        QCOMPARE(readBytes(cp), cpBytes + "Other=" + ToCodePage(QStringLiteral("kůň")) + "\n");

        const QString utf = path("utf.ini");
        writeBytes(utf, QStringLiteral("[S]\nName=Žluťoučký\n").toUtf8());
        IniFile b(utf);
        QCOMPARE(b.ReadString("S", "Name", ""), QStringLiteral("Žluťoučký"));
        b.WriteString("S", "Other", QStringLiteral("kůň"));
        QCOMPARE(readBytes(utf), QStringLiteral("[S]\nName=Žluťoučký\nOther=kůň\n").toUtf8());

        // A text the code page cannot hold is not lost.
        IniFile c(path("wide.ini"));
        c.WriteString("S", "Name", QStringLiteral("東京"));
        QCOMPARE(IniFile(path("wide.ini")).ReadString("S", "Name", ""), QStringLiteral("東京"));
    }

    void twoWritersLoseNothing()
    {
        // As with the profile routines, a second object on the same file
        // neither overwrites nor misses what the first one wrote.
        const QString p = path("shared.ini");
        // Both objects exist before the first write, so neither can have learned the other's lines
        // when it was constructed.
        IniFile a(p);
        IniFile b(p);
        a.WriteString("S", "a", "1");
        b.WriteString("S", "b", "2");
        QCOMPARE(a.ReadString("S", "b", ""), QString("2"));
        a.WriteString("T", "c", "3");
        QCOMPARE(readBytes(p), QByteArray("[S]\na=1\nb=2\n[T]\nc=3\n"));
    }

    void unwritableFileThrows()
    {
        // A regular file in the folder's place blocks the write even for root, whom permission
        // bits would not stop. Reading there still gives the default.
        writeBytes(path("plain"), "x");
        IniFile ini(path("plain") + "/sub.ini"); // a file stands where the folder should be
        QCOMPARE(ini.ReadString("S", "k", "def"), QString("def"));
        QVERIFY_THROWS_EXCEPTION(IniFileError, ini.WriteString("S", "k", "v"));
    }

    // On a full disk a write raises the file and the cause, and the ini
    // keeps what it held.
    void fullDiskKeepsTheFile()
    {
        test::TFullDisk disk(m_dir.filePath("full"));
        const QString p = disk.Folder() + "/vesk.ini";
        IniFile ini(p);
        ini.WriteString("Options", "Language", "1");
        const QByteArray before = readBytes(p);
        QVERIFY(disk.Fill());
        QString error;
        try {
            // The long value makes the new content larger than what the file already holds.
            ini.WriteString("Options", "Folder", QString(100, 'x'));
        } catch (const IniFileError &e) {
            error = e.message();
        }
        // The space is given back before the checks, because a failing check returns from the test
        // at once.
        disk.Free();
        // If nothing was thrown, error is still empty and this check fails too.
        QVERIFY2(error.contains(p) && error.contains(disk.Cause()), qPrintable(error));
        QCOMPARE(readBytes(p), before);
        // Hidden files are listed as well, so a leftover temporary file with a dot name would be
        // noticed.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"vesk.ini"});
    }
};
VESK_TEST(TestIniFile)
#include "tst_IniFile.moc"
