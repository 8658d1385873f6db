#pragma once
// Byte layout of the event container: an 82-byte header (magic, version,
// competitor-data flag, format level, entry count, entry sizes) followed by
// the entries one after the other. Pure format code: no globals, no boxes.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

class QIODevice;

namespace vesk {

class TByteDigest;

constexpr int ContainerHeaderSize = 82;
constexpr int ContainerEntryCount = 17; // entries written by this release
constexpr int ContainerSizesOffset = 14;
// Entries are copied in blocks of this size through one buffer: large enough
// that a save costs little more than the bytes themselves.
constexpr qint64 ContainerCopyBlock = 1024 * 1024;

// Entries 9 to 15 hold the competitor-side kinds 11 to 17.
constexpr int FirstCompetitorEntry = 9;
constexpr int LastCompetitorEntry = 15;
constexpr int CommentsEntry = 16;
constexpr int DatabaseEntry = 17;

struct TContainerHeader {
    QByteArray Magic; // 4 bytes on disk
    qint32 Version = 0;
    quint8 CompetitorsInDatabase = 0; // byte 8
    quint8 FormatLevel = 0; // byte 9
    qint16 EntryCount = 0; // as read; may be anything in a foreign file
    std::array<qint32, ContainerEntryCount> EntrySizes{}; // entry i at [i - 1]

    qint32 EntrySize(int entry) const
    {
        return entry >= 1 && entry <= ContainerEntryCount ? EntrySizes[entry - 1] : 0;
    }
    // Where the first entry starts: older containers have shorter headers.
    qint64 DataOffset() const { return ContainerSizesOffset + 4 * qint64(EntryCount); }
};

// The 82 header bytes; the entry count is written as given, sizes for all 17.
QByteArray EncodeContainerHeader(const TContainerHeader &header);

// Decodes the start of a container (up to 82 bytes). Fields beyond the bytes
// given, and sizes beyond the entry count, stay 0. Versions up to 807 count as
// format level 1. No check of the values is made here.
TContainerHeader DecodeContainerHeader(const QByteArray &bytes);

enum class TContainerFault {
    None,
    EntryCount, // outside 0..17
    HeaderPastEnd, // the entry size table reaches past the end of the file
    NegativeSize,
    EntryPastEnd, // an entry reaches past the end of the file
};

// Whether a decoded header fits a file of fileSize bytes; entry receives the
// offending entry (1-based) where there is one. The magic is not checked here.
TContainerFault ContainerHeaderFault(const TContainerHeader &header, qint64 fileSize, int *entry = nullptr);

// Copies exactly size bytes in blocks of ContainerCopyBlock through a fixed
// buffer, adding them to digest when given. Answers false on a short read or
// a short write.
bool CopyContainerBytes(QIODevice &from, QIODevice &to, qint64 size, TByteDigest *digest = nullptr);
// Reads past size bytes; false when the source ends first.
bool SkipContainerBytes(QIODevice &from, qint64 size);

// Version numbers as users see them: 1450 -> "14.50" in the given width.
QString ContainerVersionText(qint32 version, int width);

// Fills the "%s" places of a message text in order.
QString FillPercentS(QString text, const QStringList &values);

} // namespace vesk
