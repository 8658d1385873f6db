#pragma once
// Files written whole or not at all. The bytes go under a temporary name
// beside the file and take its name only once every byte of them is on the
// disk, so a full disk or a failed write never leaves a short file in the
// place of a good one. The temporary names begin with "." and so are never
// listed among a folder's plain files (nor uploaded with them).
#include <QByteArray>
#include <QString>
#include <cerrno>
#include <vector>

class QFileDevice;

namespace vesk {

// Replaces the file with the bytes; false with the reason when they could
// not all be written (the old file then stays as it was).
bool WriteFileWhole(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// The same, with the cause alone ("No space left on device") for a message
// of the caller's own that names the file.
bool WriteFileWholeCause(const QString &path, const QByteArray &bytes, QString &cause);
// Gives the file source the name target in one step, replacing a file of
// that name (both in one folder); false with the reason, source then removed.
bool RenameOver(const QString &source, const QString &target, QString *error = nullptr);

// Why the last operation on the file failed, for a message: Qt's text when
// the file holds an error, else the system's for the errno taken right after
// the failure (a short write or an error cleared by a later close leaves the
// file without one, and Qt would say "Unknown error").
QString FileErrorCause(const QFileDevice &file, int systemError = errno);
// Writes every byte: a short write is tried again, so the write that fails
// names its cause ("No space left on device"). False with the cause.
bool WriteAllBytes(QFileDevice &file, const char *data, qint64 size, QString &cause);

// The files of one export: each is written under its temporary name, and
// Commit puts them all in place once every one of them was written whole.
// Files not committed are removed when the object ends.
class TStagedFiles {
public:
    TStagedFiles() = default;
    ~TStagedFiles();
    TStagedFiles(const TStagedFiles &) = delete;
    TStagedFiles &operator=(const TStagedFiles &) = delete;

    // False with Error() set when the file could not be written whole; every
    // later Write and the Commit then fail too.
    bool Write(const QString &path, const QByteArray &bytes);
    // Gives every written file its name; false with Error() after the first
    // write that failed or a rename that did.
    bool Commit();
    const QString &Error() const { return m_error; }

private:
    struct TStaged {
        QString Temporary;
        QString Target;
    };
    void discard();

    std::vector<TStaged> m_files;
    QString m_error;
};

} // namespace vesk
