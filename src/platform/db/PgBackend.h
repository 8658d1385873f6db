#pragma once
// The event's tables on a PostgreSQL server, for several computers on one
// event. Each event has a schema of its own, found by the event file's name
// and the event's identity in a list the server keeps; a row another program
// holds answers Locked.
#include "platform/db/DbBackend.h"

#include <QByteArray>
#include <vector>

struct pg_conn; // libpq's connection

namespace vesk::db {

struct TServerSettings {
    QString Server; // host name, address or the folder of the server's socket
    int Port = 0;   // 0: the server's usual port
    QString DbName;
    QString User;
    QString Password; // never written anywhere
    // TLS: libpq's sslmode; empty means verify-full with a CA file, else
    // prefer. The CA file checks the server's certificate.
    QString SslMode;
    QString CAFile;
    // The password may go (by SCRAM) to this server without TLS; a socket
    // on this machine never needs this.
    bool PasswordWithoutTls = false;
    // A server silent this long on a statement is cut off, as one that went
    // away, and no call waits for it until a connection made aside is taken:
    // the windows do not hang on a stalled network.
    int AnswerTimeoutMs = 5000;
};

// A connection made in steps, so that what the server asks for is seen
// before anything is answered: a clear-text or MD5 password request gets
// nothing (SCRAM only), and over a connection without TLS the password goes
// only to a server allowed for it or on a socket of this machine. With TLS
// the password goes only by SCRAM bound to the TLS channel.
struct TCheckedConnection {
    ::pg_conn *Conn = nullptr; // the caller finishes it; null only out of memory
    QString Refused;         // why the program broke the login off itself
    bool TimedOut = false;
    bool ok() const;
    QString error() const; // the reason of a failed connection
};
TCheckedConnection ConnectChecked(const TServerSettings &settings, const QString &applicationName, int timeoutMs);

// libpq's keyword and value lists of a connection. Only given settings go in;
// the rest are libpq's own defaults.
class TPgConnectParams {
public:
    TPgConnectParams(const TServerSettings &settings, const QString &applicationName);
    void add(const char *key, const QString &value);
    // Both lists end with a null entry, as libpq's connect calls want them.
    const char *const *keys();
    const char *const *values();

private:
    void seal();
    std::vector<QByteArray> m_keys, m_values;
    std::vector<const char *> m_k, m_v;
};

// What the server keeps of the event's database file on the shared folder:
// its state when its rows were last copied in or out.
class IServerTables {
public:
    virtual ~IServerTables() = default;
    virtual QString fileStamp() = 0;
    virtual void setFileStamp(const QString &stamp) = 0;
    // Removes every table of the event from the server.
    virtual void dropTables() = 0;
    // The event's name and schema on the server, for messages.
    virtual QString schemaName() const = 0;
    // This program's name among the programs that have the event open.
    virtual QString clientName() const = 0;
    // Called now and then while the event is open: makes a session that
    // went away again and renews this program's mark, so that it keeps
    // counting as a program that has the event open.
    virtual void keepPresent() = 0;
    // Exchanges with the server so far that waited for its answer (a
    // statement, or statements sent together), connecting aside.
    virtual qint64 roundTrips() const = 0;
    // Before open: the identity the event's database file keeps (empty when
    // none). The server knows an event by its file's name and this identity,
    // so a computer that reaches the file under another path joins it; a
    // file without one is known by its path, as the first computer saw it.
    virtual void setEventKey(const QString &key) = 0;
    // After open: the identity the server keeps for the event, which its
    // database file is to keep too.
    virtual QString eventKey() const = 0;
};

// Opened with the event's database file name; the schema is named after it.
std::unique_ptr<IDbBackend> MakePgBackend(const TServerSettings &settings);
// The server side of a back-end, or null for a file database.
IServerTables *ServerTablesOf(IDbBackend &backend);

// The first words of every error that a lost connection raises.
inline constexpr const char *ServerUnreachableText = "The event's database server cannot be reached: ";

} // namespace vesk::db
