// What an Emit reader sends, cut into frames and decoded as the station
// driver does: the first byte picks the reader type and the marker-file
// switches, the rest arrives in pieces (see Pieces).
#include "FuzzSupport.h"
#include "epunch/EmitFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
    fuzz::InitOnce();
    if (size < 1)
        return 0;
    const int readerType = data[0] & 3;
    TEmitOptions opt;
    opt.DoNotXor = data[0] & 4;
    opt.NoCheckSum = data[0] & 8;
    opt.Accept254_5 = data[0] & 16;
    opt.ReadFinish = data[0] & 32;
    opt.FinishCode = data[0] & 64 ? 100 : 0;
    QByteArray buffer;
    for (const QByteArray &piece : fuzz::Pieces(fuzz::Bytes(data + 1, size - 1))) {
        buffer += piece;
        for (;;) {
            const TEmitCut cut = FindEmitFrame(buffer, readerType, opt);
            if (cut.kind == TEmitCut::None)
                break;
            const QByteArray frame = buffer.mid(cut.start, cut.end - cut.start);
            buffer.remove(0, cut.end);
            TCardReadout r;
            bool accepted = false;
            if (cut.kind == TEmitCut::Text)
                accepted = ParseEmitTextFrame(frame, opt, r);
            else if (cut.kind == TEmitCut::Card)
                accepted = DecodeEmitFrame(frame, readerType, opt, r);
            if (accepted)
                ShiftEmitTimes(r, 600.0);
        }
        EmitTrimBuffer(buffer, readerType);
    }
    return 0;
}
