// The bytes of a SportIdent radio station through the radio reader of a
// small event: the firmware (the first byte gives the setting, 0 automatic)
// is settled, the frames cut and decoded, and a good punch of the runner's
// card stored as a split.
#include "FuzzSupport.h"
#include "ResultFixture.h"
#include "datastore/fields/RunFields.h"
#include "epunch/RadioReader.h"
#include "foundation/VeskConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
    fuzz::InitOnce();
    if (size < 1)
        return 0;
    test::TResultFixture fx;
    const qint32 run = fx.Runner(QStringLiteral("Jan Novák"), fx.Class(QStringLiteral("H21")), 32000.0);
    fx.event->Edit(rkRun, run, [](quint8 *r) { SetI32(r, RunField::CardNo, 2000123); });
    VeskConfig.SIRadioVersion = data[0] & 3;
    TRadioReader reader;
    for (const QByteArray &piece : fuzz::Pieces(fuzz::Bytes(data + 1, size - 1)))
        reader.HandleBytes(piece);
    return 0;
}
