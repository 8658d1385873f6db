#pragma once
// Network mode with a database server: the tables of kinds 11 to 17 live on
// the server while computers work on the event, and in the event's database
// file beside the typed files whenever the event is saved, so the event file
// stays whole and opens on a single computer.
#include "platform/db/DbTable.h"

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
};
extern TEventServer EventServer;

void ReadEventServer(const IniFile &ini);
QString EventServerPasswordKey();
// Network mode with a server named, for an event saved under a name.
bool EventOnServer();

// Puts the engine the settings ask for behind the (closed) event database.
void UseEventEngine(db::TDbDatabase &database);
// After the event database has been opened: a server that lacks the event's
// tables, or holds older ones than the event's database file that no other
// computer uses, takes them from the file.
void LoadServerTables();
// Copies the server's rows into the event's database file (before packing).
void SaveServerTables();

} // namespace vesk
