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
// The same 8 characters written at out; returns the end.
// "00" to "99", two characters each.
inline constexpr std::array<char, 200> TwoDigitTable = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[2 * i] = char('0' + i / 10);
        t[2 * i + 1] = char('0' + i % 10);
    }
    return t;
}();
inline char *WriteClockLogText(char *out, const TClockTime &c)
{
    if (c.second != 99 && c.hour < 100 && c.minute < 60 && c.second < 60) {
        out[0] = TwoDigitTable[2 * c.hour];
        out[1] = TwoDigitTable[2 * c.hour + 1];
        out[2] = ':';
        out[3] = TwoDigitTable[2 * c.minute];
        out[4] = TwoDigitTable[2 * c.minute + 1];
        out[5] = ':';
        out[6] = TwoDigitTable[2 * c.second];
        out[7] = TwoDigitTable[2 * c.second + 1];
    } else {
        const char none[8] = {'N', 'o', '_', 'T', 'i', 'm', 'e', ' '};
        for (int i = 0; i < 8; ++i)
            out[i] = none[i];
    }
    return out + 8;
}

// Seconds of a day (or of a 12-hour clock) as a clock, hundredths 0.
inline TClockTime SecondsToClock(quint32 seconds)
{
    return TClockTime{quint8(qMin<quint32>(seconds / 3600, 255)), quint8(seconds / 60 % 60), quint8(seconds % 60), 0};
}
// Seconds as minutes.seconds (125 s is 2.05).
inline double SecondsToMinSec(quint32 seconds) { return double(seconds / 60) + double(seconds % 60) / 100.0; }

} // namespace vesk
