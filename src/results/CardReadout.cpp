/*
 * Resets card readouts to their no-time values and turns clocks into fixed-width log text.
 */
#include "results/CardReadout.h"

namespace vesk {

TCardReadout::TCardReadout()
{
    PunchClocks.fill(NoClockTime);
}

void InitReadoutRecord(TCardReadout &r)
{
    r.PunchCount = 0;
    r.Finish.Time = NoPunchTime;
    r.Start.Time = NoPunchTime;
    r.Check.Time = NoPunchTime;
    r.FinishClock = NoClockTime;
    r.StartClock = NoClockTime;
    r.CheckClock = NoClockTime;
    // Built once by the constructor, so the copies also return every punch code to 0.
    static const TCardReadout cleared;
    r.Punches = cleared.Punches;
    r.PunchClocks = cleared.PunchClocks;
}

void AppendClockToLogText(QString &out, const TClockTime &c)
{
    char text[8];
    WriteClockLogText(text, c);
    // The buffer has no terminating zero, so the length must be given.
    out.append(QLatin1String(text, 8));
}

QString ClockToLogText(const TClockTime &c)
{
    QString s;
    AppendClockToLogText(s, c);
    return s;
}

} // namespace vesk
