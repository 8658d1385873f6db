#pragma once
// Archive files as text: one record a line, lines ending CR LF, in the
// configured code page; a file that starts with the UTF-8 byte-order mark is
// read as UTF-8 and written back so, mark included.
#include "archives/DataProvider.h"

#include <QSaveFile>

namespace vesk {

// Bytes an archive file may hold.
constexpr qint64 MaxArchiveFileSize = qint64(1) << 30;

class DataProviderTxt : public DataProvider {
public:
    using DataProvider::DataProvider;
    ~DataProviderTxt() override;

    void OpenRead(const QString &fileName) override;
    void OpenWrite(const QString &fileName) override;
    void Close() override;
    bool Eof() override;
    void ReadLine() override;
    void WriteLine() override;
    QString GetLine() override { return m_line; }
    void SetLine(const QString &text) override { m_line = text; }

    // UTF-8 (with its mark) instead of the code page for the files written
    // from now on; reading a file sets it by the file's first bytes.
    bool IsUtf8() const { return m_utf8; }
    void SetUtf8(bool on) { m_utf8 = on; }

protected:
    QByteArray RawLine() const override { return m_raw; }
    void WriteRawLine(const QByteArray &raw) override;
    void Abort() override;

private:
    void flush();

    QString m_line;
    QByteArray m_raw;
    bool m_utf8 = false;
    // Reading: the whole file and the position of the next line.
    QByteArray m_data;
    qsizetype m_pos = 0;
    // A file without a single LF ends its lines at CR (old Mac files).
    bool m_crLines = false;
    bool m_reading = false;
    // Writing: a new file that replaces the old only when complete.
    std::unique_ptr<QSaveFile> m_out;
    QByteArray m_outBuffer;
    QString m_fileName;
};

} // namespace vesk
