#pragma once
// The database server of the tests: the one scripts/test-server.sh started,
// named by the file in VESK_TEST_SERVER. Tests that need it skip without it.
#include "platform/db/PgBackend.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <libpq-fe.h>

#include <optional>

namespace vesk::test {

enum class TTestUser { Trusted, Password, ClearText };

// One value of a server's env file.
inline QString TestServerValue(const QString &envFile, const QByteArray &name)
{
    QFile file(envFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(name + '='))
            return QString::fromLocal8Bit(line.mid(name.size() + 1).trimmed());
    return QString();
}

// The settings of the server that envFile names, for one of its users:
// over its socket, or over TCP on 127.0.0.1.
inline std::optional<db::TServerSettings> TestServerFrom(const QString &envFile, TTestUser user, bool tcp)
{
    db::TServerSettings s;
    s.Server = tcp ? QStringLiteral("127.0.0.1") : TestServerValue(envFile, "VESK_PG_HOST");
    s.Port = TestServerValue(envFile, "VESK_PG_PORT").toInt();
    s.User = TestServerValue(envFile, "VESK_PG_USER");
    s.DbName = TestServerValue(envFile, "VESK_PG_DB");
    if (user != TTestUser::Trusted) {
        const QByteArray prefix = user == TTestUser::Password ? "VESK_PG_PW_" : "VESK_PG_CLEAR_";
        s.User = s.DbName = TestServerValue(envFile, prefix + "USER");
        s.Password = TestServerValue(envFile, prefix + "PASSWORD");
    }
    if (s.Server.isEmpty() || s.User.isEmpty() || s.Port == 0)
        return std::nullopt;
    return s;
}

// The CA that signed the test server's certificate.
inline QString TestServerCA() { return TestServerValue(QString::fromLocal8Bit(qgetenv("VESK_TEST_SERVER")), "VESK_PG_CA"); }

// A server of the test's own, for tests that stop and start it: the shared
// one serves other tests at the same time.
class PrivateServer {
public:
    PrivateServer() { m_ok = m_dir.isValid() && script(QStringLiteral("start")); }
    ~PrivateServer() { script(QStringLiteral("stop")); }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;
    bool ok() const { return m_ok; }
    QString envFile() const { return m_dir.filePath(QStringLiteral("server.env")); }
    std::optional<db::TServerSettings> settings(bool tcp = true) const
    {
        return TestServerFrom(envFile(), TTestUser::Trusted, tcp);
    }
    bool pause() { return script(QStringLiteral("pause")); }
    bool resume() { return script(QStringLiteral("resume")); }
    // Every process of the server stopped (SIGSTOP) and let go on again: its
    // connections stay open and nothing answers, as over a cut cable.
    bool freeze() { return script(QStringLiteral("freeze")); }
    bool thaw() { return script(QStringLiteral("thaw")); }

private:
    bool script(const QString &command)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(VESK_SOURCE_DIR "/scripts/test-server.sh"), {command, envFile()});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// withPassword: the user that logs in with a password, in its own database.
inline std::optional<db::TServerSettings> TestServer(bool withPassword = false)
{
    const QByteArray path = qgetenv("VESK_TEST_SERVER");
    QFile file(QString::fromLocal8Bit(path));
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    db::TServerSettings s;
    QString pwUser, pwPassword;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        const QByteArray key = line.left(eq), value = line.mid(eq + 1).trimmed();
        if (key == "VESK_PG_HOST")
            s.Server = QString::fromLocal8Bit(value);
        else if (key == "VESK_PG_PORT")
            s.Port = value.toInt();
        else if (key == "VESK_PG_USER")
            s.User = QString::fromLocal8Bit(value);
        else if (key == "VESK_PG_DB")
            s.DbName = QString::fromLocal8Bit(value);
        else if (key == "VESK_PG_PW_USER")
            pwUser = QString::fromLocal8Bit(value);
        else if (key == "VESK_PG_PW_PASSWORD")
            pwPassword = QString::fromLocal8Bit(value);
    }
    if (withPassword) {
        if (pwUser.isEmpty())
            return std::nullopt;
        s.User = s.DbName = pwUser;
        s.Password = pwPassword;
    }
    if (s.Server.isEmpty())
        return std::nullopt;
    return s;
}

#define VESK_REQUIRE_SERVER(settings)                                                                          \
    const std::optional<::vesk::db::TServerSettings> settings = ::vesk::test::TestServer();                    \
    if (!settings)                                                                                             \
        QSKIP("no database server given (VESK_TEST_SERVER names the file of scripts/test-server.sh)");

// A bare connection of another program, in the event's schema.
class ServerConnection {
public:
    ServerConnection(const db::TServerSettings &s, const QString &schema)
    {
        const QByteArray host = s.Server.toUtf8(), port = QByteArray::number(s.Port), user = s.User.toUtf8(),
                         dbName = s.DbName.toUtf8();
        const char *keys[] = {"host", "port", "user", "dbname", nullptr};
        const char *values[] = {host.constData(), port.constData(), user.constData(), dbName.constData(), nullptr};
        m_conn = PQconnectdbParams(keys, values, 0);
        PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
        if (!schema.isEmpty())
            exec("SELECT set_config('search_path', $1, false)", {schema});
    }
    ~ServerConnection() { PQfinish(m_conn); }
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;
    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    int pid() const { return PQbackendPID(m_conn); }
    // Runs one statement; the first value of its first row, or "" (and
    // false in ok) on failure.
    QString exec(const char *sql, const QStringList &params = {}, bool *ok = nullptr)
    {
        std::vector<QByteArray> values;
        std::vector<const char *> ptrs;
        for (const QString &p : params)
            values.push_back(p.toUtf8());
        for (const QByteArray &v : values)
            ptrs.push_back(v.constData());
        // Without values a text of several statements runs whole.
        PGresult *r = ptrs.empty() ? PQexec(m_conn, sql)
                                   : PQexecParams(m_conn, sql, int(ptrs.size()), nullptr, ptrs.data(), nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(r);
        const bool good = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        if (ok)
            *ok = good;
        const QString first = good && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        return first;
    }

private:
    PGconn *m_conn = nullptr;
};

} // namespace vesk::test
