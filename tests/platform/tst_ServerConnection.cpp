// The connection to the event's database server: what the program sends
// before it knows the server, and how it finds and makes again a connection
// that a restarted or stalled server left behind.
#include "TestMain.h"
#include "TestServer.h"
#include "platform/db/DbTable.h"
#include "platform/db/PgBackend.h"

#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <libpq-fe.h>

#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vesk::db;
using vesk::test::ServerConnection;
using vesk::test::TTestUser;

namespace {

// A server on 127.0.0.1 that refuses TLS and asks every client for its
// password in clear text; it keeps every byte the clients send.
class ClearTextAsker {
public:
    ClearTextAsker()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(m_listen, 4) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ClearTextAsker()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        if (m_thread.joinable())
            m_thread.join();
    }
    int port() const { return m_port; }
    int clients() const { return m_clients; }
    // Everything received, after the thread ended.
    QByteArray received()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        return m_received;
    }

private:
    static bool readFully(int fd, char *buf, int n, QByteArray &all)
    {
        for (int got = 0; got < n;) {
            const ssize_t r = ::read(fd, buf + got, size_t(n - got));
            if (r <= 0)
                return false;
            all.append(buf + got, int(r));
            got += int(r);
        }
        return true;
    }
    // One message with a length word and no type byte (the start-up ones).
    static bool readStartup(int fd, QByteArray &all, quint32 &code)
    {
        char head[8];
        if (!readFully(fd, head, 8, all))
            return false;
        const quint32 len = ntohl(*reinterpret_cast<quint32 *>(head));
        code = ntohl(*reinterpret_cast<quint32 *>(head + 4));
        if (len < 8 || len > 10000)
            return false;
        QByteArray rest(int(len - 8), '\0');
        return readFully(fd, rest.data(), int(len - 8), all);
    }
    void serve()
    {
        while (!m_stop) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            ++m_clients;
            quint32 code = 0;
            bool ok = readStartup(fd, m_received, code);
            if (ok && code == 80877103) { // TLS asked: no
                ok = ::write(fd, "N", 1) == 1 && readStartup(fd, m_received, code);
            }
            if (ok) {
                const char ask[9] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
                ok = ::write(fd, ask, sizeof ask) == ssize_t(sizeof ask);
            }
            char buf[256];
            ssize_t r = 0;
            while (ok && (r = ::read(fd, buf, sizeof buf)) > 0)
                m_received.append(buf, int(r));
            ::close(fd);
        }
    }
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_clients{0};
    QByteArray m_received;
};

// A CA and its certificate that signed nothing the test server shows.
QString ForeignCA(const QTemporaryDir &dir)
{
    const QString crt = dir.filePath(QStringLiteral("foreign.crt"));
    QProcess p;
    p.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                        "/CN=Someone else", "-keyout", dir.filePath("foreign.key"), "-out", crt});
    return p.waitForFinished(60000) && p.exitCode() == 0 ? crt : QString();
}

QString ServerFile() { return QString::fromLocal8Bit(qgetenv("VESK_TEST_SERVER")); }

TDbTableDef NamesDef()
{
    TDbTableDef d;
    d.name = QStringLiteral("NAMES");
    d.fields = {{"Id", TFieldType::AutoInc, 0, true}, {"Name", TFieldType::String, 20, false}};
    d.indexes = {{"id_primary", {"Id"}, true, false}};
    return d;
}

QList<qint64> Ids(TDbTable &t)
{
    QList<qint64> ids;
    for (t.First(); !t.Eof(); t.Next())
        ids << t.AsInteger("Id");
    return ids;
}

int Count(TDbTable &t)
{
    int n = 0;
    for (t.First(); !t.Eof(); t.Next())
        ++n;
    return n;
}

// The rows, or -1 while the server cannot be reached.
int CountOrFail(TDbTable &t)
{
    try {
        return Count(t);
    } catch (const EDbError &) {
        return -1;
    }
}

void Add(TDbTable &t, const QString &name)
{
    t.Append();
    t.SetValue("Name", name);
    t.Post();
}

// The process of the server that serves this event's session.
int SessionPid(ServerConnection &admin, TDbDatabase &db)
{
    return admin
        .exec("SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND objid = $1::oid AND objsubid = 2 LIMIT 1",
              {ServerTablesOf(db.Backend())->schemaName().mid(9)})
        .toInt();
}

bool SessionGone(ServerConnection &admin, int pid)
{
    return admin.exec("SELECT count(*) FROM pg_stat_activity WHERE pid = $1", {QString::number(pid)}) == "0";
}

} // namespace

class TestServerConnection : public QObject {
    Q_OBJECT

    void openNames(const TServerSettings &s, TDbDatabase &db, TDbTable &t, const QString &name, QTemporaryDir &dir)
    {
        db.SetBackend(MakePgBackend(s));
        db.SetFileName(dir.filePath(name + QStringLiteral(".abs")));
        db.SetMultiUser(true);
        db.CreateDatabase();
        t.SetDatabaseName(db.DatabaseName());
        t.Definition() = NamesDef();
        t.CreateTable();
        t.Open();
    }

private slots:
    // Who gets the password, by how the server asks and what it shows.
    void passwordGoesOnlyBySCRAM_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("ca"); // "" none, "own", "foreign"
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("tls");
        QTest::newRow("SCRAM, CA given: verified TLS") << int(TTestUser::Password) << true << "own" << "" << false << true << true;
        QTest::newRow("SCRAM, TLS not verified") << int(TTestUser::Password) << true << "" << "" << false << true << true;
        QTest::newRow("SCRAM, certificate of another CA") << int(TTestUser::Password) << true << "foreign" << "" << false << false << false;
        QTest::newRow("SCRAM without TLS, not allowed") << int(TTestUser::Password) << true << "" << "disable" << false << false << false;
        QTest::newRow("SCRAM without TLS, allowed") << int(TTestUser::Password) << true << "" << "disable" << true << true << false;
        QTest::newRow("SCRAM on this machine's socket") << int(TTestUser::Password) << false << "" << "" << false << true << false;
        QTest::newRow("clear text over TLS") << int(TTestUser::ClearText) << true << "own" << "" << false << false << false;
        QTest::newRow("clear text without TLS, allowed") << int(TTestUser::ClearText) << true << "" << "disable" << true << false << false;
        QTest::newRow("clear text on the socket") << int(TTestUser::ClearText) << false << "" << "" << false << false << false;
        QTest::newRow("trusted user over TLS") << int(TTestUser::Trusted) << true << "own" << "" << false << true << true;
    }
    void passwordGoesOnlyBySCRAM()
    {
        QFETCH(int, user);
        QFETCH(bool, tcp);
        QFETCH(QString, ca);
        QFETCH(QString, sslMode);
        QFETCH(bool, allowed);
        QFETCH(bool, connects);
        QFETCH(bool, tls);
        std::optional<TServerSettings> s = vesk::test::TestServerFrom(ServerFile(), TTestUser(user), tcp);
        if (!s)
            QSKIP("no database server given (VESK_TEST_SERVER)");
        QTemporaryDir dir;
        if (ca == "own")
            s->CAFile = vesk::test::TestServerCA();
        else if (ca == "foreign")
            s->CAFile = ForeignCA(dir);
        if (!ca.isEmpty() && s->CAFile.isEmpty())
            QSKIP("no CA file");
        s->SslMode = sslMode;
        s->PasswordWithoutTls = allowed;
        TCheckedConnection c = ConnectChecked(*s, QStringLiteral("vesklan-test"), 20000);
        const bool ok = c.ok();
        const bool encrypted = ok && PQsslInUse(c.Conn);
        const QString why = c.error();
        PQfinish(c.Conn);
        QVERIFY2(ok == connects, qPrintable(why));
        QCOMPARE(encrypted, tls);
    }

    // A server that asks for the password in clear text gets nothing of
    // it, whether TLS was wanted or the server was allowed without it.
    void clearTextAskerGetsNothing_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("server not allowed without TLS") << false;
        QTest::newRow("server allowed without TLS") << true;
    }
    void clearTextAskerGetsNothing()
    {
        QFETCH(bool, allowed);
        ClearTextAsker server;
        QVERIFY(server.port() > 0);
        TServerSettings s;
        s.Server = QStringLiteral("127.0.0.1");
        s.Port = server.port();
        s.User = s.DbName = QStringLiteral("vesk");
        s.Password = QStringLiteral("Secret-Of-The-Event");
        s.PasswordWithoutTls = allowed;
        TCheckedConnection c = ConnectChecked(s, QStringLiteral("vesklan-test"), 20000);
        QVERIFY(!c.ok());
        PQfinish(c.Conn);
        QVERIFY(server.clients() >= 1);
        const QByteArray got = server.received();
        QVERIFY(!got.isEmpty());
        QVERIFY2(!got.contains(s.Password.toUtf8()), got.toHex(' ').constData());
        // No password message ('p') followed any start-up.
        QVERIFY2(!got.contains(QByteArray("p\0\0\0", 4)), got.toHex(' ').constData());
    }

    // A server that was restarted ended the session while the program
    // idled: the next statement finds that out and connects anew.
    void droppedSessionIsMadeAgainBeforeTheNextStatement()
    {
        VESK_REQUIRE_SERVER(server);
        QTemporaryDir dir;
        TDbDatabase db(QStringLiteral("e_dropped"));
        TDbTable t;
        openNames(*server, db, t, QStringLiteral("dropped_") + QFileInfo(dir.path()).fileName().replace('-', '_'), dir);
        Add(t, QStringLiteral("Before"));
        ServerConnection admin(*server, {});
        const int pid = SessionPid(admin, db);
        QVERIFY(pid > 0);
        admin.exec("SELECT pg_terminate_backend($1)", {QString::number(pid)});
        QTRY_VERIFY_WITH_TIMEOUT(SessionGone(admin, pid), 20000);
        QCOMPARE(Count(t), 1);
        Add(t, QStringLiteral("After"));
        QCOMPARE(db.ClientCount(), 1); // the new session marks the event open again
        // The IDs taken ahead stay the program's: the numbers go on.
        QCOMPARE(Ids(t), (QList<qint64>{1, 2}));
        // Closed, the IDs not used go back: the next program goes on too.
        const QString file = db.FileName();
        t.Close();
        db.Close();
        TDbDatabase again(QStringLiteral("e_dropped2"), [s = *server] { return MakePgBackend(s); });
        again.SetFileName(file);
        again.SetMultiUser(true);
        again.Open();
        TDbTable t2;
        t2.SetDatabaseName(again.DatabaseName());
        t2.Definition() = NamesDef();
        t2.Open();
        Add(t2, QStringLiteral("Next day"));
        QCOMPARE(Ids(t2), (QList<qint64>{1, 2, 3}));
        t2.Close();
        again.Close();
    }

    // Saving needs the event to itself: a computer that has the event open
    // counts however long it has been silent (asleep, a cut cable), also
    // when a restart of the server ended its session meanwhile; one whose
    // session is gone on the server while it ran on counts no more.
    void silentComputerCountsUntilItsSessionIsGone()
    {
        vesk::test::PrivateServer own;
        if (!own.ok())
            QSKIP("no PostgreSQL server could be started (scripts/test-server.sh)");
        const TServerSettings s = *own.settings(false);
        QTemporaryDir dir;
        TDbDatabase a(QStringLiteral("e_silent_a"));
        TDbTable t;
        openNames(s, a, t, QStringLiteral("silent"), dir);
        const auto join = [&](const QString &name) {
            auto other = std::make_unique<TDbDatabase>(name, [s] { return MakePgBackend(s); });
            other->SetFileName(a.FileName());
            other->SetMultiUser(true);
            other->Open();
            return other;
        };
        const std::unique_ptr<TDbDatabase> b = join(QStringLiteral("e_silent_b"));
        const std::unique_ptr<TDbDatabase> c = join(QStringLiteral("e_silent_c"));
        const QString bName = ServerTablesOf(b->Backend())->clientName();
        const QString cName = ServerTablesOf(c->Backend())->clientName();
        {
            // b has not renewed its mark for an hour.
            ServerConnection admin(s, {});
            bool ok = false;
            admin.exec("UPDATE vesklan.clients SET seen = now() - interval '1 hour' WHERE client = $1", {bName}, &ok);
            QVERIFY(ok);
        }
        QCOMPARE(a.ClientCount(), 3);
        QVERIFY(own.pause());
        QVERIFY(own.resume());
        QCOMPARE(a.ClientCount(), 3); // b and c away since the restart
        QCOMPARE(c->ClientCount(), 3); // c back with a session of its own
        ServerConnection admin(s, {});
        const QString pid = admin.exec("SELECT pid FROM vesklan.clients WHERE client = $1", {cName});
        QVERIFY(pid.toInt() > 0);
        admin.exec("SELECT pg_terminate_backend($1)", {pid});
        QTRY_VERIFY_WITH_TIMEOUT(SessionGone(admin, pid.toInt()), 20000);
        QCOMPARE(a.ClientCount(), 2); // a and the silent b
        // b takes its mark away as it closes, making its session again for that.
        b->Close();
        QCOMPARE(a.ClientCount(), 1);
        c->Close();
        t.Close();
        a.Close();
    }

    // A mark left by a program of this computer that no longer runs (killed
    // while its session was gone) would count for ever: the next program
    // that opens the event here removes it; another computer's stays.
    void endedProgramOfThisComputerCountsNoMore()
    {
        VESK_REQUIRE_SERVER(server);
        QTemporaryDir dir;
        TDbDatabase a(QStringLiteral("e_ended_a"));
        TDbTable t;
        openNames(*server, a, t, QStringLiteral("ended_") + QFileInfo(dir.path()).fileName().replace('-', '_'), dir);
        const pid_t ended = fork();
        if (ended == 0)
            _exit(0);
        QCOMPARE(waitpid(ended, nullptr, 0), ended);
        ServerConnection admin(*server, {});
        const QString event = ServerTablesOf(a.Backend())->schemaName().mid(9);
        for (const QString &client : {QSysInfo::machineHostName() + QStringLiteral("/%1/x").arg(ended),
                                      QStringLiteral("elsewhere/1/x")}) {
            bool ok = false;
            admin.exec("INSERT INTO vesklan.clients (event, client, pid, seen) VALUES ($1::int4, $2, 1, '2000-01-01')",
                       {event, client}, &ok);
            QVERIFY(ok);
        }
        QCOMPARE(a.ClientCount(), 3);
        TDbDatabase b(QStringLiteral("e_ended_b"), [s = *server] { return MakePgBackend(s); });
        b.SetFileName(a.FileName());
        b.SetMultiUser(true);
        b.Open();
        b.Close();
        QCOMPARE(a.ClientCount(), 2);
        admin.exec("DELETE FROM vesklan.clients WHERE event = $1::int4 AND client = 'elsewhere/1/x'", {event});
        t.Close();
        a.Close();
    }

    // A server that takes the statement and never answers (a cut network,
    // a stopped process) is given up after the answer time, as one that
    // went away, and the connection is made again once it answers.
    void stalledServerIsGivenUp()
    {
        VESK_REQUIRE_SERVER(server);
        TServerSettings s = *server;
        s.AnswerTimeoutMs = 1500;
        QTemporaryDir dir;
        TDbDatabase db(QStringLiteral("e_stalled"));
        TDbTable t;
        openNames(s, db, t, QStringLiteral("stalled_") + QFileInfo(dir.path()).fileName().replace('-', '_'), dir);
        Add(t, QStringLiteral("Before"));
        ServerConnection admin(*server, {});
        const int pid = SessionPid(admin, db);
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        bool failed = false;
        try {
            Count(t);
        } catch (const EDbError &e) {
            failed = true;
            QCOMPARE(e.kind(), TDbErrorKind::Io);
            QVERIFY2(e.message().contains(QStringLiteral("no answer")), qPrintable(e.message()));
        }
        // Still away: the next call fails too.
        QVERIFY_THROWS_EXCEPTION(EDbError, Count(t));
        ::kill(pid, SIGCONT);
        QVERIFY(failed);
        QTRY_VERIFY_WITH_TIMEOUT(SessionGone(admin, pid), 20000);
        // A connection made aside meanwhile is taken by a later call.
        QTRY_COMPARE_WITH_TIMEOUT(CountOrFail(t), 1, 20000);
        db.Close();
    }
};

VESK_TEST(TestServerConnection)
#include "tst_ServerConnection.moc"
