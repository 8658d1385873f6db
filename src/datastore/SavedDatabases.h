#pragma once
// Event databases this program saved, known again by their bytes. A save
// takes the digest of the database while its bytes go into the event file;
// unpacking takes it again while they come out. Equal digests mean the very
// database this program wrote (and had checked or made itself), so opening
// it may skip the check of the whole database; any other file gets it.
// The event file a save wrote is remembered with its digest by the state
// the file system keeps of it (device, inode, size, modification and change
// times): while that state holds, the file holds those bytes, and opening it
// needs no digest of the database at all. Any write to the file, or another
// file put in its place, changes the state (a program can set back the
// modification time, not the change time).
#include <QByteArray>
#include <QString>

#include <memory>

namespace vesk {

// SHA-256 of bytes fed in pieces.
class TByteDigest {
public:
    TByteDigest();
    ~TByteDigest();
    TByteDigest(const TByteDigest &) = delete;
    TByteDigest &operator=(const TByteDigest &) = delete;

    void Add(const char *data, qint64 size);
    // The digest of everything added; empty when the digest could not be
    // computed. The object is spent afterwards.
    QByteArray Result();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// The state of an open file as the file system tells it; an empty stamp
// (size -1) when it cannot tell.
struct TSavedFileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const TSavedFileStamp &) const = default;
    bool IsEmpty() const { return size < 0; }
};
TSavedFileStamp SavedFileStampOf(int fileHandle);
TSavedFileStamp SavedFileStampOf(const QString &path);

// Remembers for the user that a database with this digest was saved by this
// program, and with a stamp that the event file of that stamp holds it.
// Only the latest few are kept; a failure to write is logged and only costs
// the next open its shortcut.
void RememberSavedDatabase(const QByteArray &digest, const TSavedFileStamp &eventFile = {});
// Whether a database with this digest was saved by this program for the user.
bool IsSavedDatabase(const QByteArray &digest);
// Whether the event file of this stamp is one this program saved (or opened
// and found saved), unchanged since.
bool IsSavedEventFile(const TSavedFileStamp &eventFile);
// The file in the user's folder that keeps the digests.
QString SavedDatabasesFile();

} // namespace vesk
