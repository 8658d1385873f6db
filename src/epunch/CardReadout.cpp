/*
 * Resets a card readout to its no-time state and converts seconds and clocks to log text, clock
 * and minutes.seconds forms.
 */
#include "epunch/CardReadout.h"

namespace vesk {

TCardReadout::TCardReadout()
{
    PunchClocks.fill(NoClockTime);
}

// The full punch table is wiped, not just PunchCount entries, so no punch of an earlier card shows
// through a gap.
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

void AppendClockToLogText(QString &out, const TClockTime &c)
{
    // Both branches give eight characters, so log columns stay aligned.
    if (c.second != 99 && c.hour < 100 && c.minute < 60 && c.second < 60) {
        const QChar text[8] = {QChar('0' + c.hour / 10),   QChar('0' + c.hour % 10),   QChar(':'),
                               QChar('0' + c.minute / 10), QChar('0' + c.minute % 10), QChar(':'),
                               QChar('0' + c.second / 10), QChar('0' + c.second % 10)};
        out.append(text, 8);
    } else {
        out.append(QLatin1String("No_Time "));
    }
}

QString ClockToLogText(const TClockTime &c)
{
    QString s;
    AppendClockToLogText(s, c);
    return s;
}

TClockTime SecondsToClock(quint32 seconds)
{
    // Hours stop at 255, the most a quint8 holds; 3725 s gives 1:02:05.
    return TClockTime{quint8(qMin<quint32>(seconds / 3600, 255)), quint8(seconds / 60 % 60), quint8(seconds % 60), 0};
}

double SecondsToMinSec(quint32 seconds)
{
    return double(seconds / 60) + double(seconds % 60) / 100.0;
}

} // namespace vesk
