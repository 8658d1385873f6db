// A card read as the station driver does it, fed with bytes: page after
// page of the base or the extended protocol goes through its receive
// machine, and a read whose pages hold is decoded. The first byte picks the
// protocol and the card kind, the next three are the card number of the
// card-inserted frame; the rest arrives in pieces (see Pieces).
#include "FuzzSupport.h"
#include "epunch/SiCard.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
    fuzz::InitOnce();
    if (size < 4)
        return 0;
    static const int kinds[] = {ckSI5, ckSI6, ckSI8, ckSI8};
    const bool extended = data[0] & 1;
    const int kind = extended ? kinds[(data[0] >> 1) & 3] : (data[0] & 2 ? ckSI6 : ckSI5);
    const int state = extended ? 5 : 4;
    const int series = extended ? GetSiCardType(SiWord3(data[1], data[2], data[3])) : 0;
    const int headerOffset = SiHeaderOffset(state, kind);
    const QList<QByteArray> pieces = fuzz::Pieces(fuzz::Bytes(data + 4, size - 4));
    qsizetype next = 0;

    TCardMemory memory;
    const QList<int> blocks = SiPageBlocks(kind, series);
    if (blocks.isEmpty())
        return 0;
    int pages = kind == ckSI5 ? 1 : (kind == ckSI6 || !extended) ? 7 : 2;
    std::array<bool, 8> good{};
    for (int p = 0; p < pages && p < blocks.size(); ++p) {
        const int block = blocks[p];
        if (p > 0 && !good[size_t(blocks[p - 1])])
            return 0;
        // Running out of pieces is the page's time-out.
        if (extended) {
            TSiExtendedPage page(kind, block);
            while (!page.Complete() && next < pieces.size())
                page.Feed(pieces[next++], memory);
            good[size_t(block)] = page.Good(memory);
            pages = SiPagesToRead(kind, series, memory, headerOffset);
        } else {
            TSiBasePage page(kind, block);
            while (!page.Ended() && next < pieces.size())
                page.Feed(pieces[next++], memory);
            good[size_t(block)] = page.Good(memory);
            if (kind == ckSI6)
                pages = SiPagesToRead(kind, 0, memory, headerOffset);
        }
    }
    if (pages < 1 || pages > blocks.size() || !good[0] || !good[size_t(blocks[pages - 1])])
        return 0;
    TSiDecodeContext ctx;
    ctx.StageDate = QDate(2026, 6, 1);
    TCardReadout r;
    QList<quint32> raw;
    DecodeCardData(memory, kind, headerOffset, ctx, r, &raw);
    ElPunchDiagnosticLines(kind, r, raw);
    return 0;
}
