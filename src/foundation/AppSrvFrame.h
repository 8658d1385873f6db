#pragma once
// Frames of the application-server protocol: start marker, payload, one
// checksum byte, end marker; 8-bit texts.
#include <QByteArray>
#include <QtGlobal>

namespace vesk {

inline const QByteArray FrameStartFinish = QByteArrayLiteral("STARTFINISH");
inline const QByteArray FrameEndFinish = QByteArrayLiteral("ENDFINISH");
inline const QByteArray FrameStartSplit = QByteArrayLiteral("STARTSPLIT");
inline const QByteArray FrameEndSplit = QByteArrayLiteral("ENDSPLIT");

// A frame still open beyond this many bytes is dropped, so a peer that never
// ends its frame cannot grow the receive buffer without bound.
constexpr qsizetype MaxFrameBuffer = 1024 * 1024;

quint8 Checksum8(const quint8 *buffer, qsizetype count);
quint8 Checksum8(const QByteArray &bytes);
bool VerifyChecksum8(const QByteArray &text);
QByteArray BuildFrame(const QByteArray &payload, bool withChecksum, const QByteArray &startMarker,
                      const QByteArray &endMarker);
// Takes at most one frame out of the receive buffer; rest becomes the new
// receive buffer. False for no complete frame or a bad checksum.
bool ExtractFrame(const QByteArray &buffer, QByteArray &payload, QByteArray &rest, bool check,
                  const QByteArray &startMarker, const QByteArray &endMarker);
// Run ID in 6 characters, position and code in 3 each, right-aligned; a
// number too wide for its field is written whole.
QByteArray FormatSplitPayload(int runId, int position, int code);
// The frame a readout desk sends per processed card: the run, the number of
// controls of its course + 1 and the code of the course's finish.
QByteArray FinishFrame(int runId, int controlsPlusOne, int finishCode);

// Copies at most bufferSize bytes; no terminator.
void StrToBuffer(const QByteArray &text, quint8 *buffer, qsizetype bufferSize);
void BufferToStr(const quint8 *buffer, qsizetype count, QByteArray &text);

} // namespace vesk
