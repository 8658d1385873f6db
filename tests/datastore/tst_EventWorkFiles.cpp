/*
 * Exercises the working files of an event as a group: creating, closing, deleting and renaming
 * them, the limits on path length, and the check that nobody else is connected to the database.
 * The delete and rename tests use small marker files whose content tells where they came from,
 * while the others create real events through the fixture. Global state such as EventFolderList,
 * LanMode and AppConfig outlives a test, so the tests that change it put it back at their end.
 */
#include "MessageRecorder.h"
#include "EventFileFixture.h"
#include "TestMain.h"
#include "ScopedPort.h"
#include "foundation/AppConfig.h"
#include "foundation/Folders.h"
#include "platform/db/DbTable.h"
#include "datastore/DatastorePorts.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// One letter for each kind of working file, 16 in all. The counts of 15 and 16 expected below
// depend on the length of this list.
const char AllLetters[] = "FNTKUVLBXOZCMPIE";

// Writes marker files, not real data: with the content "new", the file for F holds "newF". A test
// can then tell which event and which kind a file came from after it was moved.
void makeWorkingFiles(const QString &base, const QByteArray &content)
{
    for (const char *letter = AllLetters; *letter; ++letter)
        writeBytes(WorkFileName(base, *letter), content + *letter);
    writeBytes(DatabaseFileName(base), content + "abs");
    QDir().mkpath(base);
    writeBytes(base + QStringLiteral("/PERSON"), content + "PERSON");
}

// Counts just the lettered files, from 0 to 16; the database and the tables in the event's folder
// have to be checked separately.
int workingFileCount(const QString &base)
{
    int n = 0;
    for (const char *letter = AllLetters; *letter; ++letter)
        n += QFileInfo::exists(WorkFileName(base, *letter)) ? 1 : 0;
    return n;
}

} // namespace

class TestEventWorkFiles : public QObject {
    Q_OBJECT
private slots:
    void createTypedEvent()
    {
        EventFixture event(false);
        event.Create();
        QVERIFY(EventFilesOpen);
        QVERIFY(!EventDataInDatabase);
        QCOMPARE(workingFileCount(event.base), 15); // all but the comments file
        QVERIFY(!QFileInfo::exists(event.File('X')));
        QVERIFY(!QFileInfo::exists(DatabaseFileName(event.base)));
        CloseFiles();
        QVERIFY(!EventFilesOpen);
        // Opens the files again from the current event, without a path, after CloseFiles has
        // released them.
        QVERIFY(OpenEventData());
        QVERIFY(EventFilesOpen);
    }

    void closeReleasesTheDatabase()
    {
        EventFixture event(true);
        event.Create();
        // A record is written first so that the database has really been used before it is closed.
        ClearRecord(rkCompetitor);
        AppendRecord(rkCompetitor);
        CloseFiles();
        // Closed means the whole database is in its one file, ready to pack:
        // no write-ahead log is left (the engine keeps one while a connection
        // or a statement of it is still alive).
        QVERIFY2(!QFileInfo::exists(DatabaseFileName(event.base) + QStringLiteral("-wal")),
                 "the database file was not closed");
    }

    void deleteTouchesOnlyTheEventsFiles()
    {
        // The fixture supplies just the paths here: Create is not called, so none of the files are
        // open while they are deleted.
        EventFixture event(true);
        const QString other = event.folders.dataRoot() + QStringLiteral("/Other");
        makeWorkingFiles(event.base, "ev");
        makeWorkingFiles(other, "other");
        writeBytes(event.base + QStringLiteral("/notes.txt"), "the user's own file");
        writeBytes(event.base + QStringLiteral(".VESK"), "the event file");

        DeleteEventFiles(event.base);
        QCOMPARE(workingFileCount(event.base), 0);
        QVERIFY(!QFileInfo::exists(DatabaseFileName(event.base)));
        QVERIFY(!QFileInfo::exists(event.base + QStringLiteral("/PERSON")));
        QCOMPARE(readBytes(event.base + QStringLiteral("/notes.txt")), QByteArray("the user's own file"));
        QVERIFY(QFileInfo::exists(event.base + QStringLiteral(".VESK")));
        // A second event in the same data folder has the same kinds of files, so a deletion that
        // matched too widely would show here.
        QCOMPARE(workingFileCount(other), 16);
        QVERIFY(QFileInfo::exists(other + QStringLiteral("/PERSON")));
        // The folder is not empty, so it stays at the end.
        QVERIFY(EventFolderList.contains(event.base));
        RemoveEventFolders();
        QVERIFY(QFileInfo(event.base).isDir());

        // Nothing there: nothing happens.
        DeleteEventFiles(event.folders.dataRoot() + QStringLiteral("/Missing"));
        // An emptied folder goes.
        QVERIFY(QFile::remove(event.base + QStringLiteral("/notes.txt")));
        // The first call left the folder because of the notes. It can go now without another
        // deletion of the event, so a folder that could not be removed is kept for a later call.
        RemoveEventFolders();
        QVERIFY(!QFileInfo::exists(event.base));
        // The list is global; emptied so that later tests do not inherit this event's folder.
        EventFolderList.clear();
    }

    void createKeepsForeignFilesInTheEventFolder()
    {
        EventFixture event(true);
        QDir().mkpath(event.base);
        writeBytes(event.base + QStringLiteral("/photo.jpg"), "jpeg");
        // Carries the name of a table, so creating the event removes it, unlike the photo, whose
        // name means nothing to the event.
        writeBytes(event.base + QStringLiteral("/CLUB"), "old table file");
        event.Create();
        QCOMPARE(readBytes(event.base + QStringLiteral("/photo.jpg")), QByteArray("jpeg"));
        QVERIFY(!QFileInfo::exists(event.base + QStringLiteral("/CLUB")));
        QVERIFY(QFileInfo::exists(DatabaseFileName(event.base)));
        QVERIFY(EventDatabase().Connected());
    }

    void renameReplacesTheTarget()
    {
        EventFixture event(true);
        const QString to = event.folders.dataRoot() + QStringLiteral("/Renamed");
        makeWorkingFiles(event.base, "new");
        // The target has a full set of its own, so each file has to be replaced; one that was
        // skipped would still begin with "old".
        makeWorkingFiles(to, "old");
        writeBytes(to + QStringLiteral("/notes.txt"), "kept");

        RenameEventFiles(event.base, to);
        QCOMPARE(workingFileCount(event.base), 0);
        for (const char *letter = AllLetters; *letter; ++letter)
            QCOMPARE(readBytes(WorkFileName(to, *letter)), QByteArray("new") + *letter);
        QCOMPARE(readBytes(DatabaseFileName(to)), QByteArray("newabs"));
        QCOMPARE(readBytes(to + QStringLiteral("/PERSON")), QByteArray("newPERSON"));
        QCOMPARE(readBytes(to + QStringLiteral("/notes.txt")), QByteArray("kept"));

        // Onto itself: nothing is lost.
        RenameEventFiles(to, to + QStringLiteral("/../Renamed"));
        // The path with /../ names the same folder in another spelling. If the rename took it for
        // a different target and cleared that first, it would delete its own source.
        QCOMPARE(workingFileCount(to), 16);
        QCOMPARE(readBytes(DatabaseFileName(to)), QByteArray("newabs"));
        EventFolderList.clear();
    }

    void pathLength_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ok");
        QTest::newRow("ordinary") << QStringLiteral("/home/user/Vesklan/Data/Spring cup 2026") << true;
        // File names on Linux may have 255 bytes. 240 leaves room for what the program appends to
        // the name, 250 does not.
        QTest::newRow("name of 240 characters") << QStringLiteral("/data/") + QString(240, QLatin1Char('n')) << true;
        QTest::newRow("name of 250 characters") << QStringLiteral("/data/") + QString(250, QLatin1Char('n'))
                                                << false;
        // The limit counts bytes, not characters: this letter takes two bytes in UTF-8, so 130 of
        // them make 260, over 255.
        QTest::newRow("name of 130 two-byte letters") << QStringLiteral("/data/") + QString(130, QChar(0x17E))
                                                      << false;
        QString deep;
        // Grows by 7 characters a step and stops at 585 * 7 = 4095. Each folder name is short, so
        // it is the length of the whole path that fails.
        while (deep.size() < 4090)
            deep += QStringLiteral("/folder");
        QTest::newRow("path of 4090 characters") << deep << false;
    }
    void pathLength()
    {
        QFETCH(QString, path);
        QFETCH(bool, ok);
        TestFolders folders;
        MessageRecorder log;
        int allowed = 0;
        QCOMPARE(CheckPathLength(path, allowed, true), ok);
        QCOMPARE(log.texts(), ok ? QStringList() : QStringList{QStringLiteral("Too large path and filename: \r\n") + path});
        // Holds for the rejected paths as well: the allowed length is filled in on failure and
        // does not drop below 8.
        QVERIFY(allowed >= 8);
        // With false as the last argument a path that is too long is still refused, but silently,
        // so the number of messages stays as it was.
        QVERIFY(!CheckPathLength(path + QString(4096, QLatin1Char('x')), allowed, false));
        QCOMPARE(log.texts().size(), ok ? 0 : 1);
    }

    void dataFolderTooDeep()
    {
        TestFolders folders;
        MessageRecorder log;
        // The test replaces the global settings, so a copy is kept and put back at the end.
        const TAppConfig savedConfig = AppConfig;
        QString deep = folders.dataRoot();
        while (deep.size() < 4080)
            deep += QStringLiteral("/folder");
        AppConfig.DataFolder = deep;
        const QString good = folders.dataRoot() + QStringLiteral("/Good");
        QDir().mkpath(good);
        QStringList offered;
        QString answer = QString();
        test::TScopedPort savedChoose(DatastorePorts.ChooseDataFolder, [&](const QString &start) {
            offered << start;
            return answer;
        });

        QVERIFY(!CheckDataFolderPathLength()); // cancelled
        QCOMPARE(log.texts().size(), 1);
        QVERIFY(log.texts()[0].startsWith(QStringLiteral("Used data folder  \"") + deep + QStringLiteral("\"  allows")));
        QVERIFY(log.texts()[0].endsWith(QStringLiteral("\r\nAt least 8 characters is required")));
        // The dialog was offered once, starting from the present data folder.
        QCOMPARE(offered, QStringList{DataRoot()});

        answer = good;
        QVERIFY(CheckDataFolderPathLength());
        QCOMPARE(GetDataFolder(), good);
        // Reads the settings back from where they are stored, which shows that the chosen folder
        // was saved and not just set in memory.
        QVERIFY(ReadAppConfig());
        QCOMPARE(AppConfig.DataFolder, good);

        AppConfig = savedConfig;
    }

    void singleClient()
    {
        EventFixture event(true);
        // Set before Create, so that the event is opened in network mode from the start and a
        // second connection is possible.
        LanMode = true;
        event.Create();
        MessageRecorder log;
        // The event's own connection does not count as another client.
        QVERIFY(CheckSingleClient());
        {
            // Plays the other computer. The block ends its life, which closes the connection and
            // lets the check after it succeed.
            db::TDbDatabase second(QStringLiteral("second"));
            second.SetFileName(DatabaseFileName(event.base));
            second.SetMultiUser(true);
            second.Open();
            QVERIFY(!CheckSingleClient());
            QCOMPARE(log.texts(), QStringList{QStringLiteral(
                                    "More than one client is connected to the DB. Disconnect other client first.")});
            // Rebuilding the tables asks the same first and stops there.
            ReindexEvent();
            // The second message is the proof that ReindexEvent made the check itself.
            QCOMPARE(log.texts().size(), 2);
        }
        QVERIFY(CheckSingleClient());
        LanMode = false;
        // Still two: the check that succeeded after the second client left added no message.
        QCOMPARE(log.texts().size(), 2);
    }
};
VESK_TEST(TestEventWorkFiles)
#include "tst_EventWorkFiles.moc"
