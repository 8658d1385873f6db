#include "archives/DataProviderTxt.h"

#include "foundation/Errors.h"
#include "foundation/WholeFiles.h"
#include "platform/CodePage.h"

#include <QFile>

namespace vesk {

namespace {
const QByteArray Utf8Mark("\xEF\xBB\xBF");
// Written in blocks, so a large archive is not held twice in memory.
constexpr qsizetype WriteBlock = 1 << 20;
} // namespace

DataProviderTxt::~DataProviderTxt()
{
    // A file still open here was not finished: it replaces nothing.
    if (m_out)
        m_out->cancelWriting();
}

void DataProviderTxt::OpenRead(const QString &fileName)
{
    Abort();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    // Archives are read whole; a file far beyond any register is refused
    // rather than exhausting memory.
    if (file.size() > MaxArchiveFileSize)
        throw EInOutError(QStringLiteral("%1 is too large for an archive (%2 bytes)").arg(fileName).arg(file.size()));
    m_data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    m_utf8 = m_data.startsWith(Utf8Mark);
    m_pos = m_utf8 ? Utf8Mark.size() : 0;
    m_crLines = !m_data.contains('\n');
    m_reading = true;
    m_fileName = fileName;
}

void DataProviderTxt::OpenWrite(const QString &fileName)
{
    Abort();
    m_out = std::make_unique<QSaveFile>(fileName);
    // Unbuffered: the lines are gathered here anyway, and a buffered save
    // file commits even when its last bytes fail to reach the disk.
    if (!m_out->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString why = m_out->errorString();
        m_out.reset();
        throw EInOutError(QStringLiteral("Cannot create %1: %2").arg(fileName, why));
    }
    m_fileName = fileName;
    m_outBuffer.clear();
    if (m_utf8)
        m_outBuffer += Utf8Mark;
}

void DataProviderTxt::flush()
{
    if (!m_out || m_outBuffer.isEmpty())
        return;
    QString cause;
    if (!WriteAllBytes(*m_out, m_outBuffer.constData(), m_outBuffer.size(), cause))
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(m_fileName, cause));
    m_outBuffer.clear();
}

void DataProviderTxt::Close()
{
    if (m_reading) {
        m_reading = false;
        m_data.clear();
        m_pos = 0;
    }
    if (m_out) {
        flush();
        const bool ok = m_out->commit();
        const QString why = FileErrorCause(*m_out);
        m_out.reset();
        if (!ok)
            throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(m_fileName, why));
    }
}

void DataProviderTxt::Abort()
{
    m_reading = false;
    m_data.clear();
    m_pos = 0;
    if (m_out) {
        m_out->cancelWriting();
        m_out.reset();
    }
    m_outBuffer.clear();
}

bool DataProviderTxt::Eof()
{
    return !m_reading || m_pos >= m_data.size();
}

void DataProviderTxt::ReadLine()
{
    if (Eof()) {
        m_raw.clear();
        m_line.clear();
        return;
    }
    // A line ends at LF or CR LF; a CR inside a line is a blank, so a stray
    // one never splits a person in two.
    const char end = m_crLines ? '\r' : '\n';
    qsizetype at = m_data.indexOf(end, m_pos);
    if (at < 0)
        at = m_data.size();
    m_raw = m_data.mid(m_pos, at - m_pos);
    m_pos = at + 1;
    if (m_raw.endsWith('\r'))
        m_raw.chop(1);
    m_raw.replace('\r', ' ');
    m_line = m_utf8 ? QString::fromUtf8(m_raw) : FromCodePage(m_raw);
}

void DataProviderTxt::WriteLine()
{
    WriteRawLine(m_utf8 ? m_line.toUtf8() : ToCodePage(m_line));
}

void DataProviderTxt::WriteRawLine(const QByteArray &raw)
{
    if (!m_out)
        throw EInOutError(QStringLiteral("Archive file is not open for writing"));
    m_outBuffer += raw;
    m_outBuffer += "\r\n";
    if (m_outBuffer.size() >= WriteBlock)
        flush();
}

} // namespace vesk
