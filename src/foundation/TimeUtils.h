#pragma once
// Times of day, race times in minutes.seconds, and numbers turned into texts.
// A minutes.seconds real holds the seconds as its first two decimals and the
// hundredths as the next two: 111.5930 is 111 minutes 59.30 seconds.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace vesk {

// A time of day: hour 0-23, minute 0-59, second 0-59, hundredths 0-99 (100 can
// occur when milliseconds round up).
struct TClockTime {
    quint8 hour = 0;
    quint8 minute = 0;
    quint8 second = 0;
    quint8 hundredths = 0;
    bool operator==(const TClockTime &) const = default;
};

TClockTime MakeClockTime(quint16 hour, quint16 minute, quint16 second, quint16 milliseconds);
TClockTime GetClockTime();
double GetSecondsInHour();
// Seconds since a GetSecondsInHour() reading, across a full hour as well.
double SecondsSinceInHour(double start);
double ClockTimeToReal(const TClockTime &t);
TClockTime RealToClockTime(double minutesSeconds);
TClockTime AddClockTimes(const TClockTime &a, const TClockTime &b, bool &overflow);

QString CurrentTimeStr(bool withSeconds, bool withHundredths);
QString CurrentDateStr();
QString CurrentIsoDateTime();
QString DateWordsToStr(quint16 day, quint16 month, quint16 year);
QString GetDayName(const QDate &date);
QString GetDayNameShort(const QDate &date);

double GetRaceTime(bool withMilliseconds);
double RaceTimeFromClock(int hour, int minute, int second, int milliseconds, int zeroHour, int zeroMinute);

QString RealToStr(double x);
QString RealToStrF(int width, int decimals, double x);
QString RealToStrOrEmpty(double x);
QString RealToStrWOrBlank(int width, double x);
// "." is the decimal point; 0 when the whole text is not a number.
double StrToReal(const QString &text);
// A plain decimal ("  31950.25", "-3", spaces around it) read without the
// locale's parser, to the value StrToReal gives; false for anything else.
bool PlainDecimal(const QString &text, double &value);
// Ties to even; raises EOverflow beyond the 64-bit range.
qint64 StrToIntRound(const QString &text);
qint64 StrToIntRoundDef(const QString &text);
// "111.59,3" with separator "," gives 111.593 (the digit after the separator
// is tenths of a second).
double StrToRealSep(const QString &text, const QString &separator);

bool IsInRange(double x, double lo, double hi);
bool IsBetween(double x, double bound1, double bound2);
double MinReal(double a, double b);
double MaxReal(double a, double b);
void ClampInt(int &value, int lo, int hi);
QString ZeroPad2(quint16 n);
QString HexDigit(int n);
QString ByteToHex(quint8 b);

} // namespace vesk
