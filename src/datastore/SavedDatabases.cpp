#include "datastore/SavedDatabases.h"

#include "foundation/DebugLog.h"
#include "foundation/Folders.h"
#include "foundation/WholeFiles.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>

namespace vesk {

namespace {

constexpr int KeptDigests = 32;

QList<QByteArray> readDigests()
{
    QList<QByteArray> result;
    QFile file(SavedDatabasesFile());
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // A file of a few lines: anything larger is not ours.
    const QByteArray bytes = file.read(KeptDigests * 80);
    for (const QByteArray &line : bytes.split('\n')) {
        const QByteArray digest = QByteArray::fromHex(line.trimmed());
        if (digest.size() == 32)
            result << digest;
    }
    return result;
}

} // namespace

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
    m_state->failed = true;
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(m_state->ctx, reinterpret_cast<unsigned char *>(digest.data()), &size) != 1)
        return QByteArray();
    digest.resize(int(size));
    return digest;
}

QString SavedDatabasesFile() { return QDir(UserFolder()).filePath(QStringLiteral("saved-databases.txt")); }

void RememberSavedDatabase(const QByteArray &digest)
{
    if (digest.size() != 32)
        return;
    QList<QByteArray> digests = readDigests();
    digests.removeAll(digest);
    digests << digest;
    while (digests.size() > KeptDigests)
        digests.removeFirst();
    QByteArray bytes;
    for (const QByteArray &d : std::as_const(digests))
        bytes += d.toHex() + '\n';
    QString error;
    if (!WriteFileWhole(SavedDatabasesFile(), bytes, &error))
        WriteLog(error, 1);
}

bool IsSavedDatabase(const QByteArray &digest) { return !digest.isEmpty() && readDigests().contains(digest); }

} // namespace vesk
