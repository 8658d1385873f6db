/*
 * Reads the clock, converts times and turns numbers into text and back. The functions that need
 * the current time go through now(), so replacing FoundationPorts.ClockNow changes the time for
 * them all. Several results pack a time into one double: whole minutes before the point and
 * seconds as hundredths after it, so such values cannot simply be added or subtracted. Text is
 * read by StrToReal, which gives 0 for what it cannot read; the other number readers here build on
 * it.
 */
#include "TimeUtils.h"

#include "Errors.h"
#include "Lang.h"
#include "foundation/FoundationPorts.h"

#include <QLocale>
#include <charconv>
#include <cmath>

namespace vesk {

std::function<QDateTime()> DefaultClockNow()
{
    return [] { return QDateTime::currentDateTime(); };
}
std::function<void(int &hour, int &minute)> DefaultRaceZeroTime()
{
    return [](int &hour, int &minute) {
    hour = 0;
    minute = 0;
};
}

namespace {
// Falls back to the system clock when no clock function is set.
QDateTime now()
{
    return FoundationPorts.ClockNow ? FoundationPorts.ClockNow() : QDateTime::currentDateTime();
}
} // namespace

TClockTime MakeClockTime(quint16 hour, quint16 minute, quint16 second, quint16 milliseconds)
{
    // Rounds to hundredths with ties to the even digit: 125 ms gives 12 and 135 ms gives 14. From
    // 995 ms on the result is 100, with no carry into the seconds.
    int hundredths = milliseconds / 10;
    const int remainder = milliseconds % 10;
    if (remainder > 5 || (remainder == 5 && (hundredths & 1)))
        ++hundredths;
    return {quint8(hour), quint8(minute), quint8(second), quint8(hundredths)};
}

TClockTime GetClockTime()
{
    const QTime t = now().time();
    return MakeClockTime(quint16(t.hour()), quint16(t.minute()), quint16(t.second()), quint16(t.msec()));
}

double GetSecondsInHour()
{
    const TClockTime t = GetClockTime();
    // Hundredths rounded up to 100 would reach 3600 at the end of the hour.
    return t.minute * 60 + t.second + qMin<int>(t.hundredths, 99) / 100.0;
}

// start must come from GetSecondsInHour, less than an hour ago, since only one wrap is undone:
// from 3590 to 10 is -3580 + 3600 = 20 seconds.
double SecondsSinceInHour(double start)
{
    double elapsed = GetSecondsInHour() - start;
    if (elapsed < 0) // the clock passed a full hour
        elapsed += 3600;
    return elapsed;
}

// 1:05:30 becomes 65.30; the hundredths are left out.
double ClockTimeToReal(const TClockTime &t)
{
    return t.hour * 60 + t.minute + t.second / 100.0;
}

TClockTime RealToClockTime(double minutesSeconds)
{
    // Held inside the 32-bit range (NaN as 0) before any conversion to an
    // integer, so that no value makes the conversion undefined.
    constexpr double lim = 2147483647.0;
    const double x = std::isnan(minutesSeconds) ? 0.0 : qBound(-lim, minutesSeconds, lim);
    const double whole = std::trunc(x);
    const qint64 minutes = qint64(whole);
    // Rounding is needed because 65.30 - 65 is slightly below 0.30 in binary, and cutting off
    // would give 29 seconds. The result for 65.30 is 1:05:30.
    const qint64 seconds = qint64(std::nearbyint((x - whole) * 100));
    return {quint8(minutes / 60), quint8(minutes % 60), quint8(seconds), 0};
}

// Seconds carry into minutes and minutes into hours: 23:50:40 + 0:15:30 has 70 seconds and 1446
// minutes, which gives 0:06:10 with overflow set. The hundredths come from a alone.
TClockTime AddClockTimes(const TClockTime &a, const TClockTime &b, bool &overflow)
{
    overflow = false;
    const int s = a.second + b.second;
    const int m = a.hour * 60 + a.minute + b.hour * 60 + b.minute + s / 60;
    int hour = m / 60;
    if (hour > 23) {
        overflow = true;
        hour %= 24;
    }
    return {quint8(hour), quint8(m % 60), quint8(s % 60), a.hundredths};
}

QString CurrentTimeStr(bool withSeconds, bool withHundredths)
{
    const TClockTime t = GetClockTime();
    QString s = ZeroPad2(t.hour) + ':' + ZeroPad2(t.minute);
    if (withSeconds)
        s += ':' + ZeroPad2(t.second);
    if (withHundredths)
        s += '.' + ZeroPad2(t.hundredths);
    return s;
}

QString CurrentDateStr()
{
    const QDate d = now().date();
    return QString::number(d.year()) + '.' + ZeroPad2(quint16(d.month())) + '.' + ZeroPad2(quint16(d.day()));
}

QString CurrentIsoDateTime()
{
    const QDate d = now().date();
    return QString::number(d.year()) + '-' + ZeroPad2(quint16(d.month())) + '-' + ZeroPad2(quint16(d.day())) + 'T'
        + CurrentTimeStr(true, false);
}

QString DateWordsToStr(quint16 day, quint16 month, quint16 year)
{
    return QString::number(day) + '.' + QString::number(month) + '.' + QString::number(year);
}

namespace {
struct DayNames {
    const char16_t *czech;
    const char16_t *english;
};
// Monday first, as QDate::dayOfWeek counts.
constexpr DayNames FullDayNames[7] = {
    {u"Pondělí", u"Monday"}, {u"Úterý", u"Tuesday"}, {u"Středa", u"Wednesday"}, {u"Čtvrtek", u"Thursday"},
    {u"Pátek", u"Friday"},   {u"Sobota", u"Saturday"}, {u"Neděle", u"Sunday"}};
// The Czech members are keys of the translation table.
constexpr DayNames ShortDayNames[7] = {
    {u"_Mon_Monday", u"Mon"}, {u"_Tue_Tuesday", u"Tue"},  {u"_Wen_Wednesday", u"Wed"}, {u"_Thu_Thursday", u"Thu"},
    {u"_Fri_Friday", u"Fri"}, {u"_Sat_Saturday", u"Sat"}, {u"_Sun_Sunday", u"Sun"}};

QString dayName(const DayNames (&names)[7], const QDate &date)
{
    // dayOfWeek gives 0 for an invalid date, which must not reach the table as index -1.
    const int day = date.dayOfWeek();
    if (day < 1 || day > 7)
        return QString();
    return GetLangText(QString::fromUtf16(names[day - 1].czech), QString::fromUtf16(names[day - 1].english));
}
} // namespace

QString GetDayName(const QDate &date)
{
    return dayName(FullDayNames, date);
}

QString GetDayNameShort(const QDate &date)
{
    return dayName(ShortDayNames, date);
}

double GetRaceTime(bool withMilliseconds)
{
    const QTime t = now().time();
    // Midnight is the zero time when no RaceZeroTime function is set.
    int zeroHour = 0;
    int zeroMinute = 0;
    if (FoundationPorts.RaceZeroTime)
        FoundationPorts.RaceZeroTime(zeroHour, zeroMinute);
    return RaceTimeFromClock(t.hour(), t.minute(), t.second(), withMilliseconds ? t.msec() : 0, zeroHour,
                             zeroMinute);
}

double RaceTimeFromClock(int hour, int minute, int second, int milliseconds, int zeroHour, int zeroMinute)
{
    const int d = hour * 60 + minute;
    const int z = zeroHour * 60 + zeroMinute;
    // The zero time has whole minutes only, so seconds pass through unchanged. With zero at 22:00,
    // the clock 01:15:30.250 gives 75 - 1320 + 1440 = 195 minutes and the result 195.3025. The
    // same minute as the zero time counts as 0, not as a full day.
    int minutes = d - z;
    if (d < z) // the race goes on past midnight
        minutes += 1440;
    return minutes + second / 100.0 + milliseconds / 100000.0;
}

// Halves round away from zero, so 2.5 gives "3", unlike StrToIntRound. -0.4 rounds to negative
// zero, which would print with a sign.
QString RealToStr(double x)
{
    double r = std::round(x);
    if (r == 0)
        r = 0; // no "-0"
    return QString::number(r, 'f', 0);
}

// Pads on the left up to width; a longer number is not cut and makes the field wider.
QString RealToStrF(int width, int decimals, double x)
{
    return QString::number(x, 'f', qMax(decimals, 0)).rightJustified(width, QLatin1Char(' '));
}

// Only an exact 0 gives the empty string; 0.4 still gives "0".
QString RealToStrOrEmpty(double x)
{
    return x == 0 ? QString() : RealToStr(x);
}

QString RealToStrWOrBlank(int width, double x)
{
    if (x == 0)
        return QString(qMax(width, 0), QLatin1Char(' '));
    return RealToStr(x).rightJustified(width, QLatin1Char(' '));
}

// A fast path for simple numbers such as "-12.5", up to 40 characters without the outer spaces.
// False means only that the text has another form, such as "1e3", ".5" or "+5"; StrToReal then
// tries the locale parser.
bool PlainDecimal(const QString &text, double &value)
{
    constexpr qsizetype MaxChars = 40;
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    if (to - from > MaxChars || to == from)
        return false;
    char digits[MaxChars] = {};
    qsizetype n = 0, point = -1;
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = text.at(i).unicode();
        // A leading minus needs no check here and is copied below like the digits; elsewhere it
        // fails as a non-digit.
        if (c == u'-' && i == from) {
        } else if (c == u'.' && point < 0) {
            point = n;
        } else if (c < u'0' || c > u'9') {
            return false;
        }
        digits[n++] = char(c);
    }
    // A digit on each side of the point, and at least one after a sign.
    const qsizetype first = digits[0] == '-' ? 1 : 0;
    if (n == first || (point >= 0 && (point == first || point == n - 1)))
        return false;
    const auto [end, error] = std::from_chars(digits, digits + n, value, std::chars_format::fixed);
    return error == std::errc() && end == digits + n && std::isfinite(value);
}

double StrToReal(const QString &text)
{
    double quick = 0;
    if (PlainDecimal(text, quick))
        return quick;
    // Built once. Group separators are refused, so "1,234" gives 0 and not 1234.
    static const QLocale c = [] {
        QLocale l = QLocale::c();
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        return l;
    }();
    bool ok = false;
    const double value = c.toDouble(text, &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

qint64 StrToIntRound(const QString &text)
{
    // nearbyint rounds halves to the even number by default: "2.5" gives 2 and "3.5" gives 4.
    const double r = std::nearbyint(StrToReal(text));
    // The limit lies just under the largest qint64, so the conversion below is defined. The
    // negated form would also catch NaN.
    if (!(std::fabs(r) < 9.2e18))
        throw EOverflow(QStringLiteral("Number out of range: %1").arg(text));
    return qint64(r);
}

qint64 StrToIntRoundDef(const QString &text)
{
    return text.isEmpty() ? 0 : StrToIntRound(text);
}

// The text before the separator is the number, and the one digit right after it is added as
// thousandths: "12/3" with "/" gives 12.003. Further characters are ignored.
double StrToRealSep(const QString &text, const QString &separator)
{
    const qsizetype p = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (p < 0)
        return StrToReal(text);
    double value = StrToReal(text.left(p));
    const qsizetype digit = p + separator.size();
    if (digit < text.size() && text.at(digit).isDigit())
        value += text.at(digit).digitValue() / 1000.0;
    return value;
}

// Both ends belong to the range; NaN is in no range.
bool IsInRange(double x, double lo, double hi)
{
    return lo <= x && x <= hi;
}

// Accepts the two bounds in either order.
bool IsBetween(double x, double bound1, double bound2)
{
    return bound1 <= bound2 ? IsInRange(x, bound1, bound2) : IsInRange(x, bound2, bound1);
}

double MinReal(double a, double b)
{
    return a < b ? a : b;
}

double MaxReal(double a, double b)
{
    return a > b ? a : b;
}

// Expects lo <= hi; with the bounds swapped, the second test wins and value ends as hi.
void ClampInt(int &value, int lo, int hi)
{
    if (value < lo)
        value = lo;
    if (value > hi)
        value = hi;
}

// Numbers of 100 and more keep all their digits.
QString ZeroPad2(quint16 n)
{
    return n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
}

QString HexDigit(int n)
{
    // The mask keeps the index inside the table for any n, so only the lowest four bits count.
    return QString(QLatin1Char("0123456789ABCDEF"[n & 15]));
}

QString ByteToHex(quint8 b)
{
    return HexDigit(b >> 4) + HexDigit(b & 15);
}

} // namespace vesk
