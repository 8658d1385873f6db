#include "AppSrvFrame.h"

#include <cstring>

namespace vesk {

namespace {
// The longest end of the text that may begin a start marker split across two
// pieces of the stream.
QByteArray markerTail(const QByteArray &text, const QByteArray &marker)
{
    for (qsizetype n = qMin(text.size(), marker.size() - 1); n > 0; --n)
        if (text.endsWith(marker.left(n)))
            return text.right(n);
    return QByteArray();
}

// An open frame (text starting at a start marker) that has grown beyond the
// limit is given up; a later start marker in it starts the next candidate.
QByteArray capOpenFrame(QByteArray open, const QByteArray &startMarker)
{
    while (open.size() > MaxFrameBuffer) {
        const qsizetype next = open.indexOf(startMarker, 1);
        if (next < 0)
            return markerTail(open, startMarker);
        open = open.mid(next);
    }
    return open;
}
} // namespace

quint8 Checksum8(const quint8 *buffer, qsizetype count)
{
    quint8 sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum = quint8(sum + buffer[i]);
    return sum;
}

quint8 Checksum8(const QByteArray &bytes)
{
    return Checksum8(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size());
}

bool VerifyChecksum8(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    return Checksum8(reinterpret_cast<const quint8 *>(text.constData()), text.size() - 1) == quint8(text.back());
}

QByteArray BuildFrame(const QByteArray &payload, bool withChecksum, const QByteArray &startMarker,
                      const QByteArray &endMarker)
{
    QByteArray frame = startMarker + payload;
    if (withChecksum)
        frame += char(Checksum8(payload));
    return frame + endMarker;
}

bool ExtractFrame(const QByteArray &buffer, QByteArray &payload, QByteArray &rest, bool check,
                  const QByteArray &startMarker, const QByteArray &endMarker)
{
    payload.clear();
    rest = buffer;
    qsizetype s = buffer.indexOf(startMarker);
    if (s < 0) {
        // Garbage; only a possible beginning of a start marker is kept.
        rest = markerTail(buffer, startMarker);
        return false;
    }
    qsizetype e = buffer.indexOf(endMarker);
    if (e < 0) {
        if (buffer.size() > MaxFrameBuffer)
            rest = capOpenFrame(buffer.mid(s), startMarker);
        return false;
    }
    QByteArray work = buffer;
    if (e < s) { // a stray end marker before the frame
        work = work.mid(e + endMarker.size());
        s = work.indexOf(startMarker);
        e = work.indexOf(endMarker);
        if (s < 0) { // the start marker overlapped the stray end marker
            rest = markerTail(work, startMarker);
            return false;
        }
    }
    if (e < 0) {
        rest = capOpenFrame(work.mid(s), startMarker);
        return false;
    }
    bool result = true;
    if (e < s) { // a second stray end marker
        rest = work.mid(e + endMarker.size());
    } else {
        const qsizetype from = s + startMarker.size();
        payload = work.mid(from, qMax<qsizetype>(0, e - from));
        rest = work.mid(e + endMarker.size());
    }
    if (check) {
        result = VerifyChecksum8(payload);
        payload.chop(1);
    }
    return result;
}

void StrToBuffer(const QByteArray &text, quint8 *buffer, qsizetype bufferSize)
{
    const qsizetype n = qMin(text.size(), bufferSize);
    if (n > 0)
        std::memcpy(buffer, text.constData(), size_t(n));
}

void BufferToStr(const quint8 *buffer, qsizetype count, QByteArray &text)
{
    text = QByteArray(reinterpret_cast<const char *>(buffer), qMax<qsizetype>(0, count));
}

QByteArray FormatSplitPayload(int runId, int position, int code)
{
    return QByteArray::number(runId).rightJustified(6, ' ') + QByteArray::number(position).rightJustified(3, ' ') +
           QByteArray::number(code).rightJustified(3, ' ');
}

QByteArray FinishFrame(int runId, int controlsPlusOne, int finishCode)
{
    return BuildFrame(FormatSplitPayload(runId, controlsPlusOne, finishCode), true, FrameStartFinish, FrameEndFinish);
}

} // namespace vesk
