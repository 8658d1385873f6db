#include "epunch/CardReadout.h"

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
    for (auto &p : r.Punches)
        p = TCardPunch{};
    r.PunchClocks.fill(NoClockTime);
}

QString ClockToLogText(const TClockTime &c)
{
    if (c.second != 99 && c.hour < 100 && c.minute < 60 && c.second < 60) {
        return QStringLiteral("%1:%2:%3")
            .arg(c.hour, 2, 10, QLatin1Char('0'))
            .arg(c.minute, 2, 10, QLatin1Char('0'))
            .arg(c.second, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("No_Time ");
}

TClockTime SecondsToClock(quint32 seconds)
{
    return TClockTime{quint8(qMin<quint32>(seconds / 3600, 255)), quint8(seconds / 60 % 60), quint8(seconds % 60), 0};
}

double SecondsToMinSec(quint32 seconds)
{
    return double(seconds / 60) + double(seconds % 60) / 100.0;
}

} // namespace vesk
