/*
 * Reads and writes fixed-size records through an unbuffered QFile, with an optional cache of whole
 * blocks in front of it. Assign only names the file; Rewrite or Reset opens it and sets m_pos and
 * m_records, which the record operations then trust. Read and Write work at m_pos and advance it
 * only on success, while ReadRecords takes its own start and leaves m_pos alone. A successful
 * Write also updates the kept block, so cache and file agree. Failures end in Fail, which throws
 * EInOutError with the file name.
 */
#include "datastore/TypedFile.h"

#include "foundation/WholeFiles.h"

#include <cerrno>
#include <cstring>

namespace vesk {

TTypedFile::TTypedFile(int recordSize) : m_recordSize(recordSize) {}

TTypedFile::~TTypedFile() = default;

void TTypedFile::SetRecordSize(int size)
{
    if (size < 1)
        Fail(QStringLiteral("record size %1").arg(size));
    // Kept blocks are laid out by the old record size, so they go before it changes. The records
    // are counted in Reset, so the size has to be set before the file is opened.
    DropCache();
    m_recordSize = size;
}

void TTypedFile::SetReadCache(bool on)
{
    m_readCache = on;
    if (!on)
        DropCache();
}

// As many records as fit in 64 KiB: 27-byte records give 65536 / 27 = 2427 to a block. A record
// larger than that gets a block of its own.
qint64 TTypedFile::BlockRecords() const { return qMax<qint64>(1, 65536 / m_recordSize); }

void TTypedFile::DropCache() { m_blocks.clear(); }

const quint8 *TTypedFile::CachedRecord(qint64 record)
{
    // Tested at each call, so a file that grows past the limit is read directly from then on.
    if (!m_readCache || m_records * m_recordSize > ReadCacheLimit)
        return nullptr;
    const qint64 per = BlockRecords();
    const size_t block = size_t(record / per);
    // Rounded up: 5000 records at 2427 to a block need 3 slots. Read has checked that record is
    // below m_records, so its slot exists after this.
    if (block >= m_blocks.size())
        m_blocks.resize(size_t((m_records + per - 1) / per));
    std::unique_ptr<quint8[]> &kept = m_blocks[block];
    if (!kept) {
        // Room for a full block even when the file ends inside it, so that CacheWritten can add
        // appended records there later.
        auto bytes = std::make_unique<quint8[]>(size_t(per * m_recordSize));
        const qint64 first = qint64(block) * per;
        const qint64 want = qMin(per, m_records - first);
        errno = 0;
        if (!SeekFile(first)
            || m_file->read(reinterpret_cast<char *>(bytes.get()), want * m_recordSize) != want * m_recordSize)
            Fail(QStringLiteral("cannot read record %1 of").arg(record + 1), Cause());
        // Kept only after a complete read; a failed one leaves the slot empty and the next call
        // tries again.
        kept = std::move(bytes);
    }
    return kept.get() + (record % per) * m_recordSize;
}

void TTypedFile::CacheWritten(qint64 record, const quint8 *bytes)
{
    const qint64 per = BlockRecords();
    const size_t block = size_t(record / per);
    if (block < m_blocks.size() && m_blocks[block])
        std::memcpy(m_blocks[block].get() + (record % per) * m_recordSize, bytes, size_t(m_recordSize));
}

void TTypedFile::Assign(const QString &fileName)
{
    Close();
    m_fileName = fileName;
}

void TTypedFile::Rewrite()
{
    Close(); // drops the cache too
    m_file = std::make_unique<QFile>(m_fileName);
    if (m_fileName.isEmpty() || !m_file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
        // Cause() needs m_file, so it is taken before the reset. An empty name never reached the
        // system and has no cause.
        const QString cause = m_fileName.isEmpty() ? QString() : Cause();
        m_file.reset();
        Fail(QStringLiteral("cannot create"), cause);
    }
    m_pos = 0;
    m_records = 0;
}

void TTypedFile::Reset()
{
    Close();
    m_file = std::make_unique<QFile>(m_fileName);
    if (m_fileName.isEmpty() || !m_file->exists()
        || !m_file->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        const QString cause = m_fileName.isEmpty() || !m_file->exists() ? QString() : Cause();
        m_file.reset();
        Fail(QStringLiteral("cannot open"), cause);
    }
    m_pos = 0;
    // The division drops an incomplete record at the end: 100 bytes of 27-byte records count as 3.
    m_records = m_file->size() / m_recordSize;
}

void TTypedFile::Close()
{
    DropCache();
    if (m_file)
        m_file->close();
    m_file.reset();
    m_pos = 0;
    m_records = 0;
}

bool TTypedFile::IsOpen() const { return m_file && m_file->isOpen(); }

qint64 TTypedFile::FileSize() const
{
    RequireOpen("size of");
    return m_records;
}

void TTypedFile::Seek(qint64 record)
{
    RequireOpen("seek in");
    if (record < 0)
        Fail(QStringLiteral("seek to record %1 of").arg(record));
    m_pos = record;
}

void TTypedFile::Read(quint8 *record)
{
    RequireOpen("read");
    if (m_pos >= m_records)
        Fail(QStringLiteral("cannot read record %1 (past the end) of").arg(m_pos + 1));
    if (const quint8 *kept = CachedRecord(m_pos)) {
        std::memcpy(record, kept, size_t(m_recordSize));
        ++m_pos;
        return;
    }
    // Cleared so that Cause() cannot report an error number left by an earlier call.
    errno = 0;
    if (!SeekFile(m_pos) || m_file->read(reinterpret_cast<char *>(record), m_recordSize) != m_recordSize)
        Fail(QStringLiteral("cannot read record %1 of").arg(m_pos + 1), Cause());
    ++m_pos;
}

void TTypedFile::Write(const quint8 *record)
{
    RequireOpen("write");
    // Writing past the end would leave a hole of undefined records.
    if (m_pos > m_records)
        Fail(QStringLiteral("cannot write record %1 (past the end) of").arg(m_pos + 1));
    errno = 0;
    QString cause;
    const bool sought = SeekFile(m_pos);
    // A failed seek skips WriteAllBytes, which would otherwise supply the cause.
    if (!sought)
        cause = Cause();
    if (!sought || !WriteAllBytes(*m_file, reinterpret_cast<const char *>(record), m_recordSize, cause)) {
        // What reached the file of a failed write is unknown: ask the system,
        // and read it again.
        DropCache();
        m_records = m_file->size() / m_recordSize;
        Fail(QStringLiteral("cannot write record %1 of").arg(m_pos + 1), cause);
    }
    CacheWritten(m_pos, record);
    ++m_pos;
    // Overwriting leaves the count alone; a write at m_pos == m_records appends one record.
    m_records = qMax(m_records, m_pos);
}

// Goes past the cache to the file, which is current because Write puts each record there first.
// The buffer must hold count records.
qint64 TTypedFile::ReadRecords(qint64 first, quint8 *buffer, qint64 count)
{
    RequireOpen("read");
    // A start beyond the end makes count negative, which gives 0 records below and not an error.
    count = qMin(count, m_records - first);
    if (first < 0 || count <= 0)
        return 0;
    errno = 0;
    if (!SeekFile(first))
        Fail(QStringLiteral("cannot read record %1 of").arg(first + 1), Cause());
    const qint64 bytes = m_file->read(reinterpret_cast<char *>(buffer), count * m_recordSize);
    if (bytes < 0)
        Fail(QStringLiteral("cannot read record %1 of").arg(first + 1), Cause());
    // Unlike in Read, a short read is no error here: only its whole records are counted.
    return bytes / m_recordSize;
}

bool TTypedFile::SeekFile(qint64 record)
{
    const qint64 offset = record * m_recordSize;
    return m_file->pos() == offset || m_file->seek(offset);
}

void TTypedFile::RequireOpen(const char *what) const
{
    if (!IsOpen())
        Fail(QStringLiteral("%1 closed file").arg(QLatin1String(what)));
}

QString TTypedFile::Cause() const { return m_file ? FileErrorCause(*m_file, errno) : QString(); }

void TTypedFile::Fail(const QString &what, const QString &cause) const
{
    QString text = QStringLiteral("I/O error: %1 %2").arg(what, m_fileName);
    if (!cause.isEmpty())
        text += QStringLiteral(": ") + cause;
    throw EInOutError(text);
}

} // namespace vesk
