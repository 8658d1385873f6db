#include "datastore/EventFile.h"
#include "foundation/WholeFiles.h"

#include "datastore/Comments.h"
#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/ServerTables.h"
#include "datastore/SavedDatabases.h"
#include "datastore/TypedFilesUndo.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace vesk {

qint32 DataVersion = 0;

namespace {

// The record kind each of the entries 1 to 15 holds.
constexpr TRecordKind EntryKinds[] = {rkEvent, rkControl, rkCourse,   rkClass, rkClimb, rkTeamVariant,
                                      rkLine,  rkLinePoint, rkClub,   rkCompetitor, rkRun, rkSplit,
                                      rkPunch, rkFinishQueue, rkTeam};

TRecordKind entryKind(int entry) { return EntryKinds[entry - 1]; }

bool isCompetitorEntry(int entry) { return entry >= FirstCompetitorEntry && entry <= LastCompetitorEntry; }

QString CR() { return QStringLiteral("\r"); }

// The working file of an entry under base (a typed file, the comments file or
// the database).
QString entryFile(const QString &base, int entry)
{
    if (entry == CommentsEntry)
        return WorkFileName(base, CommentsFileLetter);
    if (entry == DatabaseEntry)
        return DatabaseFileName(base);
    return WorkFileName(base, RecordFileLetter(entryKind(entry)));
}

qint64 fileBytes(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

qint32 entrySize(qint64 bytes, const QString &path)
{
    if (bytes > std::numeric_limits<qint32>::max())
        throw EInOutError(QStringLiteral("I/O error: %1 is too large for the event file").arg(path));
    return qint32(bytes);
}

QString formatText()
{
    return GetLangText(QStringLiteral("Data nejsou ve formátu"), QStringLiteral("Data has not format"))
           + QLatin1Char(' ') + ProductTitle;
}

bool magicFits(const TContainerHeader &header) { return header.Magic == ProductShortName.toLatin1(); }

// Why a container cannot be read as it claims; empty when it can.
QString containerFault(const TContainerHeader &header, qint64 fileSize)
{
    if (!magicFits(header))
        return formatText();
    int entry = 0;
    switch (ContainerHeaderFault(header, fileSize, &entry)) {
    case TContainerFault::None:
        return QString();
    case TContainerFault::EntryCount:
        return FillPercentS(GetLangText(QStringLiteral("Chybný počet položek v hlavičce dat: %s"),
                                        QStringLiteral("Wrong number of entries in the data header: %s")),
                            {QString::number(header.EntryCount)});
    case TContainerFault::HeaderPastEnd:
        return GetLangText(QStringLiteral("Hlavička dat je neúplná"), QStringLiteral("The data header is incomplete"));
    case TContainerFault::NegativeSize:
    case TContainerFault::EntryPastEnd:
        break;
    }
    return FillPercentS(GetLangText(QStringLiteral("Chybná délka položky %s, data jsou poškozena"),
                                    QStringLiteral("Wrong size of entry %s, the data are damaged")),
                        {QString::number(entry)});
}

// Reads the header of an event file; false when the file cannot be read.
bool readHeader(QFile &file, TContainerHeader &header)
{
    if (!file.open(QIODevice::ReadOnly))
        return false;
    header = DecodeContainerHeader(file.read(ContainerHeaderSize));
    return true;
}

void createEmptyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("I/O error: cannot create %1: %2").arg(path, file.errorString()));
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A rename or a new link is on the disk only once its folder is.
void syncFolder(const QString &file)
{
    const QString folder = QFileInfo(file).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The file itself is in place already: a folder that cannot be synced
    // (some network drives) is no failed save.
    if (fd < 0 || ::fsync(fd) != 0)
        WriteLog(QStringLiteral("sync folder %1: %2").arg(folder, errnoText()), 1);
    if (fd >= 0)
        ::close(fd);
}

void renameOver(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw EInOutError(QStringLiteral("I/O error: cannot rename %1 to %2: %3").arg(from, to, errnoText()));
}

// Copies the file whole to target (replacing it) and syncs the copy to disk;
// a failed copy is removed.
void copySynced(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("I/O error: cannot read %1: %2").arg(source, in.errorString()));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw EInOutError(QStringLiteral("I/O error: cannot create %1: %2").arg(target, out.errorString()));
    if (!CopyContainerBytes(in, out, in.size()) || ::fsync(out.handle()) != 0) {
        const QString cause = FileErrorCause(out);
        out.close();
        QFile::remove(target);
        throw EInOutError(QStringLiteral("I/O error: cannot copy %1 to %2: %3").arg(source, target, cause));
    }
}

// The name under which a file is made before it is renamed into place.
QString pendingName(const QString &file) { return file + QStringLiteral(".saving"); }

} // namespace

void MakeEventBackup(const QString &eventFile, const QString &backup)
{
    if (!QFileInfo::exists(eventFile))
        return;
    const QString pending = pendingName(backup);
    if (!DeleteFileIfExists(pending))
        throw EInOutError(QStringLiteral("I/O error: cannot delete %1").arg(pending));
    if (::link(QFile::encodeName(eventFile).constData(), QFile::encodeName(pending).constData()) != 0) {
        if (errno == ENOENT)
            return;
        // Drives without hard links (FAT sticks) get a copy.
        WriteLog(QStringLiteral("backup by copy, no link: %1: %2").arg(backup, errnoText()), 2);
        copySynced(eventFile, pending);
    }
    renameOver(pending, backup);
    // Two names of one file: rename leaves both.
    DeleteFileIfExists(pending);
}

void RestoreEventFile(const QString &backup, const QString &eventFile)
{
    const QString pending = pendingName(eventFile);
    copySynced(backup, pending);
    try {
        ReplaceEventFile(pending, eventFile);
    } catch (...) {
        QFile::remove(pending);
        throw;
    }
}

void ReplaceEventFile(const QString &from, const QString &to)
{
    renameOver(from, to);
    syncFolder(to);
}

QString EventSaveTempName(const QString &target) { return pendingName(EventFileName(target)); }

void RemoveSaveLeftovers(const QString &base)
{
    QStringList leftovers{EventSaveTempName(base), pendingName(base + BackupFileExt)};
    // The copies an import keeps of the typed files until it is done.
    for (TRecordKind kind = rkEvent; kind <= rkTeam; ++kind)
        if (RecordFileLetter(kind))
            leftovers << TypedFileUndoName(WorkFileName(base, RecordFileLetter(kind)));
    for (const QString &file : std::as_const(leftovers)) {
        if (!QFileInfo::exists(file))
            continue;
        if (QFile::remove(file))
            WriteLog(QStringLiteral("removed the leftover of a save: ") + file, 1);
        else
            WriteLog(QStringLiteral("cannot remove the leftover of a save: ") + file, 1);
    }
}

TContainerHeader WriteContainerHeader(QIODevice &container, const QString &commentsFile)
{
    TContainerHeader header;
    header.Magic = ProductShortName.toLatin1();
    header.Version = ProgramVersion;
    // Competitor data entered into typed files must reach the file even when
    // the event came with them in a database this program does not use.
    header.CompetitorsInDatabase = EventDataInDatabase && UseDbTables ? 1 : 0;
    header.FormatLevel = quint8(DataFormatLevel & 0xFF);
    header.EntryCount = ContainerEntryCount;
    for (int entry = 1; entry <= ContainerEntryCount; ++entry) {
        const QString path = entry == CommentsEntry && !commentsFile.isEmpty() ? commentsFile
                                                                               : entryFile(EventBasePath, entry);
        qint64 bytes = fileBytes(path);
        if (entry <= LastCompetitorEntry) {
            const int recordSize = RecordSizeOf(entryKind(entry));
            bytes = isCompetitorEntry(entry) && header.CompetitorsInDatabase ? 0 : bytes / recordSize * recordSize;
        }
        header.EntrySizes[entry - 1] = entrySize(bytes, path);
    }
    const QByteArray bytes = EncodeContainerHeader(header);
    // A short write to a file sets no error: the rest is written again, and
    // the write that fails names its cause.
    QString cause;
    auto *file = qobject_cast<QFileDevice *>(&container);
    const bool written = file ? WriteAllBytes(*file, bytes.constData(), bytes.size(), cause)
                              : container.write(bytes) == bytes.size();
    if (!written)
        throw EInOutError(QStringLiteral("I/O error: cannot write the event file header: %1")
                              .arg(file ? cause : container.errorString()));
    return header;
}

void PackFile(QIODevice &container, const QString &fileName, qint64 size, TByteDigest *digest)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("I/O error: cannot read %1: %2").arg(fileName, file.errorString()));
    if (!CopyContainerBytes(file, container, size, digest)) {
        WriteLog(QStringLiteral("error pack files (1)"), 1);
        // A working file that cannot be read is named; otherwise the event
        // file could not be written, and the user is told that one.
        const auto *target = qobject_cast<const QFileDevice *>(&container);
        if (file.error() != QFileDevice::NoError || !target || target->error() == QFileDevice::NoError)
            throw EInOutError(QStringLiteral("I/O error: cannot read %1: %2").arg(fileName, file.errorString()));
        QString name = target->fileName();
        if (name.endsWith(pendingName(QString())))
            name.chop(pendingName(QString()).size());
        throw EInOutError(FillPercentS(GetLangText(QStringLiteral("Soubor závodu %s nelze zapsat, data nebyla uložena: "),
                                                   QStringLiteral("The event file %s cannot be written, the data were not saved: ")),
                                       {QDir::toNativeSeparators(name)})
                          + FileErrorCause(*target));
    }
}

namespace {

void packClosedFiles(const QString &target, const QString &backup);

} // namespace

void PackEventFiles(const QString &target, const QString &backup)
{
    ProgressStart(GetLangText(QStringLiteral("Ukládám data"), QStringLiteral("data saving")), 8);
    const TProgressGuard progress;
    const bool wasOpen = EventFilesOpen;
    // The event goes on after a failed save: its files and tables are open
    // again, as they were.
    auto reopen = TScopeGuard([wasOpen] {
        if (!wasOpen)
            return;
        EventFilesOpen = false;
        try {
            OpenEventData();
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("PackEventFiles: reopen: ") + QString::fromStdString(e.what()), 1);
        }
    });
    // The rows of a server reach the event's database file first.
    if (EventFilesOpen)
        SaveServerTables();
    CloseFiles();
    // The save opens the database it has just closed again: that file is
    // ours and needs no check of the whole database.
    EventDatabase().TrustOnReopen();
    packClosedFiles(target, backup);
    reopen.Dismiss();
}

namespace {

// The digest of the file's first size bytes; empty when they cannot all be
// read, which only costs the next open its shortcut.
QByteArray fileDigest(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    TByteDigest digest;
    const std::unique_ptr<char[]> block(new char[size_t(std::min(size, ContainerCopyBlock))]);
    while (size > 0) {
        const qint64 got = file.read(block.get(), std::min(size, ContainerCopyBlock));
        if (got <= 0)
            return QByteArray();
        digest.Add(block.get(), got);
        size -= got;
    }
    return digest.Result();
}

void packClosedFiles(const QString &target, const QString &backup)
{
    // A database the engine could not close keeps its latest changes in the
    // write-ahead log: packing the database file alone would lose them.
    const QString log = DatabaseFileName(EventBasePath) + QStringLiteral("-wal");
    if (QFileInfo(log).size() > 0) {
        // A merge that failed to write (a full disk) says why.
        const QString cause = EventDatabase().CloseError();
        if (!cause.isEmpty())
            throw EInOutError(GetLangText(QStringLiteral("Databázi závodu nelze zapsat, data nebyla uložena: "),
                                          QStringLiteral("The event's database cannot be written, the data were not saved: "))
                              + cause);
        throw EInOutError(GetLangText(QStringLiteral("Databáze závodu zůstala otevřená, data nebyla uložena: "),
                                      QStringLiteral("The event's database is still open, the data were not saved: "))
                          + log);
    }
    // Everything is written in the target's folder: saving under another
    // name works when the event's own folder is read-only.
    const QString comments = WorkFileName(target, CommentsFileLetter);
    WriteCommentsWorkFile(CommentsManager(), comments);
    // The new file is written under a name of its own beside the old one,
    // synced and renamed over it only when complete; an error or a crash
    // before that keeps the old one, and the next save removes what a crash
    // left. The event file under its own name is always a complete save.
    const QString finalName = EventFileName(target);
    const QString tempName = EventSaveTempName(target);
    if (!DeleteFileIfExists(tempName))
        throw EInOutError(QStringLiteral("I/O error: cannot delete %1").arg(tempName));
    QFile container(tempName);
    // Unbuffered, so that a short write (a full disk) shows at the write
    // itself: a buffered one may be lost in the final flush unnoticed.
    if (!container.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw EInOutError(QStringLiteral("I/O error: cannot create %1: %2").arg(finalName, container.errorString()));
    // The database is known again at the next open by its digest, unless
    // other computers write into it too. The digest is taken on a thread of
    // its own while the event file is written and synced.
    std::future<QByteArray> database;
    try {
        const TContainerHeader header = WriteContainerHeader(container, comments);
        if (!EventDatabase().MultiUser() && header.EntrySize(DatabaseEntry) > 0) {
            try {
                database = std::async(std::launch::async, fileDigest, entryFile(EventBasePath, DatabaseEntry),
                                      qint64(header.EntrySize(DatabaseEntry)));
            } catch (const std::system_error &e) {
                // No thread to be had: the save goes on, the next open checks the database.
                WriteLog(QStringLiteral("save: no digest of the database: ") + QString::fromLocal8Bit(e.what()), 1);
            }
        }
        for (int entry = 1; entry <= ContainerEntryCount; ++entry) {
            if (header.EntrySize(entry) > 0)
                PackFile(container, entry == CommentsEntry ? comments : entryFile(EventBasePath, entry),
                         header.EntrySize(entry));
            ProgressStep(entry);
        }
        qint64 expected = header.DataOffset();
        for (int entry = 1; entry <= ContainerEntryCount; ++entry)
            expected += header.EntrySize(entry);
        // errno names no cause for a size that is wrong: the sizes do.
        if (container.size() != expected)
            throw EInOutError(QStringLiteral("I/O error: cannot write %1: %2 of %3 bytes written")
                                  .arg(finalName)
                                  .arg(container.size())
                                  .arg(expected));
        // The bytes and the size are on the disk before the name is.
        if (::fdatasync(container.handle()) != 0)
            throw EInOutError(QStringLiteral("I/O error: cannot write %1: %2").arg(finalName, errnoText()));
        container.close();
        // The old file is still there when the backup is made: a crash from
        // here on leaves the old or the new file, and the backup.
        if (!backup.isEmpty())
            MakeEventBackup(finalName, backup);
        ReplaceEventFile(tempName, finalName);
        // The event file's stamp lets the next open of this very file skip the digest.
        if (database.valid())
            RememberSavedDatabase(database.get(), SavedFileStampOf(finalName));
    } catch (...) {
        container.close();
        QFile::remove(tempName);
        throw;
    }
    EventFilesOpen = false;
}

} // namespace

void UnPackFile(QIODevice &container, const QString &target, qint64 size, bool write, TByteDigest *digest)
{
    if (!write) {
        if (!SkipContainerBytes(container, size))
            throw EInOutError(QStringLiteral("I/O error: the event file ends inside an entry"));
        return;
    }
    // A new file rather than the old one cut short, which the file system
    // would flush to disk when it is closed.
    if (!DeleteFileIfExists(target))
        throw EInOutError(QStringLiteral("I/O error: cannot delete %1").arg(target));
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw EInOutError(QStringLiteral("I/O error: cannot create %1: %2").arg(target, file.errorString()));
    if (!CopyContainerBytes(container, file, size, digest)) {
        // (1) a full block failed, (2) the last, shorter one.
        const bool inFullBlocks = file.size() < size - size % ContainerCopyBlock;
        WriteLog(inFullBlocks ? QStringLiteral("error unpack files (1)") : QStringLiteral("error unpack files (2)"), 1);
        throw EInOutError(QStringLiteral("I/O error: cannot write %1: %2").arg(target, FileErrorCause(file)));
    }
}

namespace {
bool unpackEventFile(const QString &eventFile, const QString &base, bool foreign);
} // namespace

bool UnpackFiles(const QString &base, bool foreign) { return unpackEventFile(EventFileName(base), base, foreign); }

bool UnpackForeignFiles(const QString &eventFile, const QString &base)
{
    return unpackEventFile(eventFile, base, true);
}

namespace {

bool unpackEventFile(const QString &eventFile, const QString &base, bool foreign)
{
    WriteLog(QStringLiteral("DataV.UnpackFiles()"), 2);
    QFile container(eventFile);
    WriteLog(QStringLiteral("DataV.UnpackFiles: read header ") + container.fileName(), 2);
    QString target;
    try {
        TContainerHeader header;
        if (!readHeader(container, header))
            throw EInOutError(QStringLiteral("I/O error: cannot open %1: %2")
                                  .arg(container.fileName(), container.errorString()));
        const QString fault = containerFault(header, container.size());
        if (!fault.isEmpty())
            throw EInOutError(fault);
        if (!container.seek(header.DataOffset()))
            throw EInOutError(QStringLiteral("I/O error: cannot read %1").arg(container.fileName()));

        const bool inDatabase = header.CompetitorsInDatabase == 1;
        if (!foreign)
            EventDataInDatabase = inDatabase || UseDbTables;
        if (inDatabase && !QDir().mkpath(base))
            throw EInOutError(QStringLiteral("I/O error: cannot create folder %1").arg(base));
        // Competitor entries are kept only where this program keeps competitors.
        const bool writeCompetitors = inDatabase == UseDbTables;

        for (int entry = 1; entry <= header.EntryCount; ++entry) {
            WriteLog(QStringLiteral("DataV.UnpackFiles: UnpackFile ") + QString::number(entry), 2);
            bool write = true;
            if (isCompetitorEntry(entry)) {
                target = inDatabase ? base + QLatin1Char('/') + RecordTableName(entryKind(entry))
                                    : entryFile(base, entry);
                write = writeCompetitors;
            } else {
                target = entryFile(base, entry);
            }
            if (entry == DatabaseEntry) {
                if (!foreign)
                    EventDatabase().Close();
                // A journal left by another database would be applied to this one.
                for (const QString &file : DatabaseSideFiles(base))
                    if (!DeleteFileIfExists(file))
                        throw EInOutError(QStringLiteral("I/O error: cannot delete %1").arg(file));
            }
            // The database of an event file this program saved, unchanged
            // since, is known by the file's stamp; any other is known by its
            // digest, taken as its bytes come out, or not at all.
            std::optional<TByteDigest> digest;
            TSavedFileStamp containerStamp;
            bool savedFile = false;
            if (entry == DatabaseEntry && !foreign && write && header.EntrySize(entry) > 0) {
                containerStamp = SavedFileStampOf(container.handle());
                savedFile = IsSavedEventFile(containerStamp);
                if (!savedFile)
                    digest.emplace();
            }
            try {
                UnPackFile(container, target, header.EntrySize(entry), write, digest ? &*digest : nullptr);
            } catch (const std::exception &e) {
                const QString text = QStringLiteral("UnPackFile() ") + target + QLatin1Char(' ')
                                     + QString::fromStdString(e.what()) + CR() + QStringLiteral(" --> ")
                                     + GetLangText(QStringLiteral("Toto může nastat pokud se pokoušíte otevřít "
                                                                  "soubor, který byl otevřen při spuštění "
                                                                  "programu. V tomto případě zavřete VESK a "
                                                                  "spustťe jej znovu"),
                                                   QStringLiteral("This may happen if you try opening a file "
                                                                  "that was opened when the programm started. In "
                                                                  "this case close VESK and start it again."));
                WriteLog(text, 1);
                MyMessageDlg(QString(), text, mtCustom, mbOK);
                return false;
            }
            if (entry == CommentsEntry && !foreign)
                LoadComments(CommentsManager(), target);
            if (entry == DatabaseEntry && !foreign) {
                EventDatabase().SetFileName(target);
                // Nothing may have written the event file while it was read.
                const bool unchanged =
                    !containerStamp.IsEmpty() && SavedFileStampOf(container.handle()) == containerStamp;
                bool saved = savedFile && unchanged;
                if (digest) {
                    const QByteArray bytes = digest->Result();
                    saved = IsSavedDatabase(bytes);
                    if (saved && unchanged)
                        RememberSavedDatabase(bytes, containerStamp);
                }
                if (saved)
                    EventDatabase().TrustFileAsIs();
            }
        }
        for (int entry = std::max<int>(header.EntryCount, 0) + 1; entry <= ContainerEntryCount; ++entry) {
            if ((entry == 14 || entry == 15) && !inDatabase && !UseDbTables)
                createEmptyFile(entryFile(base, entry));
            else if (entry == CommentsEntry)
                createEmptyFile(entryFile(base, entry));
        }
        if (!foreign) {
            if (header.EntryCount < CommentsEntry)
                CommentsManager().Clear();
            if (inDatabase || UseDbTables) {
                CreateTableKindFiles();
                CloseTableKindFiles();
            }
            if (!inDatabase && UseDbTables) {
                CreateDatabaseTables();
                CloseDatabaseTables();
            }
            EventFilesOpen = false;
        }
        return true;
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("UnPackFiles(): %1").arg(QString::fromStdString(e.what()));
        WriteLog(text, 1);
        MyMessageDlg(QString(), text, mtCustom, mbOK);
        return false;
    }
}

} // namespace

bool CanIInitDataCourse(const QString &fileName, bool conversionAllowed)
{
    QFile file(fileName);
    if (!file.exists() && fileName.endsWith(EventFileExt, Qt::CaseInsensitive))
        file.setFileName(EventFileName(fileName.left(fileName.size() - EventFileExt.size())));
    TContainerHeader header;
    const bool readable = readHeader(file, header);
    if (!readable || !magicFits(header) || !containerFault(header, file.size()).isEmpty()) {
        // One foreign file, one message: nothing else of it is worth checking.
        QString text = formatText();
        if (readable && magicFits(header))
            text += QStringLiteral("\r\n") + containerFault(header, file.size());
        MyMessageDlg(QString(), text, mtError, mbOK);
        return false;
    }
    DataVersion = header.Version;
    bool result = true;

    const bool inDatabase = header.CompetitorsInDatabase == 1;
    bool typedCompetitors = false;
    for (int entry = FirstCompetitorEntry; entry <= LastCompetitorEntry; ++entry)
        typedCompetitors = typedCompetitors || header.EntrySize(entry) > 0;
    // Either way round, competitor data kept where this program does not look
    // for them would be dropped when the event is saved.
    if ((inDatabase && !UseDbTables) || (!inDatabase && UseDbTables && typedCompetitors)) {
        WriteLog(QStringLiteral("Opening data with competiros, Paradox=false"), 2);
        if (MyMessageDlg(QString(),
                         GetLangText(QStringLiteral("Data obsahují data závodníků. Po otevření budou data "
                                                    "závodníků ztracena. Otevřít?"),
                                     QStringLiteral("Data contains data of competitors. After opening they will "
                                                    "be lost. Open?")),
                         mtConfirmation, mbYes | mbNo)
            == mrNo)
            result = false;
    }

    if (ReadAppIniBool(QStringLiteral("Options"), QStringLiteral("TestDataLevel"), true)
        && header.FormatLevel > DataFormatLevel) {
        MyMessageDlg(QString(),
                     FillPercentS(GetLangText(QStringLiteral("Data nelze otevřít, jsou vytvořena novější verzí %s."),
                                              QStringLiteral("Can not open data, they are created from a newer "
                                                             "version %s.")),
                                  {ContainerVersionText(header.Version, 5)}),
                     mtWarning, mbOK);
        result = false;
    }

    if (header.Version < MinDataVersion) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Data musí být nejméně verze"),
                                 QStringLiteral("Data must be at least of version"))
                         + QLatin1Char(' ') + ContainerVersionText(MinDataVersion, 4),
                     mtError, mbOK);
        result = false;
    } else if (header.Version < CurrentDataVersion) {
        const QString version =
            FillPercentS(GetLangText(QStringLiteral("Data jsou verze %s."), QStringLiteral("Data are version %s.")),
                         {ContainerVersionText(header.Version, 4)})
            + QLatin1Char(' ');
        if (conversionAllowed) {
            if (MyMessageDlg(QString(),
                             version
                                 + GetLangText(QStringLiteral("Převést do současného formátu?"),
                                               QStringLiteral("Convert to current format?")),
                             mtConfirmation, mbYes | mbNo)
                == mrNo)
                result = false;
        } else {
            MyMessageDlg(QString(),
                         version
                             + GetLangText(QStringLiteral("Nejprve otevři a ulož data samostatně."),
                                           QStringLiteral("First open and save data separately.")),
                         mtWarning, mbOK);
            result = false;
        }
    }

    WriteLog(QStringLiteral("CanIInitDataCourse before close"), 3);
    file.close();
    WriteLog(QStringLiteral("CanIInitDataCourse after close"), 3);
    return result;
}

} // namespace vesk
