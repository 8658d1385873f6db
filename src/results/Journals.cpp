/*
 * Appends journal lines to files beside the event and, where asked, to a backup folder looked up
 * in the user ini. The appending calls all end in one helper that writes the bytes and trims what
 * a failed write left; the layers above it add logging, a message box and the copy. A set of file
 * names, shared by these calls, keeps repeated failures of one file from raising a message each
 * time. The remaining functions build the change log's name and the text of its lines.
 */
#include "results/Journals.h"

#include "datastore/DataV.h"
#include "datastore/EventContainer.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/WholeFiles.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace vesk {

QString GetChangeLogFileName(int number, bool fullPath)
{
    // With a base path ending in "/Cup", stage 2 and number 1 this gives "/Cup21.CNG" at the end
    // of the full path, or "Cup21.CNG" without the folder.
    const QString base = fullPath ? EventBasePath : QFileInfo(EventBasePath).fileName();
    return base + QString::number(CurrentStage) + QString::number(number) + QStringLiteral(".CNG");
}

namespace {

// Files whose write failure was already shown.
QSet<QString> g_reportedFiles;

// One write of the whole line with CR LF, so a reader never sees half a line:
// what a failed write left of it is cut off again.
bool AppendWholeLine(const QString &fileName, const QByteArray &bytes, QString &error)
{
    // Unbuffered, so the write that falls short names its cause.
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        error = FileErrorCause(f);
        return false;
    }
    // The length before the write is the mark to cut back to if it fails.
    const qint64 before = f.size();
    if (WriteAllBytes(f, bytes.constData(), bytes.size(), error))
        return true;
    // Clears the error of the failed write, so that the log line below names the cause of a failed
    // resize instead.
    f.unsetError();
    // If 30 of 50 bytes reached a file of 120, its size is 150 and it is cut back to 120; a file
    // that did not grow is left alone.
    if (f.size() > before && !f.resize(before))
        WriteLog(QStringLiteral("Part of a line stays in %1: %2").arg(fileName, f.errorString()), 1);
    return false;
}

} // namespace

bool AppendJournalBytesQuietly(const QString &fileName, const QByteArray &bytes, QString &cause)
{
    return AppendWholeLine(fileName, bytes, cause);
}

void AppendJournalBackupCopy(const QString &fileName, const QByteArray &bytes)
{
    const QString folder = BackupFolderOfDisk(GetText(EventBuf, EventField::SiLogBackupDisk, 1));
    if (folder.isEmpty())
        return;
    QString error;
    const QString copy = folder + QLatin1Char('/') + QFileInfo(fileName).fileName();
    if (!AppendWholeLine(copy, bytes, error))
        WriteLog(QStringLiteral("Backup copy %1 not written: %2").arg(copy, error), 1);
}

bool AppendJournalBytes(const QString &fileName, const QByteArray &bytes, bool backup, bool reportEach)
{
    QString error;
    const bool ok = AppendWholeLine(fileName, bytes, error);
    if (!ok) {
        WriteLog(QStringLiteral("Cannot write %1: %2").arg(fileName, error), 1);
        // Names are never taken out of the set, so a file that recovers and fails again stays
        // quiet unless reportEach is set. The log line above is written either way.
        if (reportEach || !g_reportedFiles.contains(fileName)) {
            g_reportedFiles.insert(fileName);
            MyMessageDlg(QString(),
                         FillPercentS(GetLangText(QStringLiteral("Nelze zapsat do souboru %s: %s"),
                                                 QStringLiteral("Cannot write to file %s: %s")),
                                     {fileName, error}),
                         mtError, mbOK);
        }
    }
    // The copy is tried even when the main write failed, so the line may still survive there; the
    // result speaks for the main file only.
    if (backup)
        AppendJournalBackupCopy(fileName, bytes);
    return ok;
}

bool AppendJournalLine(const QString &fileName, const QString &line, bool backup)
{
    return AppendJournalBytes(fileName, ToCodePage(line) + "\r\n", backup);
}

bool AppendChangeLogLine(int lane, const QString &line)
{
    return AppendJournalBytes(GetChangeLogFileName(lane, true), ToCodePage(line) + "\r\n", true, true);
}

QString BackupFolderOfDisk(const QString &letter)
{
    // The ini key is the trimmed capital letter: " d " looks up D.
    const QString l = letter.trimmed().toUpper();
    if (l.isEmpty())
        return QString();
    const QString folder = IniFile(UserIniPath()).ReadString(QStringLiteral("BackupDisks"), l, QString());
    if (folder.isEmpty()) {
        WriteLog(QStringLiteral("Backup disk %1 has no folder in [BackupDisks]; no copy written").arg(l), 1);
        return QString();
    }
    return QDir::fromNativeSeparators(folder);
}

QString JournalStamp(const QDateTime &now) { return now.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")); }

QString ChangeLogLine(const QDateTime &now, int changeCode, qint32 idComp, int leg, qint32 idRun,
                      const TPackedTime &check, const TPackedTime &start, const TPackedTime &finish, int mistakes,
                      int points)
{
    // The order of this list is the column order of the log, ten fields in all; readers can tell
    // them apart only by position.
    return QStringList{JournalStamp(now),       QString::number(changeCode), QString::number(idComp),
                       QString::number(leg),    QString::number(idRun),      PackedTimeToText(check),
                       PackedTimeToText(start), PackedTimeToText(finish),    QString::number(mistakes),
                       QString::number(points)}
        .join(QLatin1Char(';'));
}

} // namespace vesk
