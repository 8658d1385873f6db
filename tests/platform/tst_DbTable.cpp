#include "TestMain.h"
#include "platform/db/DbCollation.h"
#include "platform/db/DbTable.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk::db;

namespace {

TDbTableDef PeopleDef()
{
    TDbTableDef d;
    d.name = QStringLiteral("PEOPLE");
    d.fields = {{"Grp", TFieldType::SmallInt, 0, false},
                {"Id", TFieldType::AutoInc, 0, true},
                {"Name", TFieldType::String, 10, false},
                {"Score", TFieldType::Float, 0, false}};
    d.indexes = {{"id_primary", {"Id"}, true, false}, {"GrpName", {"Grp", "Name"}, false, true}};
    d.olderLayouts = {{"Grp", "Id", "Name"}};
    return d;
}

// A connection of its own to the file, like another program's.
sqlite3 *OpenRaw(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_create_collation(db, CzechNoCaseCollation, SQLITE_UTF8, nullptr,
                             [](void *, int la, const void *a, int lb, const void *b) {
                                 return CompareCzechNoCase(static_cast<const char *>(a), la,
                                                           static_cast<const char *>(b), lb);
                             });
    return db;
}

// Runs SQL on the file through a connection of its own, like another program.
void RawExec(const QString &file, const char *sql)
{
    sqlite3 *db = OpenRaw(file);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    const QString why = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(why));
}

// The first column of the rows of a query, through a connection of its own.
QStringList RawNames(const QString &file, const char *sql)
{
    sqlite3 *db = OpenRaw(file);
    QStringList names;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return names;
}

} // namespace

class TestDbTable : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString file(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    void makeDb(TDbDatabase &db, TDbTable &t, const QString &fileName)
    {
        db.SetFileName(fileName);
        db.CreateDatabase();
        t.SetDatabaseName(db.DatabaseName());
        t.Definition() = PeopleDef();
        t.CreateTable();
        t.Open();
    }
    static void add(TDbTable &t, int grp, const QString &name)
    {
        t.Append();
        t.SetValue("Grp", grp);
        t.SetValue("Name", name);
        t.Post();
    }
    static QStringList walk(TDbTable &t)
    {
        QStringList names;
        for (t.First(); !t.Eof(); t.Next())
            names << t.AsString("Name");
        return names;
    }

private slots:
    void czechOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("case ignored") << "Novák" << "NOVÁK" << 0;
        QTest::newRow("č after c") << "cz" << "čа" << -1;
        QTest::newRow("č before d") << "Čech" << "Dvořák" << -1;
        QTest::newRow("ch after h") << "hz" << "cha" << -1;
        QTest::newRow("ch before i") << "Chalupa" << "Ivan" << -1;
        QTest::newRow("ř after r") << "Rz" << "Řa" << -1;
        QTest::newRow("š after s") << "Sz" << "ša" << -1;
        QTest::newRow("ž after z") << "Zz" << "ža" << -1;
        QTest::newRow("á with a") << "Ábel" << "Adam" << -1;
        QTest::newRow("á only ties") << "Abel" << "Ábel" << -1;
        QTest::newRow("ů only ties") << "Ůzel" << "Uzel" << 1;
        QTest::newRow("prefix first") << "Nov" << "Novák" << -1;
        QTest::newRow("digits before letters") << "9" << "a" << -1;
    }
    void czechOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int r = CompareCzechNoCase(a, b);
        QCOMPARE((r > 0) - (r < 0), sign);
        const int back = CompareCzechNoCase(b, a);
        QCOMPARE((back > 0) - (back < 0), -sign);
    }

    void editCollidesWithOtherWriter()
    {
        TDbDatabase db("t_lock");
        TDbTable t;
        makeDb(db, t, file("lock.db"));
        add(t, 1, "Anna");
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file("lock.db")).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(db.ClientCount(), 1); // a bare connection is no client of ours
        int calls = 0;
        t.OnEditError = [&](TDbTable &table, const EDbError &e) {
            ++calls;
            [&] { QCOMPARE(e.kind(), TDbErrorKind::Locked); QCOMPARE(table.RowId(), 1); }();
            if (calls == 2)
                sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            return TDataAction::daRetry;
        };
        t.Edit();
        QCOMPARE(calls, 2);
        t.SetValue("Score", 1.5);
        t.Post();
        QCOMPARE(t.AsFloat("Score"), 1.5);

        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        t.OnEditError = [](TDbTable &, const EDbError &) { return TDataAction::daFail; };
        QVERIFY_THROWS_EXCEPTION(EDbError, t.Edit());
        QCOMPARE(t.State(), TDbState::Browse);
        QVERIFY_THROWS_EXCEPTION(EDbError, add(t, 2, "Bob")); // an append collides too
        t.Cancel();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(t.RecordCount(), 1);
    }

    // A batch writes nothing until its end, then everything in one
    // transaction, through the collision handling of a changed table; it
    // reads its own changes meanwhile. IDs of appended rows come at once,
    // and those it did not use are given again.
    void batchWritesOnceAtItsEnd()
    {
        TDbDatabase db("t_batch");
        TDbTable t;
        makeDb(db, t, file("batch.db"));
        add(t, 1, "Anna");
        add(t, 1, "Bob");
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file("batch.db")).constData(), &other), SQLITE_OK);
        const auto committed = [&] {
            QStringList names;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(other, "SELECT Name || ':' || Score FROM PEOPLE ORDER BY Id", -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            return names;
        };
        int calls = 0;
        t.OnEditError = [&](TDbTable &, const EDbError &) {
            if (++calls == 1)
                sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            return TDataAction::daRetry;
        };
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        db.BeginBatch();
        t.First();
        t.Edit(); // no lock taken: the other program keeps writing
        t.SetValue("Score", 2.5);
        t.Post();
        QCOMPARE(calls, 0);
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        add(t, 2, "Cyril");
        QCOMPARE(t.RowId(), 3);
        t.First();
        t.Next();
        QCOMPARE(t.AsString("Name"), QStringLiteral("Bob"));
        t.Edit(); // an edit given up changes nothing
        t.SetValue("Score", 9.0);
        t.Cancel();
        t.Delete();
        QCOMPARE(t.AsString("Name"), QStringLiteral("Cyril"));
        db.BeginBatch(); // nested: only the outermost end writes
        add(t, 2, "Dana");
        db.EndBatch();
        QCOMPARE(walk(t), QStringList({"Anna", "Cyril", "Dana"}));
        t.First();
        QCOMPARE(t.AsFloat("Score"), 2.5);
        QVERIFY(!db.Backend().inWrite());
        QCOMPARE(committed(), QStringList({"Anna:0.0", "Bob:0.0"}));
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        db.EndBatch();
        QCOMPARE(calls, 1);
        QVERIFY(!db.Backend().inWrite());
        QCOMPARE(committed(), QStringList({"Anna:2.5", "Cyril:0.0", "Dana:0.0"}));
        add(t, 3, "Eva");
        QCOMPARE(t.RowId(), 5);
        sqlite3_close(other);
    }

    // A batch on a table read whole goes to rows by ID with the active
    // index kept, and sets number fields of rows by ID without going to
    // them; what it cannot do that way it refuses, setting nothing.
    void batchReachesRowsReadWholeById()
    {
        TDbDatabase db("t_byid");
        TDbTable t;
        makeDb(db, t, file("byid.db"));
        for (const char *name : {"Dana", "Bob", "Anna", "Cyril"})
            add(t, 1, name);
        const int grp = t.FieldIndex(QLatin1StringView("Grp"));
        const int score = t.FieldIndex(QLatin1StringView("Score"));
        const int grpField[] = {grp};
        const qint64 two[] = {2};
        QVERIFY(!t.LoadWhole()); // outside a pass nothing is read
        QVERIFY(!t.GotoReadWholeId(2));
        db.BeginReadPass();
        QVERIFY(t.LoadWhole());
        QVERIFY(!t.SetIntsOfId(2, grpField, two)); // a pass is no batch
        db.EndReadPass();

        db.BeginBatch();
        t.SetIndexName(QStringLiteral("GrpName"));
        QVERIFY(t.LoadWhole());
        QVERIFY(t.GotoReadWholeId(2));
        QCOMPARE(t.AsString("Name"), QStringLiteral("Bob"));
        QCOMPARE(t.IndexName(), QStringLiteral("GrpName"));
        t.Next(); // on from Bob in the order of names
        QCOMPARE(t.AsString("Name"), QStringLiteral("Cyril"));
        QVERIFY(!t.GotoReadWholeId(99));
        QCOMPARE(t.AsString("Name"), QStringLiteral("Cyril"));

        // Bob moves to group 2, behind the others; the cursor stays on Cyril.
        QVERIFY(t.SetIntsOfId(2, grpField, two));
        QCOMPARE(t.AsString("Name"), QStringLiteral("Cyril"));
        QVERIFY(t.SetIntsOfId(4, grpField, two)); // the cursor's own row reads as it is now
        QCOMPARE(t.AsInteger("Grp"), 2);
        const int scoreField[] = {score};
        QVERIFY(!t.SetIntsOfId(1, scoreField, two)); // no whole number
        QVERIFY(!t.SetIntsOfId(99, grpField, two));
        QCOMPARE(walk(t), QStringList({"Anna", "Dana", "Bob", "Cyril"}));
        QCOMPARE(RawNames(file("byid.db"), "SELECT Name FROM PEOPLE WHERE Grp = 2"), QStringList());
        db.EndBatch();
        QCOMPARE(RawNames(file("byid.db"), "SELECT Name FROM PEOPLE WHERE Grp = 2 ORDER BY Id"),
                 QStringList({"Bob", "Cyril"}));
    }

    // On a file shared by several computers a pass that has read a table
    // whole holds no lock while it answers from memory: another computer
    // commits meanwhile, and the pass goes on reading the state it read.
    void networkPassLetsOthersWrite()
    {
        TDbDatabase db("t_lan");
        db.SetMultiUser(true);
        TDbTable t;
        makeDb(db, t, file("lan.db"));
        for (const char *name : {"Anna", "Bob", "Cyril"})
            add(t, 1, name);
        sqlite3 *other = OpenRaw(file("lan.db"));
        const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
        db.BeginReadPass();
        t.First(); // a small table walked from its start is read whole
        QVERIFY(t.ReadWhole());
        QCOMPARE(sqlite3_exec(other, "UPDATE PEOPLE SET Name = 'Anny' WHERE Id = 1", nullptr, nullptr, nullptr), SQLITE_OK);
        QVERIFY(t.FindKey({1}));
        QCOMPARE(t.AsString("Name"), QStringLiteral("Anna"));
        db.EndReadPass();
        QVERIFY(t.FindKey({1}));
        QCOMPARE(t.AsString("Name"), QStringLiteral("Anny"));
    }

    // A read pass walks a table many rows at a time; a change of its own
    // is seen at once and committed at once, one of another program from the
    // next pass on.
    void readPassReadsAheadAndSeesChanges()
    {
        TDbDatabase db("t_readpass");
        TDbTable t;
        makeDb(db, t, file("readpass.db"));
        constexpr int Rows = TDbDatabase::ReadAheadRows * 2 + 50;
        db.BeginBatch();
        for (int i = 0; i < Rows; ++i)
            add(t, 1, QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')));
        db.EndBatch();
        TDbTable other;
        other.SetDatabaseName(db.DatabaseName());
        other.Definition() = PeopleDef();
        other.Open();
        const auto rawName = [&](int id) {
            QString name;
            db.Backend().query(QStringLiteral("SELECT Name FROM PEOPLE WHERE Id = ?"), {id},
                               [&](const QVariantList &row) { name = row.value(0).toString(); });
            return name;
        };

        db.BeginReadPass();
        t.First();
        for (int i = 0; i < 5; ++i)
            t.Next();
        QCOMPARE(t.RowId(), 6);
        QVERIFY(other.FindKey({8}));
        other.Edit();
        other.SetValue("Name", "Own");
        other.Post();
        QVERIFY(!db.Backend().inWrite()); // committed, not held by the pass
        QStringList names;
        for (t.Next(); !t.Eof(); t.Next())
            names << t.AsString("Name");
        QCOMPARE(names.size(), Rows - 6);
        QCOMPARE(names.at(1), QStringLiteral("Own"));
        QCOMPARE(names.last(), QStringLiteral("P%1").arg(Rows - 1));
        db.EndReadPass();
        QVERIFY(!db.Backend().inWrite());

        RawExec(file("readpass.db"), "UPDATE PEOPLE SET Name = 'Other' WHERE Id = 300");
        db.BeginReadPass();
        QCOMPARE(rawName(8), QStringLiteral("Own"));
        const QStringList all = walk(t);
        db.EndReadPass();
        QCOMPARE(all.size(), Rows);
        QCOMPARE(all.at(299), QStringLiteral("Other"));
        QCOMPARE(all.at(7), QStringLiteral("Own"));
        // A walk outside a pass reads the same.
        QCOMPARE(walk(t), all);
    }

    void clientsAreCounted()
    {
        TDbDatabase a("t_clients_a"), b("t_clients_b");
        TDbTable t;
        makeDb(a, t, file("clients.db"));
        QCOMPARE(a.ClientCount(), 1);
        b.SetFileName(file("clients.db"));
        b.Open();
        QCOMPARE(a.ClientCount(), 2);
        b.Close();
        QCOMPARE(a.ClientCount(), 1);
        // A program that died with the database open counts no more.
        const pid_t child = fork();
        if (child == 0) {
            TDbDatabase c("t_clients_c");
            c.SetFileName(file("clients.db"));
            c.Open();
            _exit(c.ClientCount() == 2 ? 0 : 1);
        }
        QVERIFY(child > 0);
        int status = -1;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QCOMPARE(a.ClientCount(), 1);
        a.Close(); // the file is released whole: no journal is left beside it
        QVERIFY(!QFile::exists(file("clients.db") + "-wal"));
    }

    void olderLayoutIsRead()
    {
        const QString f = file("older.db");
        TDbDatabase db("t_older");
        {
            TDbTable old;
            makeDb(db, old, f);
            old.Close();
        }
        RawExec(f, "ALTER TABLE PEOPLE DROP COLUMN Score; INSERT INTO PEOPLE (Grp, Name) VALUES (4, 'Old');");
        db.Open();
        TDbTable t;
        t.SetDatabaseName("t_older");
        t.Definition() = PeopleDef();
        t.Open();
        QCOMPARE(t.FieldCount(), 3);
        QVERIFY(!t.HasField("Score"));
        t.Edit();
        t.SetValue("Score", 2.0); // ignored by the old layout
        t.SetValue("Grp", 5);
        t.Post();
        QCOMPARE(t.AsInteger("Grp"), 5);
    }

    // Foreign or damaged files are refused with a message, never used.
    void refusesForeignDatabases_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QString>("message");
        const QByteArray good = "CREATE TABLE PEOPLE (Grp SMALLINT NOT NULL DEFAULT 0, "
                                "Id INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(10) NOT NULL DEFAULT '', "
                                "Score DOUBLE NOT NULL DEFAULT 0);";
        QTest::newRow("missing field") << QByteArray("CREATE TABLE PEOPLE (Grp SMALLINT NOT NULL, Id INTEGER "
                                                     "PRIMARY KEY, Score DOUBLE NOT NULL);")
                                       << "missing: Name";
        QTest::newRow("missing index") << good << "index GrpName";
        QTest::newRow("wrong type") << QByteArray("CREATE TABLE PEOPLE (Grp TEXT NOT NULL, Id INTEGER PRIMARY KEY, "
                                                  "Name VARCHAR(10) NOT NULL, Score DOUBLE NOT NULL);")
                                    << "wrong type";
        QTest::newRow("trigger") << good + "CREATE TRIGGER evil AFTER INSERT ON PEOPLE BEGIN DELETE FROM PEOPLE; END;"
                                 << "unexpected trigger evil";
        QTest::newRow("no table") << QByteArray("CREATE TABLE OTHER (x);") << "does not exist";
        const QByteArray indexed = good + "CREATE INDEX PEOPLE_GrpName ON PEOPLE (Grp, Name COLLATE VESK_CZ);";
        QTest::newRow("ID past 32 bits") << indexed + "INSERT INTO PEOPLE (Id) VALUES (1), (2147483648);"
                                         << "record IDs out of range";
        QTest::newRow("ID 0") << indexed + "INSERT INTO PEOPLE (Id) VALUES (0), (5);" << "record IDs out of range";
    }
    void refusesForeignDatabases()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QString, message);
        const QString f = file(QTest::currentDataTag()) + ".db";
        RawExec(f, setup.constData());
        TDbDatabase db("t_foreign");
        db.SetFileName(f);
        TDbTable t;
        t.SetDatabaseName("t_foreign");
        t.Definition() = PeopleDef();
        try {
            db.Open();
            t.Open();
            QFAIL("opened");
        } catch (const EDbError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QVERIFY(!t.Active());
    }

    // The whole check runs for files from elsewhere, not for the reopening
    // of a file as this program left it.
    void reopenOfOwnFileSkipsTheWholeCheck()
    {
        const QString f = file("own.db");
        TDbDatabase db("t_own");
        TDbTable t;
        makeDb(db, t, f);
        add(t, 1, "Eva");
        db.Close();
        db.Open(); // not marked: checked
        QCOMPARE(db.CheckCount(), 1);
        db.Close();
        db.TrustOnReopen();
        db.Open();
        QCOMPARE(db.CheckCount(), 1);
        t.Open();
        QCOMPARE(walk(t), QStringList{"Eva"});
        db.Close();
        db.TrustOnReopen();

        RawExec(f, "INSERT INTO PEOPLE (Grp, Name) VALUES (2, 'Jan');"); // another program wrote
        db.Open();
        QCOMPARE(db.CheckCount(), 2);
        t.Open();
        QCOMPARE(walk(t), (QStringList{"Eva", "Jan"}));
        db.Close();
        db.TrustOnReopen();

        QFile out(f); // damaged meanwhile: checked and refused
        QVERIFY(out.open(QIODevice::ReadWrite));
        out.seek(100);
        out.write(QByteArray(4000, 'x'));
        out.close();
        QVERIFY_THROWS_EXCEPTION(EDbError, db.Open());
        QVERIFY(!db.Connected());
    }

    // Reindexing what is missing leaves sound indexes alone, without even
    // taking the write lock; a lost index is made again.
    void rebuildOnlyMissingIndexes()
    {
        TDbDatabase db("t_reindex");
        TDbTable t;
        makeDb(db, t, file("reindex.db"));
        add(t, 2, "Šárka");
        add(t, 1, "Adam");
        RawExec(file("reindex.db"), "BEGIN IMMEDIATE; CREATE TABLE other (x); COMMIT;");
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file("reindex.db")).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        t.RebuildIndexes(true); // nothing to do: no lock needed
        QVERIFY_THROWS_EXCEPTION(EDbError, t.RebuildIndexes(false));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        db.Backend().dropIndex("PEOPLE", "GrpName");
        t.RebuildIndexes(true);
        bool found = false;
        for (const TDbIndexInfo &info : db.Backend().indexes("PEOPLE"))
            found = found || (info.name == "GrpName" && info.fields == QStringList{"Grp", "Name"} && info.caseInsensitive);
        QVERIFY(found);
        t.SetIndexName("GrpName");
        QCOMPARE(walk(t), (QStringList{"Adam", "Šárka"}));
    }

    void refusesDamagedFile()
    {
        const QString f = file("damaged.db");
        QFile out(f);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(4096, 'x'));
        out.close();
        TDbDatabase db("t_damaged");
        db.SetFileName(f);
        QVERIFY_THROWS_EXCEPTION(EDbError, db.Open());
        QVERIFY(!db.Connected());
    }
};
VESK_TEST(TestDbTable)
#include "tst_DbTable.moc"
