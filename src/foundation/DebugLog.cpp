/*
 * Writes time-stamped lines to one log file, held in logFile and shared by the whole process.
 * Nothing is written until OpenLog has succeeded; before that, and after CloseLog, text is
 * silently dropped. WriteLog filters by level, while the START and END lines go straight to
 * writeLine.
 */
#include "DebugLog.h"
#include "foundation/WholeFiles.h"

#include "Errors.h"
#include "Folders.h"
#include "Identity.h"
#include "platform/CodePage.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <memory>

namespace vesk {

qint32 LogLevel = 1;

namespace {
std::unique_ptr<QFile> logFile;

void writeLine(const QString &text)
{
    if (!logFile)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = QLocale::system().toString(now.date(), QLocale::ShortFormat) + ' '
        + now.time().toString(QStringLiteral("HH:mm:ss")) + ' ' + text + QStringLiteral("\r\n");
    const QByteArray bytes = ToCodePage(line);
    // Flushing after each line hands it to the system at once, so the log stays complete up to the
    // last call if the program dies.
    if (logFile->write(bytes) != bytes.size() || !logFile->flush())
        throw EInOutError(QStringLiteral("Cannot write the log file %1: %2")
                              .arg(logFile->fileName(), FileErrorCause(*logFile)));
}
} // namespace

void OpenLog(const QString &pathWithoutExtension)
{
    if (LogLevel == 0)
        return;
    // The old log is closed first so that the same path can be truncated again; if the new open
    // fails, no log is open and later writes do nothing.
    logFile.reset();
    auto file = std::make_unique<QFile>(pathWithoutExtension + QStringLiteral(".LOG"));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Cannot create the log file %1: %2")
                              .arg(file->fileName(), file->errorString()));
    logFile = std::move(file);
    writeLine(QStringLiteral("START"));
}

void WriteLog(const QString &text, qint32 level)
{
    if (LogLevelOn(level))
        writeLine(text);
}

void CloseLog()
{
    if (!logFile)
        return;
    if (LogLevel != 0)
        writeLine(QStringLiteral("END"));
    logFile.reset();
}

QString DefaultLogPath()
{
    return UserFolder() + QLatin1Char('/') + ProductShortName;
}

QString LogFileName()
{
    return logFile ? logFile->fileName() : QString();
}

} // namespace vesk
