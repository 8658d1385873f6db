/*
 * Keeps a short list on disk of databases known to be saved, so that a later check can recognise
 * one by the SHA-256 digest of its bytes or by the stat stamp of its event file. TByteDigest
 * builds the digest piece by piece, and SavedFileStampOf takes the stamp. RememberSavedDatabase
 * rereads the list, changes it and writes it back, while the two IsSaved queries read it afresh on
 * each call, so no list is held in memory. Failures yield an empty digest or a default stamp, and
 * the queries answer false for empty values.
 */
#include "datastore/SavedDatabases.h"

#include "foundation/DebugLog.h"
#include "foundation/Folders.h"
#include "foundation/WholeFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <openssl/evp.h>
#include <sys/stat.h>

namespace vesk {

namespace {

constexpr int KeptDigests = 32;

// One line a database: its digest in hex and, where known, the stamp of the
// event file that holds it, as five decimal numbers.
struct TSavedEntry {
    QByteArray digest;
    TSavedFileStamp eventFile;
};

// Times are joined into one nanosecond count, widened to 64 bits before multiplying: 5 s and 20 ns
// become 5000000020.
TSavedFileStamp stampOf(const struct stat &st)
{
    TSavedFileStamp stamp;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

// Expects the digest as word 0 and five numbers after it. Any other count, a number that fails to
// parse or a negative size gives a default stamp, never a half-filled one; the caller still keeps
// the digest.
TSavedFileStamp parseStamp(const QList<QByteArray> &words)
{
    TSavedFileStamp stamp;
    if (words.size() != 6)
        return stamp;
    bool ok[5] = {};
    stamp.device = words.at(1).toULongLong(&ok[0]);
    stamp.inode = words.at(2).toULongLong(&ok[1]);
    stamp.size = words.at(3).toLongLong(&ok[2]);
    stamp.modifiedNs = words.at(4).toLongLong(&ok[3]);
    stamp.changedNs = words.at(5).toLongLong(&ok[4]);
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) || stamp.size < 0)
        return TSavedFileStamp();
    return stamp;
}

QList<TSavedEntry> readEntries()
{
    QList<TSavedEntry> result;
    QFile file(SavedDatabasesFile());
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // A file of a few lines: anything larger is not ours.
    const QByteArray bytes = file.read(KeptDigests * 160);
    for (const QByteArray &line : bytes.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        const QByteArray digest = QByteArray::fromHex(words.at(0));
        // Both lengths are checked because fromHex skips characters that are not hex, so an
        // overlong word with junk in it could still decode to 32 bytes. The empty piece after the
        // last newline is dropped here too.
        if (digest.size() == 32 && words.at(0).size() == 64)
            result << TSavedEntry{digest, parseStamp(words)};
    }
    return result;
}

} // namespace

// Asks about the open file itself, so the answer holds even if its path has since been renamed or
// replaced.
TSavedFileStamp SavedFileStampOf(int fileHandle)
{
    struct stat st {};
    if (fileHandle < 0 || ::fstat(fileHandle, &st) != 0)
        return TSavedFileStamp();
    return stampOf(st);
}

TSavedFileStamp SavedFileStampOf(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return TSavedFileStamp();
    return stampOf(st);
}

struct TByteDigest::TState {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    bool failed = false;
    ~TState() { EVP_MD_CTX_free(ctx); }
};

TByteDigest::TByteDigest()
    : m_state(std::make_unique<TState>())
{
    m_state->failed = !m_state->ctx || EVP_DigestInit_ex(m_state->ctx, EVP_sha256(), nullptr) != 1;
}

TByteDigest::~TByteDigest() = default;

void TByteDigest::Add(const char *data, qint64 size)
{
    if (!m_state->failed && size > 0)
        m_state->failed = EVP_DigestUpdate(m_state->ctx, data, size_t(size)) != 1;
}

QByteArray TByteDigest::Result()
{
    if (m_state->failed)
        return QByteArray();
    // Finalising ends the context's use, so the flag is set first: later Add calls do nothing and
    // a second Result returns an empty array.
    m_state->failed = true;
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(m_state->ctx, reinterpret_cast<unsigned char *>(digest.data()), &size) != 1)
        return QByteArray();
    digest.resize(int(size));
    return digest;
}

QString SavedDatabasesFile() { return QDir(UserFolder()).filePath(QStringLiteral("saved-databases.txt")); }

void RememberSavedDatabase(const QByteArray &digest, const TSavedFileStamp &eventFile)
{
    if (digest.size() != 32)
        return;
    QList<TSavedEntry> entries = readEntries();
    // Removing the old entry before appending keeps one per digest and moves it to the newest end.
    // Its former stamp is replaced, even by an empty one.
    entries.removeIf([&digest](const TSavedEntry &e) { return e.digest == digest; });
    entries << TSavedEntry{digest, eventFile};
    // The oldest entries stand first, so with 32 kept, a 33rd digest pushes out the front one.
    while (entries.size() > KeptDigests)
        entries.removeFirst();
    QByteArray bytes;
    for (const TSavedEntry &e : std::as_const(entries)) {
        bytes += e.digest.toHex();
        if (!e.eventFile.IsEmpty())
            bytes += ' ' + QByteArray::number(e.eventFile.device) + ' ' + QByteArray::number(e.eventFile.inode) + ' '
                     + QByteArray::number(e.eventFile.size) + ' ' + QByteArray::number(e.eventFile.modifiedNs) + ' '
                     + QByteArray::number(e.eventFile.changedNs);
        bytes += '\n';
    }
    QString error;
    // A failed write is only logged; the caller gets no sign that the database was not remembered.
    if (!WriteFileWhole(SavedDatabasesFile(), bytes, &error))
        WriteLog(error, 1);
}

bool IsSavedDatabase(const QByteArray &digest)
{
    if (digest.isEmpty())
        return false;
    const QList<TSavedEntry> entries = readEntries();
    return std::any_of(entries.cbegin(), entries.cend(), [&digest](const TSavedEntry &e) { return e.digest == digest; });
}

bool IsSavedEventFile(const TSavedFileStamp &eventFile)
{
    // Entries stored without a stamp read back with a default one, so an empty stamp must be
    // turned away before comparing.
    if (eventFile.IsEmpty())
        return false;
    const QList<TSavedEntry> entries = readEntries();
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&eventFile](const TSavedEntry &e) { return e.eventFile == eventFile; });
}

} // namespace vesk
