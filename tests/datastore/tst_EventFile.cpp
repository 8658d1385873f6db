/*
 * Exercises saving an event into a single container file and bringing it back, for events kept in
 * typed files and for events kept in an SQLite database. Most tests fill an event through the
 * fixture, pack it, delete the working files, unpack, and compare bytes or records. Others build a
 * container by hand so that the header and the entry sizes can be wrong on purpose. The open event
 * lives in globals such as EventBasePath, EventFilesOpen and the record buffers, so the order of
 * pack, close, unpack and open matters in each test. Failures are provoked with real system means:
 * file size limits, folder permissions, child processes and a second database connection.
 */
#include "MessageRecorder.h"
#include "EventFileFixture.h"
#include "FullDisk.h"
#include "foundation/Identity.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventFile.h"
#include "datastore/SavedDatabases.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunFields.h"
#include "foundation/Errors.h"
#include "platform/db/DbCollation.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk;
using namespace vesk::test;

// Packs, turning an error into a failure of the test instead of an abort.
#define PACK(base) \
    do { \
        try { \
            PackEventFiles(base); \
        } catch (const EVeskError &e) { \
            QFAIL(qPrintable(e.message())); \
        } \
    } while (false)

namespace {

// Opening a refused file shows this text first and, where a reason is known, a line break and the
// reason after it. Unpacking the same file gives the reason alone, or this text if there is none.
const QString FormatMessage = QStringLiteral("Data has not format Vesklan 2026");
// Asked when the file keeps its competitors in a form the running setup does not read: in a
// database while the tables are off, or in typed files while they are on.
const QString CompetitorQuestion =
    QStringLiteral("Data contains data of competitors. After opening they will be lost. Open?");

// The working files an event leaves beside its event file.
const char AllLetters[] = "FNTKUVLBOZCMPIEX";

// A file that does not exist gets no key, while an empty one gets a key with empty bytes, so
// comparing two of these maps also notices a file that vanished or appeared.
QMap<char, QByteArray> workingFiles(const EventFixture &event)
{
    QMap<char, QByteArray> files;
    for (const char *letter = AllLetters; *letter; ++letter)
        if (QFileInfo::exists(event.File(*letter)))
            files.insert(*letter, readBytes(event.File(*letter)));
    return files;
}

// A container made by hand: the header as given, then the entry bytes.
QByteArray container(const TContainerHeader &header, const QByteArray &entries, int headerBytes = 82)
{
    // The fixed part of the header takes 14 bytes and each entry size 4, so 17 entries give 14 +
    // 68 = 82. Cutting at 70 leaves room for 14 sizes, the shape of an older header.
    return EncodeContainerHeader(header).left(headerBytes) + entries;
}

// The count goes into the header as given, even 300 or -1, so that tests can state a number of
// entries the bytes do not back up.
TContainerHeader header(qint32 version, quint8 level, qint16 count = 17)
{
    TContainerHeader h;
    h.Magic = "VESK";
    h.Version = version;
    h.FormatLevel = level;
    h.EntryCount = count;
    return h;
}

// Entries are numbered from 1 here but from 0 in EntrySizes. Entry 10 is read at 14 + 4 * 9 = 50
// and is the same number as EntrySizes[9].
qint32 sizeAt(const QByteArray &file, int entry)
{
    return qFromLittleEndian<qint32>(file.constData() + 14 + 4 * (entry - 1));
}

// A competitor with a run of stage 1 on card 100 + n and two punches of
// that card in stage 2, card use 1.
void addCompetitor(int n)
{
    // The three kinds are joined by values: the run holds the competitor's record id, and the
    // punches share the run's card number. Competitor 2 gets card 102 and two punches with control
    // code 32.
    AppendNewRecord(rkCompetitor);
    SetText(CompetitorBuf, CompetitorField::Name, 40, QStringLiteral("Žák %1").arg(n));
    WriteRecordInPlace(rkCompetitor);
    ClearRecord(rkRun);
    SetU16(RunBuf, RunField::Stage, 1);
    // The id is taken from the competitor's buffer, so the competitor must be appended before its
    // run is filled in.
    SetU16(RunBuf, RunField::CompetitorId, quint16(GetRecordId(rkCompetitor)));
    SetI32(RunBuf, RunField::CardNo, 100 + n);
    AppendRecord(rkRun);
    for (int punch = 1; punch <= 2; ++punch)
        AddPunchRecord(2, 100 + n, 1, punch, 30 + n, 0);
}

// Every competitor 1..count is in the open tables with its run and punches.
void expectCompetitors(int count)
{
    // A failed check leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    QCOMPARE(LastRecordNo(rkCompetitor), count);
    for (int n = 1; n <= count; ++n) {
        QVERIFY(LoadRunByCard(1, 100 + n));
        // The way goes from card to run to competitor, so a record that survived but lost its link
        // to the others is noticed as well.
        const int id = GetU16(RunBuf, RunField::CompetitorId);
        QVERIFY(FindRecord(rkCompetitor, CompetitorKey(id)) > 0);
        ReadRecordInPlace(rkCompetitor);
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40), QStringLiteral("Žák %1").arg(n));
        // Punch 2 is the last one addCompetitor wrote for the card, and loading it fills PunchBuf
        // for the comparison below.
        QVERIFY(LoadPunch(2, 100 + n, 1, 2));
        QCOMPARE(GetU16(PunchBuf, PunchField::ControlCode), 30 + n);
    }
}

// Another program reading the event's database.
class Reader {
public:
    // SQLite keeps collations per connection, not in the file. Without registering the same one
    // here, statements that need it for a column or an index would fail on this connection.
    explicit Reader(const QString &file)
    {
        sqlite3_open(QFile::encodeName(file).constData(), &m_db);
        sqlite3_create_collation(m_db, db::CzechNoCaseCollation, SQLITE_UTF8, nullptr,
                                 [](void *, int la, const void *a, int lb, const void *b) {
                                     return db::CompareCzechNoCase(static_cast<const char *>(a), la,
                                                                   static_cast<const char *>(b), lb);
                                 });
    }
    // Closing ends the connection's hold on the database, which is why tests put a Reader in a
    // block of its own when the event has to open the file afterwards.
    ~Reader() { sqlite3_close(m_db); }
    bool exec(const char *sql)
    {
        // Several statements may stand in one string. They run in order and the first that fails
        // stops the rest; the cause is printed because the caller gets only a bool.
        const bool ok = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok)
            qWarning("%s", sqlite3_errmsg(m_db));
        return ok;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Takes from this process the powers that let root write where the
// permissions say no, so that a read-only folder is read-only to it.
bool DropFileOverride()
{
    // Version 3 of the capability call passes 64 bits as two 32-bit words, hence the array of two.
    // Process id 0 means the caller itself.
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (syscall(SYS_capget, &head, caps) != 0)
        return false;
    // The word is cap / 32 and the bit cap % 32: CAP_FOWNER, which is 3, is bit 3 of word 0. Only
    // the effective set is cleared, which is the one the kernel looks at when it checks a file
    // access.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        caps[cap / 32].effective &= ~(1u << (cap % 32));
    return syscall(SYS_capset, &head, caps) == 0;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the test of the same name. Each test makes its own EventFixture, since the event's state is
// global.
class TestEventFile : public QObject {
    Q_OBJECT
private slots:
    // Follows an event in typed files through a whole round: fill, pack, delete, unpack, compare.
    // It then saves once more with the comments removed.
    void packAndUnpackTypedFiles()
    {
        EventFixture event(false);
        event.Create();
        EventFixture::WriteEventRecord(1);
        EventFixture::Append(rkControl, 2);
        EventFixture::Append(rkControl, 3);
        for (int i = 0; i < 3; ++i)
            EventFixture::Append(rkCompetitor, 10 + i);
        EventFixture::Append(rkRun, 20);
        EventFixture::Append(rkTeam, 21);
        CommentsManager().FromXml(QStringLiteral("<Comments><Comment Text=\"Příliš žluťoučký\"/></Comments>"));

        PACK(event.base);
        // A successful pack leaves the working files closed, so reading them from disk below sees
        // everything that was written.
        QVERIFY(!EventFilesOpen);
        const QByteArray file = readBytes(event.base + QStringLiteral(".VESK"));
        QCOMPARE(file.at(8), '\0'); // competitors in typed files
        // Each size is the number of records times the record's length: 2 controls of 167 bytes
        // make 334, 3 competitors of 186 make 558, then one run of 91 and one team of 56. Kinds
        // without records keep an entry of size 0.
        const QList<qint32> expected = {4064, 2 * 167, 0, 0, 0, 0, 0, 0, 0, 3 * 186, 91, 0, 0, 0, 56};
        for (int entry = 1; entry <= 15; ++entry)
            QCOMPARE(sizeAt(file, entry), expected[entry - 1]);
        const QByteArray comments = readBytes(event.File('X'));
        QVERIFY(!comments.isEmpty());
        QCOMPARE(sizeAt(file, 16), comments.size());
        QCOMPARE(sizeAt(file, 17), 0);
        // The header and the entries stand end to end with no padding, so their sum must be
        // exactly the length of the file.
        QCOMPARE(file.size(), 82 + 4064 + 334 + 558 + 91 + 56 + comments.size());
        // Entry 10 (competitors) follows entry 9 directly.
        QCOMPARE(file.mid(82 + 4064 + 334, 558), readBytes(event.File('Z')));

        // Taken after the pack, when the files are closed, to be the measure for what the unpack
        // writes.
        const QMap<char, QByteArray> before = workingFiles(event);
        // Removes the working files but not the event file, which the unpack below still reads.
        DeleteEventFiles(event.base);
        QVERIFY(workingFiles(event).isEmpty());
        // The comments are also held in memory. Emptying them here makes sure the text found after
        // the unpack came out of the file.
        CommentsManager().Clear();

        QVERIFY(UnpackFiles(event.base, false));
        QCOMPARE(workingFiles(event), before);
        QCOMPARE(CommentsManager().ToXml(),
                 QStringLiteral("<Comments><Comment Text=\"Příliš žluťoučký\"/></Comments>"));
        QVERIFY(!EventDataInDatabase);

        // Comments removed since: the next save packs none, not what the
        // working file held before.
        CommentsManager().Clear();
        QVERIFY(OpenEventData());
        PACK(event.base);
        QCOMPARE(sizeAt(readBytes(event.base + QStringLiteral(".VESK")), 16), 0);
        QCOMPARE(readBytes(event.File('X')), QByteArray());
    }

    // With the database in use, competitors, runs and punches travel inside entry 17 as one whole
    // database file, and their typed entries stay empty.
    void packWithDatabase()
    {
        EventFixture event(true);
        event.Create();
        QVERIFY(EventDataInDatabase);
        EventFixture::WriteEventRecord(1);

        PACK(event.base);
        const QByteArray file = readBytes(event.base + QStringLiteral(".VESK"));
        const QByteArray database = readBytes(DatabaseFileName(event.base));
        QVERIFY(!database.isEmpty());
        // The length is given because the literal holds zero bytes, which would otherwise end it
        // early. Byte 8 is 1 where the event in typed files has 0, and the last two bytes are the
        // entry count 17, low byte first.
        QCOMPARE(file.left(14), QByteArray("VESK\x78\x05\x00\x00\x01\x04\x00\x00\x11\x00", 14));
        QCOMPARE(sizeAt(file, 1), 4064);
        for (int entry = 2; entry <= 16; ++entry)
            QCOMPARE(sizeAt(file, entry), 0);
        QCOMPARE(sizeAt(file, 17), database.size());
        QCOMPARE(file.size(), 82 + 4064 + database.size());
        // The database is the last entry, so the tail of the event file must be the database byte
        // for byte.
        QCOMPARE(file.right(database.size()), database);

        DeleteEventFiles(event.base);
        QVERIFY(!QFileInfo::exists(DatabaseFileName(event.base)));
        // A log left by another database must not be laid over this one.
        writeBytes(DatabaseFileName(event.base) + QStringLiteral("-wal"), QByteArray(4096, 'w'));
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(!QFileInfo::exists(DatabaseFileName(event.base) + QStringLiteral("-wal")));
        QCOMPARE(readBytes(DatabaseFileName(event.base)), database);
        // Entry 1 starts right after the 82 header bytes, so its 4064 bytes are the whole settings
        // file.
        QCOMPARE(readBytes(event.File('F')), file.mid(82, 4064));
        // The competitor kinds still get their (empty) typed files.
        QVERIFY(QFileInfo::exists(event.File('Z')));
        QCOMPARE(QFileInfo(event.File('Z')).size(), 0);
    }

    // Checks that the unpacked database has the same bytes as the one packed, and that the event
    // then opens without a message and finds its records.
    void competitorsInTheDatabase()
    {
        EventFixture event(true);
        MessageRecorder log;
        event.Create();
        EventFixture::WriteEventRecord(1);
        for (int i = 0; i < 3; ++i) {
            ClearRecord(rkCompetitor);
            AppendRecord(rkCompetitor);
        }
        QCOMPARE(LastRecordNo(rkCompetitor), 3);
        PACK(event.base);
        const QByteArray database = readBytes(DatabaseFileName(event.base));
        DeleteEventFiles(event.base);

        QVERIFY(UnpackFiles(event.base, false));
        QCOMPARE(readBytes(DatabaseFileName(event.base)), database);
        // The result is kept and the messages are compared first, so that when opening fails the
        // test output shows what the program said and not just false.
        const bool opened = OpenEventData();
        QCOMPARE(log.texts(), QStringList());
        QVERIFY(opened);
        QCOMPARE(LastRecordNo(rkCompetitor), 3);
    }

    // Opens the saved event twice: once from the working files the pack left behind, and once from
    // files unpacked after those were deleted.
    void databaseEventRoundTrip()
    {
        EventFixture event(true);
        MessageRecorder log;
        event.Create();
        EventFixture::WriteEventRecord(1);
        for (int n = 1; n <= 3; ++n)
            addCompetitor(n);

        PACK(event.base);
        QVERIFY(!EventFilesOpen);
        // QFileInfo gives size 0 for a file that does not exist, so a side file may be gone or
        // empty. Bytes left in one would be changes that did not reach the packed database.
        for (const QString &file : DatabaseSideFiles(event.base))
            QVERIFY2(QFileInfo(file).size() == 0, qPrintable(file));
        QVERIFY(OpenEventData());
        expectCompetitors(3);
        CloseFiles();
        DeleteEventFiles(event.base);
        QVERIFY(!QFileInfo::exists(DatabaseFileName(event.base)));

        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(OpenEventData());
        expectCompetitors(3);
        QCOMPARE(log.texts(), QStringList());
    }

    // A refused save must leave the event open and writable, and a later save must contain what
    // was entered both before and after the refusal.
    void failedDatabaseSaveKeepsTheTablesUsable()
    {
        EventFixture event(true);
        MessageRecorder log;
        event.Create();
        EventFixture::WriteEventRecord(1);
        addCompetitor(1);
        {
            // A reader in the middle of a read keeps the database's log from
            // being merged: the save must refuse rather than lose it.
            Reader reader(DatabaseFileName(event.base));
            // The transaction stays open after the count has been read, so this connection goes on
            // holding its view of the database. BEGIN alone would not do, since SQLite takes the
            // read lock only at the first read.
            QVERIFY(reader.exec("BEGIN; SELECT count(*) FROM PERSON;"));
            QString error;
            try {
                PackEventFiles(event.base);
            } catch (const EInOutError &e) {
                error = e.message();
            }
            QVERIFY2(error.startsWith(QStringLiteral("The event's database is still open, the data were not saved: ")),
                     qPrintable(error));
            // The event was not saved before, so there must be no event file at all after the
            // refusal.
            QVERIFY(!QFileInfo::exists(event.base + QStringLiteral(".VESK")));
            QCOMPARE(log.texts(), QStringList());
            QVERIFY(EventFilesOpen);
            // Written while the reader is still inside its transaction: with a write-ahead log, a
            // reader does not block a writer.
            addCompetitor(2);
            // A reader between reads does not stand in the way.
            QVERIFY(reader.exec("COMMIT"));
            // The second connection is still open here; only its transaction has ended, and that
            // is enough for the log to be merged.
            PACK(event.base);
        }
        DeleteEventFiles(event.base);
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(OpenEventData());
        // Competitor 1 was there at the refused save and competitor 2 came after it; both must be
        // in the file.
        expectCompetitors(2);
        QCOMPARE(log.texts(), QStringList());
    }

    // The save opens its own database again without the whole check, and so
    // does the next open of the event file it wrote. A database changed since,
    // or saved where this user's program did not see it, is checked, and one
    // found damaged is refused.
    void onlyDatabasesFromOutsideAreChecked()
    {
        EventFixture event(true);
        event.Create();
        event.WriteEventRecord(1);
        addCompetitor(1);
        PACK(event.base);
        // The count runs on across opens, so the tests look at its growth: the same number means
        // the whole check was skipped, one more means it ran once.
        int checks = EventDatabase().CheckCount();
        QVERIFY(OpenEventData());
        QCOMPARE(EventDatabase().CheckCount(), checks);
        QVERIFY(LoadRecord(rkCompetitor, 1));
        CloseFiles();
        // Unpacking writes the database anew, and it must still be recognised as the one this
        // program saved.
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(OpenEventData());
        QCOMPARE(EventDatabase().CheckCount(), checks);
        expectCompetitors(1);
        CloseFiles();

        // The working database changed after the unpack.
        QVERIFY(UnpackFiles(event.base, false));
        {
            // The block closes this connection before the event is opened. The update gives the
            // file other contents, though it remains a sound database.
            Reader other(DatabaseFileName(event.base));
            QVERIFY(other.exec("UPDATE PERSON SET Ranking = Ranking + 1"));
        }
        QVERIFY(OpenEventData());
        // Raising the expected number along with the comparison gives the next step its new
        // starting point.
        QCOMPARE(EventDatabase().CheckCount(), ++checks);
        CloseFiles();

        // The same file, but this user's program never saved it.
        const QByteArray saved = readBytes(SavedDatabasesFile());
        QVERIFY(QFile::remove(SavedDatabasesFile()));
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(OpenEventData());
        QCOMPARE(EventDatabase().CheckCount(), ++checks);
        expectCompetitors(1);
        CloseFiles();
        // The list is put back so that the refusal below comes from the changed byte and not from
        // an empty list.
        writeBytes(SavedDatabasesFile(), saved);

        // One byte of the database part flipped: the type of the b-tree page 2.
        const QString file = EventFileName(event.base);
        QByteArray bytes = readBytes(file);
        // The database ends the file, so it begins at the file's length minus the size of its
        // entry.
        const qint64 database = bytes.size() - sizeAt(bytes, DatabaseEntry);
        // SQLite stores its page size as a big-endian number at offset 16 of the database. Page 1
        // starts at the database's first byte, so with pages of 4096 bytes page 2 starts 4096
        // bytes further on.
        const int pageSize = qFromBigEndian<quint16>(bytes.constData() + database + 16);
        char &pageType = bytes[database + pageSize];
        // These four values are the page types SQLite knows for b-trees. The test makes sure it
        // hits one, since a change in some unused byte might go unnoticed by the check.
        QVERIFY2(QByteArray("\x02\x05\x0a\x0d").contains(pageType), "page 2 is a b-tree page");
        // Flipping this bit turns 0x0d into 0x4d, for instance, and none of the four types becomes
        // another of them.
        pageType = char(pageType ^ 0x40);
        writeBytes(file, bytes);
        MessageRecorder log;
        // Unpacking only copies the entry out, so it succeeds; the damage comes to light when the
        // database is opened.
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(!OpenEventData());
        QCOMPARE(EventDatabase().CheckCount(), ++checks);
        QCOMPARE(log.texts().size(), 1);
        QVERIFY2(log.texts()[0].contains(QStringLiteral("is damaged or was not made by this program")),
                 qPrintable(log.texts()[0]));
    }

    // The event file a save wrote is known by its stamp: opening it takes no
    // digest of the database. An older save known by the digest alone is
    // known by the stamp after its first open. A file written in place is
    // not, even with its modification time set back, and its database,
    // damaged, is checked and refused.
    void savedEventFileKnownByItsStamp()
    {
        EventFixture event(true);
        event.Create();
        event.WriteEventRecord(1);
        addCompetitor(1);
        PACK(event.base);
        const QString file = EventFileName(event.base);
        // Packing records the stamp of the file it has just written, so it is known before any
        // open.
        QVERIFY(IsSavedEventFile(SavedFileStampOf(file)));
        const int checks = EventDatabase().CheckCount();

        QByteArray digestsOnly;
        // Each line of the list begins with a digest of 64 characters, and what follows it is cut
        // off here. This leaves a list that knows the databases but not the event files' stamps.
        for (const QByteArray &line : readBytes(SavedDatabasesFile()).split('\n'))
            if (!line.isEmpty())
                digestsOnly += line.left(64) + '\n';
        writeBytes(SavedDatabasesFile(), digestsOnly);
        QVERIFY(!IsSavedEventFile(SavedFileStampOf(file)));
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(OpenEventData());
        // The digest alone is enough to skip the whole check, and the next line shows that this
        // open also recorded the stamp.
        QCOMPARE(EventDatabase().CheckCount(), checks);
        QVERIFY(IsSavedEventFile(SavedFileStampOf(file)));
        CloseFiles();

        // Both times are kept with their nanoseconds so that they can be put back exactly after
        // the file is changed.
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);
        QByteArray bytes = readBytes(file);
        const qint64 database = bytes.size() - sizeAt(bytes, DatabaseEntry);
        const int pageSize = qFromBigEndian<quint16>(bytes.constData() + database + 16);
        bytes[database + pageSize] = char(bytes[database + pageSize] ^ 0x40);
        writeBytes(file, bytes);
        // utimensat expects the access time first and the modification time second.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
        // The changed file has its old length and its old modification time, so the stamp has to
        // rest on more than these two.
        QVERIFY(!IsSavedEventFile(SavedFileStampOf(file)));
        MessageRecorder log;
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(!OpenEventData());
        QCOMPARE(EventDatabase().CheckCount(), checks + 1);
        QCOMPARE(log.texts().size(), 1);
    }

    // Garbage in place of the database must end in one message that tells the user how to go on,
    // with or without a backup at hand.
    void damagedDatabaseIsReported()
    {
        EventFixture event(true);
        event.Create();
        CloseFiles();
        // A database file that came damaged out of an event file.
        writeBytes(DatabaseFileName(event.base), QByteArray(2048, 'G'));
        // With the side files gone, the open meets nothing but the garbage and no log from the
        // fixture's own database.
        for (const QString &file : DatabaseSideFiles(event.base))
            QFile::remove(file);
        // The message says what is wrong and how to get the event back.
        for (const bool withBackup : {false, true}) {
            // The round without a backup comes first because the backup written here is not
            // removed again.
            if (withBackup)
                writeBytes(event.base + BackupFileExt, "saved before");
            MessageRecorder log;
            QVERIFY(!OpenEventData());
            QVERIFY(!EventFilesOpen);
            QCOMPARE(log.texts().size(), 1);
            const QString text = log.texts()[0];
            QVERIFY2(text.startsWith(QStringLiteral("The event's database is damaged and cannot be opened. ")),
                     qPrintable(text));
            // Both values go in with a single arg call, which fills %1 and both places of %2 in
            // one pass, so a percent sign within a path is not taken for another placeholder.
            QVERIFY2(text.contains(withBackup ? QStringLiteral("Restore the event from its last saved copy %1: move "
                                                               "the damaged file %2 aside, rename the copy to %2")
                                                    .arg(event.base + BackupFileExt, event.base + EventFileExt)
                                              : QStringLiteral("There is no saved copy")),
                     qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("Borland")));
        }
    }

    // A sound database whose table lacks a field is reported by an exception naming the field,
    // unlike a damaged one, where opening returns false after a message.
    void runTableLackingAFieldIsRefused()
    {
        EventFixture event(true);
        event.Create();
        CloseFiles();
        {
            Reader other(DatabaseFileName(event.base));
            QVERIFY(other.exec("ALTER TABLE RUN DROP COLUMN Place"));
        }
        MessageRecorder log;
        QString error;
        try {
            OpenEventData();
        } catch (const db::EDbError &e) {
            error = e.message();
        }
        QVERIFY2(error.contains(QStringLiteral("missing: Place")), qPrintable(error));
        // The failure comes in the middle of opening, so the test also asks that the connection
        // and the person table were closed again and no half-open event is left.
        QVERIFY(!EventFilesOpen);
        QVERIFY(!EventDatabase().Connected());
        QVERIFY(!PersonTable.Active());
    }

    // A file with 14 entries says nothing about entries 15 to 17. The typed files of the first two
    // must come out empty, while a database already there must stay.
    void olderHeaderOfFourteenEntries()
    {
        EventFixture event(false);
        TContainerHeader h = header(1400, 4, 14);
        // The array counts from 0: index 0 is entry 1, the file with letter F, and index 13 is
        // entry 14, the file with letter I.
        h.EntrySizes[0] = 4064;
        h.EntrySizes[13] = 23;
        const QByteArray settings(4064, '\x11');
        const QByteArray queue(23, '\x22');
        writeBytes(event.base + QStringLiteral(".VESK"), container(h, settings + queue, 70));
        // These leftovers stand for entries 15 and 16, which the container does not have. If
        // unpacking skipped them, old teams and comments would turn up in the unpacked event.
        writeBytes(event.File('E'), "stale team");
        writeBytes(event.File('X'), "<Comments/>");
        writeBytes(DatabaseFileName(event.base), "left alone");
        // The fixture's Create is not called here, so the base path and the file names are set by
        // hand before unpacking.
        EventBasePath = event.base;
        AssignEventFiles();

        QVERIFY(UnpackFiles(event.base, false));
        QCOMPARE(readBytes(event.File('F')), settings);
        QCOMPARE(readBytes(event.File('I')), queue);
        QVERIFY(QFileInfo::exists(event.File('E')));
        QCOMPARE(QFileInfo(event.File('E')).size(), 0);
        QCOMPARE(QFileInfo(event.File('X')).size(), 0);
        QCOMPARE(readBytes(DatabaseFileName(event.base)), QByteArray("left alone"));
    }

    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // One header serves all the rows. The bytes are made when a row is added, so later changes
        // to it affect only the rows below.
        TContainerHeader h = header(1400, 4);
        QTest::newRow("text file") << QByteArray("Just a text file,\nnothing else.\n") << QString();
        QTest::newRow("shorter than the magic") << QByteArray("VE") << QString();
        h.EntryCount = 300;
        QTest::newRow("300 entries") << container(h, QByteArray(4064, 'x'))
                                     << QStringLiteral("Wrong number of entries in the data header: 300");
        h.EntryCount = -1;
        QTest::newRow("-1 entries") << container(h, QByteArray(4064, 'x'))
                                    << QStringLiteral("Wrong number of entries in the data header: -1");
        h.EntryCount = 17;
        h.EntrySizes[0] = 4064;
        // Entry 10 would need 4064 + 558 = 4622 bytes after the header, but only 4164 are there.
        h.EntrySizes[9] = 558;
        QTest::newRow("entry past the end") << container(h, QByteArray(4064 + 100, 'x'))
                                            << QStringLiteral("Wrong size of entry 10, the data are damaged");
        h.EntrySizes[9] = -558;
        QTest::newRow("negative size") << container(h, QByteArray(4064 + 100, 'x'))
                                       << QStringLiteral("Wrong size of entry 10, the data are damaged");
        // 40 bytes cover the fixed part and some of the sizes. The header still holds the negative
        // size from above, so the row also shows that its completeness is judged before the sizes.
        QTest::newRow("cut in the header") << container(h, QByteArray()).left(40)
                                           << QStringLiteral("The data header is incomplete");
    }
    // Each bad file goes through both ways in, the check before opening and the unpack itself,
    // because each words its message differently.
    void damagedFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        EventFixture event(false);
        writeBytes(event.base + QStringLiteral(".VESK"), bytes);
        EventBasePath = event.base;
        AssignEventFiles();
        MessageRecorder log;

        QVERIFY(!CanIInitDataCourse(event.base + QStringLiteral(".VESK"), true));
        QCOMPARE(log.texts().size(), 1);
        QVERIFY(log.texts()[0].startsWith(FormatMessage));
        if (!reason.isEmpty())
            QCOMPARE(log.texts()[0], FormatMessage + QStringLiteral("\r\n") + reason);

        // Emptied so that the count below covers the unpack alone.
        log.shown.clear();
        QVERIFY(!UnpackFiles(event.base, false));
        QCOMPARE(log.texts().size(), 1);
        QVERIFY(log.texts()[0].startsWith(QStringLiteral("UnPackFiles(): ")));
        QVERIFY(log.texts()[0].endsWith(reason.isEmpty() ? FormatMessage : reason));
        // Entry 1 goes to this file, so its absence shows that the refusal came before the first
        // entry was written.
        QVERIFY(!QFileInfo::exists(event.File('F')));
    }

    // An answer of 0 marks a row in which no question is expected. Versions are hundredths: 1450
    // is shown as 14.50.
    void openChecks_data()
    {
        QTest::addColumn<qint32>("version");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("inDatabase");
        QTest::addColumn<bool>("dbTables");
        QTest::addColumn<qint32>("competitorBytes");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        QTest::newRow("this release") << 1400 << 4 << 1 << true << 0 << 0 << true << none;
        // The format level decides whether a newer file can be read, not the version: 1450 opens
        // with level 4 and is refused with level 5.
        QTest::newRow("newer version, same level") << 1450 << 4 << 1 << true << 0 << 0 << true << none;
        QTest::newRow("newer level")
            << 1450 << 5 << 1 << true << 0 << 0 << false
            << QStringList{QStringLiteral("Can not open data, they are created from a newer version 14.50.")};
        // The level here is higher than in any other row, yet the message is about age, so for
        // such an old version the level is not consulted.
        QTest::newRow("8.07 has no level, too old")
            << 807 << 9 << 0 << false << 0 << 0 << false
            << QStringList{QStringLiteral("Data must be at least of version 14.00")};
        QTest::newRow("database data, tables off, No")
            << 1400 << 4 << 1 << false << 0 << int(mrNo) << false << QStringList{CompetitorQuestion};
        QTest::newRow("database data, tables off, Yes")
            << 1400 << 4 << 1 << false << 0 << int(mrYes) << true << QStringList{CompetitorQuestion};
        // 186 bytes are one competitor in typed form, so something would be lost and the user is
        // asked. With 0 bytes, as in the next row, there is nothing to ask about.
        QTest::newRow("typed competitors, tables on")
            << 1400 << 4 << 0 << true << 186 << int(mrNo) << false << QStringList{CompetitorQuestion};
        QTest::newRow("no typed competitors, tables on") << 1400 << 4 << 0 << true << 0 << 0 << true << none;
    }
    void openChecks()
    {
        QFETCH(qint32, version);
        QFETCH(int, level);
        QFETCH(int, inDatabase);
        QFETCH(bool, dbTables);
        QFETCH(qint32, competitorBytes);
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(QStringList, messages);
        EventFixture event(dbTables);
        TContainerHeader h = header(version, quint8(level));
        h.CompetitorsInDatabase = quint8(inDatabase);
        h.EntrySizes[9] = competitorBytes;
        const QString name = event.base + QStringLiteral(".VESK");
        writeBytes(name, container(h, QByteArray(competitorBytes, 'z')));
        MessageRecorder log(answer ? answer : mrOk);

        QCOMPARE(CanIInitDataCourse(name, true), result);
        QCOMPARE(log.texts(), messages);
        // The version is taken from the header even when the file is then refused.
        QCOMPARE(DataVersion, version);
    }

    void databaseDataOpenedWithoutTables()
    {
        // A file whose competitors live in a database, opened by a program
        // that keeps them in typed files: the table entries are read past,
        // the typed files start empty, the database stays in the event.
        EventFixture event(false);
        TContainerHeader h = header(1400, 4);
        h.CompetitorsInDatabase = 1;
        h.EntrySizes[0] = 4064;
        h.EntrySizes[9] = 186;
        // Index 16 is entry 17, and 9 is the length of the text that stands for the database. It
        // is not a real database, which shows that the bytes are carried along unread.
        h.EntrySizes[16] = 9;
        writeBytes(event.base + QStringLiteral(".VESK"),
                   container(h, QByteArray(4064, 'f') + QByteArray(186, 'p') + "database!"));
        EventBasePath = event.base;
        AssignEventFiles();
        QVERIFY(UnpackFiles(event.base, false));
        // The 186 bytes of entry 10 are read past so that entry 17 is found at the right place,
        // but they do not reach the typed file.
        QCOMPARE(QFileInfo(event.File('Z')).size(), 0);
        QVERIFY(!QFileInfo::exists(event.base + QStringLiteral("/PERSON")));
        QCOMPARE(readBytes(DatabaseFileName(event.base)), QByteArray("database!"));

        // Competitors entered now are saved with the event, not dropped.
        QVERIFY(OpenEventData());
        EventFixture::Append(rkCompetitor, 5);
        PACK(event.base);
        const QByteArray file = readBytes(event.base + QStringLiteral(".VESK"));
        // Byte 8 was 1 in the file that was unpacked and is 0 now, since the competitors come from
        // typed files; the database is still packed as entry 17.
        QCOMPARE(file.at(8), '\0');
        QCOMPARE(sizeAt(file, 10), 186);
        QCOMPARE(sizeAt(file, 17), 9);

        // Saved under another name, the database goes along.
        const QString renamed = event.folders.dataRoot() + QStringLiteral("/Renamed");
        // The old set is deleted before the event opens under its new name, so whatever is packed
        // next must have been brought over by the rename.
        RenameEventFiles(event.base, renamed);
        DeleteEventFiles(event.base);
        EventBasePath = renamed;
        AssignEventFiles();
        QVERIFY(OpenEventData());
        PACK(renamed);
        QCOMPARE(sizeAt(readBytes(renamed + QStringLiteral(".VESK")), 17), 9);
        DeleteEventFiles(renamed);
    }

    // Uses a file size limit in place of a full disk, first so that the write fails and then so
    // that it kills the process. Either way the previous event file must come through whole.
    void failedSaveKeepsTheOldFile()
    {
        EventFixture event(false);
        event.Create();
        EventFixture::WriteEventRecord(1);
        PACK(event.base);
        const QString name = event.base + QStringLiteral(".VESK");
        const QByteArray old = readBytes(name);
        QVERIFY(OpenEventData());
        // Ten controls add 1670 bytes, well over the 100 bytes of room the limit below leaves, so
        // the write breaks off partway.
        for (int i = 0; i < 10; ++i)
            EventFixture::Append(rkControl, i);

        // A full disk: files may not grow past the old event file's size.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default a write past the limit ends the process with this signal. With the signal
        // ignored, the write fails with EFBIG instead and the program can report it.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered; the process may raise that again, up to the hard limit.
        small.rlim_cur = rlim_t(old.size() + 100);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool failed = false;
        QString error;
        try {
            PackEventFiles(event.base);
        } catch (const EInOutError &e) {
            failed = true;
            error = e.message();
        }
        // Limit and signal handling go back before anything is checked, because a failed check
        // returns at once and would leave later tests with the small limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(failed);
        // The message names the event file and the system's cause.
        QVERIFY2(error.startsWith(QStringLiteral("The event file %1 cannot be written, the data were not saved: ")
                                      .arg(name)),
                 qPrintable(error));
        QVERIFY2(error.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
        QCOMPARE(readBytes(name), old);
        // No half-written file is left beside it.
        const QStringList left = QDir(event.folders.dataRoot()).entryList({QStringLiteral("Ev.VESK*")}, QDir::Files);
        QCOMPARE(left, QStringList{QStringLiteral("Ev.VESK")});

        // Killed while saving: a child process dies of the same full disk in
        // the middle of the event file. The old file is still whole.
        const pid_t child = fork();
        if (child == 0) {
            // The signal's default action also dumps core, and a limit of 0 keeps that file from
            // being written.
            rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            // The parent ignores the signal at times, so the child asks for the deadly default
            // itself. These settings belong to the child and do not touch the parent.
            std::signal(SIGXFSZ, SIG_DFL);
            setrlimit(RLIMIT_FSIZE, &small);
            try {
                PackEventFiles(event.base);
            } catch (...) {
            }
            // Reached only if the save did not kill the child. _exit leaves without running
            // destructors or the rest of the tests, and the normal exit then fails the check for a
            // signal below.
            _exit(0);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGXFSZ);
        QCOMPARE(readBytes(name), old);
        // What it was writing lies beside it under the save's own name.
        QVERIFY(QFileInfo(EventSaveTempName(event.base)).size() > 0);

        // With room again the same event saves, and the leftover goes.
        QVERIFY(OpenEventData());
        // Saving again must cope with the half-written file the child left and clear it away, as
        // the listing below confirms.
        PACK(event.base);
        QCOMPARE(sizeAt(readBytes(name), 2), 10 * 167);
        QCOMPARE(QDir(event.folders.dataRoot()).entryList({QStringLiteral("Ev.VESK*")}, QDir::Files),
                 QStringList{QStringLiteral("Ev.VESK")});
    }

    // The backup is the old event file under a second name, made only once
    // the new file is complete; where no link can be made, a copy.
    void backupIsTheOldFileLinkedOrCopied()
    {
        EventFixture event(false);
        event.Create();
        EventFixture::WriteEventRecord(1);
        PACK(event.base);
        const QString name = event.base + QStringLiteral(".VESK");
        const QString backup = event.base + QStringLiteral(".~VSK");
        const QByteArray old = readBytes(name);
        // The inode number identifies the file itself, whatever name it has, so it can tell a link
        // from a copy.
        struct stat was {};
        QCOMPARE(::stat(QFile::encodeName(name).constData(), &was), 0);
        QVERIFY(OpenEventData());
        EventFixture::Append(rkControl, 3);
        try {
            PackEventFiles(event.base, backup);
        } catch (const EVeskError &e) {
            QFAIL(qPrintable(e.message()));
        }
        struct stat kept {};
        QCOMPARE(::stat(QFile::encodeName(backup).constData(), &kept), 0);
        // The same inode under the backup's name proves that no bytes were copied. It works only
        // because the new file is written apart and not into the old one, which would change the
        // backup as well.
        QCOMPARE(kept.st_ino, was.st_ino);
        QCOMPARE(readBytes(backup), old);
        QCOMPARE(sizeAt(readBytes(name), 2), 167);
        QCOMPARE(QDir(event.folders.dataRoot()).entryList({QStringLiteral("Ev.VESK*"), QStringLiteral("Ev.~VSK*")},
                                                           QDir::Files),
                 (QStringList{QStringLiteral("Ev.VESK"), QStringLiteral("Ev.~VSK")}));

        // A missing event file leaves the backup as it was.
        MakeEventBackup(event.base + QStringLiteral("-gone.VESK"), backup);
        // The attempt to back up an absent file must not first remove the good backup.
        QCOMPARE(readBytes(backup), old);

        // Restoring puts a copy in place; the backup stays its own file.
        RestoreEventFile(backup, name);
        QCOMPARE(readBytes(name), old);
        struct stat restored {};
        QCOMPARE(::stat(QFile::encodeName(name).constData(), &restored), 0);
        // If the restored file were another link to the backup, a write in place to one would
        // alter both.
        QVERIFY(restored.st_ino != kept.st_ino);

        // Another file system takes no link from here: the backup is a copy.
        const QString elsewhere = QStringLiteral("/dev/shm");
        struct stat there {};
        // A hard link cannot cross file systems, so the copy is tried only where a second,
        // writable one exists. Skipping comes last, after the link and restore checks have run.
        if (::stat(QFile::encodeName(elsewhere).constData(), &there) != 0 || there.st_dev == was.st_dev
            || !QFileInfo(elsewhere).isWritable())
            QSKIP("no second file system to copy to");
        QTemporaryDir other(elsewhere + QStringLiteral("/vesk-XXXXXX"));
        QVERIFY(other.isValid());
        const QString copy = other.path() + QStringLiteral("/Ev.~VSK");
        MakeEventBackup(name, copy);
        QCOMPARE(readBytes(copy), old);
        QCOMPARE(QDir(other.path()).entryList(QDir::Files), QStringList{QStringLiteral("Ev.~VSK")});
    }

    // The event's folder became read-only: a save there is refused with its
    // cause, a save under another name elsewhere works and writes nothing
    // in the old folder.
    void saveAsOutOfReadOnlyFolder_data()
    {
        // Both ways of keeping competitors are tried, since the database has files of its own that
        // might be written in the old folder.
        QTest::addColumn<bool>("database");
        QTest::newRow("typed files") << false;
        QTest::newRow("database") << true;
    }
    void saveAsOutOfReadOnlyFolder()
    {
        QFETCH(bool, database);
        EventFixture event(database);
        event.Create();
        EventFixture::WriteEventRecord(1);
        EventFixture::Append(rkControl, 7);
        if (database)
            addCompetitor(1);
        CommentsManager().FromXml(QStringLiteral("<Comments>note</Comments>"));
        const QString folder = event.folders.dataRoot();
        const QString target = event.folders.workFolder() + QStringLiteral("/Copy");
        const QStringList before = QDir(folder).entryList(QDir::Files);
        const QFile::Permissions was = QFile::permissions(folder);
        // The owner may still list and enter the folder, but can neither create nor rename or
        // remove anything in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // The child gives up its file powers and moves its event to another name; the parent keeps
        // its powers and its own event state.
        const pid_t child = fork();
        if (child == 0) {
            QFile probe(folder + QStringLiteral("/probe"));
            // The probe tries whether the folder really refuses a new file. Code 77 tells the
            // parent to skip, as the rest would prove nothing.
            if (!DropFileOverride() || probe.open(QIODevice::WriteOnly))
                _exit(77);
            // The exit code says which step went wrong: 1 the save was not refused, 2 the cause
            // was not named, 3 the event was closed by the refusal, 4 the copy did not open with
            // its records, 5 an exception came from the second part.
            int rc = 0;
            try {
                PackEventFiles(event.base);
                rc = 1;
            } catch (const EInOutError &e) {
                if (!e.message().contains(QStringLiteral("Permission denied")))
                    rc = 2;
            }
            try {
                if (!EventFilesOpen)
                    rc = 3;
                // Saving elsewhere comes first, then the working files follow to the new name, and
                // only then do the globals point there. The open must find the single control and,
                // with the database, the single competitor.
                PackEventFiles(target);
                RenameEventFiles(event.base, target);
                EventBasePath = target;
                AssignEventFiles();
                if (!OpenEventData() || LastRecordNo(rkControl) != 1 || (database && LastRecordNo(rkCompetitor) != 1))
                    rc = 4;
                CloseFiles();
            } catch (...) {
                rc = 5;
            }
            _exit(rc);
        }
        QVERIFY(child > 0);
        int status = -1;
        QCOMPARE(waitpid(child, &status, 0), child);
        // Permissions are put back before the child's result is looked at, so a failed check there
        // does not leave a folder that cannot be emptied.
        QVERIFY(QFile::setPermissions(folder, was));
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77)
            QSKIP("no folder can be made read-only to this process");
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files), before);
        // The parent's own event still has the old name, so the copy is unpacked as a foreign one.
        QVERIFY(UnpackFiles(target, true));
        QCOMPARE(QFileInfo(WorkFileName(target, 'N')).size(), 167);
        QVERIFY(readBytes(WorkFileName(target, 'X')).contains("<Comments>note</Comments>"));
    }

    // A full disk while the database is written: the write names its table,
    // record and the cause, and so does the save that cannot merge the
    // database's log.
    void fullDiskInDatabaseIsNamed()
    {
        // Declared before the event and so destroyed after it, which keeps it in place while the
        // event's files are closed.
        FullDisk disk;
        EventFixture event(true);
        MessageRecorder log;
        event.Create();
        EventFixture::WriteEventRecord(1);
        addCompetitor(1);
        const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

        FullDisk::full = true;
        // Loads the run into RunBuf, where its card number is changed from 101 to 555 before the
        // write that has to fail.
        QVERIFY(LoadRunByCard(1, 101));
        const qint32 run = GetRecordId(rkRun);
        SetI32(RunBuf, RunField::CardNo, 555);
        QString error;
        try {
            WriteRecordInPlace(rkRun);
        } catch (const db::EDbError &e) {
            error = e.message();
        }
        QVERIFY2(error.startsWith(QStringLiteral("Table RUN, record %1: ").arg(run)), qPrintable(error));
        QVERIFY2(error.contains(noSpace), qPrintable(error));
        FullDisk::full = false;
        // The buffer still holds the changed record after the failure, so the same write can
        // simply be repeated once there is room.
        WriteRecordInPlace(rkRun);

        // The write that has just succeeded gives the save something to merge, and the merge is
        // what now runs out of space.
        FullDisk::full = true;
        error.clear();
        try {
            PackEventFiles(event.base);
        } catch (const EInOutError &e) {
            error = e.message();
        }
        QVERIFY2(error.startsWith(QStringLiteral("The event's database cannot be written, the data were not saved: ")),
                 qPrintable(error));
        QVERIFY2(error.contains(noSpace), qPrintable(error));
        QVERIFY(EventFilesOpen);
        FullDisk::full = false;
        PACK(event.base);
        DeleteEventFiles(event.base);
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(OpenEventData());
        // Finding the run by its new card number shows that the repeated write went through the
        // save, the event file and the unpack.
        QVERIFY(LoadRunByCard(1, 555));
    }

    // Unpacking with true writes the other event's working files only; the open event, its
    // comments and its flags must stay as they are.
    void foreignUnpackLeavesTheOpenEvent()
    {
        EventFixture event(false);
        const QString other = event.folders.dataRoot() + QStringLiteral("/Other");
        TContainerHeader h = header(1400, 4);
        h.EntrySizes[1] = 167;
        // Index 15 is entry 16, the comments, and 11 is the length of the text appended after the
        // 167 bytes of the control.
        h.EntrySizes[15] = 11;
        writeBytes(other + QStringLiteral(".VESK"), container(h, QByteArray(167, 'n') + "<Comments/>"));
        event.Create();
        CommentsManager().FromXml(QStringLiteral("<Comments>mine</Comments>"));
        // Set by hand to true because unpacking an event in typed files as one's own leaves it
        // false, so an unwanted change would show.
        EventDataInDatabase = true;

        QVERIFY(UnpackFiles(other, true));
        QCOMPARE(readBytes(WorkFileName(other, 'N')), QByteArray(167, 'n'));
        QCOMPARE(readBytes(WorkFileName(other, 'X')), QByteArray("<Comments/>"));
        QCOMPARE(CommentsManager().ToXml(), QStringLiteral("<Comments>mine</Comments>"));
        QVERIFY(EventDataInDatabase);
        QVERIFY(EventFilesOpen);
        // The open event has no controls while the other has one, so a mix-up of the two files
        // would show in the size.
        QCOMPARE(QFileInfo(event.File('N')).size(), 0);
        DeleteEventFiles(other);
    }

    // The event file is looked up whatever the case of its extension, and a save goes back to the
    // name found, so no second file appears beside it.
    void extensionInAnyCase()
    {
        EventFixture event(false);
        event.Create();
        EventFixture::WriteEventRecord(7);
        PACK(event.base);
        const QString lower = event.base + QStringLiteral(".vesk");
        QVERIFY(QFile::rename(event.base + QStringLiteral(".VESK"), lower));
        QCOMPARE(EventFileName(event.base), lower);
        // Asked for with capitals although only the lower-case name exists, the file must still be
        // found.
        QVERIFY(CanIInitDataCourse(event.base + QStringLiteral(".VESK"), true));

        const QByteArray settings = readBytes(event.File('F'));
        DeleteEventFiles(event.base);
        QVERIFY(UnpackFiles(event.base, false));
        QCOMPARE(readBytes(event.File('F')), settings);
        // Saving again writes the file it came from.
        PACK(event.base);
        QVERIFY(!QFileInfo::exists(event.base + QStringLiteral(".VESK")));
        QVERIFY(QFileInfo::exists(lower));
    }
};
VESK_TEST(TestEventFile)
#include "tst_EventFile.moc"
