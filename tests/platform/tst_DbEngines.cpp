// The table layer on both engines: the database file of one computer and
// the server of several. Each case runs on each engine.
#include "TestMain.h"
#include "TestServer.h"
#include "platform/db/DbCollation.h"
#include "platform/db/DbTable.h"
#include "platform/db/PgBackend.h"
#include "platform/PlatformPorts.h"

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

using namespace vesk::db;
using vesk::test::ServerConnection;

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
    return d;
}

void add(TDbTable &t, int grp, const QString &name, double score = 0)
{
    t.Append();
    t.SetValue("Grp", grp);
    t.SetValue("Name", name);
    t.SetValue("Score", score);
    t.Post();
}

QStringList walk(TDbTable &t)
{
    QStringList names;
    for (t.First(); !t.Eof(); t.Next())
        names << t.AsString("Name");
    return names;
}

// Another program that holds one row of PEOPLE: on the server a row lock,
// in the file the lock of the whole database.
class RowHolder {
public:
    RowHolder(const std::optional<TServerSettings> &server, TDbDatabase &db)
    {
        if (server) {
            m_server.emplace(*server, ServerTablesOf(db.Backend())->schemaName());
        } else {
            sqlite3_open(QFile::encodeName(db.FileName()).constData(), &m_file);
        }
    }
    ~RowHolder()
    {
        release();
        if (m_file)
            sqlite3_close(m_file);
    }
    bool hold(qint64 id)
    {
        if (m_server) {
            bool ok = false;
            m_server->exec("BEGIN");
            m_server->exec("SELECT 1 FROM people WHERE id = $1 FOR UPDATE", {QString::number(id)}, &ok);
            return ok;
        }
        return sqlite3_exec(m_file, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void release()
    {
        if (m_server)
            m_server->exec("ROLLBACK");
        else if (m_file)
            sqlite3_exec(m_file, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    std::optional<ServerConnection> m_server;
    sqlite3 *m_file = nullptr;
};

} // namespace

class TestDbEngines : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::optional<TServerSettings> m_server;

    // A database of its own for each case: on the server an event of its own.
    QString fileFor(const char *name) const
    {
        return m_dir.filePath(QStringLiteral("%1_%2_%3.abs")
                                  .arg(QFileInfo(m_dir.path()).fileName().remove(QLatin1Char('-')), QLatin1String(name),
                                       m_server ? QStringLiteral("s") : QStringLiteral("f")));
    }
    TDbDatabase::BackendFactory factory() const
    {
        if (!m_server)
            return MakeSqliteBackend;
        const TServerSettings s = *m_server;
        return [s] { return MakePgBackend(s); };
    }
    void makeDb(TDbDatabase &db, TDbTable &t, const char *name, bool shared = false,
                const TDbTableDef &def = PeopleDef())
    {
        db.SetFileName(fileFor(name));
        db.SetMultiUser(shared || m_server.has_value());
        db.CreateDatabase();
        t.SetDatabaseName(db.DatabaseName());
        t.Definition() = def;
        t.CreateTable();
        t.Open();
    }
    // Opens the same database as another program would.
    std::unique_ptr<TDbDatabase> join(const TDbDatabase &db, const char *name)
    {
        auto other = std::make_unique<TDbDatabase>(QLatin1String(name), factory());
        other->SetFileName(db.FileName());
        other->SetMultiUser(m_server.has_value());
        other->Open();
        return other;
    }
    // A statement of another program, committed at once.
    void otherWrites(TDbDatabase &db, const char *sql)
    {
        if (m_server) {
            ServerConnection other(*m_server, ServerTablesOf(db.Backend())->schemaName());
            bool ok = false;
            other.exec(sql, {}, &ok);
            QVERIFY(ok);
            return;
        }
        sqlite3 *other = nullptr;
        sqlite3_open(QFile::encodeName(db.FileName()).constData(), &other);
        sqlite3_create_collation(other, CzechNoCaseCollation, SQLITE_UTF8, nullptr,
                                 [](void *, int la, const void *a, int lb, const void *b) {
                                     return CompareCzechNoCase(static_cast<const char *>(a), la,
                                                               static_cast<const char *>(b), lb);
                                 });
        const int rc = sqlite3_exec(other, sql, nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(rc, SQLITE_OK);
    }
    static void engines()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("file") << false;
        QTest::newRow("server") << true;
    }
    // Picks the engine of the row; false when the server is not given.
    bool useEngine()
    {
        QFETCH(bool, server);
        m_server = server ? vesk::test::TestServer() : std::nullopt;
        return !server || m_server;
    }

private slots:
    // The server orders by the stored sort key: its byte order must be the
    // order of the comparison the file engine uses.
    void sortKeyKeepsTheCzechOrder()
    {
        const QStringList names = {"Novák", "NOVÁK", "novak", "Čech", "Cyril", "Chudý", "Hora", "Ivan", "Řehoř", "Rys",
                                   "Šárka", "Sova", "Žák", "Zed", "Ábel", "Abel", "Adam", "Ůzel", "Uzel", "Nov",
                                   "9", "a", "", " x", "O'Neil", "Ďáblice", "Dub", "Ťapka", "Tma", "Ňadro", "Nos"};
        for (const QString &a : names)
            for (const QString &b : names) {
                const int c = CompareCzechNoCase(a, b);
                const QByteArray ka = CzechNoCaseSortKey(a), kb = CzechNoCaseSortKey(b);
                const int k = std::lexicographical_compare(ka.begin(), ka.end(), kb.begin(), kb.end(),
                                                           [](char x, char y) { return quint8(x) < quint8(y); })
                                  ? -1
                                  : ka == kb ? 0 : 1;
                QVERIFY2((c > 0) - (c < 0) == k, qPrintable(a + " / " + b));
            }
    }

    void cursorWalksIndexes_data() { engines(); }
    void cursorWalksIndexes()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_cursor", factory());
        TDbTable t;
        makeDb(db, t, "cursor");
        for (const char *n : {"Žák", "adam", "Čech", "Chudý", "Cyril", "Hora"})
            add(t, 1, QString::fromUtf8(n));
        add(t, 0, "Zed");
        QCOMPARE(t.RowId(), 7);
        QCOMPARE(walk(t), QStringList({"Žák", "adam", "Čech", "Chudý", "Cyril", "Hora", "Zed"}));
        t.SetIndexName("GrpName");
        QCOMPARE(walk(t), QStringList({"Zed", "adam", "Cyril", "Čech", "Hora", "Chudý", "Žák"}));
        QVERIFY(t.FindKey({1, "ČECH"}));
        QCOMPARE(t.RowId(), 3);
        t.Prior();
        QCOMPARE(t.AsString("Name"), QStringLiteral("Cyril"));
        QVERIFY(!t.FindKey({1, "Cech"}));
        // More values than the index has fields: refused before they are read.
        QVERIFY_THROWS_EXCEPTION(EDbError, t.FindKey({1, "Cech", 3}));
        QCOMPARE(t.AsString("Name"), QStringLiteral("Cyril")); // a miss keeps the row
        t.FindNearest({1, "D"});
        QCOMPARE(t.AsString("Name"), QStringLiteral("Hora"));
        t.FindNearest({2});
        QVERIFY(t.Eof());
        QCOMPARE(t.AsString("Name"), QStringLiteral("Žák"));
        t.Last();
        QCOMPARE(t.MoveBy(-3), -3);
        QCOMPARE(t.AsString("Name"), QStringLiteral("Čech"));
        QCOMPARE(t.RecordCount(), 7);
        t.Delete();
        QCOMPARE(t.AsString("Name"), QStringLiteral("Hora"));
        t.Edit();
        t.SetValue("Name", "Horáček-Dlouhý"); // longer than the field
        t.Post();
        QVERIFY(t.FindKey({1, "horáček-dl"}));
        // Equal keys keep the order of their IDs.
        add(t, 5, "Eva");
        add(t, 5, "EVA");
        QVERIFY(t.FindKey({5, "eva"}));
        QCOMPARE(t.AsString("Name"), QStringLiteral("Eva"));
        t.Next();
        QCOMPARE(t.AsString("Name"), QStringLiteral("EVA"));
        t.Close();
        t.Open();
        add(t, 3, "New");
        QCOMPARE(t.RowId(), 10); // IDs of deleted rows are not given again
        QVERIFY(db.Backend().checkDatabase().isEmpty());
        QList<QVariantList> found;
        db.Backend().query(QStringLiteral("SELECT Grp, count(*), sum(Score) FROM PEOPLE WHERE Grp >= ? GROUP BY Grp "
                                          "ORDER BY Grp"),
                           {3}, [&](const QVariantList &row) { found << row; });
        QCOMPARE(found, (QList<QVariantList>{{3, 1, 0.0}, {5, 2, 0.0}}));
        QVERIFY_THROWS_EXCEPTION(EDbError, db.Backend().query(QStringLiteral("DELETE FROM PEOPLE"), {},
                                                              [](const QVariantList &) {}));
    }

    // A range read of some fields after one of every field, and back: each
    // gets the columns it asked for.
    void rangeReadsTheFieldsAsked_data() { engines(); }
    void rangeReadsTheFieldsAsked()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_range", factory());
        TDbTable t;
        makeDb(db, t, "range");
        add(t, 2, "Eva", 1.5);
        add(t, 1, "Ota", 2.5);
        const TDbTableDef def = PeopleDef();
        TDbShape all{def.name, def.fields, 1};
        TDbShape some{def.name, {def.fields.at(1), def.fields.at(3)}, 0};
        const auto read = [&](const TDbShape &shape) {
            TDbRowSet rows;
            db.Backend().readRange(shape, nullptr, {}, rows);
            return rows;
        };
        for (int round = 0; round < 2; ++round) {
            const TDbRowSet a = read(all);
            QCOMPARE(a.width, 5);
            QCOMPARE(a.count(), 2);
            QCOMPARE(a.cells[1].i, 2); // Grp of the first row
            QCOMPARE(a.texts.at(size_t(a.cells[3].i)), QByteArray("Eva"));
            const TDbRowSet s = read(some);
            QCOMPARE(s.width, 3);
            QCOMPARE(s.count(), 2);
            QCOMPARE(s.cells[4].i, 2); // the ID of the second row
            QCOMPARE(s.cells[5].d, 2.5);
        }
    }

    // Rows of equal texts one above the other: each row reads its own, an
    // empty text stays empty (not missing), and a change to one leaves the
    // other as it was, in the table read whole by a pass.
    void equalTextsStayApart_data() { engines(); }
    void equalTextsStayApart()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_equaltexts", factory());
        TDbTable t;
        makeDb(db, t, "equaltexts");
        add(t, 1, "Eva");
        add(t, 2, "Eva");
        add(t, 3, "");
        add(t, 4, "");
        const TDbTableDef def = PeopleDef();
        TDbRowSet rows;
        db.Backend().readRange(TDbShape{def.name, def.fields, 1}, nullptr, {}, rows);
        QCOMPARE(rows.count(), 4);
        const auto text = [&](int row) { return rows.texts.at(size_t(rows.cells[size_t(row * rows.width + 3)].i)); };
        QCOMPARE(text(0), QByteArray("Eva"));
        QCOMPARE(text(1), QByteArray("Eva"));
        QVERIFY(text(2).isEmpty() && text(3).isEmpty());

        db.BeginReadPass();
        t.First();
        t.Next();
        t.Edit();
        t.SetValue("Name", "Ota");
        t.Post();
        const QStringList names = walk(t);
        db.EndReadPass();
        QCOMPARE(names, (QStringList{"Eva", "Ota", "", ""}));
        QCOMPARE(walk(t), names);
    }

    // A row another program holds: the edit hears of it through the edit-
    // error handler, and goes through once the row is free.
    void editCollidesWithOtherProgram_data() { engines(); }
    void editCollidesWithOtherProgram()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_lock", factory());
        TDbTable t;
        makeDb(db, t, "lock");
        add(t, 1, "Anna");
        add(t, 1, "Bob");
        RowHolder other(m_server, db);
        QVERIFY(other.hold(1));
        int calls = 0, waits = 0;
        vesk::PlatformPorts.OnLockWait = [&](int) { ++waits; };
        t.OnEditError = [&](TDbTable &table, const EDbError &e) {
            ++calls;
            [&] { QCOMPARE(e.kind(), TDbErrorKind::Locked); QCOMPARE(table.RowId(), 1); }();
            if (calls == 2)
                other.release();
            return TDataAction::daRetry;
        };
        t.First();
        t.Edit();
        vesk::PlatformPorts.OnLockWait = nullptr;
        QCOMPARE(calls, 2);
        QVERIFY(waits > 0);
        t.SetValue("Score", 1.5);
        t.Post();
        QCOMPARE(t.AsFloat("Score"), 1.5);

        QVERIFY(other.hold(1));
        t.OnEditError = [](TDbTable &, const EDbError &) { return TDataAction::daFail; };
        t.First();
        QVERIFY_THROWS_EXCEPTION(EDbError, t.Edit());
        QCOMPARE(t.State(), TDbState::Browse);
        if (m_server) {
            // Only the row is held: the other rows and new ones are free.
            t.Next();
            t.Edit();
            t.SetValue("Score", 3.0);
            t.Post();
            add(t, 2, "Cyril");
        }
        other.release();
        t.First();
        t.Edit();
        t.SetValue("Score", 2.0);
        t.Post();
        QCOMPARE(walk(t).size(), m_server ? 3 : 2);
    }

    // What a batch changes goes over what another program changed in the
    // same rows meanwhile field by field: the fields it set, the amounts it
    // added; the batch reads its changes in the order they give the rows,
    // whether it searched the table row by row or read it whole.
    void batchKeepsOtherProgramsChanges_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("readWhole");
        QTest::addColumn<bool>("shared");
        QTest::newRow("file, row by row") << false << false << false;
        QTest::newRow("file, read whole") << false << true << false;
        QTest::newRow("shared file, read whole") << false << true << true;
        QTest::newRow("server, row by row") << true << false << true;
        QTest::newRow("server, read whole") << true << true << true;
    }
    void batchKeepsOtherProgramsChanges()
    {
        if (!useEngine())
            QSKIP("no database server given");
        QFETCH(bool, readWhole);
        QFETCH(bool, shared);
        TDbDatabase db("e_mend", factory());
        TDbTable t;
        makeDb(db, t, readWhole ? (shared ? "mend_ws" : "mend_w") : "mend_r", shared);
        for (const char *name : {"Anna", "Bob", "Cyril"})
            add(t, 1, name);
        db.BeginBatch();
        if (readWhole)
            t.First(); // a small table walked from its start is read whole
        QCOMPARE(t.ReadWhole(), readWhole);
        QVERIFY(t.FindKey({1}));
        t.Edit();
        t.AddValue("Score", 2.0);
        t.Post();
        otherWrites(db, "UPDATE PEOPLE SET Score = Score + 10, Name = 'Anny' WHERE Id = 1");
        QVERIFY(t.FindKey({1}));
        QCOMPARE(t.AsFloat("Score"), 2.0);
        t.Edit();
        t.SetValue("Grp", 4);
        t.Post();
        QVERIFY(t.FindKey({3}));
        t.Edit();
        t.SetValue("Name", "Aaron");
        t.Post();
        t.SetIndexName("GrpName");
        QList<qint64> ids;
        for (t.First(); !t.Eof(); t.Next())
            ids << t.RowId();
        QCOMPARE(ids, QList<qint64>({3, 2, 1}));
        db.EndBatch();
        t.SetIndexName("id_primary");
        QVERIFY(t.FindKey({1}));
        QCOMPARE(t.AsString("Name"), QStringLiteral("Anny"));
        QCOMPARE(t.AsFloat("Score"), 12.0);
        QCOMPARE(t.AsInteger("Grp"), 4);
        t.SetIndexName("GrpName");
        QCOMPARE(walk(t), QStringList({"Aaron", "Bob", "Anny"}));
    }

    // A whole batch is its own unit however long it takes: what an
    // enclosing batch changed before it is committed first. A batch ended
    // by an error leaves the table as it was.
    void failedBatchWritesNothing_data() { engines(); }
    void failedBatchWritesNothing()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_whole", factory());
        TDbTable t;
        makeDb(db, t, "whole");
        add(t, 0, "Before");
        db.BeginBatch();
        add(t, 1, "Pass");
        db.BeginBatch(true);
        add(t, 2, "Card1");
        t.First();
        t.Edit();
        t.SetValue("Name", "Changed");
        t.Post();
        add(t, 2, "Card2");
        db.EndBatch(false);
        db.EndBatch();
        QVERIFY(!db.Backend().inWrite());
        QCOMPARE(walk(t), QStringList({"Before", "Pass"}));

        db.BeginBatch(true);
        add(t, 2, "Card3");
        db.EndBatch();
        QCOMPARE(walk(t), QStringList({"Before", "Pass", "Card3"}));

        // A pass that fails half way, after a query made it write back.
        db.BeginBatch();
        t.First();
        t.Edit();
        t.SetValue("Score", 7.0);
        t.Post();
        t.Delete();
        add(t, 5, "Late");
        int rows = 0;
        db.Backend().query(QStringLiteral("SELECT Name FROM PEOPLE"), {}, [&](const QVariantList &) { ++rows; });
        QCOMPARE(rows, 3);
        QVERIFY(db.Backend().inWrite());
        db.EndBatch(false);
        QVERIFY(!db.Backend().inWrite());
        QCOMPARE(walk(t), QStringList({"Before", "Pass", "Card3"}));
        t.First();
        QCOMPARE(t.AsFloat("Score"), 0.0);
    }

    // A whole batch (the rows of one card) looks up each row by its full key
    // before it adds or changes it: the rows it added answer while they wait,
    // changes and removals included, and rows the database holds are found
    // as ever.
    void wholeBatchFindsItsNewRows_data() { engines(); }
    void wholeBatchFindsItsNewRows()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbTableDef def;
        def.name = QStringLiteral("CARDROWS");
        def.fields = {{"Card", TFieldType::Integer, 0, false},
                      {"No", TFieldType::SmallInt, 0, false},
                      {"Id", TFieldType::AutoInc, 0, true},
                      {"Time", TFieldType::Float, 0, false}};
        def.indexes = {{"id_primary", {"Id"}, true, false}, {"CardNo", {"Card", "No"}, false, false}};
        TDbDatabase db("e_card", factory());
        TDbTable t;
        makeDb(db, t, "card", false, def);
        t.SetIndexName("CardNo");
        const auto put = [&](int card, int no, double time) {
            if (t.FindKey({card, no})) {
                t.Edit();
            } else {
                t.Append();
                t.SetValue("Card", card);
                t.SetValue("No", no);
            }
            t.SetValue("Time", time);
            t.Post();
        };
        const auto timeOf = [&](int card, int no) { return t.FindKey({card, no}) ? t.AsFloat("Time") : -1.0; };
        put(1, 1, 1.5);
        put(1, 2, 2.5);

        db.BeginBatch(true);
        for (int no = 1; no <= 3; ++no)
            put(2, no, no);
        put(2, 2, 20); // changed while it waits
        QCOMPARE(timeOf(2, 2), 20.0);
        QCOMPARE(timeOf(2, 1), 1.0);
        QVERIFY(t.FindKey({2, 3}));
        t.Delete();
        QCOMPARE(timeOf(2, 3), -1.0);
        QCOMPARE(timeOf(2, 4), -1.0);
        QCOMPARE(timeOf(1, 2), 2.5); // held by the database
        put(1, 2, 3.5);
        put(1, 3, 4.5);
        QCOMPARE(timeOf(1, 3), 4.5);
        put(2, 4, 4); // after a change of a row the database holds
        QCOMPARE(timeOf(2, 4), 4.0);
        QCOMPARE(timeOf(2, 1), 1.0);
        db.EndBatch();

        QList<QList<double>> rows;
        for (t.First(); !t.Eof(); t.Next())
            rows << QList<double>{double(t.AsInteger("Card")), double(t.AsInteger("No")), t.AsFloat("Time")};
        QCOMPARE(rows, (QList<QList<double>>{{1, 1, 1.5}, {1, 2, 3.5}, {1, 3, 4.5}, {2, 1, 1}, {2, 2, 20}, {2, 4, 4}}));

        // A batch given up leaves nothing of its new rows behind.
        db.BeginBatch(true);
        put(3, 1, 1);
        QCOMPARE(timeOf(3, 1), 1.0);
        db.EndBatch(false);
        QCOMPARE(timeOf(3, 1), -1.0);
    }

    // A whole batch asks whether ranges of two tables hold rows, with IDs
    // reserved for the ranges that hold none, in one step: one exchange with
    // a server. The tables then know their range, with the rows the batch
    // adds; another program's row is seen by the next batch, and a batch
    // given up leaves nothing known.
    void rangesOfTwoTablesAskedTogether_data() { engines(); }
    void rangesOfTwoTablesAskedTogether()
    {
        if (!useEngine())
            QSKIP("no database server given");
        const auto defOf = [](const char *name) {
            TDbTableDef def;
            def.name = QLatin1String(name);
            def.fields = {{"Card", TFieldType::Integer, 0, false},
                          {"No", TFieldType::SmallInt, 0, false},
                          {"Id", TFieldType::AutoInc, 0, true}};
            def.indexes = {{"id_primary", {"Id"}, true, false}, {"CardNo", {"Card", "No"}, false, false}};
            return def;
        };
        TDbDatabase db("e_ranges", factory());
        TDbTable a, b(db.DatabaseName(), defOf("BROWS"));
        makeDb(db, a, "ranges", false, defOf("AROWS"));
        b.CreateTable();
        b.Open();
        a.SetIndexName("CardNo");
        b.SetIndexName("CardNo");
        const auto put = [](TDbTable &t, int card, int no) {
            t.Append();
            t.SetValue("Card", card);
            t.SetValue("No", no);
            t.Post();
            return t.RowId();
        };
        const auto known = [](TDbTable &t, int card) {
            bool has = false;
            return t.KnownRange({card}, has) ? (has ? 1 : 0) : -1;
        };
        put(a, 1, 1);
        put(b, 9, 1);
        IServerTables *server = ServerTablesOf(db.Backend());

        // Outside a whole batch nothing is asked or known.
        db.ExpectNewRanges({{&a, {1}, 3}});
        QCOMPARE(known(a, 1), -1);
        for (int round = 0; round < 2; ++round) {
            const int card = 10 + round; // the second round's statements are prepared
            db.BeginBatch(true);
            const qint64 before = server ? server->roundTrips() : 0;
            db.ExpectNewRanges({{&a, {1}, 3}, {&b, {card}, 3}});
            if (server && round == 1)
                QCOMPARE(server->roundTrips() - before, 1);
            QCOMPARE(known(a, 1), 1);
            QCOMPARE(known(b, card), 0);
            QCOMPARE(known(b, 99), -1); // not asked
            const qint64 first = put(b, card, 1);
            QCOMPARE(known(b, card), 1); // the row the batch added
            QCOMPARE(put(b, card, 2), first + 1);
            QCOMPARE(put(b, card, 3), first + 2);
            db.EndBatch();
            QCOMPARE(known(b, card), -1);
        }
        otherWrites(db, "INSERT INTO brows (card, no) VALUES (20, 1)");
        db.BeginBatch(true);
        db.ExpectNewRanges({{&b, {20}, 2}, {&b, {21}, 2}}); // a table's first range only
        QCOMPARE(known(b, 20), 1);
        QCOMPARE(known(b, 21), -1);
        db.EndBatch();

        db.BeginBatch(true);
        db.ExpectNewRanges({{&b, {30}, 1}});
        put(b, 30, 1);
        db.EndBatch(false);
        db.BeginBatch(true);
        QCOMPARE(known(b, 30), -1);
        db.ExpectNewRanges({{&b, {30}, 1}});
        QCOMPARE(known(b, 30), 0);
        db.EndBatch();
        QVERIFY(!b.FindKey({30, 1}));
        QVERIFY(b.FindKey({20, 1}));
    }

    // Two programs appending in batches at once: each takes a block of IDs
    // that the other does not take, and what it leaves unused goes back only
    // while nobody took IDs after it.
    void batchesOfTwoProgramsAppendApart_data() { engines(); }
    void batchesOfTwoProgramsAppendApart()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_apart", factory());
        TDbTable t;
        makeDb(db, t, "apart");
        add(t, 0, "First");
        auto otherDb = join(db, "e_apart_other");
        TDbTable other(otherDb->DatabaseName(), PeopleDef());
        other.Open();
        db.BeginBatch();
        otherDb->BeginBatch();
        for (int i = 0; i < 20; ++i) {
            add(t, 1, QStringLiteral("A%1").arg(i));
            add(other, 2, QStringLiteral("B%1").arg(i));
        }
        otherDb->EndBatch();
        db.EndBatch();
        t.SetIndexName("GrpName");
        QCOMPARE(walk(t).size(), 41);
        QSet<qint64> ids;
        for (t.First(); !t.Eof(); t.Next())
            ids.insert(t.RowId());
        QCOMPARE(ids.size(), 41);
        // The last batch's unused IDs go back: the next row follows it.
        db.BeginBatch();
        add(t, 3, "C");
        const qint64 c = t.RowId();
        db.EndBatch();
        add(t, 3, "D");
        QCOMPARE(t.RowId(), c + 1);
    }

    // Rows a whole batch says it will append take their IDs from one block
    // reserved for them: one after the other, and what the batch leaves
    // unused goes back; a batch given up leaves no row.
    void expectedRowsTakeOneBlock_data() { engines(); }
    void expectedRowsTakeOneBlock()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_expect", factory());
        TDbTable t;
        makeDb(db, t, "expect");
        const auto appendIn = [&](qint64 expected, int rows, bool commit = true) {
            QList<qint64> ids;
            db.BeginBatch(true);
            t.ExpectNewRows(expected);
            for (int i = 0; i < rows; ++i) {
                add(t, 1, QStringLiteral("R%1").arg(i));
                ids << t.RowId();
            }
            db.EndBatch(commit);
            return ids;
        };
        const auto following = [](const QList<qint64> &ids, qint64 from) {
            for (qsizetype i = 0; i < ids.size(); ++i)
                if (ids.at(i) != from + i)
                    return false;
            return true;
        };
        const QList<qint64> exact = appendIn(3, 3);
        QVERIFY(following(exact, exact.first()));
        const QList<qint64> more = appendIn(3, 5); // more rows than said
        QVERIFY(following(more, exact.last() + 1));
        const QList<qint64> fewer = appendIn(10, 2);
        QVERIFY(following(fewer, more.last() + 1));
        const QList<qint64> next = appendIn(1, 1); // the 8 unused went back
        QVERIFY(following(next, fewer.last() + 1));
        const QList<qint64> gone = appendIn(4, 1, false);
        QVERIFY(!t.FindKey({gone.first()}));
        t.SetIndexName("GrpName");
        QCOMPARE(walk(t).size(), 11);
    }

    // A batch that meets a row another program holds when it writes back
    // hears of it through the edit-error handler and writes once it is free.
    void batchMeetsHeldRow_data() { engines(); }
    void batchMeetsHeldRow()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_held", factory());
        TDbTable t;
        makeDb(db, t, "held");
        add(t, 1, "Anna");
        add(t, 1, "Bob");
        RowHolder other(m_server, db);
        int calls = 0;
        t.OnEditError = [&](TDbTable &, const EDbError &e) {
            [&] { QCOMPARE(e.kind(), TDbErrorKind::Locked); }();
            if (++calls == 2)
                other.release();
            return TDataAction::daRetry;
        };
        db.BeginBatch();
        t.First();
        t.Edit();
        t.AddValue("Score", 1.5);
        t.Post();
        QVERIFY(other.hold(1));
        db.EndBatch();
        QCOMPARE(calls, 2);
        QVERIFY(t.FindKey({1}));
        QCOMPARE(t.AsFloat("Score"), 1.5);
        QCOMPARE(walk(t), QStringList({"Anna", "Bob"}));
    }

    // A read pass walks many rows at a time and sees its own changes at
    // once, those of another program from the next pass on.
    void readPassSeesChanges_data() { engines(); }
    void readPassSeesChanges()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_readpass", factory());
        TDbTable t;
        makeDb(db, t, "readpass");
        constexpr int Rows = TDbDatabase::ReadAheadRows + 50;
        db.BeginBatch();
        for (int i = 0; i < Rows; ++i)
            add(t, 1, QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')));
        db.EndBatch();
        auto otherDb = join(db, "e_readpass_other");
        TDbTable other(otherDb->DatabaseName(), PeopleDef());
        other.Open();

        db.BeginReadPass();
        t.First();
        t.Next();
        QVERIFY(other.FindKey({250}));
        other.Edit();
        other.SetValue("Name", "Other");
        other.Post();
        QStringList names;
        for (; !t.Eof(); t.Next())
            names << t.AsString("Name");
        db.EndReadPass();
        QCOMPARE(names.size(), Rows - 1);
        db.BeginReadPass();
        const QStringList all = walk(t);
        db.EndReadPass();
        QCOMPARE(all.at(249), QStringLiteral("Other"));
        QCOMPARE(walk(t), all);
    }

    // Rows read by ID in one go: in ID order, each once, the IDs of no row
    // passed over, however many IDs are asked for.
    void rowsReadByIds_data() { engines(); }
    void rowsReadByIds()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_rowsbyid", factory());
        TDbTable t;
        makeDb(db, t, "rowsbyid");
        db.BeginBatch();
        for (int i = 1; i <= 150; ++i)
            add(t, i % 3, QStringLiteral("P%1").arg(i));
        db.EndBatch();
        TDbShape shape;
        shape.table = QStringLiteral("PEOPLE");
        shape.fields = PeopleDef().fields;
        shape.idField = 1;
        QList<qint64> ids{500, 7, 3};
        for (qint64 id = 150; id > 60; id -= 1)
            ids << id << id;
        QList<TDbRow> rows;
        db.Backend().readRows(shape, ids, rows);
        QCOMPARE(rows.size(), 92);
        QCOMPARE(rows.first().id, 3);
        QCOMPARE(rows.at(1).values.at(2).toString(), QStringLiteral("P7"));
        QCOMPARE(rows.last().id, 150);
        QVERIFY(std::is_sorted(rows.begin(), rows.end(), [](const TDbRow &a, const TDbRow &b) { return a.id < b.id; }));
        db.Backend().readRows(shape, {}, rows);
        QVERIFY(rows.isEmpty());
    }

    // Rows a pass keeps by ID answer FindKey with the pass's own changes,
    // a batch's waiting and written ones and its removals; the next pass
    // sees what another program changed between the two.
    void keptRowsFollowChanges_data() { engines(); }
    void keptRowsFollowChanges()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_kept", factory());
        TDbTable t;
        makeDb(db, t, "kept");
        db.BeginBatch();
        for (int i = 1; i <= 40; ++i)
            add(t, 1, QStringLiteral("P%1").arg(i));
        db.EndBatch();
        const auto nameOf = [&t](qint64 id) { return t.FindKey({id}) ? t.AsString("Name") : QString(); };

        // A whole batch writes its changes back before the delete moves on.
        db.BeginBatch(true);
        t.KeepRows({3, 5, 7, 9, 999});
        QVERIFY(!t.ReadWhole());
        QCOMPARE(nameOf(5), QStringLiteral("P5"));
        t.Edit();
        t.SetValue("Name", "Five");
        t.Post();
        QCOMPARE(nameOf(5), QStringLiteral("Five"));
        QVERIFY(t.FindKey({7}));
        t.Delete();
        QVERIFY(!t.FindKey({7}));
        QVERIFY(!t.FindKey({999}));
        QCOMPARE(nameOf(5), QStringLiteral("Five"));
        QCOMPARE(nameOf(3), QStringLiteral("P3"));
        QVERIFY(!t.ReadWhole());
        db.EndBatch();

        db.BeginReadPass();
        t.KeepRows({3, 5});
        QCOMPARE(nameOf(5), QStringLiteral("Five"));
        t.Edit();
        t.SetValue("Name", "Fifth");
        t.Post(); // a write of its own, at once
        QCOMPARE(nameOf(5), QStringLiteral("Fifth"));
        db.EndReadPass();
        otherWrites(db, "UPDATE PEOPLE SET Name = 'Third' WHERE Id = 3");
        db.BeginReadPass();
        t.KeepRows({3, 5, 7});
        QCOMPARE(nameOf(3), QStringLiteral("Third"));
        QCOMPARE(nameOf(5), QStringLiteral("Fifth"));
        QVERIFY(!t.FindKey({7}));
        db.EndReadPass();
        // A row found by its ID is kept too: the pass answers it as the
        // pass's state holds it, with the batch's changes; the next pass
        // reads it anew.
        db.BeginReadPass();
        QCOMPARE(nameOf(9), QStringLiteral("P9"));
        otherWrites(db, "UPDATE PEOPLE SET Name = 'Nine' WHERE Id = 9");
        QCOMPARE(nameOf(9), QStringLiteral("P9"));
        db.EndReadPass();
        db.BeginBatch(true);
        QCOMPARE(nameOf(9), QStringLiteral("Nine"));
        t.Edit();
        t.SetValue("Score", 9.5);
        t.Post();
        QVERIFY(t.FindKey({9}));
        QCOMPARE(t.AsFloat("Score"), 9.5);
        QCOMPARE(t.AsString("Name"), QStringLiteral("Nine"));
        t.Delete();
        QVERIFY(!t.FindKey({9}));
        db.EndBatch();
        QVERIFY(!t.FindKey({9}));
        // Many of the table's rows: read whole instead.
        db.BeginReadPass();
        QList<qint64> most;
        for (qint64 id = 1; id <= 30; ++id)
            most << id;
        t.KeepRows(most);
        QVERIFY(t.ReadWhole());
        QCOMPARE(nameOf(3), QStringLiteral("Third"));
        db.EndReadPass();
    }

    // A table read whole finds its rows by ID with and without gaps among
    // the IDs, the batch's removals and new rows among them, and a batch of
    // more changes than are made out at once writes every one of them.
    void wholeTableByIdAndLargeBatch_data() { engines(); }
    void wholeTableByIdAndLargeBatch()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_byid", factory());
        TDbTable t;
        makeDb(db, t, "byid");
        const int n = int(TDbRowCache::ChangesAtOnce) * 2 + 10;
        db.BeginBatch();
        for (int i = 1; i <= n; ++i)
            add(t, i % 3, QStringLiteral("P%1").arg(i), i);
        db.EndBatch();
        const auto nameOf = [&t](qint64 id) { return t.FindKey({id}) ? t.AsString("Name") : QString(); };

        db.BeginBatch();
        for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            t.SetValue("Score", t.AsFloat("Score") + 0.5);
            t.Post();
        }
        QVERIFY(t.ReadWhole());
        const qint64 first = t.FindKey({1}) ? t.RowId() : 0;
        QCOMPARE(nameOf(first + 8), QStringLiteral("P9"));
        QVERIFY(t.FindKey({first + 6}));
        t.Delete();
        add(t, 1, QStringLiteral("New"));
        const int added = int(t.RowId());
        QCOMPARE(nameOf(first), QStringLiteral("P1"));
        QCOMPARE(nameOf(first + 5), QStringLiteral("P6"));
        QVERIFY(!t.FindKey({first + 6}));
        QCOMPARE(nameOf(first + 7), QStringLiteral("P8"));
        QCOMPARE(nameOf(first + n - 1), QStringLiteral("P%1").arg(n));
        QCOMPARE(nameOf(added), QStringLiteral("New"));
        QVERIFY(!t.FindKey({added + 1}));
        QVERIFY(!t.FindKey({first - 1}));
        db.EndBatch();

        db.BeginReadPass();
        int rows = 0;
        for (t.First(); !t.Eof(); t.Next(), ++rows) {
            const QString name = t.AsString("Name");
            if (name != QStringLiteral("New"))
                QCOMPARE(t.AsFloat("Score"), name.mid(1).toInt() + 0.5);
        }
        QCOMPARE(rows, n);
        db.EndReadPass();
    }

    // A range of an index kept in one query: its rows' IDs in index order,
    // each then found by its ID with what the database holds (a case-folded
    // text, a real, an empty text), a change of its own seen at once and
    // one waiting in a batch through the row it changes; nothing is read
    // outside a pass or while changes wait.
    void keptRangeInIndexOrder_data() { engines(); }
    void keptRangeInIndexOrder()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_keptrange", factory());
        TDbTable t;
        makeDb(db, t, "keptrange");
        db.BeginBatch();
        for (int i = 1; i <= 60; ++i)
            add(t, i % 3, i == 4 ? QString() : QStringLiteral("%1 Č%2").arg(i % 2 ? "b" : "a").arg(i), i + 0.25);
        db.EndBatch();
        const auto nameOf = [&t](qint64 id) { return t.FindKey({id}) ? t.AsString("Name") : QStringLiteral("-"); };
        t.SetIndexName("GrpName");
        QList<qint64> walked;
        for (t.FindNearest({1}); !t.Eof() && t.AsInteger("Grp") == 1; t.Next())
            walked << t.RowId();
        QList<qint64> ids;
        QVERIFY(!t.KeepRange({1}, ids));
        QVERIFY(ids.isEmpty());

        db.BeginReadPass();
        QVERIFY(t.KeepRange({1}, ids));
        QCOMPARE(ids, walked);
        QVERIFY(!t.ReadWhole());
        t.SetIndexName("id_primary");
        QCOMPARE(nameOf(4), QString());
        QCOMPARE(nameOf(7), QStringLiteral("b Č7"));
        QCOMPARE(t.AsFloat("Score"), 7.25);
        t.Edit();
        t.SetValue("Name", "Seven");
        t.Post();
        QCOMPARE(nameOf(7), QStringLiteral("Seven"));
        QCOMPARE(nameOf(10), QStringLiteral("a Č10"));
        db.EndReadPass();

        db.BeginBatch();
        t.SetIndexName("GrpName");
        QVERIFY(t.KeepRange({1}, ids));
        t.SetIndexName("id_primary");
        QVERIFY(t.FindKey({10}));
        t.Edit();
        t.SetValue("Score", 1.5);
        t.Post();
        QCOMPARE(nameOf(13), QStringLiteral("b Č13"));
        QVERIFY(t.FindKey({10}));
        QCOMPARE(t.AsFloat("Score"), 1.5);
        QCOMPARE(t.AsString("Name"), QStringLiteral("a Č10"));
        t.SetIndexName("GrpName");
        QVERIFY(!t.KeepRange({2}, ids));
        db.EndBatch();
        t.SetIndexName("id_primary");
        QVERIFY(t.FindKey({10}));
        QCOMPARE(t.AsFloat("Score"), 1.5);
    }

    // A row found by its fields' values in one query: the lowest ID of the
    // rows that match, 0 for none, with what a batch appended or changed
    // seen, and the cursor left where it stood; a field the table lacks is
    // refused.
    void firstIdWhereFindsByValues_data() { engines(); }
    void firstIdWhereFindsByValues()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_firstid", factory());
        TDbTable t;
        makeDb(db, t, "firstid");
        for (int i = 1; i <= 9; ++i)
            add(t, i % 3, QStringLiteral("n%1").arg(i % 4), i);
        using W = QList<QPair<QLatin1StringView, QVariant>>;
        const auto grpName = [&t](int grp, const char *name) {
            return int(t.FirstIdWhere(
                W{{QLatin1StringView("Grp"), grp}, {QLatin1StringView("Name"), QString::fromLatin1(name)}}));
        };
        QCOMPARE(grpName(1, "n1"), 1);
        QCOMPARE(grpName(2, "n1"), 5);
        QCOMPARE(grpName(0, "n3"), 3);
        QCOMPARE(grpName(2, "n3"), 0);
        QCOMPARE(t.FirstIdWhere(W{{QLatin1StringView("Score"), 7.0}}), qint64(7));
        QVERIFY(t.FindKey({4}));
        QCOMPARE(grpName(1, "n0"), 4);
        QCOMPARE(t.RowId(), qint64(4));

        db.BeginBatch();
        QCOMPARE(grpName(2, "n3"), 0);
        add(t, 2, QStringLiteral("n3"));
        const int added = int(t.RowId());
        QVERIFY(t.FindKey({8}));
        t.Edit();
        t.SetValue("Grp", 1);
        t.Post();
        QCOMPARE(grpName(2, "n3"), added);
        QCOMPARE(grpName(1, "n0"), 4);
        QCOMPARE(grpName(2, "n0"), 0);
        QCOMPARE(t.RowId(), qint64(8));
        db.EndBatch();
        QCOMPARE(grpName(2, "n3"), added);

        QVERIFY_THROWS_EXCEPTION(EDbError, t.FirstIdWhere(W{{QLatin1StringView("Nope"), 1}}));
    }

    // Programs are counted while they are connected; one killed with the
    // database open counts no more, and what it was writing is gone.
    void killedProgramLeavesNothingHalfWritten_data() { engines(); }
    void killedProgramLeavesNothingHalfWritten()
    {
        if (!useEngine())
            QSKIP("no database server given");
        TDbDatabase db("e_kill", factory());
        TDbTable t;
        makeDb(db, t, "kill");
        add(t, 1, "Mine");
        QCOMPARE(db.ClientCount(), 1);
        int ready[2];
        QCOMPARE(pipe(ready), 0);
        const TDbDatabase::BackendFactory make = factory();
        const QString fileName = db.FileName();
        const pid_t child = fork();
        if (child == 0) {
            // The parent's connection is not this process's to use or close.
            auto *own = new TDbDatabase("e_kill_child", make);
            own->SetFileName(fileName);
            own->SetMultiUser(db.MultiUser());
            own->Open();
            auto *table = new TDbTable(own->DatabaseName(), PeopleDef());
            table->Open();
            own->BeginBatch(true);
            for (int i = 0; i < 20; ++i)
                add(*table, 9, QStringLiteral("Half%1").arg(i));
            [[maybe_unused]] const auto n = write(ready[1], "x", 1);
            alarm(20); // never outlives a parent that failed before its kill
            pause();
            _exit(0);
        }
        QVERIFY(child > 0);
        char c = 0;
        QCOMPARE(read(ready[0], &c, 1), 1);
        close(ready[0]);
        close(ready[1]);
        QCOMPARE(db.ClientCount(), 2);
        kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // The server notices the lost session a moment later.
        QElapsedTimer clock;
        clock.start();
        while (db.ClientCount() > 1 && clock.elapsed() < 5000)
            QTest::qSleep(20);
        QCOMPARE(db.ClientCount(), 1);
        add(t, 1, "After");
        QCOMPARE(walk(t), (QStringList{"Mine", "After"}));
    }

    // The programs on the database over the network are named by their
    // addresses (the application server takes their finish frames); one on
    // the server's socket, and a file, name none.
    void clientAddressesOfTheNetwork()
    {
        TDbDatabase file("e_addr_file", MakeSqliteBackend);
        TDbTable ft;
        m_server.reset();
        makeDb(file, ft, "addr");
        QCOMPARE(file.ClientAddresses(), QStringList());
        VESK_REQUIRE_SERVER(server);
        m_server = server;
        TDbDatabase db("e_addr", factory());
        TDbTable t;
        makeDb(db, t, "addr");
        QCOMPARE(db.ClientAddresses(), QStringList());
        const std::optional<TServerSettings> tcp =
            vesk::test::TestServerFrom(QString::fromLocal8Bit(qgetenv("VESK_TEST_SERVER")), vesk::test::TTestUser::Trusted, true);
        QVERIFY(tcp);
        TDbDatabase other("e_addr_tcp", [s = *tcp] { return MakePgBackend(s); });
        other.SetFileName(db.FileName());
        other.SetMultiUser(true);
        other.Open();
        QCOMPARE(db.ClientAddresses(), QStringList{QStringLiteral("127.0.0.1")});
        other.Close();
        QCOMPARE(db.ClientAddresses(), QStringList());
    }

    // The server gone in the middle of a write: the write fails with the
    // server's words, nothing of it is stored, and the next one reconnects.
    void lostServerConnection()
    {
        VESK_REQUIRE_SERVER(server);
        m_server = server;
        TDbDatabase db("e_lost", factory());
        TDbTable t;
        makeDb(db, t, "lost");
        add(t, 1, "Kept");
        ServerConnection admin(*server, {});
        const auto cut = [&] {
            bool ok = false;
            admin.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                       "AND application_name = 'vesklan' AND pid IN (SELECT pid FROM pg_locks WHERE "
                       "locktype = 'advisory' AND objid = $1::oid)",
                       {ServerTablesOf(db.Backend())->schemaName().mid(9)}, &ok);
            QVERIFY(ok);
        };
        db.BeginBatch(true);
        add(t, 2, "Lost1");
        cut();
        QTest::qSleep(100);
        try {
            add(t, 2, "Lost2");
            db.EndBatch();
            QFAIL("stored without a server");
        } catch (const EDbError &e) {
            QVERIFY2(e.message().contains(QLatin1String(ServerUnreachableText)), qPrintable(e.message()));
            QCOMPARE(e.kind(), TDbErrorKind::Io);
            t.Cancel();
            db.EndBatch(false);
        }
        QVERIFY(!db.Backend().inWrite());
        add(t, 3, "Again"); // connected anew
        QCOMPARE(walk(t), (QStringList{"Kept", "Again"}));
        QCOMPARE(db.ClientCount(), 1);
    }

    // Rows of a batch go to the server without waiting for each answer: one
    // that fails is reported by the end of the batch, and nothing is stored.
    void failedRowSentAheadStoresNothing()
    {
        VESK_REQUIRE_SERVER(server);
        m_server = server;
        TDbDatabase db("e_ahead", factory());
        TDbTable t;
        makeDb(db, t, "ahead");
        db.BeginBatch(true);
        for (int i = 0; i < 100; ++i)
            add(t, 1, QStringLiteral("R%1").arg(i));
        QCOMPARE(t.RowId(), 100); // numbered in order, before the server answered
        t.Append();
        t.SetValue("Grp", 70000); // too big for the field: the server refuses the row
        t.Post();
        add(t, 1, "After");
        QVERIFY_THROWS_EXCEPTION(EDbError, db.EndBatch());
        QVERIFY(!db.Backend().inWrite());
        QCOMPARE(t.RecordCount(), 0);
        add(t, 2, "Next");
        QCOMPARE(walk(t), QStringList{"Next"});
    }

    // An event name that the server knows from another place is refused;
    // the same event from its own place is joined, and from another place
    // when its file keeps the identity the server knows it by.
    void eventNameTakenElsewhereIsRefused()
    {
        VESK_REQUIRE_SERVER(server);
        m_server = server;
        TDbDatabase db("e_name", factory());
        TDbTable t;
        makeDb(db, t, "name");
        QTemporaryDir elsewhere;
        TDbDatabase other("e_name_other", factory());
        other.SetFileName(elsewhere.filePath(QFileInfo(db.FileName()).fileName()));
        try {
            other.Open();
            QFAIL("opened");
        } catch (const EDbError &e) {
            QVERIFY2(e.message().contains(QLatin1String("another event")), qPrintable(e.message()));
        }
        QVERIFY(!other.Connected());
        const QString key = ServerTablesOf(db.Backend())->eventKey();
        QVERIFY(!key.isEmpty());
        ServerTablesOf(other.Backend())->setEventKey(QStringLiteral("another event's identity"));
        QVERIFY_THROWS_EXCEPTION(EDbError, other.Open());
        ServerTablesOf(other.Backend())->setEventKey(key);
        other.Open();
        QCOMPARE(ServerTablesOf(other.Backend())->schemaName(), ServerTablesOf(db.Backend())->schemaName());
        other.Close();
        auto same = join(db, "e_name_same");
        QCOMPARE(db.ClientCount(), 2);
        // A new event under the name of one still open elsewhere is refused.
        QVERIFY_THROWS_EXCEPTION(EDbError, same->CreateDatabase());
    }
};
VESK_TEST(TestDbEngines)
#include "tst_DbEngines.moc"
