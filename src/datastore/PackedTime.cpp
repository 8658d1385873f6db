/*
 * Converts race times between the packed four bytes of a record, minutes.seconds reals, whole
 * hundredths and texts, and turns result states into words or sortable numbers. ReadPackedTime
 * takes a field out of a record and PackedTimeToReal makes it a number; RealToPackedTime and
 * WritePackedTime lead back. Sums and differences go through hundredths, because seconds carry at
 * 60 and the reals do not. States share the minutes with real times, so they are tested apart from
 * times before a result is shown. RunResultText also depends on shared state: ResultSortMode
 * switches words to numbers, and in that mode a run with a team reads TeamBuf as it stands.
 */
#include "datastore/PackedTime.h"

#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/offsets/ClassResultOffsets.h"
#include "datastore/offsets/RunCardOffsets.h"
#include "datastore/offsets/RunOffsets.h"
#include "datastore/offsets/RunResultOffsets.h"
#include "datastore/offsets/TeamOffsets.h"
#include "foundation/Lang.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"

#include <cmath>
#include <limits>

namespace vesk {

bool RoundTenths = false;
bool ResultSortMode = false;
QChar TimeDecimalChar = QLatin1Char(',');

namespace {

constexpr int RunTeamId = RunOffset::TeamId;
constexpr int RunCheckTime = RunOffset::CheckTime;
constexpr int RunStartTime = RunOffset::StartTime;
constexpr int RunFinishTime = RunOffset::FinishTime;
constexpr int RunRunTime = RunOffset::RunTime;
constexpr int RunTotalTime = RunOffset::TotalTime;
constexpr int RunPlace = RunOffset::Place;
constexpr int RunTotalPlace = RunOffset::TotalPlace;
constexpr int RunNotCompeting = RunOffset::NotCompeting;
constexpr int RunPoints = RunOffset::Points;
constexpr int RunTotalPoints = RunOffset::TotalPoints;
constexpr int RunMistakes = RunOffset::Mistakes;
constexpr int RunTotalMistakes = RunOffset::TotalMistakes;
constexpr int TeamFinishedLegs = TeamOffset::FinishedLegs;

// Cut towards zero, kept inside the 32-bit range (NaN gives 0), so that no
// outside value makes the conversion undefined.
qint64 Trunc(double x)
{
    if (std::isnan(x))
        return 0;
    constexpr double lim = 2147483647.0;
    return qint64(std::trunc(qBound(-lim, x, lim)));
}

// Rounding of the platform: halves go to the even neighbour.
qint64 Round(double x)
{
    // nearbyint follows the current floating-point rounding mode; the default gives 2 for 2.5 and
    // 4 for 3.5.
    if (std::isnan(x))
        return 0;
    constexpr double lim = 2147483647.0;
    return qint64(std::nearbyint(qBound(-lim, x, lim)));
}

// The fraction keeps the sign of x: -1.30 gives -0.30. TimeToHundredths relies on this to add
// minutes and fraction in the same direction.
double Frac(double x) { return x - std::trunc(x); }

// Minutes and seconds of a minutes.seconds real with the hundredths cut, so
// that 45:59.99 never shows as 45.60.
double MinSecValue(double x)
{
    const double ax = std::fabs(x);
    const qint64 m = Trunc(ax);
    // The small addition lifts reals such as 45.59 that binary storage may hold a hair too low. It
    // is far less than a hundredth of a second (0.0001), so 45.5999 still gives 4559 and not 4560.
    const qint64 s = Trunc((ax + 0.000003) * 100) - m * 100;
    const double v = double(m) + double(s) / 100.0;
    // The sign returns only when something is left after the cut, so a time of -0.30 s gives 0 and
    // not "-0.00".
    return x < 0 && v != 0 ? -v : v;
}

QString MinSecText(int width, double x) { return RealToStrF(width, 2, MinSecValue(x)); }

// Bytes from the limit up stand for byte - 256 (61 is -195, not 61).
int SignedByte(quint8 b, int limit) { return b >= limit ? int(b) - 256 : int(b); }
int SecondsOf(const TPackedTime &p) { return SignedByte(p.Seconds, 61); }
// The limit is 101 because RealToPackedTime can store a rounded remainder of exactly 100, which
// must read back as +100.
int HundredthsOf(const TPackedTime &p) { return SignedByte(p.Hundredths, 101); }

// Only the minutes change; seconds and hundredths stay as stored.
void SetRunState(quint8 *run, qint16 state, bool totalInvalid)
{
    SetI16(run, RunRunTime, state);
    if (totalInvalid)
        SetI16(run, RunTotalTime, rsTotalDisqualified);
}

// NoTimeMinutes and rsTotalNone are left out: they mean that there is no result yet, and
// RunResultText deals with them before it asks here.
bool IsStageState(qint64 code)
{
    switch (code) {
    case rsMispunch:
    case rsMissingPunch:
    case rsOvertime:
    case rsDidNotFinish:
    case rsSportWithdrawal:
    case rsAverage:
    case rsDisqualified:
    case rsNotCompeting:
    case rsTotalDisqualified:
    case rsTotalIncomplete:
        return true;
    default:
        return false;
    }
}

QString NotCompetingText(const QString &english)
{
    return GetLangText(QStringLiteral("_Result_NotCompeting"), english);
}

} // namespace

TPackedTime ReadPackedTime(const quint8 *rec, int off)
{
    return TPackedTime{GetI16(rec, off), rec[off + 2], rec[off + 3]};
}

void WritePackedTime(quint8 *rec, int off, const TPackedTime &p)
{
    SetI16(rec, off, p.Minutes);
    rec[off + 2] = p.Seconds;
    rec[off + 3] = p.Hundredths;
}

// Each of the three parts carries the sign itself. A time of -1:30.20 is stored as -1, 226 and
// 236; the bytes read as -30 and -20, and the sum is -1.3020.
double PackedTimeToReal(const TPackedTime &p)
{
    return p.Minutes + SecondsOf(p) / 100.0 + HundredthsOf(p) / 10000.0;
}

void RealToPackedTime(TPackedTime &p, double x)
{
    // Minutes beyond the 16-bit range are held at its ends, never wrapped.
    const qint64 minutes = qBound(qint64(-32768), Trunc(x), qint64(32767));
    // Trunc turns NaN into 0, which would pass the range test, so NaN is asked for separately and
    // becomes NoTime. A value such as 40000 is held at 32767 with zero seconds and hundredths.
    if (minutes != Trunc(x) || std::isnan(x)) {
        p = TPackedTime{qint16(std::isnan(x) ? NoTimeMinutes : minutes), 0, 0};
        return;
    }
    const double ax = std::fabs(x);
    // Seconds are cut and the hundredths take the rounded rest, worked out without the sign. For
    // -1.3020 this gives 130 - 100 = 30 and 3020 - 3000 = 20, negated below. For 1.59998 the
    // seconds are 59 and the rest is 100, which still adds up to 1.60.
    qint64 seconds = Trunc((ax + 0.000003) * 100) - std::abs(Trunc(x)) * 100;
    qint64 hundredths = Round(std::fabs(Frac(x)) * 10000) - seconds * 100;
    if (x < 0) {
        seconds = -seconds;
        hundredths = -hundredths;
    }
    p.Minutes = qint16(minutes);
    p.Seconds = quint8(seconds & 0xFF);
    p.Hundredths = quint8(hundredths & 0xFF);
}

namespace {
// Times beyond the 32-bit range of hundredths are held at its ends, never wrapped.
qint32 BoundHundredths(qint64 n)
{
    return qint32(qBound(qint64(std::numeric_limits<qint32>::min()), n, qint64(std::numeric_limits<qint32>::max())));
}
} // namespace

qint32 TimeToHundredths(double x)
{
    // The four digits after the point are already a count of hundredths, since one second is 100
    // of them: 12.3050 gives 72000 + 3050 = 75050. Rounding is needed because the binary fraction
    // may lie just below the digit.
    return BoundHundredths(Trunc(x) * 6000 + Round(Frac(x) * 10000));
}

double AddTimes(double a, double b)
{
    // Adding the reals directly would turn 0.45 + 0.30 into 0.75. Here 4500 + 3000 = 7500
    // hundredths becomes 1.15. The 64-bit sum cannot overflow before it is bounded.
    return HundredthsToTime(BoundHundredths(qint64(TimeToHundredths(a)) + TimeToHundredths(b)));
}

double SubtractTimes(double a, double b)
{
    // The result may be negative: 1.15 - 1.45 is 7500 - 10500 = -3000 hundredths, which is -0.30.
    return HundredthsToTime(BoundHundredths(qint64(TimeToHundredths(a)) - TimeToHundredths(b)));
}

double DecimalMinutesToTime(double x)
{
    const double m = std::trunc(x);
    const double f = Frac(x);
    const qint64 d = Trunc(f * 100);
    const qint64 s = Round(d * 60 / 100.0);
    // The last term corrects s, which was made from only two decimals. For 12.259, d is 25 and s
    // is 15; the remaining 0.54 s rounds to 1, so the result is 12.16.
    return m + s / 100.0 + Round((f - s / 60.0) * 60) / 100.0;
}

double TimeToDecimalMinutes(double x)
{
    const double m = std::trunc(x);
    const double f = Frac(x);
    const qint64 s = Trunc(f * 100);
    const qint64 h = Trunc((f * 100 - s) * 100);
    // A second is 1/60 and a hundredth of a second 1/6000 of a minute, so 12.30 becomes 12.5.
    return m + s / 60.0 + h / 6000.0;
}

bool TextToPackedTime(const QString &text, TPackedTime &p)
{
    p = NoTime;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    const int comma = t.indexOf(QLatin1Char(','));
    const QString head = comma < 0 ? t : t.left(comma);
    bool ok = false;
    const double x = head.toDouble(&ok);
    // Values that RealToPackedTime would hold at the end of its range are refused instead, so a
    // mistyped number is not stored as a different time.
    if (!ok || std::fabs(x) >= 32768)
        return false;
    RealToPackedTime(p, x);
    qint64 hundredths = 0;
    if (comma >= 0) {
        // The digits after the comma are a decimal fraction of a second:
        // one digit is tenths, two are hundredths; further digits are cut.
        const QString tail = t.mid(comma + 1);
        for (QChar c : tail) {
            // isDigit also accepts the digits of other scripts, so the upper bound keeps the tail
            // to 0-9. p already holds the part before the comma and must be set back to NoTime.
            if (!c.isDigit() || c.unicode() > '9') {
                p = NoTime;
                return false;
            }
        }
        // The added zeros make one digit into tenths: "5" becomes 50, "557" becomes 55, and a
        // comma with nothing after it gives 0.
        hundredths = (tail + QStringLiteral("00")).left(2).toInt();
    }
    // The sign comes from the text, because the number of "-0.00,5" is a zero that does not
    // compare as negative.
    if (t.startsWith(QLatin1Char('-')))
        hundredths = -hundredths;
    // This replaces the hundredths RealToPackedTime found, so only digits after the comma count:
    // "12.3050" is stored as 12:30.00.
    p.Hundredths = quint8(hundredths & 0xFF);
    return true;
}

double ParseDecimalTimeText(const QString &text)
{
    const QString t = text.trimmed();
    const int sep = t.indexOf(TimeDecimalChar);
    if (sep < 0)
        return double(StrToIntRound(t));
    const QString after = t.mid(sep + 1);
    // The number of digits sets their weight: with a comma as separator "12.30,5" adds 5/1000 and
    // "12.30,55" adds 55/10000, giving 12.305 and 12.3055.
    return StrToReal(t.left(sep)) + StrToReal(after) / (100 * std::pow(10.0, after.size()));
}

double ParseCommaTime(const QString &text)
{
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return StrToReal(text);
    return StrToReal(text.left(comma)) + double(StrToIntRound(text.mid(comma + 1))) / 1000.0;
}

double ComputeRunTime(quint8 *run, bool store)
{
    const TPackedTime start = ReadPackedTime(run, RunStartTime);
    const TPackedTime finish = ReadPackedTime(run, RunFinishTime);
    // With start or finish missing nothing is written, even with store set, so the run time or
    // state in the record stays as it was.
    if (IsNoTime(start) || IsNoTime(finish))
        return NoTimeMinutes;
    const double t = SubtractTimes(PackedTimeToReal(finish), PackedTimeToReal(start));
    // The stored time replaces a state such as rsDidNotFinish. A finish before the start gives a
    // negative time.
    if (store) {
        TPackedTime p;
        RealToPackedTime(p, t);
        WritePackedTime(run, RunRunTime, p);
    }
    return t;
}

QString PackedTimeToText(const TPackedTime &p)
{
    if (IsNoTime(p))
        return Spaces(6);
    return MinSecText(6, PackedTimeToReal(p));
}

QString PackedTimeToColonText(const TPackedTime &p)
{
    return PackedTimeToText(p).replace(QLatin1Char('.'), QLatin1Char(':'));
}

QString PackedTimeToHmsText(const TPackedTime &p)
{
    return QString::number(p.Minutes / 60) + QLatin1Char(':') + ZeroPad2(quint16(p.Minutes % 60))
        + QLatin1Char(':') + ZeroPad2(p.Seconds);
}

QString PackedTimeToClockText(const TPackedTime &p)
{
    if (IsNoTime(p))
        return Spaces(8);
    // The zero time is whole minutes, which is also a valid minutes.seconds real. With a zero time
    // of 10:00, a time of 65.30 is 600 + 65.30 and shows as 11:05:30.
    const double z = StageZeroHour(CurrentStage) * 60 + StageZeroMinute(CurrentStage);
    // Seconds are rounded in whole hundredths, carrying into the minute, so
    // that 59.5 seconds shows as the next minute and never as 60.
    const qint32 n = TimeToHundredths(AddTimes(z, PackedTimeToReal(p)));
    // Division cuts towards zero, so the half second is added in the direction of the sign.
    const qint64 whole = n >= 0 ? (qint64(n) + 50) / 100 : (qint64(n) - 50) / 100;
    const qint64 minutes = whole / 60;
    const qint64 seconds = whole % 60;
    return ZeroPad2(quint16(minutes / 60)) + QLatin1Char(':') + ZeroPad2(quint16(minutes % 60))
        + QLatin1Char(':') + ZeroPad2(quint16(seconds));
}

QString PackedTimeToTextTenths(const TPackedTime &p, int mode)
{
    const int width = mode == 1 ? 8 : 6;
    if (IsNoTime(p))
        return Spaces(width);
    const double v = p.Minutes + SecondsOf(p) / 100.0;
    if (mode != 1)
        return RealToStrF(6, 2, v);
    QString text = RealToStrF(8, 4, v);
    // v has only minutes and seconds, so the two digits removed are zeros. The tenth is cut, not
    // rounded: 12:30.57 gives "12.30,5". With the comma and tenth the text is again as wide as the
    // blank one.
    text.chop(2);
    return text + QLatin1Char(',') + QString::number(std::abs(HundredthsOf(p)) / 10);
}

QString FormatPackedTime(const TPackedTime &p, int mode, bool clock)
{
    return clock ? PackedTimeToClockText(p) : PackedTimeToTextTenths(p, mode);
}

QString FormatRealTime(int mode, bool clock, double x)
{
    TPackedTime p;
    RealToPackedTime(p, x);
    return FormatPackedTime(p, mode, clock);
}

QString TimeToText(int mode, double x)
{
    const double ax = std::fabs(x);
    const qint64 m = Trunc(ax);
    const qint64 s = Trunc((ax + 0.000003) * 100) - m * 100;
    const qint64 h = Round(Frac(ax) * 10000) - s * 100;
    qint64 n = m * 6000 + s * 100 + h; // normalised: h of 100 carries
    if (mode == 1 && RoundTenths)
        n = (n + 5) / 10 * 10;
    const qint64 mm = n / 6000;
    const qint64 ss = n % 6000 / 100;
    const qint64 hh = n % 100;
    double v = mm + ss / 100.0;
    if (x < 0 && v != 0)
        v = -v;
    QString text;
    switch (mode) {
    case 1:
        // Two digits are removed and a comma with one digit added, so the width stays 10; mode 2
        // does the same with three. Columns of different precision therefore line up.
        text = RealToStrF(10, 4, v);
        text.chop(2);
        return text + QLatin1Char(',') + QString::number(hh / 10);
    case 2:
        text = RealToStrF(10, 5, v);
        text.chop(3);
        return text + QLatin1Char(',') + ZeroPad2(quint16(hh));
    default:
        return RealToStrF(10, 2, v);
    }
}

// Hundredths are dropped. NoTime is not tested here, so the caller must do it: 32000 minutes would
// be taken as a time and move the date by at least 22 days.
QString PackedTimeToIsoDateTime(const TPackedTime &p)
{
    const int s = CurrentStage;
    TClockTime zero;
    zero.hour = quint8(StageZeroHour(s));
    zero.minute = quint8(StageZeroMinute(s));
    zero.second = quint8(StageZeroSecond(s));
    // The days the race time reaches past the zero time advance the date:
    // a finish after midnight belongs to the next day.
    const qint64 secondsOfDay = qint64(zero.hour) * 3600 + zero.minute * 60 + zero.second;
    // Seconds of a negative time are stored in two's complement.
    const int seconds = p.Seconds > 59 ? int(qint8(p.Seconds)) : int(p.Seconds);
    const qint64 total = secondsOfDay + qint64(p.Minutes) * 60 + seconds;
    // Division must go down, not towards zero, for times before midnight of the stage date. A
    // total of -1 gives day -1 and a rest of 86399, which is 23:59:59 of the day before.
    const qint64 days = total >= 0 ? total / 86400 : (total - 86399) / 86400;
    const qint64 rest = total - days * 86400;
    TClockTime c;
    c.hour = quint8(rest / 3600);
    c.minute = quint8(rest / 60 % 60);
    c.second = quint8(rest % 60);
    const QDate d = StageDate(s).addDays(days);
    return QString::number(d.year()) + QLatin1Char('-') + ZeroPad2(quint16(d.month())) + QLatin1Char('-')
        + ZeroPad2(quint16(d.day())) + QLatin1Char('T') + ZeroPad2(c.hour) + QLatin1Char(':')
        + ZeroPad2(c.minute) + QLatin1Char(':') + ZeroPad2(c.second);
}

// NoTimeMinutes marks a missing number here as well; ResetRunTimes writes it into both places.
QString NumberOrEmptyText(int n)
{
    return n == NoTimeMinutes ? QString() : QString::number(n);
}

QString PlaceText(int place)
{
    return place == NoTimeMinutes ? Spaces(3) : QString::number(place).rightJustified(3, QLatin1Char(' '));
}

QString PlaceTextLeft(int place)
{
    return place == NoTimeMinutes ? Spaces(3) : QString::number(place).leftJustified(3, QLatin1Char(' '));
}

QString RealTimeOrBlankText(double x)
{
    if (x == 0 || x == NoTimeMinutes)
        return Spaces(6);
    return MinSecText(6, x);
}

QString PackedTimeOrBlankText(const TPackedTime &p)
{
    // Hundredths alone do not count: 0:00.40 is left blank, as the text would only show 0.00.
    if (IsNoTime(p) || p.Minutes + p.Seconds == 0)
        return Spaces(6);
    return MinSecText(6, PackedTimeToReal(p));
}

QString ResultStatusText(int code)
{
    switch (code) {
    case rsMispunch:
        return GetLangText(QStringLiteral("_Result_PunchWrong"), QStringLiteral("MisPunch"));
    case rsMissingPunch:
        return GetLangText(QStringLiteral("_Result_PunchMissing"), QStringLiteral("MisPunch"));
    case rsOvertime:
        return GetLangText(QStringLiteral("_Result_Overtime"), QStringLiteral("OVERTIME"));
    case rsDidNotFinish:
        return GetLangText(QStringLiteral("_Result_DidNotFinish"), QStringLiteral("DNF"));
    case rsSportWithdrawal:
        return GetLangText(QStringLiteral("_Result_SportWithdrawal"), QStringLiteral("SPORTWITH."));
    case rsAverage:
        return GetLangText(QStringLiteral("_Result_Average"), QStringLiteral("AVERAGE"));
    case rsDisqualified:
    case rsTotalDisqualified:
        return GetLangText(QStringLiteral("_Result_Disqualified"), QStringLiteral("DISQ"));
    case rsNotCompeting:
        return NotCompetingText(QStringLiteral("nC"));
    default:
        return QString();
    }
}

QString RunResultText(const quint8 *run, const quint8 *cls, int stage, bool total)
{
    double t = PackedTimeToReal(ReadPackedTime(run, total ? RunTotalTime : RunRunTime));
    // In a sort text each leg the team has not finished adds 2000 minutes, so with 3 legs and 1
    // finished a time moves back by 4000. TeamBuf is read without a lookup and must already hold
    // the team of this run.
    if (ResultSortMode && GetU16(run, RunTeamId) > 0)
        t += 2000.0 * (CurrentClassLegCount() - TeamBuf[TeamFinishedLegs]);
    // Setting a state leaves the old seconds in place, so a disqualified run may read 31973.30;
    // cutting the fraction gives the bare code.
    const qint64 code = Trunc(t);
    if (code == NoTimeMinutes || code == rsTotalNone) {
        if (!ResultSortMode)
            return Spaces(10);
        // A missing result still needs a number when sorting, and its high code puts it behind
        // ordinary times.
        return RealToStrF(10, 2, total ? int(rsTotalNone) : int(NoTimeMinutes));
    }
    const int e = GetI16(run, total ? RunTotalMistakes : RunMistakes);
    const double points = GetFloat(run, total ? RunTotalPoints : RunPoints);
    // Sort texts need no words: the rank lists make one for every run.
    const auto mp = [] { return GetLangText(QStringLiteral("ch"), QStringLiteral("mp")); };
    QString text;
    switch (stage >= 1 && stage <= 10 ? ClassResultKind(cls, stage) : 0) {
    case 1: {
        // Whole minutes can be added to the real without a carry: 45.30 with 2 mistakes at 5
        // minutes gives 55.30.
        const double value = t + e * double(cls[ClassOffset::PenaltyMinutes]);
        text = ResultSortMode ? RealToStrF(10, 2, value)
                              : MinSecText(6, value) + RealToStrF(2, 0, e) + mp();
        break;
    }
    case 2:
        // A mistake weighs 1500 minutes in the sort number, so fewer mistakes come first and the
        // time decides between equals: 2 mistakes in 45.30 give 3045.30.
        text = ResultSortMode ? RealToStrF(10, 2, t + e * 1500.0) : RealToStrF(2, 0, e) + mp() + MinSecText(6, t);
        break;
    case 3:
        // The sort runs upwards, so points are subtracted: 100 points in 60.00 give 30000 - 3000 +
        // 60 = 27060. With equal points the shorter time comes first.
        text = ResultSortMode ? RealToStrF(10, 2, t + (30000 - points * 30))
                              : RealToStrF(3, 0, points) + QLatin1Char(' ') + MinSecText(6, t);
        break;
    default: {
        const int precision = ClassTimePrecision(cls, CurrentStage);
        text = precision > 0 ? TimeToText(precision, t) : MinSecText(10, t);
        break;
    }
    }
    // This comes after the switch because a state has been treated there as a time, with penalties
    // added; its text must replace that one. rsTotalIncomplete has no word and leaves the field
    // blank.
    if (IsStageState(code))
        text = ResultSortMode ? RealToStrF(10, 2, double(code)) : QLatin1Char(' ') + ResultStatusText(int(code));
    text = PadRight(text, 10);
    if (run[RunNotCompeting] != 0) {
        if (ResultSortMode)
            return PadRight(RealToStrF(8, 2, rsNotCompeting), 10);
        int lead = 0;
        // Up to two leading blanks give way to the two-letter mark, so the time keeps its column:
        // "     45.30" becomes "nC   45.30". Without blanks the text moves right and is cut at 10.
        while (lead < 2 && lead < text.size() && text.at(lead) == QLatin1Char(' '))
            ++lead;
        const QString nc = PadRight(NotCompetingText(QStringLiteral("nC")).left(2), 2);
        text = PadRightCut(nc + text.mid(lead), 10);
    }
    return text;
}

QString RunResultSortText(const quint8 *run, const quint8 *cls, int stage, bool total)
{
    // The former value is put back, not false, so a call made while sort mode is already on does
    // not switch it off.
    const bool old = ResultSortMode;
    ResultSortMode = true;
    const QString text = RunResultText(run, cls, stage, total);
    ResultSortMode = old;
    return text;
}

QString ResultSortKeyText(const TPackedTime &p)
{
    const double v = PackedTimeToReal(p);
    const qint64 code = Trunc(v);
    if (v == NoTimeMinutes)
        return QString();
    switch (code) {
    case rsMispunch:
    case rsMissingPunch:
    case rsOvertime:
    case rsDidNotFinish:
    case rsSportWithdrawal:
    case rsDisqualified:
    case rsTotalDisqualified:
        // States get a fixed number above usual times, and an average a still higher one, while a
        // missing time gives an empty key.
        return QStringLiteral("888.88");
    case rsAverage:
        return QStringLiteral("999.99");
    case rsNotCompeting:
        return QLatin1Char(' ') + NotCompetingText(QStringLiteral("WO"));
    default:
        return MinSecText(6, v);
    }
}

QString ResultRankText(const TPackedTime &p)
{
    const double v = PackedTimeToReal(p);
    if (v == NoTimeMinutes)
        return QString();
    const qint64 code = Trunc(v);
    // The upper bound leaves rsNotCompeting and the total states out; they fall through and are
    // given as their own number.
    if (code >= rsMispunch && code <= rsDisqualified && IsStageState(code))
        return QStringLiteral("999.99");
    return MinSecText(6, v);
}

QString ResultShortText(const TPackedTime &p)
{
    const double v = PackedTimeToReal(p);
    if (v == NoTimeMinutes)
        return QString();
    switch (Trunc(v)) {
    case rsMispunch:
    case rsMissingPunch:
    case rsOvertime:
    case rsDisqualified:
        return QStringLiteral("DQ");
    case rsDidNotFinish:
    case rsSportWithdrawal:
        return QStringLiteral("DNF");
    case rsAverage:
        return QString();
    case rsNotCompeting:
        return QLatin1Char(' ') + NotCompetingText(QStringLiteral("WO"));
    default: {
        // Rounded to whole seconds with the carry, so 59.60 s never gives ":60".
        const qint32 n = TimeToHundredths(v);
        const qint32 total = (std::abs(n) + 50) / 100;
        // Rounding works on the amount without its sign, and the sign is dropped when nothing
        // remains: -0.30 s gives "0:00".
        const QString sign = n < 0 && total > 0 ? QStringLiteral("-") : QString();
        return sign + QString::number(total / 60) + QLatin1Char(':') + ZeroPad2(quint16(total % 60));
    }
    }
}

void SetRunMispunchWrong(quint8 *run) { SetRunState(run, rsMispunch, true); }
void SetRunMispunchMissing(quint8 *run) { SetRunState(run, rsMissingPunch, true); }
void SetRunDisqualified(quint8 *run) { SetRunState(run, rsDisqualified, true); }
void SetRunOvertime(quint8 *run) { SetRunState(run, rsOvertime, true); }
void SetRunDidNotFinish(quint8 *run) { SetRunState(run, rsDidNotFinish, false); }
void SetRunSportWithdrawal(quint8 *run) { SetRunState(run, rsSportWithdrawal, false); }
void SetRunAverage(quint8 *run) { SetRunState(run, rsAverage, false); }

// The start time, the total time and the total points and mistakes stay as they are. With the
// start kept, ComputeRunTime can work again as soon as a new finish is stored.
void ResetRunTimes(quint8 *run)
{
    WritePackedTime(run, RunCheckTime, NoTime);
    WritePackedTime(run, RunFinishTime, NoTime);
    WritePackedTime(run, RunRunTime, NoTime);
    SetI32(run, RunPlace, NoTimeMinutes);
    SetI32(run, RunTotalPlace, NoTimeMinutes);
    SetI16(run, RunMistakes, 0);
    SetFloat(run, RunPoints, 0);
}

int LicenceLetterToCode(QChar c)
{
    // A character outside Latin-1 becomes 0 here and so ends in the default.
    switch (c.toLatin1()) {
    case 'E': case 'e': return 1;
    case 'A': case 'a': return 2;
    case 'R': case 'r': return 3;
    case 'B': case 'b': return 4;
    case 'C': case 'c': return 5;
    case 'D': case 'd': return 6;
    default: return 7;
    }
}

QString LicenceCodeToLetter(int code)
{
    static const char letters[] = "EARBCD";
    // Code 7 covers every other letter and has no way back, so it gives an empty text like any
    // code outside 1-6.
    if (code < 1 || code > 6)
        return QString();
    return QString(QLatin1Char(letters[code - 1]));
}

} // namespace vesk
