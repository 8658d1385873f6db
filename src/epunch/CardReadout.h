#pragma once
// The readout of one e-card as the station driver fills it and the card-log
// parser gives it back; the punch check and the split-time analysis read it.
#include "foundation/TimeUtils.h"

#include <QString>
#include <QtGlobal>
#include <array>

namespace vesk {

constexpr int MaxCardPunches = 192;
// "No time" in a punch time (minutes.seconds).
constexpr double NoPunchTime = 32000.0;

struct TCardPunch {
    qint32 Code = 0;
    double Time = NoPunchTime; // minutes.seconds
};

// A clock with second 99 holds no time.
constexpr TClockTime NoClockTime{0, 0, 99, 0};
inline bool IsNoClock(const TClockTime &c) { return c.second == 99; }

struct TCardReadout {
    qint32 CardNo = 0;   // 0 none, -1 the read failed
    qint32 HourMode = 0; // 12, 24, or 0 (times not from a SportIdent card)
    TCardPunch Finish;
    TCardPunch Start;
    TCardPunch Check;
    TClockTime FinishClock = NoClockTime;
    TClockTime StartClock = NoClockTime;
    TClockTime CheckClock = NoClockTime;
    qint32 PunchCount = 0;
    // Index 1..192; element 0 is not used.
    std::array<TCardPunch, MaxCardPunches + 1> Punches{};
    std::array<TClockTime, MaxCardPunches + 1> PunchClocks{};
    QString CardText1; // up to 30 characters
    QString CardText2; // up to 30
    QString CardText3; // up to 36
    TClockTime ReadClock = NoClockTime;

    TCardReadout();
};

// Count and times cleared; CardNo, HourMode, the codes of finish, start and
// check, the texts and ReadClock stay as they were.
void InitReadoutRecord(TCardReadout &r);

// "hh:mm:ss", or "No_Time " when the clock holds no valid time of day.
QString ClockToLogText(const TClockTime &c);
void AppendClockToLogText(QString &out, const TClockTime &c);

// Seconds of a day (or of a 12-hour clock) as a clock, hundredths 0.
TClockTime SecondsToClock(quint32 seconds);
// Seconds as minutes.seconds (125 s is 2.05).
double SecondsToMinSec(quint32 seconds);

} // namespace vesk
