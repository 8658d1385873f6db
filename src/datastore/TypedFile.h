#pragma once
// A typed record file: fixed-size records, 0-based position, opened shared for
// reading and writing. Every failing operation raises EInOutError.
// The files are this program's own working files and change only through
// their one open object: it keeps the file's size instead of asking the
// system at every access, and seeks only when the file is not already there.
// With the read cache on, it also keeps what it read, a block of records at
// a time, and what it wrote over it: a record read again, or one next to it,
// costs no system call. Only for a file no other program writes.
#include "foundation/Errors.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace vesk {

class TTypedFile {
public:
    explicit TTypedFile(int recordSize = 1);
    ~TTypedFile();
    TTypedFile(const TTypedFile &) = delete;
    TTypedFile &operator=(const TTypedFile &) = delete;

    int RecordSize() const { return m_recordSize; }
    void SetRecordSize(int size);

    // Records read are kept in blocks until the file is closed (off by
    // default); a file larger than ReadCacheLimit bytes is read as it is.
    void SetReadCache(bool on);
    static constexpr qint64 ReadCacheLimit = 256LL << 20;

    // Names the file; nothing is opened.
    void Assign(const QString &fileName);
    QString FileName() const { return m_fileName; }

    // Create (or empty) the file and open it.
    void Rewrite();
    // Open the existing file.
    void Reset();
    void Close();
    bool IsOpen() const;

    // Number of whole records in the file.
    qint64 FileSize() const;
    // The 0-based number of the record the next read or write touches.
    qint64 FilePos() const { return m_pos; }
    // A position beyond the end is allowed; reading there fails.
    void Seek(qint64 record);
    bool Eof() const { return m_pos >= FileSize(); }

    // Read or write one record at the position and advance by one.
    void Read(quint8 *record);
    void Write(const quint8 *record);
    // Reads up to count whole records from the 0-based record first into
    // buffer with one read and gives the number read; the position of Read
    // and Write stays where it was.
    qint64 ReadRecords(qint64 first, quint8 *buffer, qint64 count);

private:
    void RequireOpen(const char *what) const;
    bool SeekFile(qint64 record);
    // The message names the file and, when given, the system's cause.
    [[noreturn]] void Fail(const QString &what, const QString &cause = QString()) const;
    // The cause of the file's last failure, taken at once (errno moves on).
    QString Cause() const;

    // The block of the record kept, read from the file at the first touch;
    // null with the cache off or the file too large.
    const quint8 *CachedRecord(qint64 record);
    // A written record into its kept block, if that is kept.
    void CacheWritten(qint64 record, const quint8 *bytes);
    void DropCache();
    qint64 BlockRecords() const;

    int m_recordSize;
    bool m_readCache = false;
    // Blocks of BlockRecords() records by number; the records of a block at
    // and beyond m_records are not yet written and not read.
    std::vector<std::unique_ptr<quint8[]>> m_blocks;
    QString m_fileName;
    std::unique_ptr<QFile> m_file;
    qint64 m_pos = 0;
    qint64 m_records = 0; // whole records in the file while it is open
};

} // namespace vesk
