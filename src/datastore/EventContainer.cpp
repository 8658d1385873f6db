/*
 * Turns the event container's header into bytes and back, checks a decoded header against the
 * file's length, and moves entry bytes between devices. A reader decodes first, then asks for the
 * fault, and only then relies on the entry count and sizes to seek, copy or skip, since decoding
 * accepts any bytes. The functions share no state and report failure through their results; the
 * texts for users are built by the last two.
 */
#include "datastore/EventContainer.h"

#include "datastore/SavedDatabases.h"

#include "foundation/Prompts.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <memory>

namespace vesk {

namespace {

// Containers written by versions up to this one carried no format level.
constexpr qint32 LastVersionWithoutLevel = 807;

template <class T>
T readLE(const QByteArray &bytes, int offset)
{
    // Outside the given bytes the value is 0, which is how a cut-off header still decodes.
    if (offset < 0 || offset + int(sizeof(T)) > bytes.size())
        return 0;
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

template <class T>
void writeLE(QByteArray &bytes, int offset, T value)
{
    // Unlike readLE this has no bounds check: the buffer must already reach offset + sizeof(T).
    qToLittleEndian<T>(value, bytes.data() + offset);
}

} // namespace

QByteArray EncodeContainerHeader(const TContainerHeader &header)
{
    // Zero filling covers bytes 10 and 11, which no field uses, and the rest of a magic shorter
    // than 4 bytes.
    QByteArray bytes(ContainerHeaderSize, '\0');
    const QByteArray magic = header.Magic.left(4);
    std::copy(magic.begin(), magic.end(), bytes.begin());
    writeLE<qint32>(bytes, 4, header.Version);
    bytes[8] = char(header.CompetitorsInDatabase);
    bytes[9] = char(header.FormatLevel);
    writeLE<qint16>(bytes, 12, header.EntryCount);
    for (int i = 0; i < ContainerEntryCount; ++i)
        writeLE<qint32>(bytes, ContainerSizesOffset + 4 * i, header.EntrySizes[i]);
    return bytes;
}

TContainerHeader DecodeContainerHeader(const QByteArray &bytes)
{
    TContainerHeader header;
    header.Magic = bytes.left(4);
    header.Version = readLE<qint32>(bytes, 4);
    header.CompetitorsInDatabase = readLE<quint8>(bytes, 8);
    header.FormatLevel = header.Version <= LastVersionWithoutLevel ? 1 : readLE<quint8>(bytes, 9);
    header.EntryCount = readLE<qint16>(bytes, 12);
    // The count comes straight from the file, so it is clamped before it indexes EntrySizes;
    // header.EntryCount keeps the raw value for the fault check.
    const int sizes = std::clamp<int>(header.EntryCount, 0, ContainerEntryCount);
    for (int i = 0; i < sizes; ++i)
        header.EntrySizes[i] = readLE<qint32>(bytes, ContainerSizesOffset + 4 * i);
    return header;
}

TContainerFault ContainerHeaderFault(const TContainerHeader &header, qint64 fileSize, int *entry)
{
    if (entry)
        *entry = 0;
    if (header.EntryCount < 0 || header.EntryCount > ContainerEntryCount)
        return TContainerFault::EntryCount;
    // Summed in 64 bits, as 17 sizes of up to 2 GB would overflow 32. With 17 entries the data
    // start at 14 + 4 * 17 = 82.
    qint64 end = header.DataOffset();
    if (end > fileSize)
        return TContainerFault::HeaderPastEnd;
    for (int i = 1; i <= header.EntryCount; ++i) {
        const qint32 size = header.EntrySize(i);
        if (entry)
            *entry = i;
        // Tested before adding: a negative size would move end back and hide a later overrun.
        if (size < 0)
            return TContainerFault::NegativeSize;
        end += size;
        if (end > fileSize)
            return TContainerFault::EntryPastEnd;
    }
    if (entry)
        *entry = 0;
    return TContainerFault::None;
}

bool CopyContainerBytes(QIODevice &from, QIODevice &to, qint64 size, TByteDigest *digest)
{
    if (size <= 0)
        return true;
    const std::unique_ptr<char[]> block(new char[size_t(std::min(size, ContainerCopyBlock))]);
    while (size > 0) {
        const qint64 want = std::min(size, ContainerCopyBlock);
        const qint64 got = from.read(block.get(), want);
        if (got != want)
            return false;
        // The block is digested before its write is confirmed, so the digest counts only when the
        // result is true.
        if (digest)
            digest->Add(block.get(), got);
        qint64 written = to.write(block.get(), got);
        // A write cut short (a full disk) sets no error: writing the rest
        // fails with the cause.
        if (written >= 0 && written < got && to.write(block.get() + written, got - written) == got - written)
            written = got;
        if (written != got)
            return false;
        size -= got;
    }
    return true;
}

bool SkipContainerBytes(QIODevice &from, qint64 size)
{
    if (size <= 0)
        return true;
    // Seeking a file past its end can succeed, hence the comparison with its size.
    if (!from.isSequential()) {
        const qint64 target = from.pos() + size;
        return target <= from.size() && from.seek(target);
    }
    return from.skip(size) == size;
}

QString ContainerVersionText(qint32 version, int width)
{
    return QStringLiteral("%1").arg(version / 100.0, width, 'f', 2);
}


QString FillPercentS(QString text, const QStringList &values)
{
    qsizetype from = 0;
    for (const QString &value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        text.replace(at, 2, value);
        // Continues behind the inserted value, so a "%s" inside it is not filled. Surplus values
        // are ignored, surplus places stay.
        from = at + value.size();
    }
    return text;
}

} // namespace vesk
