// A SportIdent card memory decoded: the first byte picks the card kind, the
// protocol and the 24-hour reading; the rest is the card's bytes, 128 a
// block, stored where a read of that protocol puts them.
#include "FuzzSupport.h"
#include "epunch/SiCard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
    fuzz::InitOnce();
    if (size < 1)
        return 0;
    static const int kinds[] = {ckSI5, ckSI6, ckSI8, ckNone};
    const int kind = kinds[data[0] & 3];
    const int headerOffset = SiHeaderOffset(data[0] & 4 ? 5 : 4, kind);
    TSiDecodeContext ctx;
    ctx.Reading24h = data[0] & 8;
    ctx.StageDate = QDate(2026, 6, 1);
    TCardMemory memory;
    const QByteArray card = fuzz::Bytes(data + 1, size - 1);
    for (int block = 0; block < 8 && block * 128 < card.size(); ++block)
        memory.SetCardBlock(block, card.mid(block * 128, 128), headerOffset);
    TCardReadout r;
    QList<quint32> raw;
    DecodeCardData(memory, kind, headerOffset, ctx, r, &raw);
    ElPunchDiagnosticLines(kind, r, raw);
    return 0;
}
