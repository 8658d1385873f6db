#pragma once
// Network mode with a database server: the tables of kinds 11 to 17 live on
// the server while computers work on the event, and in the event's database
// file beside the typed files whenever the event is saved, so the event file
// stays whole and opens on a single computer.
#include "platform/db/DbTable.h"
#include "platform/db/PgBackend.h"

#include <QString>

namespace vesk {

class IniFile;

// [Database] Server, Port, DbName, User of the user ini; the password lies
// in the keyring under EventServerPasswordKey().
struct TEventServer {
    QString Server; // host, address or socket folder; empty: no server
    int Port = 0;
    QString DbName;
    QString User;
    QString SslMode;         // libpq's sslmode; empty: verify-full with CAFile, else prefer
    QString CAFile;          // the CA that signed the server's certificate
    bool PasswordWithoutTls = false; // the password may go to this server without TLS
    int AnswerTimeout = 5;   // seconds the server may stay silent on a statement
};
extern TEventServer EventServer;

// The connection settings of EventServer, without the password.
db::TServerSettings EventServerSettings();
// The server's password: the keyring's, else one typed in this session that
// the keyring could not keep (held in memory only, never written).
QString EventServerPassword();
void KeepSessionPassword(const QString &password);

void ReadEventServer(const IniFile &ini);
QString EventServerPasswordKey();
// Network mode with a server named, for an event saved under a name.
bool EventOnServer();
// The addresses from which the computers that have the open event on the
// server reach it; empty without a server or when it does not answer.
QStringList EventComputerAddresses();

// Puts the engine the settings ask for behind the (closed) event database.
void UseEventEngine(db::TDbDatabase &database);
// After the event database has been opened: a server that lacks the event's
// tables, or holds older ones than the event's database file that no other
// computer uses, takes them from the file.
void LoadServerTables();
// Copies the server's rows into the event's database file (before packing).
void SaveServerTables();

} // namespace vesk
