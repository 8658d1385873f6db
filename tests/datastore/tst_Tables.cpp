/*
 * Fills records in global buffers such as RunBuf, posts them to database tables and compares what
 * comes back through record numbers, keys, indexes and lookups. For each case, init creates a new
 * database with its seven tables and cleanup takes it down again. Where a second user is needed,
 * either a bare connection holds locks and edits rows, or a forked child runs the record layer
 * itself on the same database. Buffers, tables, collision counters and several settings are
 * globals, so a case relies on init and on the order of its own calls. A derived class runs the
 * same cases with the tables on a database server.
 */
#include "TestFolders.h"
#include "TestMain.h"
#include "TestServer.h"
#include "ScopedPort.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventRecord.h"
#include "datastore/FinishTable.h"
#include "datastore/Index.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/ClubAddressFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventEntryFields.h"
#include "datastore/fields/FinishQueueFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"
#include "platform/db/DbCollation.h"
#include "platform/db/PgBackend.h"
#include "platform/PlatformPorts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>

using namespace vesk;
using vesk::tablesupport::GetDouble;

namespace {

// The kinds that init, openTables, closeTables and the child program loop over. A kind left out
// here would be neither created nor opened; schemaHasEveryFieldAndIndex has one row for each table
// of this list.
const TRecordKind TableKinds[] = {rkClub, rkCompetitor, rkRun, rkSplit, rkPunch, rkFinishQueue, rkTeam};

// Another program on the same database: a bare connection to the file or
// to the server.
class OtherProgram {
public:
    // On the server the database registered as "veskdb" must already exist, because the schema
    // this connection works in is taken from that database's backend. With a file, m_server stays
    // empty and m_db is used.
    OtherProgram(const QString &file, const std::optional<db::TServerSettings> &server)
    {
        if (server) {
            m_server.emplace(*server, db::ServerTablesOf(db::TDbDatabase::Find("veskdb")->Backend())->schemaName());
            return;
        }
        sqlite3_open(QFile::encodeName(file).constData(), &m_db);
        // SQLite retries for up to 2 seconds on a locked file before it gives a statement up as
        // busy.
        sqlite3_busy_timeout(m_db, 2000);
        // SQLite knows a collation only on the connection that registered it, and a statement that
        // needs an unknown one fails. The texts come with their lengths and need not end in a null
        // byte.
        sqlite3_create_collation(m_db, db::CzechNoCaseCollation, SQLITE_UTF8, nullptr,
                                 [](void *, int la, const void *a, int lb, const void *b) {
                                     return db::CompareCzechNoCase(static_cast<const char *>(a), la,
                                                                   static_cast<const char *>(b), lb);
                                 });
    }
    ~OtherProgram()
    {
        // With the server m_db is still null. Closing a SQLite connection rolls back a transaction
        // left open, so a case that returns early does not leave its lock behind.
        if (m_db)
            sqlite3_close(m_db);
    }
    // The same text on either engine, or one for each.
    bool exec(const char *sql, const char *onServer = nullptr)
    {
        if (m_server) {
            bool ok = false;
            // Without a text of its own for the server, the common one is sent there.
            m_server->exec(onServer ? onServer : sql, {}, &ok);
            return ok;
        }
        // sqlite3_exec runs several statements separated by semicolons and stops at the first
        // error; olderAndBrokenRunTables sends its ALTER statements in one call this way.
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Holds a row as an editing program does: the file's program holds the
    // whole database.
    bool hold(const char *table, const char *idField, qint64 id)
    {
        // IMMEDIATE takes SQLite's write lock at once, not at the first write. The transaction
        // stays open until the caller sends COMMIT or ROLLBACK through exec, or this object goes.
        if (!m_server)
            return exec("BEGIN IMMEDIATE");
        bool ok = false;
        m_server->exec("BEGIN");
        // Table and column are put into the text because a parameter can only stand for a value.
        // The row must exist: a SELECT that matches nothing is no error, and it locks nothing.
        m_server->exec(qPrintable(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = $1 FOR UPDATE").arg(table, idField)),
                       {QString::number(id)}, &ok);
        return ok;
    }

private:
    sqlite3 *m_db = nullptr;
    std::optional<test::ServerConnection> m_server;
};

// Appends a run made of the given parts over a cleared record. Team 0 and leg 0 make a run known
// by its competitor, as in AddRun(1, 0, 0, 77); a relay leg is known by team and leg. The row's ID
// is afterwards CurrentRecordNo(rkRun) - 1.
void AddRun(int stage, int team, int leg, int comp, qint32 card = 0, int cardUse = 0, const QString &startNo = {})
{
    ClearRunRecord();
    SetU16(RunBuf, RunField::Stage, quint16(stage));
    SetU16(RunBuf, RunField::TeamId, quint16(team));
    SetU8(RunBuf, RunField::Leg, quint8(leg));
    SetU16(RunBuf, RunField::CompetitorId, quint16(comp));
    SetI32(RunBuf, RunField::CardNo, card);
    SetU8(RunBuf, RunField::CardUse, quint8(cardUse));
    SetText(RunBuf, RunField::StartNo, 8, startNo);
    AppendRecord(rkRun);
}

// The row is appended first and its fields are written in place after that, so the buffer carries
// the row's ID, which is returned.
qint32 AddCompetitor(const QString &name, int club = 0, const QString &natCode = {})
{
    AppendNewRecord(rkCompetitor);
    SetText(CompetitorBuf, CompetitorField::Name, 40, name);
    SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(club));
    SetText(CompetitorBuf, CompetitorField::NatCode, 10, natCode);
    WriteRecordInPlace(rkCompetitor);
    return GetRecordId(rkCompetitor);
}

QString Joined(const QStringList &l) { return l.join(QLatin1Char(',')); }

} // namespace

// Qt Test calls initTestCase once, then init, the case and cleanup for each case and for each row
// of a _data function. It also runs the private slots a derived class inherits, which is what lets
// TestTablesOnServer add nothing but the flag.
class TestTables : public QObject {
    Q_OBJECT
protected:
    // The same cases with the tables on a database server.
    bool m_onServer = false;

private:
    // Empty while the tables are in a file. Its presence decides the backend in factory and the
    // kind of connection OtherProgram makes.
    std::optional<db::TServerSettings> m_server;
    std::unique_ptr<test::TestFolders> m_folders;
    std::unique_ptr<db::TDbDatabase> m_db;
    // The text of each question asked since init, in order; the cases count them to tell silent
    // retries from asked ones.
    QStringList m_messages;
    // Put back by cleanup, since the answerer that init installs captures this object.
    MessageDlgAnswerer m_oldAnswerer;
    // What each question is answered with. No is the default because it ends a collision with an
    // exception, while Yes would try again for as long as the lock is held.
    int m_answer = mrNo;
    // Runs while a question is open, before its answer is given, so a case can change the outside
    // world between a failed post and its retry.
    std::function<void()> m_onQuestion;

    // In memory where the machine has such a folder: thousands of posts of
    // two programs need no disk's flushes.
    std::unique_ptr<QTemporaryDir> m_dbFolder;
    // The same path for the whole of a case, so that a reopened database and a forked child reach
    // the same event. The name is built from the case's root folder, with '-' turned into '_': a
    // folder named a-b gives eventa_b.abs.
    QString dbFile() const
    {
        // An event name of its own: the server keeps its events by name.
        const QString folder = m_dbFolder && m_dbFolder->isValid() ? m_dbFolder->path() : m_folders->workFolder();
        return folder + "/event" + QFileInfo(m_folders->root()).fileName().replace('-', '_') + ".abs";
    }
    db::TDbDatabase::BackendFactory factory() const
    {
        if (!m_server)
            return db::MakeSqliteBackend;
        // Copied into the function that is returned, so a backend made later does not depend on
        // m_server, which init assigns anew.
        const db::TServerSettings s = *m_server;
        return [s] { return db::MakePgBackend(s); };
    }

    // Expects the database to be open already, as after CreateDatabase in init or Open in
    // shareDatabase.
    void openTables()
    {
        for (TRecordKind kind : TableKinds) {
            KindTable(kind)->Open();
            BuildIndexFile(kind, 1);
        }
    }
    // Goes the opposite way to openTables: index files, then tables, then the database itself, so
    // a caller has to open m_db again before calling openTables. cleanup calls it also after
    // olderAndBrokenRunTables, which leaves most tables closed, so it has to bear closed tables.
    void closeTables()
    {
        CloseAllIndexFiles();
        for (TRecordKind kind : TableKinds)
            KindTable(kind)->Close();
        m_db->Close();
    }

    // Network mode: the database shared by several programs.
    void shareDatabase()
    {
        // The mode is set while the database is closed and takes part in the next Open. Rows added
        // before stay, which bookingsOfTwoProgramsAllCount uses for its club.
        closeTables();
        m_db->SetMultiUser(true);
        m_db->Open();
        openTables();
    }

    // Runs work in another program on the same event: a child process with
    // its own connection to the database. Its exit code is 0 when the work
    // ran through.
    pid_t startOtherProgram(const std::function<void()> &work)
    {
        // The child starts with a copy of the parent's memory, record buffers included; what it
        // loads or edits afterwards does not show in the parent's buffers. A failed fork gives -1,
        // which ended reports as a failure.
        const pid_t child = fork();
        if (child != 0)
            return child;
        int rc = 0;
        try {
            // The parent's connection is not ours to use or close.
            for (TRecordKind kind : TableKinds)
                KindTable(kind)->Close();
            auto *own = new db::TDbDatabase("veskdb", factory()); // ends with the process
            // The folder members were copied by the fork, so this gives the parent's path.
            own->SetFileName(dbFile());
            own->SetMultiUser(true);
            own->Open();
            for (TRecordKind kind : TableKinds)
                KindTable(kind)->Open();
            work();
            own->Close();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "other program: %s\n", e.what());
            rc = 1;
        } catch (...) {
            // The work in these cases throws an int when it cannot load its record, which the
            // handler above does not catch.
            rc = 1;
        }
        // Leaves without unwinding or running exit handlers. An ordinary return would carry on
        // with the test in the child, and the destructors would remove the temporary folders while
        // the parent still uses them.
        _exit(rc);
    }
    // Waits for the child and is true only when it exited by itself with code 0; a child killed by
    // a signal counts as failed. To be called once for each child, as waitpid takes the exit
    // status away.
    static bool ended(pid_t child)
    {
        int status = -1;
        // The check for a positive number comes first because waitpid reads -1 as any child and 0
        // as any child of the process group.
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private slots:
    // Runs before the first init, so the table units are set up when DefineKindTable is first
    // called.
    void initTestCase() { InitTableUnits(); }

    void init()
    {
        // A skip here leaves init before the folders are made; Qt Test then leaves out the case
        // but still calls cleanup.
        if (m_onServer) {
            m_server = test::TestServer();
            if (!m_server)
                QSKIP("no database server given (VESK_TEST_SERVER)");
        }
        // Must come before the first dbFile call, which takes the event's name from this folder.
        m_folders = std::make_unique<test::TestFolders>();
        if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            m_dbFolder = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/vesk-tables-XXXXXX"));
        // Sends the records of these kinds to the tables instead of their typed files.
        // runByCardInTypedFile switches one kind off again for itself.
        for (TRecordKind kind : TableKinds)
            KindInTable[kind] = true;
        UseDbTables = true;
        // finishQueue moves this global to stage 2, which the next case would otherwise inherit.
        CurrentStage = 1;
        m_db = std::make_unique<db::TDbDatabase>("veskdb", factory());
        m_db->SetFileName(dbFile());
        // The order counts: the file name is set before the database is created, and the tables
        // are defined in it before openTables opens them.
        m_db->CreateDatabase();
        for (TRecordKind kind : TableKinds)
            DefineKindTable(kind);
        openTables();
        m_messages.clear();
        m_answer = mrNo;
        m_onQuestion = nullptr;
        // The text is noted before m_onQuestion runs, so the message is already in the list when
        // the hook acts.
        m_oldAnswerer = SetMessageDlgAnswerer([this](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons, int) {
            m_messages << msg;
            if (m_onQuestion)
                m_onQuestion();
            return m_answer;
        });
        // The counters are globals that outlive a case, and they decide whether a collision is
        // retried silently or asked about. A leftover 3 would make the first collision of the next
        // case ask at once.
        PersonCollisions = RunCollisions = SplitCollisions = PunchCollisions = TeamCollisions = 0;
    }

    void cleanup()
    {
        // No folders means that init skipped the case, so nothing was opened and no answerer was
        // installed.
        if (!m_folders)
            return;
        // Comes first because m_onQuestion may still refer to local variables of the case that has
        // just ended.
        SetMessageDlgAnswerer(m_oldAnswerer);
        closeTables();
        // The database object goes before the folders that hold its file.
        m_db.reset();
        m_dbFolder.reset();
        m_folders.reset();
    }

    // In PERSON, TEAM, CLUB and FINISH the name id_primary stands for the row ID itself. In RUN,
    // SPLIT and PUNCH it is a stored index over other fields, and the row ID has the name Id_Run,
    // Id_Split or Id_Punch.
    void schemaHasEveryFieldAndIndex_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("indexes");
        QTest::addColumn<QString>("onRowId"); // indexes on the row ID alone are the table's own order
        QTest::newRow("PERSON") << "PERSON"
                                << "Id_Comp,Id_Club,Id_Country,Name,NatCode,Lic,Ranking,RankPoints,TotalTime,"
                                   "TotalPlace,StartFee,FeeType,IOF,user1,StartNo"
                                << "id_primary,Name,CluNam" << "id_primary";
        QTest::newRow("RUN") << "RUN"
                             << "StageNo,Id_Team,Leg,Id_Comp,Id_Run,Id_Categ,Run,CheckTime,StartTime,FinishTime,"
                                "RunTime,Place,TotalTime,TotalPlace,ChipNo,ChipUse,ChipLent,StartNo,StartSeq,"
                                "PunchesNo,RankReq,WildCard,StartReq,StartReq2,StartGroup,NoOrder,NoInClass,Id_Line,"
                                "Points,TotalPoints,Mistakes,TotalMistakes"
                             << "id_primary,Id_Run,StageNoChipNo,CatRes,Start" << "Id_Run";
        QTest::newRow("SPLIT") << "SPLIT" << "Id_Run,ContNo,Id_Split,AbsTime,SplitTime,PlaceInPart,PlaceOnCont"
                               << "id_primary,Id_Split" << "Id_Split";
        QTest::newRow("PUNCH") << "PUNCH" << "StageNo,ChipNo,ChipUse,PunchNo,Id_Punch,PunchTime,ContCode"
                               << "id_primary,Id_Punch" << "Id_Punch";
        QTest::newRow("TEAM") << "TEAM"
                              << "Id_Team,StageNo,Id_Categ,NoInCateg,Id_Club,TeamName,TeamNo,VariantNo,TotalTime,"
                                 "TotalPlace,StartFee,FeeType,NoOrder,FinLeg"
                              << "id_primary,StageCatNo" << "id_primary";
        QTest::newRow("CLUB") << "CLUB"
                              << "Id_Club,ShortName,Name,Country,Payment,Paid,Count,EntryFee,CardFee,CardNo,Penalty,"
                                 "Fee1,Fee2,Fee3,Fee4,Fee5,Fee6,Fee7,Fee8,Fee9,Fee10,AddrName,AddrStreet,AddrTown,"
                                 "AddrZip,AddrCountry,AddrEmail"
                              << "id_primary,ShortName" << "id_primary";
        QTest::newRow("FINISH") << "FINISH" << "Id_FinishQ,StageNo,FinishNo,NoInQueue,FinishTime,Id_Comp,Id_Run,Status"
                                << "id_primary,StaFinNo" << "id_primary";
    }
    void schemaHasEveryFieldAndIndex()
    {
        QFETCH(QString, table);
        QFETCH(QString, fields);
        QFETCH(QString, indexes);
        QFETCH(QString, onRowId);
        QStringList names;
        for (const db::TDbColumnInfo &c : m_db->Backend().columns(table))
            names << c.name;
        // Compares the order of the columns as well as their names, so a new field has to be
        // entered above at its place in the table.
        QCOMPARE(Joined(names), fields);
        QStringList made;
        for (const db::TDbIndexInfo &ix : m_db->Backend().indexes(table))
            made << ix.name;
        // The backend is expected not to list the index on the row ID, so its name is added by
        // hand; were it listed, it would appear twice and the comparison would fail. Both lists
        // are sorted because the order of indexes does not count.
        made << onRowId;
        made.sort();
        QStringList wanted = indexes.split(',');
        wanted.sort();
        QCOMPARE(made, wanted);
    }

    void keys()
    {
        // The parts sit side by side as decimal digits: 2 * 10^10 + 15 * 10^6 + 3 * 10^5 + 407.
        // Sorting by the number therefore sorts by stage, team, leg and competitor.
        QCOMPARE(RunKey(2, 15, 3, 407), 20015300407LL);
        // 1 * 10^12 + 345 * 10^4 + 0 * 10^3 + 12, which leaves three digits for the punch number
        // and one for the card use.
        QCOMPARE(PunchKey(1, 345, 0, 12), 1000003450012LL);
        QCOMPARE(PunchKey(9, 99999999, 9, 255), 9999999999255LL); // 8-digit cards keep the stage apart
        // 12 * 100 + 7; the stage 3 leaves no trace in the result.
        QCOMPARE(SplitKey(3, 12, 7), 1207LL);
        // 2 * 10^6 + 1 * 10^5 + 37, with nothing added for the 0 in third place.
        QCOMPARE(FinishQueueKey(2, 1, 0, 37), 2100037);
    }

    // Every transferred field of a run survives a post and a read.
    void runRoundTrip()
    {
        ClearRunRecord();
        SetU16(RunBuf, RunField::CompetitorId, 407);
        SetU16(RunBuf, RunField::Stage, 2);
        SetU16(RunBuf, RunField::ClassId, 9);
        SetU16(RunBuf, RunField::TeamId, 15);
        SetU8(RunBuf, RunField::Leg, 3);
        SetU8(RunBuf, RunField::Runs, 0);
        WritePackedTime(RunBuf, RunField::CheckTime, {9, 59, 0});
        WritePackedTime(RunBuf, RunField::StartTime, {10, 1, 0});
        SetI32(RunBuf, RunField::StartSeq, 4);
        SetI32(RunBuf, RunField::StartReq, 5);
        SetI32(RunBuf, RunField::StartReq2, 6);
        // Minutes run on past the hour, so 65 has to survive as it is.
        WritePackedTime(RunBuf, RunField::FinishTime, {65, 30, 25});
        // A run without a valid time has its status where the minutes would be; it must come back
        // as that number and not be reckoned as a time.
        WritePackedTime(RunBuf, RunField::RunTime, {rsDisqualified, 0, 0});
        WritePackedTime(RunBuf, RunField::TotalTime, {120, 5, 9});
        SetI32(RunBuf, RunField::Place, 3);
        SetI32(RunBuf, RunField::TotalPlace, 7);
        // Each of these byte fields gets its own offset as its value, so two fields swapped on the
        // way to the table or back would show up.
        for (int off : {RunField::PunchCount, RunField::RankReq, RunField::WildCard, RunField::StartGroup})
            SetU8(RunBuf, off, quint8(off));
        SetText(RunBuf, RunField::StartNo, 8, "123");
        SetI32(RunBuf, RunField::CardNo, 2001234);
        SetU8(RunBuf, RunField::CardLent, 1);
        SetU8(RunBuf, RunField::CardUse, 2);
        SetU8(RunBuf, RunField::NotCompeting, 1);
        SetU16(RunBuf, RunField::NoInClass, 11);
        SetU16(RunBuf, RunField::Line, 12);
        // 1.5 and 2.5 have exact binary forms, so the comparison of bytes below is not upset by
        // rounding.
        SetFloat(RunBuf, RunField::Points, 1.5f);
        SetFloat(RunBuf, RunField::TotalPoints, 2.5f);
        SetI16(RunBuf, RunField::Mistakes, -1);
        SetI16(RunBuf, RunField::TotalMistakes, 4);
        AppendRecord(rkRun);
        const qint32 id = CurrentRecordNo(rkRun) - 1;
        QVERIFY(id > 0);
        // The loaded record carries its row ID, so the ID goes into the buffer before the copy is
        // taken; otherwise the two would differ in those bytes alone.
        SetRecordId(rkRun, id);
        // QByteArray copies the bytes here, as ClearRunRecord wipes the buffer next. The whole
        // record is compared, so fields that are not set above have to come back as ClearRunRecord
        // left them.
        const QByteArray sent(reinterpret_cast<const char *>(RunBuf), RunBufSize);
        ClearRunRecord();
        QVERIFY(LoadRecord(rkRun, id));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(RunBuf), RunBufSize).toHex(), sent.toHex());
        // A start number that is no number is posted as 0 and read back empty.
        SetText(RunBuf, RunField::StartNo, 8, "x");
        WriteRecordInPlace(rkRun);
        QCOMPARE(RunTable.AsInteger("StartNo"), 0);
        QVERIFY(LoadRecord(rkRun, id));
        QCOMPARE(GetText(RunBuf, RunField::StartNo, 8), QString());
    }

    // A start number is a number text in the record and a number in the
    // table: plain decimals are read without the locale's parser, anything
    // else through the full conversion; both post the same number.
    void startNumberTextsPostAsNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::newRow("digits") << "123" << qint64(123);
        QTest::newRow("blanks around") << " 45 " << qint64(45);
        QTest::newRow("minus") << "-7" << qint64(-7);
        QTest::newRow("leading zeros") << "007" << qint64(7);
        QTest::newRow("plus sign") << "+8" << qint64(8);
        QTest::newRow("decimals rounded") << "1.6" << qint64(2);
        QTest::newRow("blank inside") << "12 3" << qint64(0);
        QTest::newRow("minus alone") << "-" << qint64(0);
        // Eight digits fill the whole width of the field.
        QTest::newRow("largest kept") << "20000000" << qint64(20000000);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("no number") << "x1" << qint64(0);
    }
    void startNumberTextsPostAsNumbers()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        ClearRunRecord();
        SetU16(RunBuf, RunField::CompetitorId, 408);
        SetU16(RunBuf, RunField::Stage, 1);
        // A number is posted first, so a text that counts as 0 has to overwrite 999 and cannot
        // pass by leaving the column as it was.
        SetText(RunBuf, RunField::StartNo, 8, "999");
        AppendRecord(rkRun);
        const qint32 id = CurrentRecordNo(rkRun) - 1;
        QVERIFY(LoadRecord(rkRun, id));
        SetText(RunBuf, RunField::StartNo, 8, text);
        WriteRecordInPlace(rkRun);
        QCOMPARE(RunTable.AsInteger("StartNo"), number);
        // What is read back is the number written out again, not the text typed: " 45 " comes back
        // as 45, 007 as 7 and 1.6 as 2, while x1 posts 0 and comes back empty.
        const QString back = number == 0 ? QString() : QString::number(number);
        QVERIFY(LoadRecord(rkRun, id));
        QCOMPARE(GetText(RunBuf, RunField::StartNo, 8), back);
    }

    void runFoundByKey()
    {
        AddRun(1, 5, 1, 31);
        AddRun(1, 5, 2, 32);
        AddRun(1, 6, 2, 33);
        AddRun(1, 0, 0, 77);
        AddRun(1, 9, 1, 77);
        AddRun(2, 0, 0, 77);
        // Competitor 0 in a key with a team and leg stands for whoever runs that leg: the key
        // asked for is 10005200000, the row found has 10005200032.
        QVERIFY(FindRecord(rkRun, RunKey(1, 5, 2, 0)) > 0);
        ReadRecordInPlace(rkRun);
        QCOMPARE(GetU16(RunBuf, RunField::CompetitorId), 32);
        // Competitor 77 has three runs: alone in stage 1, on leg 1 of team 9, and alone in stage
        // 2. The zeros for team and leg must lead to the first.
        QVERIFY(FindRecord(rkRun, RunKey(1, 0, 0, 77)) > 0);
        ReadRecordInPlace(rkRun);
        QCOMPARE(GetU16(RunBuf, RunField::TeamId), 0);
        QCOMPARE(GetU16(RunBuf, RunField::Stage), 1);
        QCOMPARE(FindRecord(rkRun, RunKey(1, 0, 0, 78)), -1);
        QCOMPARE(FindRecord(rkRun, RunKey(1, 5, 3, 0)), -1); // past the team's last leg
        QCOMPARE(FindRecord(rkRun, RunKey(1, 9, 2, 0)), -1); // past the last row
        QVERIFY(LoadTeamLegRun(1, 6, 2));
        QVERIFY(!LoadRunByParts(3, 0, 0, 77));
        QCOMPARE(GetRecordId(rkRun), 0); // a miss leaves a cleared buffer

        // Row IDs are record numbers; CurrentRecordNo is one past the row's ID.
        for (int i = 0; i < 6; ++i)
            AddRun(3, 0, 0, 100 + i);
        // Six runs from above and six from the loop make twelve rows. Standing on the last gives
        // 13, and asking for a thirteenth row gives -1.
        QVERIFY(GotoRecord(rkRun, 12));
        QCOMPARE(CurrentRecordNo(rkRun), 13);
        QCOMPARE(NthRecord(rkRun, 12) > 0, true);
        QCOMPARE(NthRecord(rkRun, 13), -1);
        QCOMPARE(RecordCount(rkRun), 12);
    }

    void reindexKeepsRows()
    {
        AddRun(1, 0, 0, 5, 700);
        AddRun(1, 3, 1, 6, 701);
        // Must leave the tables open, RUN on its id_primary index and the rows in place; the
        // search by card below then runs on the rebuilt indexes.
        ReindexEvent();
        for (TRecordKind kind : TableKinds)
            QVERIFY(KindTable(kind)->Active());
        QCOMPARE(RunTable.IndexName(), QString("id_primary"));
        QVERIFY(LoadRunByCard(1, 701));
        QCOMPARE(GetU16(RunBuf, RunField::CompetitorId), 6);
        QCOMPARE(RecordCount(rkRun), 2);
    }

    // The write lock of another program: journal, two silent retries after
    // 0.3 s, then the question; No hands the error on.
    void collisionRetriesThenAsks()
    {
        AddRun(1, 0, 0, 7);
        const qint32 id = CurrentRecordNo(rkRun) - 1;
        ReadRecordInPlace(rkRun);
        OtherProgram other(dbFile(), m_server);
        QVERIFY(other.hold("run", "id_run", id));
        QElapsedTimer clock;
        clock.start();
        // Throws because m_answer is still No: the third failed attempt asks, and the refusal
        // hands the engine's error to the caller.
        QVERIFY_THROWS_EXCEPTION(db::EDbError, WriteRecordInPlace(rkRun));
        QVERIFY(clock.elapsed() >= 850);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.at(0), QString("Record Run.db ID=%1 can not be modified. The other user modify it. Try it again?").arg(id));
        QFile journal(m_folders->userFolder() + "/COLISION.LOG");
        QVERIFY(journal.open(QIODevice::ReadOnly));
        // One line for each failed attempt. Splitting at the line feed leaves the carriage return
        // at the end of each line, which is why the tail below includes it, and an empty fourth
        // part after the last line.
        const QList<QByteArray> lines = journal.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // three lines and the end
        for (int i = 0; i < 3; ++i) {
            const QByteArray tail = QString(" Run.db ID=%1\r").arg(id).toLatin1();
            QVERIFY2(lines.at(i).endsWith(tail), lines.at(i));
            QVERIFY(lines.at(i).size() - tail.size() >= 18); // the time is filled out to 18
        }
        // No post has succeeded since, so the count stands; the next collision is beyond the
        // silent ones and asks at once.
        QCOMPARE(RunCollisions, 3);

        // From now on every collision asks; Yes retries, and a post resets
        // only the counter of its own table.
        m_answer = mrYes;
        // Releases the row while the question is open, so the retry after Yes goes through. The
        // one message added below shows that there was no second question.
        m_onQuestion = [&] { other.exec("COMMIT"); }; // the other user is done meanwhile
        // A mark in another table's counter: the run's post must leave it alone, and the split's
        // post must clear it.
        SplitCollisions = 1;
        SetU8(RunBuf, RunField::Leg, 0);
        WriteRecordInPlace(rkRun);
        QCOMPARE(RunCollisions, 0);
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(SplitCollisions, 1);
        StoreSplitTime(1, id, 1, 1.0, 1.0);
        QCOMPARE(SplitCollisions, 0);
    }

    // In network mode a collision is reported after a short wait for the
    // lock, not after the engine's long one: the first two are retried, the
    // third asks.
    void collisionAsksSoonInNetworkMode()
    {
        shareDatabase();
        AddRun(1, 0, 0, 7);
        ReadRecordInPlace(rkRun);
        OtherProgram other(dbFile(), m_server);
        QVERIFY(other.hold("run", "id_run", GetRecordId(rkRun)));
        int waitedMs = 0;
        // Adds up the waits that the database layer reports, so the check does not depend on how
        // fast the machine is.
        test::TScopedPort onLockWait(PlatformPorts.OnLockWait, [&](int ms) { waitedMs += ms; });
        QVERIFY_THROWS_EXCEPTION(db::EDbError, WriteRecordInPlace(rkRun));
        QCOMPARE(RunCollisions, 3);
        QCOMPARE(m_messages.size(), 1);
        // Three attempts of at most 100 ms each; more than 0 shows that the short wait took place
        // at all.
        QVERIFY2(waitedMs > 0 && waitedMs <= 3 * 100, qPrintable(QString::number(waitedMs)));
        // Frees the lock before cleanup closes the tables.
        QVERIFY(other.exec("ROLLBACK"));
    }

    // Two programs change one row: each post writes only what its program
    // changed, over the row as it is now.
    void postsKeepTheOtherProgramsFields()
    {
        shareDatabase();
        AddRun(1, 0, 0, 7);
        const qint32 id = CurrentRecordNo(rkRun) - 1;
        // This read is what the later post is measured against: a field counts as changed when the
        // buffer differs from it.
        QVERIFY(LoadRecordInPlace(rkRun, id));
        const pid_t other = startOtherProgram([id] {
            if (!LoadRecordInPlace(rkRun, id))
                throw 1;
            WritePackedTime(RunBuf, RunField::FinishTime, TPackedTime{65, 30, 0});
            // Both programs enter the same card number, so a field changed on both sides is
            // covered too and must end as 4711.
            SetI32(RunBuf, RunField::CardNo, 4711);
            WriteRecordInPlace(rkRun);
        });
        QVERIFY(ended(other));
        // This buffer was read before the other program wrote.
        WritePackedTime(RunBuf, RunField::StartTime, TPackedTime{5, 0, 0});
        SetI32(RunBuf, RunField::CardNo, 4711);
        // The finish time in this buffer is still the one from before the child's write. Posting
        // the whole record would wipe out 65:30; leaving out unchanged fields keeps it.
        WriteRecordInPlace(rkRun);
        QVERIFY(LoadRecord(rkRun, id));
        QCOMPARE(PackedTimeToReal(ReadPackedTime(RunBuf, RunField::StartTime)), 5.0);
        // As a real number a time has its minutes before the point and its seconds as hundredths,
        // so 65 minutes 30 seconds is 65.30.
        QCOMPARE(PackedTimeToReal(ReadPackedTime(RunBuf, RunField::FinishTime)), 65.30);
        QCOMPARE(GetI32(RunBuf, RunField::CardNo), 4711);
        QCOMPARE(GetU16(RunBuf, RunField::CompetitorId), 7);
    }

    // A run kept from an earlier read, edited and written over its row
    // without reading it again: what another program wrote since stays, and
    // a row that is gone takes nothing.
    void writeOverAReadCopyKeepsTheOtherProgramsFields()
    {
        shareDatabase();
        AddRun(1, 0, 0, 7);
        const qint32 id = CurrentRecordNo(rkRun) - 1;
        QVERIFY(LoadRecordInPlace(rkRun, id));
        // A copy of the record before any edit. WriteRecordOver takes it as the earlier state,
        // which tells the edited start time from a finish time that is merely out of date.
        const QByteArray asRead(reinterpret_cast<const char *>(RunBuf), RunBufSize);
        const pid_t other = startOtherProgram([id] {
            if (!LoadRecordInPlace(rkRun, id))
                throw 1;
            WritePackedTime(RunBuf, RunField::FinishTime, TPackedTime{65, 30, 0});
            WriteRecordInPlace(rkRun);
        });
        QVERIFY(ended(other));
        {
            // The inner block ends the batch before the rows are counted and read back.
            const TRecordWriteBatch batch;
            WritePackedTime(RunBuf, RunField::StartTime, TPackedTime{5, 0, 0});
            QVERIFY(WriteRecordOver(rkRun, id, reinterpret_cast<const quint8 *>(asRead.constData())));
            // No row has this ID. The call has to say so and must not add a row, as the count of 1
            // below confirms.
            QVERIFY(!WriteRecordOver(rkRun, id + 1, reinterpret_cast<const quint8 *>(asRead.constData())));
        }
        QCOMPARE(RunTable.RecordCount(), 1);
        QVERIFY(LoadRecord(rkRun, id));
        QCOMPARE(PackedTimeToReal(ReadPackedTime(RunBuf, RunField::StartTime)), 5.0);
        QCOMPARE(PackedTimeToReal(ReadPackedTime(RunBuf, RunField::FinishTime)), 65.30);
        QCOMPARE(GetU16(RunBuf, RunField::CompetitorId), 7);
    }

    // Two programs book 1,000 entries each into one club at the same time:
    // every booking counts.
    void bookingsOfTwoProgramsAllCount()
    {
        // Added before the child is started, so both programs find the club as record 1.
        QVERIFY(AddClub("ABC"));
        shareDatabase();
        constexpr int Bookings = 1000;
        const auto book = [] {
            // Books to club 1 from no club: one entry of 100 and one card fee of 20. Each booking
            // adds to sums already in the row, so two programs starting from the same old sum
            // would lose one of the two.
            for (int i = 0; i < Bookings; ++i)
                TransferClubFees(1, 0, 20, 100);
        };
        const pid_t other = startOtherProgram(book);
        // Checked before this program books, so a failed fork ends the case here and does not show
        // up as missing bookings.
        QVERIFY(other > 0);
        book();
        QVERIFY(ended(other));
        QVERIFY(LoadRecord(rkClub, 1));
        // 2 * 1000 bookings give 2000 entries and 2000 cards, 200,000 in entry fees and in
        // payments, and 40,000 in card fees. The payment follows the entry fee only.
        QCOMPARE(GetI32(ClubBuf, ClubField::EntryCount), 2 * Bookings);
        QCOMPARE(GetU16(ClubBuf, ClubField::CardCount), 2 * Bookings);
        QCOMPARE(GetDouble(ClubBuf, ClubField::EntryFee), 2 * Bookings * 100.0);
        QCOMPARE(GetDouble(ClubBuf, ClubField::Payment), 2 * Bookings * 100.0);
        QCOMPARE(GetDouble(ClubBuf, ClubField::CardFee), 2 * Bookings * 20.0);
    }

    void clubShortNameIsData()
    {
        // Pasted into a statement, this name would end the text at its quote and drop the RUN
        // table. It has to travel as a value, so it can be stored, found again and shown, cut to
        // its first ten characters.
        const QString evil = "x'); DROP TABLE RUN;--";
        QVERIFY(AddClub(evil));
        const qint32 id = FindClubByShortName(evil);
        QVERIFY(id > 0);
        QCOMPARE(ClubShortNameText(id), evil.left(10));
        QVERIFY(m_db->Backend().tableExists("RUN"));
        QCOMPARE(m_db->Backend().checkDatabase(), QString());
    }

    void clubs()
    {
        // NoClubId shows as dashes, while 0 gives an empty text.
        QCOMPARE(ClubShortNameText(NoClubId), QString("---"));
        QCOMPARE(ClubShortNameText(0), QString());
        QVERIFY(AddClub("ABC"));
        QVERIFY(AddClub("Čáp"));
        QVERIFY(!AddClub("abc")); // short names are compared regardless of case
        QCOMPARE(m_messages, QStringList{"Club short name abc already exists"});
        // The case-blind comparison covers accented letters too. The refused abc has left no club,
        // so this one is still record 2.
        QCOMPARE(FindClubByShortName("ČÁP"), 2);
        QCOMPARE(ClubNameText(-1), QString());

        // Fees move from one account to another; 0 and 10000 have none.
        TransferClubFees(1, 0, 20, 100);
        TransferClubFees(2, 1, 20, 100);
        TransferClubFees(0, 2, 0, 50);
        TransferClubFees(NoClubId, 1, 0, 0);
        QVERIFY(LoadRecord(rkClub, 1));
        QCOMPARE(GetDouble(ClubBuf, ClubField::EntryFee), 0.0);
        QCOMPARE(GetI32(ClubBuf, ClubField::EntryCount), -1);
        QVERIFY(LoadRecord(rkClub, 2));
        QCOMPARE(GetDouble(ClubBuf, ClubField::EntryFee), 50.0);
        QCOMPARE(GetDouble(ClubBuf, ClubField::Payment), 50.0);
        QCOMPARE(GetDouble(ClubBuf, ClubField::CardFee), 20.0);
        QCOMPARE(GetU16(ClubBuf, ClubField::CardCount), 1);
        QCOMPARE(GetI32(ClubBuf, ClubField::EntryCount), 0);

        // The table's address fields are wider than the record's.
        OtherProgram other(dbFile(), m_server);
        QVERIFY(other.exec("UPDATE CLUB SET AddrName = '1234567890123456789012345' WHERE Id_Club = 1"));
        QVERIFY(LoadRecord(rkClub, 1));
        QCOMPARE(GetText(ClubBuf, ClubField::AddrName, 22), QString("1234567890123456789012"));
        // The field takes 23 bytes for its 22 characters, so offset 23 is the first byte after it.
        QCOMPARE(GetU8(ClubBuf, ClubField::AddrName + 23), 0); // nothing spills into the next field
    }

    void clubFromArchive()
    {
        const QString csv = m_folders->root() + "/CLUBS.CSV";
        VeskConfig.ClubArchiveFile = csv;
        // The archive is searched for short names of the length set in the event record, here
        // three letters as in ABC.
        SetU8(EventBuf, EventField::EventClubShortNameLength, 3);
        QVERIFY(!ImportClubFromCsv("ABC", false));
        QCOMPARE(m_messages, QStringList{"File " + csv + " not found"});
        // The failed import leaves a file at the configured path, which the case then fills.
        QVERIFY(QFile::exists(csv));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The columns are short name, name, contact, street, postcode, town, e-mail and country.
        // The short first line has to be passed over, and the blanks around the club's name are
        // dropped on reading.
        f.write(ToCodePage("XYZ;Other\r\nABC; Klub Abeceda ;Adresát s příliš dlouhým jménem;Ulice 1;12345678901234;"
                           "Město;a@b.cz;SVK\r\n"));
        f.close();
        ClearClubRecord();
        SetText(ClubBuf, ClubField::Name, 40, "Kept");
        // With false only empty fields are filled, so the name entered before stays and the
        // address comes in, cut to the widths of the record: 22 characters for the contact, 11 for
        // the postcode.
        QVERIFY(ImportClubFromCsv("ABC", false));
        QCOMPARE(GetText(ClubBuf, ClubField::Name, 40), QString("Kept"));
        QCOMPARE(GetText(ClubBuf, ClubField::AddrName, 22), QString("Adresát s příliš dlouh"));
        QCOMPARE(GetText(ClubBuf, ClubField::AddrZip, 11), QString("12345678901"));
        QCOMPARE(GetText(ClubBuf, ClubField::AddrTown, 20), QString("Město"));
        QCOMPARE(GetText(ClubBuf, ClubField::Country, 3), QString("CZE")); // the default is no empty field
        // With true the archive's values replace what is there, including the default country.
        QVERIFY(ImportClubFromCsv("ABC", true));
        QCOMPARE(GetText(ClubBuf, ClubField::Name, 40), QString("Klub Abeceda"));
        QCOMPARE(GetText(ClubBuf, ClubField::Country, 3), QString("SVK"));
        QVERIFY(!ImportClubFromCsv("QQQ", true));
        // The setting is global and would go on naming a file that disappears with this case's
        // folders.
        VeskConfig.ClubArchiveFile.clear();
    }

    void finishQueue()
    {
        // The entries below are appended without a stage of their own and are then looked up under
        // stage 2, so the current stage has to be set first.
        CurrentStage = 2;
        QCOMPARE(CountFinishQueueEntries(2, 1, 0), 0);
        QVERIFY(!FindFinishQueueEntry(2, 1, 0, 37));
        // A miss leaves a cleared entry that already carries the stage and finish asked for, and
        // no time.
        QCOMPARE(GetU16(FinishQueueBuf, FinishQueueField::Stage), 2);
        QCOMPARE(GetU8(FinishQueueBuf, FinishQueueField::FinishNo), 1);
        QVERIFY(IsNoTime(ReadPackedTime(FinishQueueBuf, FinishQueueField::Time)));
        for (int pos : {37, 38}) {
            ClearFinishQueueRecord();
            SetU16(FinishQueueBuf, FinishQueueField::Position, quint16(pos));
            WritePackedTime(FinishQueueBuf, FinishQueueField::Time, {55, 1, 2});
            AppendRecord(rkFinishQueue);
            // Positions 37 and 38 become rows 1 and 2.
            QCOMPARE(GetHeaderRecordNo(FinishQueueBuf), pos - 36); // the row's number is filled in
        }
        QCOMPARE(CountFinishQueueEntries(2, 1, 0), 2);
        QCOMPARE(CountFinishQueueEntries(2, 1, 1), 0);
        QVERIFY(FindFinishQueueEntry(2, 1, 0, 38));
        QCOMPARE(GetHeaderRecordNo(FinishQueueBuf), 2);
        QCOMPARE(FinishTable.IndexName(), QString("id_primary"));
        // Goes to the entry for position 38, which the search above left both in the buffer and as
        // the table's current row.
        SetI32(FinishQueueBuf, FinishQueueField::RunId, 5);
        WriteRecordInPlace(rkFinishQueue);
        QVERIFY(LoadRecord(rkFinishQueue, 2));
        QCOMPARE(GetI32(FinishQueueBuf, FinishQueueField::RunId), 5);
        QCOMPARE(ReadPackedTime(FinishQueueBuf, FinishQueueField::Time), (TPackedTime{55, 1, 2}));

        // A run's entry in a queue, through the queue's index: of two the
        // first by its ID, as a walk of the table finds it.
        for (const auto &[position, run] : {std::pair{5, 7}, {3, 7}, {4, 8}}) {
            // These become rows 3, 4 and 5. Status 1 keeps them apart from the two entries above,
            // which have status 0.
            ClearFinishQueueRecord();
            FinishQueueBuf[FinishQueueField::Status] = 1;
            SetU16(FinishQueueBuf, FinishQueueField::Position, quint16(position));
            SetI32(FinishQueueBuf, FinishQueueField::RunId, run);
            AppendRecord(rkFinishQueue);
        }
        // Run 7 is in row 3 at position 5 and in row 4 at position 3. The lower row ID wins, not
        // the lower position.
        QVERIFY(FindQueuedRun(2, 1, 1, 7));
        QCOMPARE(GetU16(FinishQueueBuf, FinishQueueField::Position), 5);
        QVERIFY(FindQueuedRun(2, 1, 1, 8));
        QCOMPARE(GetU16(FinishQueueBuf, FinishQueueField::Position), 4);
        // Each of these four misses differs from an existing entry in one part: status, finish
        // number, stage, run.
        QVERIFY(!FindQueuedRun(2, 1, 0, 7));
        QVERIFY(!FindQueuedRun(2, 2, 1, 7));
        QVERIFY(!FindQueuedRun(1, 1, 1, 7));
        QVERIFY(!FindQueuedRun(2, 1, 1, 9));
        QCOMPARE(FinishTable.IndexName(), QString("id_primary"));

        // As a card does: in its batch the row it appended is found, and a
        // write in place goes to the row found, not to the one read last.
        {
            const TRecordWriteBatch card(TWriteBatchKind::Whole);
            ClearFinishQueueRecord();
            FinishQueueBuf[FinishQueueField::Status] = 1;
            SetU16(FinishQueueBuf, FinishQueueField::Position, 6);
            SetI32(FinishQueueBuf, FinishQueueField::RunId, 9);
            AppendRecord(rkFinishQueue);
            // The searches jump about on purpose: position 4, then the new row of run 9, then run
            // 7. The time written afterwards belongs to run 7's entry at position 5 and must not
            // land on one of the others.
            QVERIFY(FindFinishQueueEntry(2, 1, 1, 4));
            QVERIFY(FindQueuedRun(2, 1, 1, 9));
            QCOMPARE(GetU16(FinishQueueBuf, FinishQueueField::Position), 6);
            QVERIFY(FindQueuedRun(2, 1, 1, 7));
            WritePackedTime(FinishQueueBuf, FinishQueueField::Time, {12, 3, 4});
            WriteRecordInPlace(rkFinishQueue);
        }
        QVERIFY(FindFinishQueueEntry(2, 1, 1, 5));
        QCOMPARE(ReadPackedTime(FinishQueueBuf, FinishQueueField::Time), (TPackedTime{12, 3, 4}));
        // The other entry of run 7, at position 3, must not have received the time.
        QVERIFY(FindFinishQueueEntry(2, 1, 1, 3));
        QVERIFY(ReadPackedTime(FinishQueueBuf, FinishQueueField::Time) != (TPackedTime{12, 3, 4}));
        QVERIFY(FindQueuedRun(2, 1, 1, 9));
    }

    void punchesAndSplitsKeepStageAndWideIds()
    {
        // A punch time of 0 stands for no time and has to be read back as such.
        AddPunchRecord(2, 345, 1, 12, 31, 0);
        QVERIFY(LoadPunch(2, 345, 1, 12));
        QVERIFY(IsNoTime(ReadPackedTime(PunchBuf, PunchField::Time)));
        QCOMPARE(GetU16(PunchBuf, PunchField::ControlCode), 31);
        QVERIFY(!LoadPunch(1, 345, 0, 12));

        // Past 32767 the record layer keeps the whole row ID.
        OtherProgram other(dbFile(), m_server);
        // SQLite keeps the last ID given out in sqlite_sequence, and the server keeps it in the
        // column's sequence. Either way the next split gets 40001. The INSERT fits because no
        // split has been added to this new database yet.
        QVERIFY(other.exec("INSERT INTO sqlite_sequence (name, seq) VALUES ('SPLIT', 40000)",
                           "SELECT setval(pg_get_serial_sequence('split', 'id_split'), 40000)"));
        StoreSplitTime(1, 9, 1, 1.0, 1.0);
        StoreSplitTime(1, 9, 2, 2.0, 1.0);
        // The two splits got 40001 and 40002, and the current number is one past the last.
        QCOMPARE(CurrentRecordNo(rkSplit), 40003);
        QVERIFY(LoadRecord(rkSplit, 40001));
        QCOMPARE(GetU8(SplitBuf, SplitField::ControlNo), 1);
        QCOMPARE(GetRecordId(rkSplit), 40001);
        StoreSplitTime(1, 9, 1, 3.0, 3.0); // found and written back, not appended
        QCOMPARE(RecordCount(rkSplit), 2);
        QVERIFY(LoadSplit(1, 9, 1));
        QCOMPARE(ReadPackedTime(SplitBuf, SplitField::AbsTime).Minutes, 3);
    }

    void runByCard()
    {
        AddRun(1, 0, 0, 1, 500, 0);
        AddRun(1, 0, 0, 2, 500, 1);
        AddRun(2, 0, 0, 1, 500, 0);
        // Card 500 occurs in three runs, so both the stage and the card use have to take part in
        // the search.
        QVERIFY(LoadRunByCardUse(1, 500, 1));
        QCOMPARE(GetU16(RunBuf, RunField::CompetitorId), 2);
        QCOMPARE(RunTable.IndexName(), QString("id_primary"));
        // The table stands on the run found: writing it back changes that run.
        SetU16(RunBuf, RunField::ClassId, 4);
        WriteRecordInPlace(rkRun);
        QVERIFY(LoadRunByCard(2, 500));
        QCOMPARE(GetU16(RunBuf, RunField::Stage), 2);
        QVERIFY(LoadRunByParts(1, 0, 0, 2));
        QCOMPARE(GetU16(RunBuf, RunField::ClassId), 4);
        // A miss, too, has to put the table back on id_primary after searching by another index.
        QVERIFY(!LoadRunByCard(3, 500));
        QCOMPARE(RunTable.IndexName(), QString("id_primary"));
    }

    // Without the tables the runs are walked in their file; the stage and the
    // card use count there too.
    void runByCardInTypedFile()
    {
        // From here on the run functions work on the typed file. The flag is global, so it has to
        // be set back before the case can return.
        KindInTable[rkRun] = false;
        RecordFile(rkRun).Assign(m_folders->workFolder() + "/event.$VC");
        RecordFile(rkRun).Rewrite();
        AddRun(1, 0, 0, 1, 500, 0);
        AddRun(1, 0, 0, 2, 500, 1);
        AddRun(2, 0, 0, 3, 500, 1);
        // Results are gathered in variables and checked at the end: a failing QVERIFY or QCOMPARE
        // returns at once and would leave the file open and the kind switched off.
        const bool found = LoadRunByCardUse(2, 500, 1);
        const int competitor = GetU16(RunBuf, RunField::CompetitorId);
        const bool missed = !LoadRunByCardUse(3, 500, 0);
        const int cleared = GetRecordId(rkRun);
        RecordFile(rkRun).Close();
        KindInTable[rkRun] = true;
        QVERIFY(found);
        QCOMPARE(competitor, 3);
        QVERIFY(missed);
        QCOMPARE(cleared, 0);
    }

    void competitorLookups()
    {
        SetU16(EventBuf, EventField::StartNoType, 0);
        SetU8(EventBuf, EventField::StartNoLength, 4);
        const qint32 novak = AddCompetitor("Novák", 3, "ABC1234");
        AddCompetitor("novák", 4, "ABC1234");
        // A trailing blank does not count but letter case does: the first competitor is found, not
        // the one in lower case, and the name in capitals finds nobody.
        QVERIFY(FindCompetitorByName("Novák "));
        QCOMPARE(GetRecordId(rkCompetitor), novak);
        QVERIFY(!FindCompetitorByName("NOVÁK"));
        QCOMPARE(GetRecordId(rkCompetitor), 0);
        // Both competitors have the same code, so the club has to decide.
        QVERIFY(FindCompetitorByNatCode(4, "ABC1234"));
        QCOMPARE(GetU16(CompetitorBuf, CompetitorField::ClubId), 4);

        AddRun(1, 0, 0, novak, 0, 0, "7");
        AddRun(1, 15, 2, 300);
        AddRun(1, 0, 0, 407, 0, 0, "8");
        QVERIFY(FindRunByStartNo(1, "7"));
        // The number of the run just found, padded on the left to the four characters set as the
        // length above.
        QCOMPARE(CompetitorStartNoText(), QString("   7"));
        QVERIFY(!FindRunByStartNo(1, "99"));
        QCOMPARE(GetRecordId(rkRun), 0);
        QCOMPARE(CompetitorIdByStartNo(1, "8"), QString("407"));
        // A text with a dash is read as team and leg, a plain number as a competitor running
        // alone.
        QVERIFY(LoadRunByIdText(1, "15-2"));
        QCOMPARE(GetU16(RunBuf, RunField::CompetitorId), 300);
        QVERIFY(LoadRunByIdText(1, "407"));
        QCOMPARE(GetU16(RunBuf, RunField::TeamId), 0);
        QCOMPARE(TeamLegText(1, 0), QString("0-0"));

        // A relay number is found by the team's number in its own stage.
        for (int stage : {1, 2}) {
            // Two teams with the same number 12, one in each stage, become records 1 and 2. In
            // stage 2 the start number 12-3 therefore leads to team record 2, leg 3, and in stage
            // 3 to nothing.
            AppendNewRecord(rkTeam);
            SetU16(TeamBuf, TeamField::Stage, quint16(stage));
            SetI32(TeamBuf, TeamField::TeamNo, 12);
            WriteRecordInPlace(rkTeam);
        }
        QCOMPARE(CompetitorIdByStartNo(2, "12-3"), QString("2-3"));
        QCOMPARE(CompetitorIdByStartNo(3, "12-3"), QString());

        // -5 is a value the parsers would not give here, so it shows whether an output was
        // written. A failed ParseTeamLeg leaves it, while ParseStartNoText sets team and leg to 0
        // for a plain number.
        int team = -5, leg = -5, number = -5;
        QVERIFY(!ParseTeamLeg("12", team, leg));
        QCOMPARE(team, -5);
        QVERIFY(ParseStartNoText("12", team, leg, number));
        QCOMPARE(QList<int>({team, leg, number}), QList<int>({0, 0, 12}));

        QVERIFY(LoadCompetitor(novak, true));
        // Reads the first bytes of the start number's text as an integer; anything but 0 shows
        // that the competitor's run was loaded along with the competitor.
        QCOMPARE(GetI32(RunBuf, RunField::StartNo) != 0, true);
        QVERIFY(!LoadCompetitor(999, true));
        // The run loaded for the first competitor must not stay in the buffer when the next one is
        // missing.
        QCOMPARE(GetRecordId(rkRun), 0);
    }

    // Databases of older versions lack fields and are read as they are; a
    // table missing a field of its layout is refused.
    void olderAndBrokenRunTables()
    {
        AddRun(1, 0, 0, 5);
        // The other connection changes the table's layout, so the tables and the database are
        // closed here first and opened again only once that connection has gone.
        closeTables();
        {
            OtherProgram other(dbFile(), m_server);
            QVERIFY(other.exec("ALTER TABLE RUN DROP COLUMN StartGroup; ALTER TABLE RUN DROP COLUMN StartReq2;"
                               "ALTER TABLE RUN DROP COLUMN WildCard; ALTER TABLE RUN DROP COLUMN NoOrder;"
                               "ALTER TABLE RUN DROP COLUMN NoInClass; ALTER TABLE RUN DROP COLUMN Points;"
                               "ALTER TABLE RUN DROP COLUMN TotalPoints; ALTER TABLE RUN DROP COLUMN Mistakes;"
                               "ALTER TABLE RUN DROP COLUMN TotalMistakes;"
                               "UPDATE RUN SET Id_Line = 6"));
        }
        m_db->Open();
        openTables();
        // The layout has 32 fields, and the nine dropped above leave 23.
        QCOMPARE(RunTable.FieldCount(), 23);
        QVERIFY(LoadRecord(rkRun, 1));
        QCOMPARE(GetU16(RunBuf, RunField::Line), 6);
        // A field without a column keeps the value of a cleared record, which is 1 for the start
        // group and 0 for the line below.
        QCOMPARE(GetU8(RunBuf, RunField::StartGroup), 1);
        SetU8(RunBuf, RunField::StartGroup, 3);
        WriteRecordInPlace(rkRun); // fields the table lacks are left out
        closeTables();
        {
            OtherProgram other(dbFile(), m_server);
            QVERIFY(other.exec("ALTER TABLE RUN DROP COLUMN Id_Line"));
        }
        m_db->Open();
        openTables();
        QCOMPARE(RunTable.FieldCount(), 22);
        QVERIFY(LoadRecord(rkRun, 1));
        QCOMPARE(GetU16(RunBuf, RunField::Line), 0);
        closeTables();
        {
            OtherProgram other(dbFile(), m_server);
            // Unlike the columns dropped before, Place is one the layout insists on.
            QVERIFY(other.exec("ALTER TABLE RUN DROP COLUMN Place"));
        }
        m_db->Open();
        try {
            // Opens RUN alone, as the refusal is expected at this point and has to name the
            // missing field in its message.
            RunTable.Open();
            QFAIL("a RUN table without Place was opened");
        } catch (const db::EDbError &e) {
            QVERIFY2(e.message().contains("missing: Place"), qPrintable(e.message()));
        }
    }
};
VESK_TEST(TestTables)

class TestTablesOnServer : public TestTables {
    Q_OBJECT
public:
    // Set in the constructor, so it is in force when the first init looks for a server. Where none
    // is given, init skips each case.
    TestTablesOnServer() { m_onServer = true; }
};
VESK_TEST(TestTablesOnServer)
#include "tst_Tables.moc"
