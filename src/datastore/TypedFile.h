#pragma once
// A typed record file: fixed-size records, 0-based position, opened shared for
// reading and writing. Every failing operation raises EInOutError.
// The files are this program's own working files and change only through
// their one open object: it keeps the file's size instead of asking the
// system at every access, and seeks only when the file is not already there.
#include "foundation/Errors.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace vesk {

class TTypedFile {
public:
    explicit TTypedFile(int recordSize = 1);
    ~TTypedFile();
    TTypedFile(const TTypedFile &) = delete;
    TTypedFile &operator=(const TTypedFile &) = delete;

    int RecordSize() const { return m_recordSize; }
    void SetRecordSize(int size);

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

    int m_recordSize;
    QString m_fileName;
    std::unique_ptr<QFile> m_file;
    qint64 m_pos = 0;
    qint64 m_records = 0; // whole records in the file while it is open
};

} // namespace vesk
