/*
 * Checks which lines reach the log file, how they are encoded and when the file is started anew.
 * OpenLog() adds .LOG to the given path and writes START, WriteLog() adds lines up to the global
 * LogLevel, and CloseLog() writes END.
 */
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/DebugLog.h"
#include "foundation/Errors.h"

#include <QFile>
#include <QTest>

using namespace vesk;

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    // The marker tells a missing file from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

class TestDebugLog : public QObject {
    Q_OBJECT
private slots:
    // Runs even after a failed check, so neither an open log nor a changed level reaches the next
    // test.
    void cleanup()
    {
        CloseLog();
        LogLevel = 1;
    }

    void levelsFilterLines()
    {
        test::TestFolders folders;
        // Lines of levels 1 and 2 pass, level 3 is dropped.
        LogLevel = 2;
        OpenLog(folders.userFolder() + "/VESK");
        WriteLog("detail line", 2);
        WriteLog("serial line", 3);
        WriteLog("Příliš žluťoučký", 1);
        const QString path = LogFileName();
        QCOMPARE(path, folders.userFolder() + "/VESK.LOG");
        // Flushed at once: complete while still open.
        QVERIFY(readAll(path).contains("detail line\r\n"));
        CloseLog();
        const QList<QByteArray> lines = readAll(path).split('\n');
        // START, two messages and END. Splitting at the line feed leaves the carriage return on
        // each line.
        QCOMPARE(lines.size(), 5); // four lines and the empty piece after the last break
        QVERIFY(lines[0].endsWith(" START\r"));
        QVERIFY(lines[1].endsWith(" detail line\r"));
        QVERIFY(lines[2].endsWith(" P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD\r")); // windows-1250
        QVERIFY(lines[3].endsWith(" END\r"));
        QVERIFY(!readAll(path).contains("serial line"));
    }

    // At level 0 even a line of level 0 is left out, and so is END; only the START written before
    // the change remains.
    void levelZeroAfterStart()
    {
        test::TestFolders folders;
        OpenLog(folders.userFolder() + "/VESK"); // still level 1: START is written
        LogLevel = 0;
        WriteLog("milestone", 0);
        CloseLog();
        const QByteArray text = readAll(folders.userFolder() + "/VESK.LOG");
        QVERIFY(text.endsWith(" START\r\n"));
        QCOMPARE(text.count('\n'), 1);
    }

    // Opening the log again discards the lines of the run before.
    void rewrittenEachStart()
    {
        test::TestFolders folders;
        OpenLog(folders.userFolder() + "/VESK");
        WriteLog("first run", 1);
        CloseLog();
        OpenLog(folders.userFolder() + "/VESK");
        CloseLog();
        QVERIFY(!readAll(folders.userFolder() + "/VESK.LOG").contains("first run"));
    }

    void unwritableFolderRaises()
    {
        test::TestFolders folders;
        QVERIFY_THROWS_EXCEPTION(EInOutError, OpenLog(folders.root() + "/no/such/folder/VESK"));
        WriteLog("nowhere", 0); // no open log: nothing happens
        // After the failed open no file name is kept.
        QCOMPARE(LogFileName(), QString());
    }
};
VESK_TEST(TestDebugLog)
#include "tst_DebugLog.moc"
