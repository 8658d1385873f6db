#pragma once
// Emit readers: cutting frames out of what the reader sent, decoding binary
// frames (reader types 0 and 1) and text frames (types 2 and 3), and turning
// the card's own times into times of day.
#include "results/CardReadout.h"

#include <QByteArray>
#include <functional>

namespace vesk {

// What decoding an Emit frame depends on besides its bytes.
struct TEmitOptions {
    bool DoNotXor = false;    // marker "DoNotXor"
    bool NoCheckSum = false;  // marker "DoNotCheckEmitCheckSum"
    bool Accept254_5 = false; // marker "Accept254-5"
    int FinishCode = 0;       // the event's finish control code; 0 = none
    bool ReadFinish = false;  // text frames: finish time from the card
};
// From the marker files and the open event.
TEmitOptions EmitOptionsNow();

constexpr int EmitFrameLength0 = 217;
constexpr int EmitFrameLength1 = 233;       // up to the checksum byte
constexpr int EmitStatusLength1 = 59;
constexpr int EmitBufferLimit = 4096;

struct TEmitCut {
    enum Kind { None, Card, Status, Text };
    Kind kind = None;
    int start = -1; // 0-based
    int end = -1;   // one past the frame
};
// The first complete frame in the buffer. A binary frame is found only when
// its checks hold (unless opt.NoCheckSum): a candidate that fails them is
// passed by one byte and the search goes on, so noise or a cut record does
// not hide the good frame after it. The bytes before the frame are garbage.
TEmitCut FindEmitFrame(const QByteArray &buffer, int emitReaderType, const TEmitOptions &opt = {});
// The checks of a binary card frame: its transfer sum and the card's own
// head sum (card number, production week and year and their check byte).
bool EmitFrameChecksHold(const QByteArray &frame, int emitReaderType, const TEmitOptions &opt);
// A buffer beyond EmitBufferLimit without a complete frame keeps only the
// bytes from its last frame marker.
void EmitTrimBuffer(QByteArray &buffer, int emitReaderType);

// Binary frame of reader type 0 (as received on the line) or 1; true when
// its checks hold. Sets CardNo, texts, start, finish, check and punches.
// The card is read at the end of a run: its first readout record (codes
// 250-253) gives the check (and the finish, where the event's finish code is
// one of these) and ends the run's entries; what follows it is left from
// earlier uses of the card. Such a record is never a control.
bool DecodeEmitFrame(const QByteArray &frame, int emitReaderType, const TEmitOptions &opt, TCardReadout &r);
// Text frame from STX to ETX; false when a number in it does not convert.
// onReadField runs when the frame carries the "I" field.
bool ParseEmitTextFrame(const QByteArray &frame, const TEmitOptions &opt, TCardReadout &r,
                        const std::function<void()> &onReadField = {});

// Clocks := the card's times + cardStart (minutes.seconds from midnight).
void ShiftEmitTimes(TCardReadout &r, double cardStart);

// Sum of bytes modulo 256 (the Emit transfer check).
quint8 EmitByteSum(const QByteArray &bytes, int count);

} // namespace vesk
