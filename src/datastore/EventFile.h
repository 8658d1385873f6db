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
// EventSaveTempName and put in its place only when complete, so a failure
// (raised as EInOutError) leaves the old event file as it was and the
// working files open as before. Nothing is written outside the target's
// folder: the comments go into the target's working file.
void PackEventFiles(const QString &target);
// The name under which a save writes the event file of target until it is
// complete; one left by a crash is removed by the next save.
QString EventSaveTempName(const QString &target);
// Measures the working files of EventBasePath (the comments in commentsFile
// when given) and writes the 82-byte header.
TContainerHeader WriteContainerHeader(QIODevice &container, const QString &commentsFile = QString());
// Appends exactly size bytes of the file to the container (adding them to
// digest when given); EInOutError when the file is shorter or a write fails.
void PackFile(QIODevice &container, const QString &fileName, qint64 size, TByteDigest *digest = nullptr);

// Reads "<base>.VESK" and writes every entry into its working file. A
// database this program saved and nothing changed since opens without the
// check of the whole database (see SavedDatabases.h). Foreign
// unpacks another event only to read its files (no comments, no database,
// the open event's state untouched). False, after a message, when the file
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
