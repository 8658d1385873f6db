#pragma once
// Runs of the readout fixture that have read their card, and what the
// entries window tests look at in them.
#include "../results/ReadoutFixture.h"
#include "datastore/PackedTime.h"
#include "datastore/fields/RunFields.h"
#include "epunch/ReadoutProcessing.h"

namespace vesk::test {

// A runner of the class whose card with these codes was read, finish 30.00.
inline qint32 ReadRunner(TReadoutEvent &fx, qint32 cls, qint32 card, const QList<int> &codes, double finish = 30.0)
{
    const qint32 run = fx.Runner(cls, card);
    const TCardReadout r = Readout(card, codes, finish);
    ProcessCardReadout(card, 0, nullptr, r.Finish.Time, 1, r);
    return run;
}

inline int RunState(qint32 run)
{
    LoadRecordInPlace(rkRun, run);
    return ReadPackedTime(RunBuf, RunField::RunTime).Minutes;
}

inline qint32 CompetitorOfRun(qint32 run)
{
    LoadRecordInPlace(rkRun, run);
    return GetU16(RunBuf, RunField::CompetitorId);
}

} // namespace vesk::test
