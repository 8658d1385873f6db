#include "foundation/WholeFiles.h"

#include "foundation/Lang.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace vesk {

namespace {

QString writeFailed(const QString &path, const QString &reason)
{
    return GetLangText(QStringLiteral("Chyba zápisu do souboru %s"), QStringLiteral("Error writing the file %s"))
               .replace(QStringLiteral("%s"), path) +
           QStringLiteral(": ") + reason;
}

// Writes the bytes to a new hidden file beside path; its name, or empty
// with the cause.
QString writeTemporary(const QString &path, const QByteArray &bytes, QString &cause)
{
    const QFileInfo target(path);
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!file.open()) {
        cause = file.errorString();
        return QString();
    }
    // Readable as a file written in place would be: the web server reads it.
    file.setPermissions(target.exists() ? target.permissions()
                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther);
    // Straight to the descriptor until all is written: a short write is
    // tried again, so the cause of the one that fails is known (a buffered
    // device names none for a short write).
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(file.handle(), data, size_t(std::min<qint64>(left, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            cause = n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
            return QString(); // the temporary file goes with the object
        }
        data += n;
        left -= n;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        cause = file.errorString();
        return QString();
    }
    file.setAutoRemove(false);
    return file.fileName();
}

// Over an existing file in one step: the old one is never missing.
bool renameOver(const QString &from, const QString &to, QString &cause)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    cause = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(from);
    return false;
}

// A device or a pipe is written to as it is: it cannot be replaced.
bool writeInPlace(const QString &path, const QByteArray &bytes, QString &cause)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        cause = FileErrorCause(file);
        return false;
    }
    if (!WriteAllBytes(file, bytes.constData(), bytes.size(), cause))
        return false;
    file.close();
    if (file.error() == QFileDevice::NoError)
        return true;
    cause = FileErrorCause(file);
    return false;
}

bool writeWhole(const QString &path, const QByteArray &bytes, QString &cause)
{
    // A link stays a link: the file it names gets the bytes.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    const QFileInfo existing(target);
    if (existing.exists() && !existing.isFile())
        return writeInPlace(target, bytes, cause);
    const QString temporary = writeTemporary(target, bytes, cause);
    return !temporary.isEmpty() && renameOver(temporary, target, cause);
}

} // namespace

QString FileErrorCause(const QFileDevice &file, int systemError)
{
    // A buffered file whose last write fell short holds an error without a
    // text: Qt's default stands in for it.
    static const QString noText = QFile().errorString();
    const QString text = file.error() != QFileDevice::NoError ? file.errorString() : QString();
    if (!text.isEmpty() && text != noText)
        return text;
    if (systemError != 0)
        return QString::fromLocal8Bit(std::strerror(systemError));
    return GetLangText(QStringLiteral("systém nehlásí příčinu, zápis nebo čtení skončilo předčasně"),
                       QStringLiteral("the system gives no cause, the write or read stopped short"));
}

bool WriteAllBytes(QFileDevice &file, const char *data, qint64 size, QString &cause)
{
    while (size > 0) {
        errno = 0;
        const qint64 n = file.write(data, size);
        if (n <= 0) {
            cause = FileErrorCause(file, errno);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool RenameOver(const QString &source, const QString &target, QString *error)
{
    QString cause;
    if (renameOver(source, target, cause))
        return true;
    if (error)
        *error = writeFailed(target, cause);
    return false;
}

bool WriteFileWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    QString cause;
    if (writeWhole(path, bytes, cause))
        return true;
    if (error)
        *error = writeFailed(path, cause);
    return false;
}

bool WriteFileWholeCause(const QString &path, const QByteArray &bytes, QString &cause)
{
    return writeWhole(path, bytes, cause);
}

TStagedFiles::~TStagedFiles() { discard(); }

void TStagedFiles::discard()
{
    for (const TStaged &f : m_files)
        QFile::remove(f.Temporary);
    m_files.clear();
}

bool TStagedFiles::Write(const QString &path, const QByteArray &bytes)
{
    if (!m_error.isEmpty())
        return false;
    QString cause;
    const QString temporary = writeTemporary(path, bytes, cause);
    if (temporary.isEmpty()) {
        m_error = writeFailed(path, cause);
        discard();
        return false;
    }
    m_files.push_back({temporary, path});
    return true;
}

bool TStagedFiles::Commit()
{
    if (!m_error.isEmpty())
        return false;
    size_t i = 0;
    for (; i < m_files.size(); ++i) {
        QString cause;
        if (!renameOver(m_files[i].Temporary, m_files[i].Target, cause)) {
            m_error = writeFailed(m_files[i].Target, cause);
            break;
        }
    }
    // Those renamed are in place; the rest goes.
    m_files.erase(m_files.begin(), m_files.begin() + std::ptrdiff_t(std::min(i + 1, m_files.size())));
    discard();
    return m_error.isEmpty();
}

} // namespace vesk
