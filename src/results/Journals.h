#pragma once
// The journals beside the event's working files: lines written whole with
// CR LF, a copy on the backup drive, and the change log that keeps every
// result changed by hand, at the finish desk or in the competitor form.
#include "datastore/PackedTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vesk {

// base + stage + number + ".CNG".
QString GetChangeLogFileName(int number, bool fullPath);

// Journal lines.
QString JournalStamp(const QDateTime &now);
QString ChangeLogLine(const QDateTime &now, int changeCode, qint32 idComp, int leg, qint32 idRun,
                      const TPackedTime &check, const TPackedTime &start, const TPackedTime &finish, int mistakes,
                      int points);

// Appends the bytes to the file in one write, and with backup to its copy
// on the backup drive. A file that cannot be written is logged and reported
// once (every time with reportEach); false then.
bool AppendJournalBytes(const QString &fileName, const QByteArray &bytes, bool backup, bool reportEach = false);
// The same without a word and without the copy: false with the cause. For
// writers that keep what failed and write it again later.
bool AppendJournalBytesQuietly(const QString &fileName, const QByteArray &bytes, QString &cause);
// Appends the bytes to the file's copy on the backup drive; a failure there
// is logged only.
void AppendJournalBackupCopy(const QString &fileName, const QByteArray &bytes);
// Appends a line in the code page with CR LF, as AppendJournalBytes does:
// a change log, an assigned-card log and the other journals.
bool AppendJournalLine(const QString &fileName, const QString &line, bool backup = true);
// Appends a line of a hand change of a result to the lane's change log and
// its backup copy. The log is the trail of such changes: every failed write
// is reported, not only the first one of the file.
bool AppendChangeLogLine(int lane, const QString &line);

// The folder the backup copies go to: [BackupDisks] <letter> in the user
// ini; empty (logged) when the letter is not mapped, and for a blank letter.
QString BackupFolderOfDisk(const QString &letter);

} // namespace vesk
