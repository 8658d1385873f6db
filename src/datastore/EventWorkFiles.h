#pragma once
// The working files of the open event: one typed record file per record kind
// and the comments file beside the event file, named after the event's base
// path, plus the database file that holds the tables of kinds 11 to 17.
// Errors of typed files raise EInOutError to the caller.
#include "datastore/DataV.h"
#include "platform/db/DbTable.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vesk {

// Base path of the open event's working files (the event file without extension).
extern QString EventBasePath; // "NewEvent"
// The typed files (and the tables) are open.
extern bool EventFilesOpen;
// Kinds 11 to 17 of the open event live in the database file; written into the
// event file.
extern bool EventDataInDatabase;
// Several computers share the event's database ([Database] LAN).
extern bool LanMode;
// Event folders emptied by DeleteEventFiles; removed at program end.
extern QStringList EventFolderList;

// The database object "veskdb" through which the tables of the open event
// are reached; made once, its file follows the open event.
db::TDbDatabase &EventDatabase();

// What the table of a kind 11-17 must look like when it is opened.
db::TDbTableDef KindTableDef(TRecordKind kind);
// The kinds whose table is in use, in kind order.
QList<TRecordKind> TableKindsInUse();

// ".$V": the first three characters of WorkFileExtPrefix.
QString WorkFileExt();
// base + ".$V" + letter.
QString WorkFileName(const QString &base, char letter);
constexpr char CommentsFileLetter = 'X';
// base + ".abs".
QString DatabaseFileName(const QString &base);
// The files the database engine keeps beside the database while it is open
// (journal, write-ahead log, shared memory).
QStringList DatabaseSideFiles(const QString &base);
// The event file of a base path: an existing file whose extension is ".VESK"
// in any case, else base + ".VESK".
QString EventFileName(const QString &base);
// Names the table files an event folder may hold: nothing else in it is ours.
const QStringList &EventFolderTableFiles();

// Makes the event folder of a base path, or removes the event's own table
// files from it; other files in the folder stay.
void PrepareEventFolder(const QString &base);

void AssignEventFiles();
void CreateEventData();
void CreateTableKindFiles();
void CreateDatabaseTables();
bool OpenEventData();
// As OpenEventData, but a database that does not open gives its cause in
// error instead of a box.
bool OpenEventDataQuietly(QString &error);
void CloseFiles();
void CloseTableKindFiles();
void CloseDatabaseTables();
// Deletes the working files of that base path and nothing else.
void DeleteEventFiles(const QString &base);
// Moves the working files of one base path to another; both must be closed.
void RenameEventFiles(const QString &from, const QString &to);
// A free base path beside base for working files kept aside:
// "<base>-damaged", "<base>-damaged2", ...
QString WorkFilesAsideBase(const QString &base);
// Moves the closed working files of base, database journal included, to
// the base path aside, out of the way of the next open. Raises EInOutError.
void SetWorkFilesAside(const QString &base, const QString &aside);
// In network mode, refuses (with a box) when another program uses the database.
bool CheckSingleClient();
// Refuses paths too long for the file system; allowedNameLength tells how long
// an event name in the data folder may be.
bool CheckPathLength(const QString &path, int &allowedNameLength, bool showMessage);
// Makes sure the data folder is writable and allows names of at least 8
// characters, letting the user choose another folder.
bool CheckDataFolderPathLength();
// At program end, outside network mode: removes the emptied event folders.
void RemoveEventFolders();

// The folder choice of CheckDataFolderPathLength (a folder dialog by
// default); answers the chosen folder or "" when cancelled.
using TChooseFolder = std::function<QString(const QString &startFolder)>;

} // namespace vesk
