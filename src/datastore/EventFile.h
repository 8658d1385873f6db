#pragma once
// The event file: the container of an event's working files. Opening an
// event unpacks it into the working files beside it; saving packs them back.
#include "datastore/EventContainer.h"

#include <QString>

class QIODevice;

namespace vesk {

// The data version of the event file last examined by CanIInitDataCourse.
extern qint32 DataVersion;

// Writes "<target>.VESK" from the working files of the open event and leaves
// the working files closed. The file is written beside the old one under
// EventSaveTempName, synced to disk and renamed over the old one in one step
// only when complete, so a failure (raised as EInOutError) or a crash leaves
// the old event file as it was and a failure the working files open as
// before. With a backup name the old event file becomes that backup (see
// MakeEventBackup) just before the new one takes its place. Nothing is
// written outside the target's folder: the comments go into the target's
// working file.
void PackEventFiles(const QString &target, const QString &backup = QString());
// The name under which a save writes the event file of target until it is
// complete; one left by a crash is removed by the next save.
QString EventSaveTempName(const QString &target);
// Removes what a save or a backup cut short by a crash left beside the event
// file of base; a file that cannot be removed is only logged.
void RemoveSaveLeftovers(const QString &base);
// Makes backup a copy of what the event file holds now, put in place of the
// old backup in one step: a hard link of the event file, or a copy synced to
// disk where links are not possible. Nothing when the event file is missing:
// the old backup stays. Raises EInOutError.
void MakeEventBackup(const QString &eventFile, const QString &backup);
// Puts a copy of the backup in place of the event file in one step (written
// beside it and synced first); the backup stays. Raises EInOutError.
void RestoreEventFile(const QString &backup, const QString &eventFile);
// Renames from over to in one step and syncs the folder. Raises EInOutError.
void ReplaceEventFile(const QString &from, const QString &to);

// Measures the working files of EventBasePath (the comments in commentsFile
// when given) and writes the 82-byte header.
TContainerHeader WriteContainerHeader(QIODevice &container, const QString &commentsFile = QString());
// Appends exactly size bytes of the file to the container (adding them to
// digest when given); EInOutError when the file is shorter or a write fails.
void PackFile(QIODevice &container, const QString &fileName, qint64 size, TByteDigest *digest = nullptr);

// Reads "<base>.VESK" and writes every entry into its working file. A
// database this program saved and nothing changed since opens without the
// check of the whole database, and from an event file this program saved
// and nothing changed since without a digest of it (see SavedDatabases.h).
// Foreign unpacks another event only to read its files (no comments, no
// database, the open event's state untouched). False, after a message, when the file
// is damaged or an entry cannot be written.
bool UnpackFiles(const QString &base, bool foreign);
// Unpacks another event's file as UnpackFiles does with foreign set, but into
// the working files of base, so the other event's folder is left untouched.
bool UnpackForeignFiles(const QString &eventFile, const QString &base);
// Copies the container's next size bytes to target (adding them to digest
// when given), or reads past them when write is false. Raises EInOutError.
void UnPackFile(QIODevice &container, const QString &target, qint64 size, bool write,
                TByteDigest *digest = nullptr);

// Reads only the header and tells whether the event file may be opened,
// asking or telling the user why not.
bool CanIInitDataCourse(const QString &fileName, bool conversionAllowed);

} // namespace vesk
