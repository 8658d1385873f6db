/*
 * Keeps the program's comments manager and moves comments between a manager and a file, as XML on
 * a single line in the code page. Saving replaces the target only once everything is written,
 * while the work file is deleted and written directly. Failures are thrown as EInOutError.
 */
#include "datastore/Comments.h"
#include "foundation/WholeFiles.h"

#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QSaveFile>

namespace vesk {

namespace {

// Created on first use and returned by reference, so that SetCommentsManager can exchange the
// pointer itself.
std::unique_ptr<TCommentsManager> &managerSlot()
{
    static std::unique_ptr<TCommentsManager> manager = std::make_unique<TCommentsManager>();
    return manager;
}

} // namespace

TCommentsManager &CommentsManager() { return *managerSlot(); }

// Returns the previous manager. References taken earlier from CommentsManager() still point to it
// and last only as long as the caller keeps the result. Null installs a new manager, so the slot
// is not left empty.
std::unique_ptr<TCommentsManager> SetCommentsManager(std::unique_ptr<TCommentsManager> manager)
{
    if (!manager)
        manager = std::make_unique<TCommentsManager>();
    managerSlot().swap(manager);
    return manager;
}

namespace {

// The file's bytes: the comments as one line, nothing when there are none.
QByteArray commentsLine(const TCommentsManager &manager)
{
    const QString xml = manager.ToXml();
    return xml.isEmpty() ? QByteArray() : ToCodePage(xml) + "\r\n";
}

[[noreturn]] void writeFailed(const QString &fileName, const QFileDevice &file, const QString &cause)
{
    throw EInOutError(QStringLiteral("I/O error: cannot write %1: %2")
                          .arg(fileName, cause.isEmpty() ? FileErrorCause(file) : cause));
}

} // namespace

void SaveComments(const TCommentsManager &manager, const QString &fileName)
{
    const QByteArray line = commentsLine(manager);
    QSaveFile file(fileName);
    QString cause;
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok && !line.isEmpty())
        ok = WriteAllBytes(file, line.constData(), line.size(), cause);
    // Until commit the old file stays as it was, and a failed write leaves it untouched.
    if (!ok || !file.commit())
        writeFailed(fileName, file, cause);
}

void WriteCommentsWorkFile(const TCommentsManager &manager, const QString &fileName)
{
    const QByteArray line = commentsLine(manager);
    QFile file(fileName);
    QString cause;
    // A new file rather than the old one cut short, which the file system
    // would flush to the disk when it is closed.
    if (!DeleteFileIfExists(fileName))
        throw EInOutError(QStringLiteral("I/O error: cannot delete %1").arg(fileName));
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    if (ok && !line.isEmpty())
        ok = WriteAllBytes(file, line.constData(), line.size(), cause);
    if (!ok)
        writeFailed(fileName, file, cause);
    file.close();
    // Closing can fail too, so the error is checked once more.
    if (file.error() != QFileDevice::NoError)
        writeFailed(fileName, file, QString());
}

void LoadComments(TCommentsManager &manager, const QString &fileName)
{
    // Cleared before the file is looked at: a missing file means no comments.
    manager.Clear();
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("I/O error: cannot read %1: %2").arg(fileName, file.errorString()));
    QByteArray text = file.readAll();
    // Lines are joined with nothing between them.
    text.replace("\r", "").replace("\n", "");
    manager.FromXml(FromCodePage(text));
}

} // namespace vesk
