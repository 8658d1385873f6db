#include "datastore/EventWorkFiles.h"

#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventContainer.h"
#include "datastore/FinishTable.h"
#include "datastore/ServerTables.h"
#include "datastore/TableBranch.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "datastore/DatastorePorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <initializer_list>

namespace vesk {

QString EventBasePath = QStringLiteral("NewEvent");
bool EventFilesOpen = false;
bool EventDataInDatabase = true;
bool LanMode = false;
QStringList EventFolderList;

namespace {
// The unit's end: emptied event folders go when the program ends.
struct TUnitEnd {
    ~TUnitEnd() { RemoveEventFolders(); }
} unitEnd;
} // namespace

// The folder chooser of the prompts: the real dialog once the windows are up.
std::function<QString(const QString &startFolder)> DefaultChooseDataFolder()
{
    return [](const QString &startFolder) { return ChooseFolder(QString(), startFolder); };
}

namespace {

// Linux limits: a whole path and one name, in bytes of the file system's
// encoding. Room is kept for the longest name we add to a base path (the
// database's journal ".abs-journal", a table file inside the event folder).
constexpr int MaxPathBytes = 4095;
constexpr int MaxNameBytes = 255;
constexpr int LongestSuffixBytes = 12;
constexpr int MinNameLength = 8;

constexpr std::initializer_list<TRecordKind> TypedKinds = {rkEvent, rkControl, rkCourse, rkClass, rkTeamVariant,
                                                          rkClimb, rkLine, rkLinePoint};
constexpr std::initializer_list<TRecordKind> TableKinds = {rkClub, rkCompetitor, rkRun, rkSplit,
                                                          rkPunch, rkFinishQueue, rkTeam};
// Working-file letters in the order files are renamed.
constexpr char RenameLetters[] = "NTKFUVLBXOZCMPIE";

int byteLength(const QString &text) { return int(QFile::encodeName(text).size()); }

void removeFile(const QString &path)
{
    if (!DeleteFileIfExists(path))
        throw EInOutError(QStringLiteral("I/O error: cannot delete %1").arg(path));
}

void moveFile(const QString &from, const QString &to)
{
    if (RenameReplace(from, to))
        return;
    // A read-only folder lets its files be read but not taken away: they are
    // copied, and stay behind.
    try {
        MyCopyFile(from, to);
    } catch (const EInOutError &e) {
        throw EInOutError(QStringLiteral("I/O error: cannot rename %1 to %2: %3").arg(from, to, e.message()));
    }
}

QStringList databaseFiles(const QString &base) { return QStringList{DatabaseFileName(base)} + DatabaseSideFiles(base); }

// Deletes the event's own table files in its folder; other files stay.
void deleteFolderTableFiles(const QString &folder)
{
    for (const QString &name : EventFolderTableFiles())
        removeFile(folder + QLatin1Char('/') + name);
}

bool samePath(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

db::TDbTableDef KindTableDef(TRecordKind kind)
{
    switch (kind) {
    case rkClub:
        return ClubTableDef();
    case rkCompetitor:
        return PersonTableDef();
    case rkRun:
        return RunTableDef();
    case rkSplit:
        return SplitTableDef();
    case rkPunch:
        return PunchTableDef();
    case rkFinishQueue:
        return FinishTableDef();
    default:
        return TeamTableDef();
    }
}

QList<TRecordKind> TableKindsInUse()
{
    QList<TRecordKind> kinds;
    for (TRecordKind kind : TableKinds)
        if (KindInTable[kind] && KindTable(kind))
            kinds << kind;
    return kinds;
}

namespace {

void showOpenError(const std::exception &error)
{
    const QString message = QString::fromStdString(error.what());
    QString text;
    const auto *dbError = dynamic_cast<const db::EDbError *>(&error);
    if (EventOnServer())
        // The paths do not matter with a server: its answer is the cause.
        text = GetLangText(QStringLiteral("Databázový server závodu nelze použít: "),
                           QStringLiteral("The event's database server cannot be used: "))
               + QStringLiteral("\r [") + EventServer.User + QLatin1Char('@') + EventServer.Server + QLatin1Char(':')
               + QString::number(EventServer.Port) + QLatin1Char('/') + EventServer.DbName + QStringLiteral("]\r")
               + message;
    else if (LanMode)
        text = GetLangText(QStringLiteral("V síťovém režimu je nutno ze všech počítačů otevírat data se stejným "
                                          "názvem disku a složky."),
                           QStringLiteral("It is necessary to open data as the same disk letter and the same "
                                          "folder name from all computers in network."))
               + QStringLiteral("\r [") + EventBasePath + QStringLiteral("]\r")
               + GetLangText(QStringLiteral("Zkontroluj jména otevřených dat na ostatních počítačích v síti."),
                             QStringLiteral("Check names of opened data on other computers in network."))
               + QStringLiteral("\r") + message;
    else if (dbError && dbError->kind() == db::TDbErrorKind::Damaged) {
        text = GetLangText(QStringLiteral("Databáze závodu je poškozená a nelze ji otevřít."),
                           QStringLiteral("The event's database is damaged and cannot be opened."));
        const QString backup = QDir::toNativeSeparators(EventBasePath + BackupFileExt);
        if (QFileInfo::exists(EventBasePath + BackupFileExt))
            text += QLatin1Char(' ')
                    + GetLangText(QStringLiteral("Obnovte závod z poslední uložené kopie %1: poškozený soubor %2 "
                                                 "odložte stranou, kopii přejmenujte na %2 a závod otevřete znovu."),
                                  QStringLiteral("Restore the event from its last saved copy %1: move the damaged "
                                                 "file %2 aside, rename the copy to %2 and open the event again."))
                          .arg(backup, QDir::toNativeSeparators(EventBasePath + EventFileExt));
        else
            text += QLatin1Char(' ')
                    + GetLangText(QStringLiteral("Záložní kopie %1 neexistuje; obnovte závod ze své vlastní zálohy."),
                                  QStringLiteral("There is no saved copy %1; restore the event from a backup of "
                                                 "your own."))
                          .arg(backup);
        text += QStringLiteral("\r") + message;
    } else
        text = GetLangText(QStringLiteral("Databázi závodu nelze otevřít: "),
                           QStringLiteral("The event's database cannot be opened: "))
               + message;
    MyMessageDlg(QString(), text, mtError, mbOK);
}

// A database that does not open is shown in a box, or its cause given in
// quietError when that is set.
bool OpenDatabaseTables(QString *quietError)
{
    const auto report = [quietError](const std::exception &e) {
        if (quietError)
            *quietError = QString::fromStdString(e.what());
        else
            showOpenError(e);
    };
    db::TDbDatabase &database = EventDatabase();
    try {
        // A database file that cannot be opened fails like the first table.
        database.Close();
        UseEventEngine(database);
        database.SetFileName(DatabaseFileName(EventBasePath));
        database.SetMultiUser(LanMode);
        database.Open();
        LoadServerTables();
    } catch (const std::exception &e) {
        database.Close();
        report(e);
        return false;
    }
    for (TRecordKind kind : TableKindsInUse()) {
        db::TDbTable &table = *KindTable(kind);
        try {
            table.Close();
            table.SetDatabaseName(database.DatabaseName());
            table.Definition() = KindTableDef(kind);
            table.SetIndexName(QStringLiteral("id_primary"));
            table.Open();
        } catch (const std::exception &e) {
            // Nothing stays half open: the next event starts from a closed database.
            CloseDatabaseTables();
            if (kind != rkClub)
                throw;
            report(e);
            return false;
        }
    }
    return true;
}

} // namespace

db::TDbDatabase &EventDatabase()
{
    static db::TDbDatabase database(QStringLiteral("veskdb"));
    return database;
}

QString WorkFileExt() { return WorkFileExtPrefix.left(3); }

QString WorkFileName(const QString &base, char letter) { return base + WorkFileExt() + QLatin1Char(letter); }

QString DatabaseFileName(const QString &base) { return base + QStringLiteral(".abs"); }

QStringList DatabaseSideFiles(const QString &base)
{
    const QString db = DatabaseFileName(base);
    return {db + QStringLiteral("-journal"), db + QStringLiteral("-wal"), db + QStringLiteral("-shm")};
}

QString EventFileName(const QString &base)
{
    const QString exact = base + EventFileExt;
    if (QFileInfo::exists(exact))
        return exact;
    const QFileInfo info(exact);
    const QDir dir = info.absoluteDir();
    const QStringList found = dir.entryList({info.fileName()}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : found)
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return QFileInfo(exact).path() + QLatin1Char('/') + name;
    return exact;
}

const QStringList &EventFolderTableFiles()
{
    static const QStringList names = [] {
        QStringList list;
        for (TRecordKind kind : TableKinds)
            list << RecordTableName(kind);
        return list;
    }();
    return names;
}

void AssignEventFiles()
{
    // Binding a file closes it: what is open is closed whole first, so that
    // the flag is never left set over closed files (the next open would
    // take them for open).
    if (EventFilesOpen)
        CloseFiles();
    for (const auto &kinds : {TypedKinds, TableKinds})
        for (TRecordKind kind : kinds) {
            RecordFile(kind).SetRecordSize(RecordSizeOf(kind));
            RecordFile(kind).Assign(WorkFileName(EventBasePath, RecordFileLetter(kind)));
            // Other computers write the files of a shared event: read them as they are.
            RecordFile(kind).SetReadCache(!LanMode);
        }
}

void CreateEventData()
{
    if (EventFilesOpen)
        return;
    for (TRecordKind kind : {rkEvent, rkControl, rkCourse, rkClass, rkClimb, rkTeamVariant, rkLine, rkLinePoint})
        RecordFile(kind).Rewrite();
    CreateTableKindFiles();
    if (UseDbTables)
        CreateDatabaseTables();
    EventDataInDatabase = UseDbTables;
    EventFilesOpen = true;
}

void CreateTableKindFiles()
{
    for (TRecordKind kind : TableKinds)
        RecordFile(kind).Rewrite();
}

void CloseTableKindFiles()
{
    for (TRecordKind kind : TableKinds)
        RecordFile(kind).Close();
}

namespace {
// The typed files in the order OpenEventData opens them.
constexpr TRecordKind OpenOrder[] = {rkControl, rkCourse, rkClass, rkEvent, rkClimb, rkTeamVariant, rkLine, rkLinePoint,
                                     rkClub, rkCompetitor, rkRun, rkSplit, rkPunch, rkFinishQueue, rkTeam};
} // namespace

namespace {
bool openEventData(QString *quietError)
{
    if (EventFilesOpen)
        return true;
    // A missing or locked file is not fatal here: the first record operation
    // on it fails. The log tells which one it was.
    for (TRecordKind kind : OpenOrder) {
        try {
            RecordFile(kind).Reset();
        } catch (const EInOutError &e) {
            WriteLog(QStringLiteral("OpenEventData: ") + e.message(), 1);
        }
    }
    if (UseDbTables && !OpenDatabaseTables(quietError)) {
        // Nothing stays open that the flag does not tell of: a later close
        // would skip these files and a new event would find them open.
        for (TRecordKind kind : OpenOrder)
            RecordFile(kind).Close();
        return false;
    }
    EventFilesOpen = true;
    return true;
}
} // namespace

bool OpenEventData() { return openEventData(nullptr); }

bool OpenEventDataQuietly(QString &error) { return openEventData(&error); }

void PrepareEventFolder(const QString &base)
{
    // Only the event's own table files go; the folder may hold other files.
    if (QFileInfo(base).isDir())
        deleteFolderTableFiles(base);
    else if (!QDir().mkpath(base))
        throw EInOutError(QStringLiteral("I/O error: cannot create folder %1").arg(base));
}

void CreateDatabaseTables()
{
    PrepareEventFolder(EventBasePath);
    db::TDbDatabase &database = EventDatabase();
    database.Close();
    for (const QString &file : databaseFiles(EventBasePath))
        removeFile(file);
    UseEventEngine(database);
    database.SetFileName(DatabaseFileName(EventBasePath));
    database.SetMultiUser(LanMode);
    database.CreateDatabase();
    for (TRecordKind kind : TableKindsInUse()) {
        db::TDbTable &table = *KindTable(kind);
        DefineKindTable(kind);
        table.SetIndexName(QStringLiteral("id_primary"));
        table.Open();
    }
    // A server's new tables have their file at once: the event file and the
    // computers that open it later find them there.
    SaveServerTables();
}

void CloseDatabaseTables()
{
    EventDatabase().Close();
    for (TRecordKind kind : TableKindsInUse())
        KindTable(kind)->Close();
    if (db::TDbTable *club = KindTable(rkClub))
        club->SetDatabaseName(QString());
}

void CloseFiles()
{
    if (!EventFilesOpen)
        return;
    // Closed or not, the files are no longer open to the record layer: a
    // flag left set would make the next create or open skip its files.
    const TScopeGuard closed([] { EventFilesOpen = false; });
    for (TRecordKind kind : {rkControl, rkClass, rkCourse, rkEvent, rkClimb, rkTeamVariant, rkLine, rkLinePoint})
        RecordFile(kind).Close();
    CloseTableKindFiles();
    if (UseDbTables)
        CloseDatabaseTables();
}

void DeleteEventFiles(const QString &base)
{
    if (base.isEmpty())
        return;
    for (const char *letter = RenameLetters; *letter; ++letter)
        removeFile(WorkFileName(base, *letter));
    if (QFileInfo(base).isDir()) {
        deleteFolderTableFiles(base);
        if (!EventFolderList.contains(base))
            EventFolderList << base;
    }
    // A database stays with its event even where its tables are not used.
    for (const QString &file : databaseFiles(base))
        removeFile(file);
}

QString WorkFilesAsideBase(const QString &base)
{
    QString aside;
    for (int n = 1; n <= 9999; ++n) {
        aside = base + QStringLiteral("-damaged") + (n > 1 ? QString::number(n) : QString());
        const bool taken = QFileInfo::exists(WorkFileName(aside, 'F')) || QFileInfo::exists(DatabaseFileName(aside))
                           || QFileInfo::exists(aside + EventFileExt) || QFileInfo::exists(aside);
        if (!taken)
            break;
    }
    return aside;
}

void SetWorkFilesAside(const QString &base, const QString &aside)
{
    RenameEventFiles(base, aside);
    // The database goes with its journal: without it the copy would not be
    // what the crash left.
    for (qsizetype i = 0; i < DatabaseSideFiles(base).size(); ++i)
        if (QFileInfo::exists(DatabaseSideFiles(base)[i]))
            moveFile(DatabaseSideFiles(base)[i], DatabaseSideFiles(aside)[i]);
    DeleteEventFiles(base);
}

void RenameEventFiles(const QString &from, const QString &to)
{
    // Renaming onto itself would first delete what it is to move.
    if (from.isEmpty() || to.isEmpty() || samePath(from, to))
        return;
    DeleteEventFiles(to);
    for (const char *letter = RenameLetters; *letter; ++letter) {
        const QString source = WorkFileName(from, *letter);
        if (QFileInfo::exists(source))
            moveFile(source, WorkFileName(to, *letter));
    }
    if (QFileInfo::exists(DatabaseFileName(from)))
        moveFile(DatabaseFileName(from), DatabaseFileName(to));
    if (!UseDbTables)
        return;
    if (!QDir().mkpath(to))
        throw EInOutError(QStringLiteral("I/O error: cannot create folder %1").arg(to));
    if (QFileInfo(from).isDir()) {
        for (const QString &name : EventFolderTableFiles()) {
            const QString source = from + QLatin1Char('/') + name;
            if (QFileInfo::exists(source))
                MyCopyFile(source, to + QLatin1Char('/') + name);
        }
    }
}

bool CheckSingleClient()
{
    if (!LanMode)
        return true;
    if (EventDatabase().ClientCount() >= 2) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Více než jeden klient je připojen. Nejdříve odpoj ostatní klienty."),
                                 QStringLiteral("More than one client is connected to the DB. Disconnect other "
                                                "client first.")),
                     mtWarning, mbOK);
        return false;
    }
    return true;
}

bool CheckPathLength(const QString &path, int &allowedNameLength, bool showMessage)
{
    const QString name = QFileInfo(path).fileName();
    const bool ok = byteLength(path) + LongestSuffixBytes <= MaxPathBytes
                    && byteLength(name) + LongestSuffixBytes <= MaxNameBytes;
    if (!ok && showMessage)
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Příliš dlouhé jméno cesty a souboru"),
                                 QStringLiteral("Too large path and filename"))
                         + QStringLiteral(": \r\n") + path,
                     mtError, mbOK);
    const int inFolder = MaxPathBytes - LongestSuffixBytes - byteLength(GetDataFolder() + QLatin1Char('/'));
    allowedNameLength = std::min(inFolder, MaxNameBytes - LongestSuffixBytes);
    return ok;
}

bool CheckDataFolderPathLength()
{
    for (;;) {
        const QString folder = GetDataFolder();
        int allowed = 0;
        CheckPathLength(folder + QLatin1Char('/'), allowed, false);
        if (allowed >= MinNameLength && CheckFolderWritable(folder))
            return true;
        if (allowed < MinNameLength) {
            const QString tooShort = GetLangText(
                QStringLiteral("Nastavená složka dat  \"%s\"  umožňuje ukládat jen soubory s délkou %s znaků."),
                QStringLiteral("Used data folder  \"%s\"  allows to store files with %s characters only."));
            const QString required = GetLangText(QStringLiteral("Vyžadováno je alespoň %s znaků"),
                                                 QStringLiteral("At least %s characters is required"));
            MyMessageDlg(QString(),
                         FillPercentS(tooShort, {folder, QString::number(allowed)}) + QStringLiteral("\r\n")
                             + FillPercentS(required, {QString::number(MinNameLength)}),
                         mtError, mbOK);
        }
        const QString chosen = DatastorePorts.ChooseDataFolder(QFileInfo(folder).isDir() ? folder : DataRoot());
        if (chosen.isEmpty())
            return false;
        AppConfig.DataFolder = chosen;
        WriteAppConfig();
    }
}

void RemoveEventFolders()
{
    if (LanMode)
        return;
    for (const QString &folder : EventFolderList)
        if (QFileInfo(folder).isDir())
            QDir().rmdir(folder); // a folder that is not empty stays
}

} // namespace vesk
