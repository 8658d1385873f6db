#include "datastore/ServerTables.h"

#include "datastore/EventWorkFiles.h"
#include "foundation/DebugLog.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/Passwords.h"
#include "platform/IniFile.h"
#include "platform/db/DbFileKey.h"
#include "platform/db/PgBackend.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <limits>

namespace vesk {

TEventServer EventServer;

namespace {

constexpr int CopyRowsAtOnce = 1000;

// The settings and password of the server now behind the event database.
db::TServerSettings ServerInUse;

bool SameServer(const db::TServerSettings &a, const db::TServerSettings &b)
{
    return a.Server == b.Server && a.Port == b.Port && a.DbName == b.DbName && a.User == b.User
           && a.Password == b.Password && a.SslMode == b.SslMode && a.CAFile == b.CAFile
           && a.PasswordWithoutTls == b.PasswordWithoutTls && a.AnswerTimeoutMs == b.AnswerTimeoutMs;
}

// What changes whenever anyone writes the file: size, time and inode.
QString FileStamp(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2.%3:%4")
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec))
        .arg(quint64(st.st_ino));
}

// The table as an engine holds it: the defined fields it has, in its order.
db::TDbShape ShapeIn(db::IDbBackend &engine, const db::TDbTableDef &def)
{
    db::TDbShape shape;
    shape.table = def.name;
    for (const db::TDbColumnInfo &c : engine.columns(def.name))
        if (const db::TDbFieldDef *f = def.field(c.name)) {
            if (f->type == db::TFieldType::AutoInc)
                shape.idField = int(shape.fields.size());
            shape.fields << *f;
        }
    if (shape.idField < 0)
        throw db::EDbError(db::TDbErrorKind::Schema,
                           QStringLiteral("Table %1 has no field %2").arg(def.name, def.idField()));
    return shape;
}

db::TDbShape FullShape(const db::TDbTableDef &def)
{
    db::TDbShape shape;
    shape.table = def.name;
    shape.fields = def.fields;
    shape.idField = def.fieldNo(def.idField());
    return shape;
}

// Every row of a table from one engine into the other, with its ID; the
// fields the source lacks keep the defaults of a new row.
void CopyRows(db::IDbBackend &from, const db::TDbShape &source, db::IDbBackend &to, const db::TDbShape &target)
{
    QList<int> sourcePos;
    for (const db::TDbFieldDef &f : target.fields) {
        int pos = -1;
        for (int i = 0; i < source.fields.size(); ++i)
            if (source.fields.at(i).name == f.name)
                pos = i;
        sourcePos << pos;
    }
    const db::TDbIndexDef byId{QStringLiteral("row id"), {source.fields.at(source.idField).name}, false, false};
    QList<db::TDbRow> rows;
    qint64 last = 0;
    for (;;) {
        from.seekAfter(source, byId, {last}, last, CopyRowsAtOnce, rows);
        for (const db::TDbRow &row : std::as_const(rows)) {
            db::TDbRow out;
            out.id = row.id;
            for (int i = 0; i < target.fields.size(); ++i) {
                const db::TDbFieldDef &f = target.fields.at(i);
                const int pos = sourcePos.at(i);
                if (i == target.idField)
                    out.values << row.id;
                else if (pos >= 0)
                    out.values << row.values.at(pos);
                else
                    out.values << (f.type == db::TFieldType::String  ? QVariant(QString())
                                   : f.type == db::TFieldType::Float ? QVariant(0.0)
                                                                     : QVariant(qint64(0)));
            }
            to.insert(target, out);
            last = row.id;
        }
        if (rows.size() < CopyRowsAtOnce)
            return;
    }
}

// The event's database file keeps the identity the server knows the event
// by, so that computers reaching the file under other paths join it. When
// the server had taken the file as it was, it takes the file's new state.
void KeepEventKey(db::IServerTables &server, const QString &fileName, bool stampHeld)
{
    const QString key = server.eventKey();
    if (key.isEmpty() || !QFileInfo(fileName).isFile() || db::ReadDatabaseKey(fileName) == key)
        return;
    try {
        db::WriteDatabaseKey(fileName, key);
    } catch (const db::EDbError &e) {
        // The event works on; computers that reach the file under another
        // path are refused until it keeps the identity.
        WriteLog(QStringLiteral("ServerTables: ") + e.message(), 1);
        return;
    }
    if (stampHeld)
        server.setFileStamp(FileStamp(fileName));
}

db::IServerTables *ServerOf(db::TDbDatabase &database)
{
    return database.Connected() ? db::ServerTablesOf(database.Backend()) : nullptr;
}

// The event's database file into the server, in one transaction: all of it
// or nothing. Tables the server holds already go first.
void CopyFileToServer(db::IServerTables &server, bool replace)
{
    const QString fileName = DatabaseFileName(EventBasePath);
    db::IDbBackend &to = EventDatabase().Backend();
    db::TDbDatabase file(QStringLiteral("veskdb_server_load"));
    const bool haveFile = QFileInfo::exists(fileName);
    if (haveFile) {
        file.SetFileName(fileName);
        file.Open(); // checked: a damaged or foreign file is refused here
    }
    to.beginWrite(-1);
    try {
        if (replace)
            server.dropTables();
        for (TRecordKind kind : TableKindsInUse()) {
            const db::TDbTableDef def = KindTableDef(kind);
            to.createTable(def);
            if (haveFile && file.Backend().tableExists(def.name))
                CopyRows(file.Backend(), ShapeIn(file.Backend(), def), to, FullShape(def));
        }
        to.commit();
    } catch (...) {
        to.rollback();
        throw;
    }
    file.Close();
    KeepEventKey(server, fileName, false);
    server.setFileStamp(FileStamp(fileName));
    WriteLog(QStringLiteral("ServerTables: the event's tables were copied to the server ") + server.schemaName(), 1);
}

} // namespace

void ReadEventServer(const IniFile &ini)
{
    const QString db = QStringLiteral("Database");
    EventServer.Server = ini.ReadString(db, QStringLiteral("Server"), QString()).trimmed();
    EventServer.Port = ini.ReadInteger(db, QStringLiteral("Port"), 0);
    EventServer.DbName = ini.ReadString(db, QStringLiteral("DbName"), QString()).trimmed();
    EventServer.User = ini.ReadString(db, QStringLiteral("User"), QString()).trimmed();
    EventServer.SslMode = ini.ReadString(db, QStringLiteral("SslMode"), QString()).trimmed();
    EventServer.CAFile = ini.ReadString(db, QStringLiteral("CAFile"), QString()).trimmed();
    EventServer.PasswordWithoutTls = ini.ReadBool(db, QStringLiteral("PasswordWithoutTls"), false);
    EventServer.AnswerTimeout = std::max(1, ini.ReadInteger(db, QStringLiteral("AnswerTimeout"), 5));
}

namespace {
QHash<QString, QString> &SessionPasswords()
{
    static QHash<QString, QString> passwords;
    return passwords;
}
} // namespace

QString EventServerPassword()
{
    // One typed in this session is newer than what the keyring holds.
    const QString key = EventServerPasswordKey();
    const QString typed = SessionPasswords().value(key);
    return typed.isEmpty() ? PasswordStore().Read(key) : typed;
}

void KeepSessionPassword(const QString &password) { SessionPasswords().insert(EventServerPasswordKey(), password); }

db::TServerSettings EventServerSettings()
{
    db::TServerSettings s;
    s.Server = EventServer.Server;
    s.Port = EventServer.Port;
    s.DbName = EventServer.DbName;
    s.User = EventServer.User;
    s.SslMode = EventServer.SslMode;
    s.CAFile = EventServer.CAFile;
    s.PasswordWithoutTls = EventServer.PasswordWithoutTls;
    s.AnswerTimeoutMs = EventServer.AnswerTimeout * 1000;
    return s;
}

QString EventServerPasswordKey()
{
    return QStringLiteral("database %1@%2:%3/%4")
        .arg(EventServer.User, EventServer.Server, QString::number(EventServer.Port), EventServer.DbName);
}

// An event never saved under a name of its own ("NewEvent", "NewEvent1",
// ...) is every computer's own scratch event: it stays in its file, where
// the server would take the computers' scratch events for one event.
static bool ScratchEvent(const QString &base)
{
    const QString name = QFileInfo(base).fileName();
    static const QString scratch = QStringLiteral("NewEvent");
    if (!name.startsWith(scratch))
        return false;
    const QString number = name.mid(scratch.size());
    return std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
}

bool EventOnServer() { return LanMode && !EventServer.Server.isEmpty() && !ScratchEvent(EventBasePath); }

QStringList EventComputerAddresses()
{
    if (!EventOnServer() || !EventDatabase().Connected())
        return {};
    try {
        return EventDatabase().ClientAddresses();
    } catch (const db::EDbError &e) {
        WriteLog(QStringLiteral("The event's computers on the server: ") + e.message(), 1);
        return {};
    }
}

void UseEventEngine(db::TDbDatabase &database)
{
    const bool onServer = db::ServerTablesOf(database.Backend()) != nullptr;
    if (!EventOnServer()) {
        static bool told = false;
        if (LanMode && !told) {
            told = true;
            WriteLog(QStringLiteral("Network mode without a database server ([Database] Server): the event's tables "
                                    "stay in one file on the shared folder, which is safe for one computer only"),
                     1);
        }
        if (onServer)
            database.SetBackend(db::MakeSqliteBackend());
        return;
    }
    db::TServerSettings s = EventServerSettings();
    s.Password = EventServerPassword();
    if (!onServer || !SameServer(s, ServerInUse)) {
        ServerInUse = s;
        database.SetBackend(db::MakePgBackend(s));
    }
    db::ServerTablesOf(database.Backend())->setEventKey(db::ReadDatabaseKey(DatabaseFileName(EventBasePath)));
}

void LoadServerTables()
{
    db::IServerTables *server = ServerOf(EventDatabase());
    if (!server)
        return;
    db::IDbBackend &engine = EventDatabase().Backend();
    bool hasTables = false;
    for (TRecordKind kind : TableKindsInUse())
        hasTables = hasTables || engine.tableExists(KindTableDef(kind).name);
    const QString fileName = DatabaseFileName(EventBasePath);
    if (hasTables) {
        // The server's rows are the event's unless the file was written
        // since they were copied in or out: an event file unpacked anew.
        if (!QFileInfo::exists(fileName) || server->fileStamp() == FileStamp(fileName)) {
            KeepEventKey(*server, fileName, true);
            return;
        }
        if (engine.clientCount() > 1) {
            WriteLog(QStringLiteral("ServerTables: the event's database file differs from the server's tables, "
                                    "which other computers use: the server's tables are kept"),
                     1);
            KeepEventKey(*server, fileName, false);
            return;
        }
    }
    CopyFileToServer(*server, hasTables);
}

void SaveServerTables()
{
    db::IServerTables *server = ServerOf(EventDatabase());
    if (!server)
        return;
    db::IDbBackend &from = EventDatabase().Backend();
    const QString fileName = DatabaseFileName(EventBasePath);
    const QString tempName = fileName + QStringLiteral(".new");
    for (const QString &f : {tempName, tempName + QStringLiteral("-journal"), tempName + QStringLiteral("-wal")})
        if (!DeleteFileIfExists(f))
            throw EInOutError(QStringLiteral("I/O error: cannot delete %1").arg(f));
    {
        db::TDbDatabase file(QStringLiteral("veskdb_server_save"));
        file.SetFileName(tempName);
        file.CreateDatabase();
        db::IDbBackend &to = file.Backend();
        // One state of the server for all tables.
        from.beginRead(std::numeric_limits<int>::max());
        try {
            to.beginWrite(-1);
            for (TRecordKind kind : TableKindsInUse()) {
                const db::TDbTableDef def = KindTableDef(kind);
                to.createTable(def);
                CopyRows(from, FullShape(def), to, FullShape(def));
            }
            to.commit();
        } catch (...) {
            from.endRead();
            to.rollback();
            file.Close();
            QFile::remove(tempName);
            throw;
        }
        from.endRead();
        file.Close();
        if (!file.CloseError().isEmpty()) {
            QFile::remove(tempName);
            throw EInOutError(QStringLiteral("I/O error: cannot write %1: %2").arg(tempName, file.CloseError()));
        }
    }
    try {
        if (!server->eventKey().isEmpty())
            db::WriteDatabaseKey(tempName, server->eventKey());
    } catch (const db::EDbError &e) {
        QFile::remove(tempName);
        throw EInOutError(QStringLiteral("I/O error: ") + e.message());
    }
    if (!RenameReplace(tempName, fileName))
        throw EInOutError(QStringLiteral("I/O error: cannot rename %1 to %2").arg(tempName, fileName));
    server->setFileStamp(FileStamp(fileName));
}

} // namespace vesk
