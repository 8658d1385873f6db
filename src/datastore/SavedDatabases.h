#pragma once
// Event databases this program saved, known again by their bytes. A save
// takes the digest of the database while its bytes go into the event file;
// unpacking takes it again while they come out. Equal digests mean the very
// database this program wrote (and had checked or made itself), so opening
// it may skip the check of the whole database; any other file gets it.
#include <QByteArray>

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

// Remembers for the user that a database with this digest was saved by this
// program. Only the latest few are kept; a failure to write is logged and
// only costs the next open its shortcut.
void RememberSavedDatabase(const QByteArray &digest);
// Whether a database with this digest was saved by this program for the user.
bool IsSavedDatabase(const QByteArray &digest);
// The file in the user's folder that keeps the digests.
QString SavedDatabasesFile();

} // namespace vesk
