// What a peer of the application server sends, in pieces (see Pieces): the
// server's receive buffer of finish frames and a split client's buffer of
// split frames, each cut into frames whose payloads are read.
#include "FuzzSupport.h"
#include "foundation/AppSrvFrame.h"
#include "online/AppSrv.h"
#include "online/SplitClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
    fuzz::InitOnce();
    QByteArray server;
    QByteArray client;
    for (const QByteArray &piece : fuzz::Pieces(fuzz::Bytes(data, size))) {
        server += piece;
        for (const QByteArray &payload : TakeFrames(server, FrameStartFinish, FrameEndFinish)) {
            TSplitPayload split;
            ParseSplitPayload(payload, split);
        }
        client += piece;
        for (const QByteArray &payload : TakeFrames(client, FrameStartSplit, FrameEndSplit, MaxClientLeftover)) {
            TSplitPayload split;
            ParseSplitPayload(payload, split);
        }
    }
    return 0;
}
